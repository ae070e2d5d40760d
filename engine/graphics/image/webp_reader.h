// Still WebP images (lossy, lossless, with or without alpha) through libwebp; animated WebP is not
// read.
#pragma once
#include "graphics/image/image_reader.h"

namespace gool {

class webp_reader : public image_reader {
 public:
  using image_reader::image_reader;
  tool::handle<image> read() override;
};

}  // namespace gool
