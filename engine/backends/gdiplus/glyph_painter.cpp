/*
 * Draws shaped glyph runs on GDI+ surfaces. The painter looks at the surface's type: a GDI+ one
 * goes to draw_glyph_run, which has place_glyphs work out the positions and passes the whole run
 * to GDI+ in one call; any other goes to the earlier painter. That one is captured when this
 * painter is made, so it has to be installed first.
 */
#include "backends/gdiplus/glyph_painter.h"

#include <cmath>

#include "backends/gdiplus/font.h"
#include "backends/gdiplus/graphics.h"
#include "graphics/font.h"

namespace gdi {

GpPointF* glyph_position_buffer::resize(size_t n) {
  count_ = n;
  // data() returns the heap buffer whenever it is not empty, so a small run has to clear it.
  if (n <= 256) {
    heap_.clear();
    return inline_;
  }
  heap_.resize(n);
  return heap_.data();
}

void place_glyphs(const html::glyph_span& span, gool::pointf origin, glyph_position_buffer& out) {
  GpPointF* p = out.resize(span.count);
  bool rtl = span.bidi_level & 1;
  float pen = 0;
  for (uint32_t i = 0; i < span.count; ++i) {
    float dx = span.offsets ? span.offsets[2 * i] : 0, dy = span.offsets ? span.offsets[2 * i + 1] : 0;
    float advance = span.advances ? span.advances[i] : 0;
    // For a right-to-left run from x 100 with advances 10 and 20, the glyphs land at 90 and 70;
    // left to right they land at 100 and 110.
    if (rtl) pen += advance;
    // Offsets are the flow's: along the run's direction, and upwards.
    p[i] = {rtl ? origin.x - dx - pen : origin.x + dx + pen, origin.y - dy};
    if (!rtl) pen += advance;
  }
}

void draw_glyph_run(graphics* surface, const html::glyph_span& span, gool::pointf origin, gool::argb c) {
  if (!surface || !span.font || !span.glyphs || !span.count || c.alpha == 0) return;
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return;
  // The run's own GDI+ font; a font of the other backend is drawn through its face.
  auto* own = dynamic_cast<gdi::font*>(span.font);
  // A font made over a face belongs to this call and is deleted at its end; the run's own is not.
  GpFont* font = own ? own->gp_font : sys::gdiplus::font_over_face(span.font->dwrite_face(), span.font->size);
  if (!font) return;
  glyph_position_buffer positions;
  place_glyphs(span, origin, positions);
  GpSolidFill* brush = nullptr;
  if (GdipCreateSolidFill(c.value(), &brush) == Ok) {
    GdipDrawDriverString(surface->handle(), span.glyphs, int(span.count), font, brush, positions.data(), 0,
                         nullptr);
    GdipDeleteBrush(brush);
  }
  if (!own) GdipDeleteFont(font);
}

void glyph_painter::draw_glyphs(gool::graphics* surface, const html::glyph_span& span, gool::pointf baseline,
                                gool::argb c) {
  if (auto* g = dynamic_cast<graphics*>(surface)) {
    draw_glyph_run(g, span, baseline, c);
    return;
  }
  if (others_) others_->draw_glyphs(surface, span, baseline, c);
}

void install_glyph_painter() {
  static glyph_painter* painter = nullptr;
  // A second call installs the same object again, so painters do not pile up in a chain.
  if (!painter) painter = new glyph_painter(html::installed_glyph_painter());
  html::install_glyph_painter(painter);
}

}  // namespace gdi
