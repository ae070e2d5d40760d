// The vertical metrics of a GDI+ backend font: GDI+ gives the line spacing and the cell ascent of
// the family (scaled to pixels by the font's design scale); the engine keeps whole pixels.
#pragma once

#include <cstdint>

namespace gdi {

struct font_metrics {
  int32_t ascent;
  int32_t descent;
  int32_t x_height;
};

// Line spacing rounded up, cell ascent rounded down; the descent takes the rest of the line and
// the x-height is half the line (GDI+ gives no x-height).
font_metrics cell_metrics(float line_spacing_px, float cell_ascent_px);

}  // namespace gdi
