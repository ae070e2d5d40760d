/*
 * Keeps one process-wide set of image bounds and tests a decoder's stated size against it.
 */
#include "graphics/image/image_limits.h"

#include "base/debug_output.h"

namespace gool {

namespace {
image_limits current;
}

const image_limits& get_image_limits() { return current; }
void set_image_limits(const image_limits& limits) { current = limits; }

bool image_size_allowed(int64_t width, int64_t height, const char* format) {
  if (width <= 0 || height <= 0) {
    debug_printf(0, 2, "%s image: empty size %lldx%lld\n", format, (long long)width, (long long)height);
    return false;
  }
  // Sides are tested first, which bounds the 64-bit product. With the defaults 8192 x 8192 is
  // exactly 64 Mi and passes.
  if (width > current.max_side || height > current.max_side || width * height > current.max_pixels) {
    debug_printf(0, 2, "%s image: size %lldx%lld is beyond the limits\n", format, (long long)width,
                 (long long)height);
    return false;
  }
  return true;
}

}  // namespace gool
