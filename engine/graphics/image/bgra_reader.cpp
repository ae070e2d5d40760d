/*
 * Decodes the raw BGRA format into a premultiplied bitmap, moving at and left past the header so
 * that left ends up as the size of the pixel part. An image of 2 x 3 needs exactly 24 bytes there.
 */
#include "graphics/image/bgra_reader.h"

#include <cstring>
#include "graphics/image/image_limits.h"
#include "graphics/image/pixels.h"

namespace gool {

tool::handle<image> bgra_reader::read() {
  if (left < 4 || std::memcmp(at, "BGRA", 4) != 0) return nullptr;
  at += 4, left -= 4;
  auto be32 = [this](uint32_t& v) {
    if (left <= 3) return false;
    v = uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
    at += 4, left -= 4;
    return true;
  };
  uint32_t width = 0, height = 0;
  if (!be32(width) || !be32(height)) return nullptr;
  // The pixel count in 64 bits: a product wrapped in 32 bits would accept a short pixel part.
  if (uint64_t(width) * height * 4 != left) {
    image_failure("BGRA", url, "the pixel part does not match the size");
    return nullptr;
  }
  if (!image_size_allowed(width, height, "BGRA")) return nullptr;
  tool::handle<bitmap> b = new bitmap(gool::size(int32_t(width), int32_t(height)), true, true);
  pixel_view v = b->view();
  // Guards the copy below: the view must exist and hold exactly left bytes.
  if (!v.pixels || v.count() != left / 4) return nullptr;
  std::memcpy(v.pixels, at, left);
  // The copy went straight through the view, which does not change the generation.
  b->touch();
  premultiply(b);
  return b.ptr();
}

}  // namespace gool
