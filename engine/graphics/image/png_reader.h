// PNG and animated PNG through libpng. Rows arrive as BGR(A) with the palette, grey, tRNS, 16-bit
// and packed forms expanded to 8-bit channels and the file gamma applied for a 2.2 screen; alpha
// is premultiplied. Animated files are split into frames by apng_stream.
#pragma once
#include "graphics/image/image_reader.h"

namespace gool {

class png_reader : public image_reader {
 public:
  using image_reader::image_reader;
  tool::handle<image> read() override;
};

}  // namespace gool
