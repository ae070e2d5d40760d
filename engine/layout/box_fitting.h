// Services the flows share: fitting one child into a slot along an axis (its margins, borders,
// paddings and size share the slot, then the child is aligned in it), and the collapsing of the
// horizontal margins of neighbouring children into one gap.
#pragma once
#include <cstdint>
#include "dom/element.h"

namespace html {

// Alignment codes: 2 centre (middle), 3 end (bottom), 6 baseline (vertical only); other values
// leave the child at the start of the slot. An undefined container baseline skips baseline
// alignment.
void fit_box_horizontally(view* v, element* el, int32_t slot, bool with_margins, const int32_t& align);
void fit_box_vertically(view* v, element* el, int32_t slot, bool with_margins, const int32_t& align,
                        const int32_t& container_baseline);

struct sibling_gap {
  int32_t gap = 0;
  int32_t weight = 0;
};
// The gap between two neighbours of a horizontal flow; the container's border-spacing-x acts as a
// minimum between neighbours. Untouched (0, 0) without either child.
sibling_gap collapse_sibling_margins(view* v, element* container, element* prev, element* next);
// An element's left (leading) or right (trailing) margin and its flex weight.
sibling_gap leading_margin(view* v, element* el);
sibling_gap trailing_margin(view* v, element* el);

}  // namespace html
