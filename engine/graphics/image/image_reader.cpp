/*
 * Tries one reader after another on the same bytes until one yields an image, then applies the
 * EXIF orientation and sets url and type on the result. Each attempt builds a fresh reader from
 * the full slice, so a failed one leaves no read position behind for the next.
 */
#include "graphics/image/image_reader.h"

#include "base/debug_output.h"
#include "graphics/image/bgra_reader.h"
#include "graphics/image/bitmap.h"
#include "graphics/image/exif_orientation.h"
#include "graphics/image/gif_reader.h"
#include "graphics/image/png_reader.h"
#include "graphics/image/svg_reader.h"
#include "graphics/image/webp_reader.h"
#include "graphics/image/wic_reader.h"

namespace gool {

void image_failure(const char* format, const tool::string& url, const char* what) {
  debug_printf(0, 2, "%s image <%s>: %s\n", format, url.c_str(), what);
}

tool::handle<image> load_image_from_bytes(tool::bytes data, const tool::string& url, tool::resource* context) {
  if (data.length <= 4) return nullptr;
  tool::handle<image> img;
  int32_t type = IMAGE_UNKNOWN;
  // The type records which reader succeeded; images from the imaging component get IMAGE_UNKNOWN
  // even though they decoded.
  if ((img = bgra_reader(data, url).read()))
    type = IMAGE_BMP;
  else if ((img = gif_reader(data, url).read()))
    type = IMAGE_GIF;
  else if ((img = png_reader(data, url).read()))
    type = IMAGE_PNG;
  else if ((img = svg_reader(data, url, context).read()))
    type = IMAGE_SVG;
  else if ((img = webp_reader(data, url).read()))
    type = IMAGE_WEBP;
  else if ((img = wic_reader(data, url).read()))
    type = IMAGE_UNKNOWN;
  else {
    debug_printf(0, 2, "image <%s>: no reader decodes these %u bytes\n", url.c_str(), unsigned(data.length));
    return nullptr;
  }
  int orientation = 0;
  // Orientation 1 is already upright, so just 2 to 8 change pixels, and only when the image is a
  // bitmap.
  if (scan_jpeg_segments(data, orientation) && orientation >= 2 && orientation <= 8)
    if (bitmap* b = tool::type_cast<bitmap>(img.ptr())) apply_exif_orientation(b, orientation);
  if (img->url.chars() != url.chars()) img->url = url;
  img->type = type;
  return img;
}

tool::handle<image> load_image_keep_bytes(const tool::array<uint8_t>& data, const tool::string& url,
                                          tool::resource* context) {
  tool::handle<image> img = load_image_from_bytes(data(), url, context);
  // Shared only after a successful decode, as a null result has no image to carry the source.
  if (img) img->source.share(data);
  return img;
}

}  // namespace gool
