// PNG encoding of bitmap pixels through libpng: straight-alpha RGBA, or RGB when opaque.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "graphics/image/bitmap.h"

namespace gool {

// False (and `out` empty) when the view is empty or libpng fails.
bool encode_png(const pixel_view& pixels, bool alpha, tool::array<uint8_t>& out);

}  // namespace gool
