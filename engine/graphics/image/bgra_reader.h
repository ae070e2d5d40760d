// The engine's raw image format: "BGRA", big-endian width and height, then exactly width x height
// straight-alpha pixels as blue, green, red, alpha, rows from the top.
#pragma once
#include "graphics/image/image_reader.h"

namespace gool {

class bgra_reader : public image_reader {
 public:
  using image_reader::image_reader;
  tool::handle<image> read() override;
};

}  // namespace gool
