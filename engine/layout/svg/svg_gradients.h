// Paint servers of SVG shapes: the LINEARGRADIENT or RADIALGRADIENT a "fill" or "stroke" names,
// turned into a gradient brush in the painted element's user space (object bounding box or user
// space units, stops of a gradient named by xlink:href, the gradient's own transform).
#pragma once
#include "dom/element.h"
#include "graphics/brush.h"

namespace html {

// The brush of the gradient the reference (an id, without "#") names; null when it names no
// gradient inside the element's SVG root.
tool::handle<gool::brush> svg_gradient_brush(view* v, element* painted, tool::chars reference);
// Appends the stops of the element's STOP children in order.
void svg_collect_stops(view* v, gool::gradient_brush& brush, element* gradient);

}  // namespace html
