// Implemented by: engine/paint/
// What image decoding asks of the SVG code: an SVG image built from the bytes in a context (the
// document or view that will show it).
#pragma once
#include "base/resource.h"
#include "base/slice.h"
#include "base/string.h"

namespace gool {

class image;

class svg_images {
 public:
  virtual ~svg_images() = default;
  // Null when the bytes are not an SVG document that can be shown.
  virtual tool::handle<image> make_svg_image(tool::bytes data, const tool::string& url,
                                             tool::resource* context) = 0;
};

// Null until the SVG images are installed; SVG is then not decoded.
svg_images* get_svg_images();
void install_svg_images(svg_images* svg);

}  // namespace gool
