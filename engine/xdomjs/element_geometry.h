// Element geometry as scripts see it: device pixels of the view turned into device-independent
// pixels (96 per inch), box queries in the element's frames, and occlusion by clipping ancestors.
#pragma once
#include "base/array.h"
#include "dom/element.h"
#include "graphics/geom.h"

namespace qjs {

// Device pixels -> DIPs with the view's resolution on that axis (96 without a view).
double to_dips(html::view* v, double px, bool horizontal);
// DIPs -> device pixels.
double to_device(html::view* v, double dips, bool horizontal);
// The element's border box in the view's frame after its layout is made current; zero without
// a view or document.
gool::rect view_border_box(html::view* v, html::element* el);
// 0 when the ancestors that clip their overflow leave the border box whole, 15 when nothing of it
// shows, else 1, 2, 4 and 8 summed for the left, top, right and bottom edges they cut.
int occlusion(html::view* v, html::element* el);

struct box_query {
  const char* part;      // the shape of the answer ("xywh", "width", ...)
  const char* which;     // the box ("border", "margin", ...)
  const char* relative;  // the frame, or a second box
  int as_ppx;            // 1 device pixels, 0 DIPs, -1 not given
};
// The numbers of a box query: one number or the items of the array answered.
tool::array<double> box_geometry(html::view* v, html::element* el, const box_query& q);

// Mouse capture to the element; strict keeps it on the element alone.
void set_capture(html::view* v, html::element* el, bool strict);

}  // namespace qjs
