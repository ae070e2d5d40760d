/*
 * Recognises SVG data and passes it to the installed svg_images port, which builds the image. The
 * tag "<svg" within the first 256 bytes is enough; failing that, a URL ending in "svg" earns a
 * debug message and a second search over 1024 bytes. Without a context or a port the result is
 * null.
 */
#include "graphics/image/svg_reader.h"

#include <cstring>
#include "base/debug_output.h"
#include "graphics/image/image.h"
#include "graphics/ports/svg_images.h"

namespace gool {

namespace {
bool has_svg_tag(const uint8_t* p, size_t n) {
  for (size_t i = 0; i + 4 <= n; ++i)
    if (std::memcmp(p + i, "<svg", 4) == 0) return true;
  return false;
}
// The file the URL names has the extension "svg" (its query and fragment do not count).
bool named_svg(const tool::string& url) {
  tool::chars path = url();
  // Cutting at '#' and then '?' leaves "a/b.svg" from "a/b.svg?v=1#top".
  for (char stop : {'#', '?'})
    if (int i = path.index_of(stop); i >= 0) path = path.sub(0, size_t(i));
  path = path.after_last('/');
  int dot = path.last_index_of('.');
  return dot >= 0 && path.sub(size_t(dot) + 1) == tool::chars("svg");
}

}  // namespace

tool::handle<image> svg_reader::read() {
  svg_images* svg = get_svg_images();
  if (!context || !svg) return nullptr;
  if (!has_svg_tag(at, std::min<size_t>(left, 256))) {
    if (!named_svg(url)) return nullptr;
    tool::string preamble(tool::chars(reinterpret_cast<const char*>(at), std::min<size_t>(left, 256)));
    debug_printf(0, 1, "svg file <%s> does not contain '<svg ' in first 256 bytes\nfile preambula(256):%s\n",
                 url.c_str(), preamble.c_str());
    if (!has_svg_tag(at, std::min<size_t>(left, 1024))) return nullptr;
  }
  return svg->make_svg_image(tool::bytes(at, left), url, context);
}

}  // namespace gool
