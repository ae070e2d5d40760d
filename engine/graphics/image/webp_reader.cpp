/*
 * Decodes a still WebP image straight into a new bitmap's pixels. The header is parsed first, so
 * the size limit applies before the bitmap is made.
 */
#include "graphics/image/webp_reader.h"

#include <webp/decode.h>
#include "graphics/image/image_limits.h"
#include "graphics/image/pixels.h"

namespace gool {

tool::handle<image> webp_reader::read() {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(at, left, &features) != VP8_STATUS_OK) return nullptr;
  if (!image_size_allowed(features.width, features.height, "WebP")) return nullptr;
  tool::handle<bitmap> b =
      new bitmap(gool::size(features.width, features.height), features.has_alpha != 0, true);
  pixel_view v = b->view();
  if (!v.pixels) return nullptr;
  // libwebp writes straight alpha here, so premultiply must follow. A 100-pixel row takes 400
  // bytes.
  if (!WebPDecodeBGRAInto(at, left, reinterpret_cast<uint8_t*>(v.pixels), v.count() * 4, v.width * 4)) {
    image_failure("WebP", url, "damaged data");
    return nullptr;
  }
  b->touch();
  if (features.has_alpha) premultiply(b);
  return b.ptr();
}

}  // namespace gool
