/*
 * Answers geometry questions about elements: how much of one is clipped, and where its boxes lie
 * relative to each other, its ancestors, the document or the window. Each query first brings
 * styles and layout up to date through laid_out and returns a fixed fallback if that yields no
 * layout. box_geometry computes in device pixels and converts to dips of 1/96 inch near the end,
 * depending on the query. Mouse capture is also passed on to the host view here.
 */
#include "xdomjs/element_geometry.h"
#include <cstring>
#include "dom/layout_data.h"
#include "dom/ports/style.h"
#include "dom/ports/view.h"
#include "view/host_view.h"

namespace qjs {

namespace {

// Has side effects: it updates the view and lays the element out, so the boxes read afterwards are
// current. The shared default instance counts as no layout.
bool laid_out(html::view* v, html::element* el) {
  if (!v || !el->get_document()) return false;
  v->update_now(false);
  el->ensure_layout(v);
  return el->layout && el->layout != html::layout_data::default_instance();
}

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The box named by `which` in the element's own frame; false for a name that is no box.
bool own_box(html::view* v, html::element* el, const char* which, gool::rect& out) {
  gool::size s = el->box_size();
  // An empty name means the inner box, whose top left corner is the origin of the element's own
  // frame.
  if (!*which || is(which, "inner")) {
    out = gool::rect(0, 0, s.x, s.y);
  } else if (is(which, "border")) {
    out = el->border_box(v, 0);
  } else if (is(which, "margin")) {
    out = el->margin_box(v, 0);
  } else if (is(which, "padding")) {
    out = el->padding_box(v, 0);
  } else if (is(which, "client")) {
    out = el->client_box(v);
  } else if (is(which, "content")) {
    out = el->content_box(v, 0);
  } else {
    out = gool::rect();
    return false;
  }
  return true;
}

// "content" is left out on purpose of the list: as a relative name, box_geometry treats it like
// "container" and not as a box of the element.
bool is_box_name(const char* n) {
  return is(n, "inner") || is(n, "padding") || is(n, "border") || is(n, "margin") || is(n, "client");
}

}  // namespace

double to_dips(html::view* v, double px, bool horizontal) {
  html::resolution_pair r = v ? v->resolution() : html::resolution_pair();
  int32_t dpi = horizontal ? r.x : r.y;
  // At 120 dpi, 150 px give 150 * 96 / 120 = 120 dips. A resolution that is not positive leaves
  // the value unchanged and avoids a division by zero.
  return dpi > 0 ? px * 96.0 / dpi : px;
}

double to_device(html::view* v, double dips, bool horizontal) {
  html::resolution_pair r = v ? v->resolution() : html::resolution_pair();
  int32_t dpi = horizontal ? r.x : r.y;
  return dpi > 0 ? dips * dpi / 96.0 : dips;
}

gool::rect view_border_box(html::view* v, html::element* el) {
  if (!laid_out(v, el)) return gool::rect();
  return el->border_box(v, 4);
}

// Returns a bit for each clipped side: 1 left, 2 top, 4 right, 8 bottom. 0 means not clipped by an
// ancestor, and 15 means fully clipped or without layout.
int occlusion(html::view* v, html::element* el) {
  if (!laid_out(v, el)) return 15;
  gool::rect box = el->border_box(v, 4);
  gool::rect r = box;
  for (html::element* a = el->layout_parent_ptr(); a && a != el; a = a->layout_parent_ptr()) {
    html::style_port* s = a->used_style_for(v);
    // Only ancestors with a positive overflow value on some axis cut the box, and such an ancestor
    // cuts it on both axes. All boxes are taken in the same frame, so they can be intersected
    // directly.
    if (s && (s->get_overflow_x() > 0 || s->get_overflow_y() > 0)) r = r & a->border_box(v, 4);
    if (a->layout_parent_ptr() == a) break;
  }
  if (r == box) return 0;
  if (r.empty()) return 15;
  // A box from 0 to 100 on both axes, cut to 80 at the right and bottom, gives 4 | 8 = 12.
  return (r.left != box.left ? 1 : 0) | (r.top != box.top ? 2 : 0) | (r.right != box.right ? 4 : 0) |
         (r.bottom != box.bottom ? 8 : 0);
}

tool::array<double> box_geometry(html::view* v, html::element* el, const box_query& q) {
  tool::array<double> out;
  if (!laid_out(v, el)) {
    // Without layout every size and position is zero.
    int n = is(q.part, "left") || is(q.part, "right") || is(q.part, "top") || is(q.part, "bottom") ||
                    is(q.part, "width") || is(q.part, "height")
                ? 1
                : (is(q.part, "position") || is(q.part, "dimension") ? 2 : 4);
    for (int i = 0; i < n; ++i) out.push(0);
    return out;
  }
  if (is(q.part, "intrinsics")) {
    for (int32_t x : {el->min_content_width(v), el->min_content_height(v), el->max_content_width(v),
                      el->max_content_height(v)})
      out.push(x);
    return out;
  }
  gool::rect r;
  own_box(v, el, q.which, r);
  // Relative to another box of the same element, the answer is four insets or one of them, and not
  // a position.
  if (is_box_name(q.relative)) {
    gool::rect second;
    own_box(v, el, q.relative, second);
    double f[4] = {double(r.left), double(r.top), double(r.right), double(r.bottom)};
    double s[4] = {double(second.left), double(second.top), double(second.right), double(second.bottom)};
    if (q.as_ppx != 1) {
      for (int i = 0; i < 4; ++i) {
        // Each edge is cut to whole dips before subtracting, so the insets are whole numbers: at
        // 120 dpi, 7 px are 5.6 dips and become 5. Even indexes are the horizontal edges.
        f[i] = double(int64_t(to_dips(v, f[i], i % 2 == 0)));
        s[i] = double(int64_t(to_dips(v, s[i], i % 2 == 0)));
      }
    }
    // Positive when the second box lies inside the first. With a border box from -2 to 102 and an
    // inner box from 0 to 100, asking for border relative to inner gives 2 on that axis at both
    // ends, and the reverse gives -2.
    double d[4] = {s[0] - f[0], s[1] - f[1], f[2] - s[2], f[3] - s[3]};
    const char* sides[] = {"left", "top", "right", "bottom"};
    for (int i = 0; i < 4; ++i)
      if (is(q.part, sides[i])) {
        out.push(d[i]);
        return out;
      }
    for (double x : d) out.push(x);
    return out;
  }
  bool device = false;
  gool::point shift;
  if (is(q.relative, "window") || is(q.relative, "screen")) {
    shift = el->border_box(v, 4).origin();
    gool::rect own = el->border_box(v, 0);
    // r is in the element's own frame, whose origin need not be the border corner. With a border
    // at 50 in the view and -2 in its own frame, the shift is 52, which is where the inner box
    // starts.
    shift = gool::point(shift.x - own.left, shift.y - own.top);
    device = true;
  } else if (is(q.relative, "document")) {
    shift = el->position_in_document(v);
  } else if (is(q.relative, "parent") || is(q.relative, "container") || is(q.relative, "content")) {
    // Without such an ancestor the shift stays zero, and the answer remains in the element's own
    // frame.
    if (html::element* p = is(q.relative, "parent") ? el->parent_element() : el->layout_parent_ptr()) {
      gool::point a = el->position_in_document(v), b = p->position_in_document(v);
      shift = gool::point(a.x - b.x, a.y - b.y);
    }
  }
  r = r.offset(shift);
  double x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.bottom;
  // as_ppx 1 keeps device pixels and -1 keeps them only for window and screen. Every other
  // combination is converted to dips.
  if (!(q.as_ppx == 1 || (q.as_ppx == -1 && device))) {
    x0 = to_dips(v, x0, true);
    x1 = to_dips(v, x1, true);
    y0 = to_dips(v, y0, false);
    y1 = to_dips(v, y1, false);
  }
  if (is(q.part, "rectw") || is(q.part, "ltwh") || is(q.part, "xywh")) {
    for (double x : {x0, y0, x1 - x0, y1 - y0}) out.push(x);
  } else if (is(q.part, "position")) {
    for (double x : {x0, y0}) out.push(x);
  } else if (is(q.part, "dimension")) {
    for (double x : {x1 - x0, y1 - y0}) out.push(x);
  } else if (is(q.part, "left")) {
    out.push(x0);
  } else if (is(q.part, "right")) {
    out.push(x1);
  } else if (is(q.part, "top")) {
    out.push(y0);
  } else if (is(q.part, "bottom")) {
    out.push(y1);
  } else if (is(q.part, "width")) {
    out.push(x1 - x0);
  } else if (is(q.part, "height")) {
    out.push(y1 - y0);
  } else {
    // A part that matches no name above gives the four edges, not a position with a size.
    for (double x : {x0, y0, x1, y1}) out.push(x);
  }
  return out;
}

void set_capture(html::view* v, html::element* el, bool strict) {
  auto* hv = dynamic_cast<html::host_view*>(v);
  // Capture belongs to the host view, so with a null view or one of another type nothing happens.
  if (!hv) return;
  if (strict) {
    hv->capture_strict(el);
  } else {
    hv->set_capture(el);
  }
}

}  // namespace qjs
