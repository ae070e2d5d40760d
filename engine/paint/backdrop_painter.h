// The backdrop of an element with a backdrop-filter: what lies behind it, redrawn into a filter
// layer over its background area and composed through the filters under its own background. The
// redraw starts at the nearest container that hides what lies further out (an opaque box, a
// translucent or filtered container) and skips every element that has a backdrop filter itself.
#pragma once
#include "dom/element.h"
#include "graphics/graphics.h"
#include "style/cascade/style.h"

namespace html {

// `at` is the element's box position on the surface, `area` its background area.
void paint_backdrop(element* el, view* v, gool::graphics* g, gool::point at, const gool::rect& area,
                    const filter_v::list_t* list);

}  // namespace html
