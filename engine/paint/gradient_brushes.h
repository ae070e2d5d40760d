// Background and foreground gradients of a style turned into surface brushes fitted to the painted
// rectangle: the gradient line of a linear gradient, the centre and radii of a radial one.
#pragma once
#include "dom/element.h"
#include "graphics/brush.h"
#include "graphics/geom.h"
#include "style/cascade/style_attachments.h"

namespace html {

struct gradient_line {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A linear or radial brush for the gradient over r; null for any other kind.
tool::handle<gool::brush> make_gradient_brush(view* v, element* el, const gool::rect& r, const gradient& g);

// Through the centre of r in the direction of the angle (radians, 0 pointing right, clockwise), ending
// where the perpendicular through the bottom-right corner (bottom-left for negative angles) crosses it.
gradient_line gradient_line_from_angle(float angle, const gool::rect& r);
// From the start point in the direction of the angle, to where the perpendicular through the corner
// the angle points at crosses the line.
gradient_line gradient_line_from_point(float angle, const gool::rectf& r, gool::pointf start);

}  // namespace html
