// Implemented by: engine/backends/direct2d/
// Drawing shaped glyphs: the rendering backend that made a text flow's fonts draws their glyphs on
// its own surfaces. Installed once at start-up (tests and tools first thing); without one, text
// runs paint their backgrounds and decorations but no glyphs.
#pragma once
#include <cstdint>
#include "graphics/graphics.h"

namespace gool {
class font;
}

namespace html {

// Glyphs of one run in visual order: ids, advances and (x, y) offsets, one entry per glyph.
struct glyph_span {
  gool::font* font = nullptr;
  const uint16_t* glyphs = nullptr;
  const float* advances = nullptr;
  const float* offsets = nullptr;  // two floats per glyph, or null
  uint32_t count = 0;
  uint8_t bidi_level = 0;
};

class glyph_painter {
 public:
  virtual ~glyph_painter() = default;
  // Draws the glyphs with their pen starting at the baseline point.
  virtual void draw_glyphs(gool::graphics* surface, const glyph_span& span, gool::pointf baseline,
                           gool::argb c) = 0;
};

void install_glyph_painter(glyph_painter* p);
glyph_painter* installed_glyph_painter();

}  // namespace html
