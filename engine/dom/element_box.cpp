// Box metrics of an element: its content, padding, border and margin boxes in the coordinate
// frames the rest of the engine asks for, and the sums of its insets.
#include <algorithm>
#include "dom/element.h"

namespace html {

namespace {

// Insets are summed in 32 bits: a 16-bit sum of large borders and paddings would wrap around.
int32_t side_sum(const layout_data& d, int side, bool with_margins) {
  // The sum is made in 64 bits and then clamped, so extreme values saturate and do not wrap. The
  // lower bound is INT32_MIN + 1, which leaves the result safe to negate.
  int64_t s = int64_t(d.borders[side]) + d.insets_a[side] + d.paddings[side] + d.insets_b[side];
  if (with_margins) s += d.margins[side];
  return int32_t(std::clamp<int64_t>(s, INT32_MIN + 1, INT32_MAX));
}

// The stored offset of a positioned element in its positioning ancestor.
bool dependant_offset(const element* a, const element* e, gool::point& out) {
  for (const layout_data::dependant& d : a->layout->dependants)
    if (d.el.ptr() == e) {
      out = {d.x, d.y};
      return true;
    }
  return false;
}

}  // namespace

// The content area less the room its scrollbars take, with the origin at the content box. The min
// and max keep the rectangle from turning inside out: a 16-wide bar at the end of a 10-wide box
// gives right = 0, not -6. Needs a layout.
gool::rect element::client_box(view*) const {
  const layout_data& d = *layout;
  gool::rect r(0, 0, d.width, d.height);
  if (const scrollbar* vb = d.vertical_scrollbar) {
    if (vb->at_start)
      r.left = std::min(r.right, vb->room);
    else
      r.right = std::max(r.left, r.right - vb->room);
  }
  if (const scrollbar* hb = d.horizontal_scrollbar) r.bottom = std::max(r.top, r.bottom - hb->room);
  return r;
}

gool::point element::position_in_document(view* v) const {
  // A positioned element is placed from its positioning ancestor: with that at (100, 50), a stored
  // offset of (10, 20) and a content offset of (0, 30), the result is (110, 40). If the ancestor
  // has no offset stored for it, the layout parent below is used.
  if (tool::handle<element> a = extras().positioning_parent.lock()) {
    gool::point off;
    if (a.ptr() != this && dependant_offset(a, this, off)) {
      gool::point p = a->position_in_document(v);
      return {p.x + off.x - a->layout->content_offset_x, p.y + off.y - a->layout->content_offset_y};
    }
  }
  element* host = layout_parent_ptr();
  if (!host || host == this) return {0, 0};
  gool::point p = host->position_in_document(v);
  // Child positions count from the host's client box, so a vertical scrollbar at the start side
  // moves them by its room.
  gool::rect cb = host->client_box(v);
  return {p.x + cb.left + layout->x - host->layout->content_offset_x,
          p.y + cb.top + layout->y - host->layout->content_offset_y};
}

gool::point element::position_in_layout_root(view* v) const { return position_in_document(v); }

// The frame moves just the origin, never the size: 1 and 2 use the box position, 3 to 5 the
// document position, 6 the layout root position, and other values (0, 0). The padding, border and
// margin boxes grow from this one and so share its frames.
gool::rect element::content_box(view* v, int frame) const {
  gool::size s = box_size();
  gool::point o;
  switch (frame) {
    case 1:
    case 2:
      o = box_position();
      break;
    case 3:
    case 4:
    case 5:
      o = position_in_document(v);
      break;
    case 6:
      o = position_in_layout_root(v);
      break;
    default:
      break;
  }
  return gool::rect(o, s);
}

gool::rect element::padding_box(view* v, int frame) const {
  const layout_data& d = *layout;
  return content_box(v, frame).inflate(d.paddings[0], d.paddings[1], d.paddings[2], d.paddings[3]);
}

gool::rect element::border_box(view* v, int frame) const {
  const layout_data& d = *layout;
  return padding_box(v, frame).inflate(d.borders[0], d.borders[1], d.borders[2], d.borders[3]);
}

gool::rect element::margin_box(view* v, int frame) const {
  const layout_data& d = *layout;
  return border_box(v, frame).inflate(d.margins[0], d.margins[1], d.margins[2], d.margins[3]);
}

// Sums margins, borders, paddings and both inset arrays for each side. margin_box does not add the
// inset arrays, so the two can differ. inner_insets is the same sum without margins.
gool::rect element::box_insets() const {
  return {side_sum(*layout, 0, true), side_sum(*layout, 1, true), side_sum(*layout, 2, true),
          side_sum(*layout, 3, true)};
}

gool::rect element::inner_insets() const {
  return {side_sum(*layout, 0, false), side_sum(*layout, 1, false), side_sum(*layout, 2, false),
          side_sum(*layout, 3, false)};
}

}  // namespace html
