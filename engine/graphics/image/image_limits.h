// The largest images the decoders accept. A file's header states its size before any pixel is
// read, so every reader asks here first and refuses what would allocate beyond these bounds.
#pragma once
#include <cstdint>

namespace gool {

struct image_limits {
  // Width and height of one image or frame (also the imaging component's own bound).
  int64_t max_side = 24000;
  // Pixels of one image or frame: 64 Mi, that is 256 MiB of BGRA.
  int64_t max_pixels = int64_t(64) << 20;
  // Pixels of all the frames of one animation together: 128 Mi, 512 MiB.
  int64_t max_animation_pixels = int64_t(128) << 20;
};

const image_limits& get_image_limits();
// For tests and the fuzzing target, which lower them; the defaults otherwise.
void set_image_limits(const image_limits& limits);

// True when a width x height image is within the limits; false (with a debug message naming the
// format) when it is empty or too large.
bool image_size_allowed(int64_t width, int64_t height, const char* format);

}  // namespace gool
