// Renders a page of markup with inline styles to pixels: parse, style (tools/layout_fixture), lay
// out at a viewport size, paint onto a Direct2D memory target, and write it as PNG. Used by the
// htmlpaint tool and the painting tests' picture comparisons.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace page_render {

struct picture {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // premultiplied 0xAARRGGBB, rows top-down
};

// The page painted over white; false when no target could be made.
bool render(const std::string& markup, int32_t width, int32_t height, picture& out,
            const char* png_path = nullptr);

}  // namespace page_render
