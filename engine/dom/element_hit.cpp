// The element's side of hit testing and of positioning: whether a point is on it, the shifts of
// relatively positioned elements, the clip root and positioning ancestors and the registration of
// a positioned element with its positioning parent.
#include <algorithm>
#include "dom/element.h"
#include "dom/ports/element_painting.h"

namespace html {

namespace {

// Elements not laid out yet can share the default layout instance, which says nothing about this
// element, so it counts as none.
bool has_own_layout(const element* el) { return el->layout && el->layout != layout_data::default_instance(); }

// All four edges count as inside, so a point exactly on the right or bottom edge is a hit.
bool inside(const gool::rect& r, gool::point p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// The border box with the content that overflows it, in the element's own box.
gool::rect overflow_area(element* el, view* v) {
  // Scroll sizes are used only when both are known; otherwise the border box alone decides.
  gool::rect r = el->border_box(v, 0);
  const layout_data& d = *el->layout;
  if (d.scroll_width != UNDEFINED_SIZE && d.scroll_height != UNDEFINED_SIZE)
    r.unite(gool::rect(0, 0, d.scroll_width, d.scroll_height));
  return r;
}

// With no painting port installed, every point is taken.
bool takes(view* v, element* el, gool::point p) {
  element_painting* ep = installed_element_painting();
  return !ep || ep->takes_point(v, el, p);
}

bool on_scrollbar(const layout_data& d, gool::point p) {
  for (const scrollbar* sb : {d.vertical_scrollbar.ptr(), d.horizontal_scrollbar.ptr()})
    if (sb && !sb->get_rect().empty() && inside(sb->get_rect(), p) && p.x < sb->get_rect().right && p.y < sb->get_rect().bottom) return true;
  return false;
}

}  // namespace

// With strict, a miss gives null; without it the element itself is the fallback. The point is
// passed by reference and comes back in the element's untransformed coordinates once it has a
// layout of its own.
element* element::contains_point(view* v, gool::point& p, bool strict) {
  if (!has_own_layout(this)) return strict ? nullptr : this;
  tool::handle<element> hold(this);
  p = untransform_point(v, p);
  if (inside(overflow_area(this, v), p) && takes(v, this, p)) return this;
  const layout_data& d = *layout;
  if (d.dependants.length()) {
    gool::point s = scroll_position();
    gool::rect cb = client_box(v);
    // Moves the point into scrolled content coordinates, where dependants are placed. With p.x 50,
    // scroll 20 and client left 5, q.x is 65, and a dependant at x 60 is asked about 5.
    gool::point q{p.x + s.x - cb.left, p.y + s.y - cb.top};
    // Runs from the last dependant to the first, so later ones win where they overlap. They are
    // asked strictly, or the first one tried would claim every point.
    for (int i = d.dependants.length(); i-- > 0;) {
      element* dep = d.dependants[i].el;
      if (!dep || dep == this) continue;
      gool::point at{q.x - d.dependants[i].x, q.y - d.dependants[i].y};
      if (element* hit = dep->contains_point(v, at, true)) return hit;
    }
  }
  if (!strict && v && v->captured_element() == this && takes(v, this, p)) return this;
  if (on_scrollbar(d, p)) return this;
  return strict ? nullptr : this;
}

// Adds up relative shifts from this element upwards and ends at the ancestor or at the first
// element that is not relative. Shifts of 5 here and 3 on the parent give 8 when the grandparent
// is static.
gool::point element::offset_from(view* v, const element* ancestor) {
  if (this == ancestor || !is_relative(v)) return {0, 0};
  layout_services* s = installed_layout_services();
  gool::point own = s ? s->relative_shift(v, this) : gool::point{0, 0};
  element* p = parent_element();
  gool::point up = p && p != this ? p->offset_from(v, ancestor) : gool::point{0, 0};
  return {own.x + up.x, own.y + up.y};
}

// Starts at the parent, so an element that is a clip root itself still gets the one above it.
element* element::clip_root_ancestor(view* v) {
  for (element* p = parent_element(); p; p = p->parent_element())
    if (p->is_clip_root(v)) return p;
  return get_document();
}

// A registered positioning parent wins over everything else. Popups then go to the view's current
// document and fixed elements to their own, before any ancestor is examined.
element* element::positioning_ancestor(view* v) {
  if (tool::handle<element> pp = extras().positioning_parent.lock()) return pp;
  if (is_popup()) {
    if (v)
      if (element* d = v->current_document()) return d;
    return get_document();
  }
  if (is_fixed(v)) return get_document();
  element* p = parent_element();
  if (!p) return get_document();
  for (; p; p = p->parent_element()) {
    style_port* st = p->used_style_for(v);
    int32_t pos = st ? st->get_position() : UNDEFINED_VALUE;
    int32_t ox = st ? st->get_overflow_x() : UNDEFINED_VALUE, oy = st ? st->get_overflow_y() : UNDEFINED_VALUE;
    bool clips = std::max(is_set(ox) ? ox : 0, is_set(oy) ? oy : 0) > 0;
    // The topmost element is accepted whatever its style, so the walk ends with an answer.
    if ((is_set(pos) && pos > POSITION_STATIC) || (st && st->has_transform()) || clips || !p->parent_element() ||
        p->is_document() || (p->state & state_bits::POPUP))
      return p;
  }
  return get_document();
}

// The layout services do the registering; without them this returns the parent registered earlier,
// or null.
element* element::attach_to_positioning_parent(view* v) {
  if (layout_services* s = installed_layout_services()) s->attach_positioned(v, this);
  return extras().positioning_parent.lock().ptr();
}

gool::rect element::foreground_image_rect(view* v) {
  layout_services* s = installed_layout_services();
  return s && has_own_layout(this) ? s->foreground_image_rect(v, this) : gool::rect();
}

}  // namespace html
