// The engine's own GIF decoder: the logical screen, colour tables (or the built-in default table),
// the extension blocks (graphic control, NETSCAPE loop count), LZW image data, interlacing and the
// frames of an animation. One image gives a plain bitmap, several an animated_image.
#pragma once
#include <cstddef>
#include <cstdint>
#include "graphics/image/animated_image.h"
#include "graphics/image/image_reader.h"

namespace gool {

// True when at least one frame was decoded; `out` then holds the animation (also for one frame).
bool decode_gif(const uint8_t* data, size_t length, tool::handle<animated_image>& out);

class gif_reader : public image_reader {
 public:
  using image_reader::image_reader;
  tool::handle<image> read() override;
};

}  // namespace gool
