/*
 * Picks the writer for a type and gives the writers a checked bitmap to encode.
 */
#include "graphics/image/image_writer.h"

#include "graphics/image/bitmap.h"

namespace gool {

tool::handle<bitmap> bitmap_to_encode(image* img) {
  if (!img || !img->is_valid()) return nullptr;
  // The image was valid, yet the bitmap it yields is tested on its own, so writers can rely on a
  // positive size.
  tool::handle<bitmap> b = img->get_bitmap(nullptr, gool::size());
  if (!b || !b->is_valid() || b->width() <= 0 || b->height() <= 0) return nullptr;
  return b;
}

int32_t save_image_as(image* img, tool::array<uint8_t>& out, int32_t type, int32_t quality) {
  switch (type) {
    case IMAGE_PNG:
      return png_writer(&out).write(img, quality);
    case IMAGE_JPEG:
      return jpg_writer(&out).write(img, quality);
    case IMAGE_WEBP:
      return webp_writer(&out).write(img, quality);
    default:
      return 0;
  }
}

}  // namespace gool
