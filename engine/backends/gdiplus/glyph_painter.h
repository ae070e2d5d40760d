// Glyph runs on GDI+ surfaces: gdi::draw_glyph_run places a run's glyphs (leftwards from the
// origin for a right-to-left run) and draws them with GdipDrawDriverString in the run font's GDI+
// font; gdi::glyph_painter serves painting's glyph drawing on GDI+ surfaces and hands every other
// surface to the painter installed before it.
#pragma once

#include <vector>

#include "graphics/graphics.h"
#include "paint/ports/glyph_painter.h"
#include "sys/gdiplus/gdiplus.h"

namespace gdi {

class graphics;

// Positions of up to 256 glyphs without a heap allocation.
class glyph_position_buffer {
 public:
  GpPointF* resize(size_t n);
  GpPointF* data() { return heap_.empty() ? inline_ : heap_.data(); }
  size_t count() const { return count_; }

 private:
  GpPointF inline_[256];
  std::vector<GpPointF> heap_;
  size_t count_ = 0;
};

// Fills `out` with each glyph's pen position: left to right from the origin, or for a right-to-left
// run leftwards, glyph i at origin - (advances up to and including i); offsets (along the run's
// direction, and upwards) added.
void place_glyphs(const html::glyph_span& span, gool::pointf origin, glyph_position_buffer& out);

// Draws the span's glyphs in colour `c`; nothing without a font GDI+ can draw with.
void draw_glyph_run(graphics* surface, const html::glyph_span& span, gool::pointf origin, gool::argb c);

class glyph_painter : public html::glyph_painter {
 public:
  explicit glyph_painter(html::glyph_painter* others) : others_(others) {}
  void draw_glyphs(gool::graphics* surface, const html::glyph_span& span, gool::pointf baseline,
                   gool::argb c) override;

 private:
  html::glyph_painter* others_;
};

// Installs a painter for GDI+ surfaces in front of the one installed now (once per process).
void install_glyph_painter();

}  // namespace gdi
