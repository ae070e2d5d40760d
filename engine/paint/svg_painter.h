// Drawing of SVG: a root fits its viewBox into its box (by its preserveAspectRatio) and draws its
// children; shapes set their transform, opacity, fill, stroke and dashes and draw their path;
// groups draw their children (a SWITCH only its first G); HTML content inside SVG (TEXT and other
// boxes) is laid out as HTML and drawn at its "x" and "y", moved by "text-anchor" and its vertical
// alignment. Hit testing follows the same maps and tests the shapes' fill areas.
#pragma once
#include "dom/element.h"
#include "dom/layout_data.h"
#include "graphics/graphics.h"

namespace html {

// The root's content: its viewBox fitted into the content box at `at`.
void svg_draw_root(element* root, view* v, gool::graphics* g, gool::point at);
// The root's children with the given record, fitted into the rectangle (an image fragment draws
// the document with its own viewBox).
void svg_draw_with_record(element* root, view* v, gool::graphics* g, const svg_root_data& r, const gool::rect& box);
// The element under the point (in the root's box coordinates); the root itself when no shape is.
element* svg_hit_test_root(element* root, view* v, gool::point p);

}  // namespace html
