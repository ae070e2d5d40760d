// d2d::glyph_painter: painting's glyph drawing on this backend's surfaces, through DirectWrite glyph
// runs of the fonts this backend realized.
#pragma once
#include "paint/ports/glyph_painter.h"

namespace d2d {

class glyph_painter : public html::glyph_painter {
 public:
  void draw_glyphs(gool::graphics* surface, const html::glyph_span& span, gool::pointf baseline,
                   gool::argb c) override;
};

// Installs one painter for the process.
void install_glyph_painter();

}  // namespace d2d
