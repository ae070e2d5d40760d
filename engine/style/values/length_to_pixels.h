// Lengths to device pixels where only a font length, a base size and a resolution are known
// (borders, outlines, text inputs, script lengths), and font sizes computed to points.
#pragma once
#include <cstdint>
#include "graphics/resolution.h"
#include "style/values/length_triple.h"

namespace html {

// Base sizes of percentages, in device pixels (0: not given).
struct base_size {
  int32_t width = 0;
  int32_t height = 0;
};

// Thousandths of a point to device pixels: MulDiv(t, dpi, 72000).
int32_t points_to_pixels(int64_t thousandths_of_point, int32_t dpi);

// The length in device pixels; a null provider converts without one (px unscaled, viewport units 0)
// except where a keyword needs the default provider.
// Viewport units set *uses_viewport_units (the view's flag) when given.
int32_t length_to_pixels(const length_triple& l, const length_triple& font, base_size base,
                         gool::resolution_provider* provider, int32_t* uses_viewport_units = nullptr);
// A font-size or border-width length in device pixels with the default provider.
int32_t font_size_pixels(const length_triple& l);
// The declared size becomes thousandths of a point (unit pt) against the parent's size in pt;
// expressions and width()/height() percentages stay as they are.
void compute_font_size(length_triple& size, gool::resolution_provider& provider, int32_t parent_pt,
                       int32_t* uses_viewport_units = nullptr);

// The viewport side a viewport unit (vw, vh, vmin, vmax) measures; sets *uses_viewport_units when
// given, so a change of the viewport knows lengths depend on it.
int32_t viewport_side(gool::resolution_provider& provider, uint32_t unit, int32_t* uses_viewport_units);

// The keyword font sizes xx-small to xx-large (codes 2 to 8) in hundreds of thousandths of a point.
extern const int32_t font_size_table[7];

}  // namespace html
