// WebP encoding through libwebp: lossy at the given quality, lossless at quality 0.
#include <vector>

#include <webp/encode.h>

#include "graphics/image/image_writer.h"
#include "graphics/image/pixels.h"

namespace gool {

int32_t webp_writer::write(image* img, int32_t quality) {
  if (!img || !img->is_bitmap()) return 0;
  tool::handle<bitmap> b = bitmap_to_encode(img);
  if (!b) return 0;
  const pixel_view v = b->view();
  std::vector<argb> straight(v.count());
  // The encoder expects straight alpha, so the division is done in a copy and the bitmap keeps its
  // premultiplied pixels.
  for (size_t i = 0; i < straight.size(); ++i) straight[i] = argb_demultiply(v.pixels[i]);
  const uint8_t* pixels = reinterpret_cast<const uint8_t*>(straight.data());
  uint8_t* encoded = nullptr;
  size_t size = 0;
  if (quality != 0) {
    // Only exactly 0 selects lossless: -5 is clamped to lossy quality 0, and 250 to 100.
    float q = float(quality < 0 ? 0 : quality > 100 ? 100 : quality);
    size = WebPEncodeBGRA(pixels, v.width, v.height, v.width * 4, q, &encoded);
  } else {
    size = WebPEncodeLosslessBGRA(pixels, v.width, v.height, v.width * 4, &encoded);
  }
  int32_t result = 0;
  // The result stays 0 when encoding fails, the size exceeds int32_t or the output refuses the
  // bytes; libwebp's buffer is freed either way.
  if (size > 0 && size <= size_t(INT32_MAX) && output->push(encoded, int(size))) result = int32_t(size);
  WebPFree(encoded);
  return result;
}

}  // namespace gool
