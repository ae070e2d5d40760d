// Drawing a shaped run: the glyph run points into the shaped text's arrays; nothing is copied.
#include "backends/direct2d/application.h"
#include "backends/direct2d/text_analysis.h"

namespace d2d {

D2D1_COLOR_F application::colour_of(uint32_t argb) {
  return D2D1_COLOR_F{float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                      float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
}

bool application::glyph_run_of(const shaped_text& text, const text_run& run, DWRITE_GLYPH_RUN& out) {
  auto* f = dynamic_cast<font*>(run.font.ptr());
  if (!f || run.glyph_count == 0 || run.first_glyph + run.glyph_count > uint32_t(text.glyphs.length()))
    return false;
  IDWriteFontFace* face = f->face();
  if (!face) return false;
  out = DWRITE_GLYPH_RUN{face,
                         f->size,
                         run.glyph_count,
                         text.glyphs.head() + run.first_glyph,
                         text.advances.head() + run.first_glyph,
                         text.offsets.head() + run.first_glyph,
                         (run.analysis & analysis_sideways) != 0,
                         run.bidi_level()};
  return true;
}

void application::draw_glyph_run(ID2D1RenderTarget* target, const shaped_text& text, const text_run& run,
                                 D2D1_POINT_2F origin, uint32_t argb, bool gdi_classic) {
  DWRITE_GLYPH_RUN glyph_run;
  if (!target || !glyph_run_of(text, run, glyph_run)) return;
  D2D1_COLOR_F colour = colour_of(argb);
  sys::com_ptr<ID2D1SolidColorBrush> brush;
  if (FAILED(target->CreateSolidColorBrush(&colour, nullptr, brush.put())) || !brush) return;
  target->DrawGlyphRun(origin, &glyph_run, brush.get(),
                       gdi_classic ? DWRITE_MEASURING_MODE_GDI_CLASSIC : DWRITE_MEASURING_MODE_NATURAL);
}

}  // namespace d2d
