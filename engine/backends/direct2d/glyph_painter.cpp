#include "backends/direct2d/glyph_painter.h"
#include "backends/direct2d/font.h"
#include "backends/direct2d/graphics.h"

namespace d2d {

void glyph_painter::draw_glyphs(gool::graphics* surface, const html::glyph_span& span, gool::pointf baseline,
                                gool::argb c) {
  auto* g = dynamic_cast<d2d::graphics*>(surface);
  auto* f = dynamic_cast<d2d::font*>(span.font);
  if (!g || !f || !span.count || !span.glyphs || !span.advances || c.alpha == 0) return;
  ID2D1RenderTarget* target = g->drawing_target();
  IDWriteFontFace* face = f->face();
  if (!target || !face) return;
  D2D1_COLOR_F colour{float(c.red) / 255.0f, float(c.green) / 255.0f, float(c.blue) / 255.0f,
                      float(c.alpha) / 255.0f};
  sys::com_ptr<ID2D1SolidColorBrush> brush;
  if (FAILED(target->CreateSolidColorBrush(&colour, nullptr, brush.put())) || !brush) return;
  DWRITE_GLYPH_RUN run{face,          f->size,
                       span.count,    span.glyphs,
                       span.advances, reinterpret_cast<const DWRITE_GLYPH_OFFSET*>(span.offsets),
                       false,         span.bidi_level};
  target->DrawGlyphRun({baseline.x, baseline.y}, &run, brush.get(), DWRITE_MEASURING_MODE_NATURAL);
}

void install_glyph_painter() {
  static glyph_painter painter;
  html::install_glyph_painter(&painter);
}

}  // namespace d2d
