// Line composition: one fitted line of a text flow becomes output. Flexible inline boxes are
// sized, the line aligned or justified, its runs put in visual order (bidi reordering), one glyph
// run appended per run at its pen position, the line box computed from the runs' vertical metrics
// and vertical-align, the line recorded and inline boxes placed vertically.
#pragma once
#include <cstdint>
#include <vector>
#include "layout/text/line_breaking.h"

namespace html::tflow {

int32_t compose_line(text_flow& f, view* v, element* block, bool collapse, int32_t y, int32_t x1, int32_t x2,
                     float w, const std::vector<flexible_box>& boxes, int32_t start, int32_t end);
// Visual order of `count` runs from `first` (logical): reverses, from the highest level down to
// the lowest odd one, every maximal sequence at that level or higher.
void reorder_runs(const text_flow& f, int32_t first, int32_t count, std::vector<int32_t>& out);
void justify_line(text_flow& f, view* v, element* block, int32_t x1, int32_t x2, int32_t start, int32_t end);
// Alignment code from text-align, direction and mapping: left 1, center 2, right 3, justify 4.
int used_text_align(const style& s);

}  // namespace html::tflow
