// Pixel metrics of GDI+ fonts.
#include "backends/gdiplus/font_metrics.h"

#include <cmath>

namespace gdi {

font_metrics cell_metrics(float line_spacing_px, float cell_ascent_px) {
  int32_t line = int32_t(std::ceil(line_spacing_px));
  int32_t ascent = int32_t(std::floor(cell_ascent_px));
  return font_metrics{ascent, line - ascent, line / 2};
}

}  // namespace gdi
