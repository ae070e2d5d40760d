// The dimensions an element reports from its used style: its margins, borders and paddings per
// axis (each converted and rounded on its own), its margin-box width, its intrinsic sizes computed
// on first demand, and the sizes and limits its style declares.
#pragma once
#include "dom/element.h"

namespace html {

int32_t used_dimension_of(view* v, element* el, used_dimension which, bool flag);

}  // namespace html
