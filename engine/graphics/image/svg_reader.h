// SVG images, recognised by "<svg" near the start and built by the SVG code in a context; without
// a context (or before the SVG code is installed) nothing is read.
#pragma once
#include "graphics/image/image_reader.h"

namespace gool {

class svg_reader : public image_reader {
 public:
  svg_reader(tool::bytes data, const tool::string& url, tool::resource* context)
      : image_reader(data, url), context(context) {}
  tool::handle<image> read() override;

  tool::resource* context;
};

}  // namespace gool
