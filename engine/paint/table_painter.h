// Painting and hit testing of table bodies: a body draws its rows (each row its background, its
// cells, its foreground) from the first row that reaches the visible area to the last one that
// starts inside it, and finds the cell under a point by a binary search over its rows.
#pragma once
#include "dom/element.h"
#include "graphics/geom.h"
#include "graphics/graphics.h"

namespace html {

// The content of a body with its box at `at`: its rows, then its positioned children.
void draw_table_body(element* body, view* v, gool::graphics* g, gool::point at, bool clip);
// The element under a point of the body's content (the body's box coordinates plus its content
// offset): a cell or what lies in it, or a row beside its cells; null when none.
element* table_body_element_at(element* body, view* v, gool::pointf p);

}  // namespace html
