// The last reader: whatever the application's imaging factory decodes (JPEG, BMP, ICO, TIFF here),
// frame 0 converted to premultiplied BGRA; an icon whose first entry is a PNG image goes to the PNG
// reader.
#pragma once
#include "graphics/image/image_reader.h"

namespace gool {

class wic_reader : public image_reader {
 public:
  using image_reader::image_reader;
  tool::handle<image> read() override;
};

}  // namespace gool
