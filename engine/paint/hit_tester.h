// Which element lies under a point, as the painting draws them: the topmost positioned descendants
// first, then the in-flow children from last to first, each through its transform (the point is
// mapped back into the child's box), and nothing of a clipping element's content outside its clip.
#pragma once
#include "dom/element.h"
#include "dom/ports/hit_testing.h"
#include "graphics/geom.h"

namespace html {

// The innermost element under the point, given in the coordinates of the element's own box (its
// top-left corner is (0, 0)); null when the point misses the element and everything drawn in it.
element* element_at_point(element* el, view* v, gool::pointf p);

// Installs what the element's point operations ask of painting (install_paint does).
void install_element_geometry();

// The inverse of an affine matrix; false when it has none (a degenerate transform).
bool invert(const gool::matrix& m, gool::matrix& out);

// Installs element_at_point as the document core's hit testing (install_paint does).
void install_hit_testing();

}  // namespace html
