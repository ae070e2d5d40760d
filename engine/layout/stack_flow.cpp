/*
 * Lays out children that share one box. The width pass fits each child across the same room and
 * takes the largest outer height as the content height; the height pass then sorts the children by
 * z-index and fits each one down the same room. Both passes cache their result in the layout
 * record: a repeated width or height returns early, and a new width clears the heights so that the
 * height pass fits again. The record holds two lists, one in stacking order and one in document
 * order, and layout_index points into the second.
 */
#include "layout/stack_flow.h"
#include <algorithm>
#include <vector>
#include "layout/box_fitting.h"
#include "layout/box_sizing.h"
#include "layout/flow_children.h"
#include "layout/layout_style.h"

namespace html {

void stack_layout_data::drop(view* v) {
  document_order.clear();
  block_layout_data::drop(v);
}

void stack_layout_data::adopt(view* v, element* block, element* child) {
  if (!block || !child) return;
  // A measure starts the list over.
  if (layout_children.length() == 0) document_order.clear();
  block_layout_data::adopt(v, block, child);
  // Written after the base call, so that the place in document_order is what stays in
  // layout_index, whatever the base stored there.
  child->layout_index = document_order.push(tool::handle<element>(child));
}

element* stack_layout_data::next_layout_sibling(const element* child) const {
  return child ? document_order[child->layout_index + 1].ptr() : nullptr;
}

element* stack_layout_data::previous_layout_sibling(const element* child) const {
  return child ? document_order[child->layout_index - 1].ptr() : nullptr;
}

const stack_class* stack_class::instance() {
  static const stack_class c;
  return &c;
}

namespace {

// An unset z-index counts as 0, so such a child ties with an explicit 0 and the document place
// decides between them.
int32_t z_of(view* v, element* c) {
  int32_t z = style_of(v, c).z_index;
  return is_set(z) ? z : 0;
}

bool counts(view* v, element* c) { return takes_part(v, c) && !is_collapsed_child(v, c); }

// The room the container's own borders and paddings take inside its box on an axis.
int32_t inner_room(view* v, element* el, bool horizontal) {
  return box_sizing(style_of(v, el), horizontal) >= 1 ? container_inner_insets(el, horizontal) : 0;
}

}  // namespace

// Sorts keys taken from the children, then writes the list back in that order. Children with z 1,
// 0, 0 at places 0, 1, 2 end up as places 1, 2, 0. The layout_index values are left alone, so
// sorting again after a z-index change still starts from the document places.
void stack_class::order_children(view* v, element* el) const {
  auto* kids = layout_children_of(el);
  if (!kids || kids->length() < 2) return;
  struct keyed {
    int32_t z;
    int32_t place;
    element* el;
  };
  std::vector<keyed> order;
  order.reserve(size_t(kids->length()));
  for (int i = 0; i < kids->length(); ++i) {
    element* c = (*kids)[i];
    c->used_style_for(v);
    order.push_back({z_of(v, c), c->layout_index, c});
  }
  // Tested first so that an unchanged order does not advance the ink epoch and discard what
  // painting kept.
  bool sorted = std::is_sorted(order.begin(), order.end(), [](const keyed& a, const keyed& b) {
    return stacked_below(a.z, a.place, b.z, b.place);
  });
  if (sorted) return;
  advance_ink_epoch();  // what painting kept of the children's places follows their order
  std::sort(order.begin(), order.end(),
            [](const keyed& a, const keyed& b) { return stacked_below(a.z, a.place, b.z, b.place); });
  // The sorted keys hold raw pointers; this copy keeps a reference to each child while the slots
  // are overwritten one by one.
  tool::array<tool::handle<element>> keep = *kids;
  for (size_t i = 0; i < order.size(); ++i) (*kids)[int(i)] = order[i].el;
}

void stack_class::calc_intrinsic_widths(view* v, element* el) const {
  tool::handle<element> hold(el);
  layout_data& d = *el->layout;
  int64_t wmin = 0, wmax = 0;
  for (const tool::handle<element>& c : flow_children(el)) {
    if (!takes_part(v, c)) continue;
    c->ensure_layout(v);
    c->preferred_width(v, 0);
    // Registered before the skip below, so that positioned children outside the flow are
    // registered too although they add nothing to the widths.
    if (has_position(v, c)) register_positioned(v, c);
    if (is_out_of_flow_child(v, c) || is_collapsed_child(v, c)) continue;
    c->resolve_horizontal_insets(v, {d.width, d.height});
    int64_t e = horizontal_outer_extent(c);
    // The children overlap, so the widths are compared and not summed: outer widths of 120 and 150
    // give 150. The sums run in 64 bits and are cut back by sat at the end.
    wmin = std::max(wmin, e + c->min_width(v, 0));
    int32_t mx = c->max_width(v, 0);
    if (!defined(mx)) mx = c->max_content_width(v);
    wmax = std::max<int64_t>(wmax, std::max<int64_t>(e + val(mx), 0));
  }
  int64_t m = 0;
  if (box_sizing(style_of(v, el), true) >= 1) {
    element* lp = el->layout_parent_ptr();
    layout_size base = lp ? layout_size{lp->layout->width, lp->layout->height} : layout_size{d.width, d.height};
    el->resolve_horizontal_insets(v, base);
    el->resolve_vertical_insets(v, base);
    m = container_inner_insets(el, true);
  }
  d.min_width = sat(wmin + m);
  d.max_width = sat(std::max(wmax, wmin) + m);
}

int32_t stack_class::layout_width(view* v, element* el, int32_t width) const {
  tool::handle<element> hold(el);
  layout_data& d = *el->layout;
  const style& st = style_of(v, el);
  d.width = std::max(width, 0);
  int32_t cw = std::max(el->client_box(v).width(), 0);
  // With such an overflow the children are fitted into at least the minimum content width, even
  // when the client box is narrower.
  if (overflow_x(st) > 1) cw = std::max(cw, val(d.min_width));
  if (defined(d.min_width) && defined(d.min_height) && cw == d.box_width) return std::max(val(d.min_height), 0);
  d.box_width = cw;
  // The height pass compares box_height and the two heights with its own; clearing them here makes
  // it fit the children again after a change of width.
  d.box_height = 0;
  d.min_height = d.max_height = UNDEF;
  if (!defined(d.min_width)) {
    el->calc_intrinsic_widths(v);
    // The minimum width was unknown when cw was first computed, so the widening has to be repeated
    // now.
    if (overflow_x(st) > 1) cw = std::max(cw, val(d.min_width));
    d.box_width = cw;
  }
  int align = content_horizontal_align(v, el);
  // With a client width of 300 and 20 of inner insets, each child gets 280 and is then shifted by
  // x0.
  int32_t room = std::max(sat(int64_t(cw) - inner_room(v, el, true)), 0);
  int32_t x0 = box_sizing(st, true) >= 1 ? inner(d, 0) : 0;
  int64_t tallest = 0, tallest_max = 0;
  for (const tool::handle<element>& c : flow_children(el)) {
    if (!counts(v, c)) continue;
    fit_box_horizontally(v, c, room, true, align);
    c->layout->x = sat(int64_t(c->layout->x) + x0);
    if (has_position(v, c)) register_positioned(v, c);
    // Such a child has been fitted and registered by now, but it must not make the container
    // taller.
    if (position_of(style_of(v, c)) >= POSITION_ABSOLUTE) continue;
    c->resolve_vertical_insets(v, {d.width, d.height});
    int64_t e = vertical_outer_extent(c);
    int32_t ch = c->used_height(v, 0);
    tallest = std::max<int64_t>(tallest, e + ch);
    int32_t mx = c->max_height(v, 0);
    if (!defined(mx)) mx = val(c->layout->max_height);
    tallest_max = std::max<int64_t>(tallest_max, std::max<int64_t>(e + std::max(mx, ch), 0));
  }
  int64_t dv = 0;
  if (box_sizing(st, false) >= 1) {
    // The base uses the width on both sides, so these insets do not depend on d.height, which is
    // set only in the height pass.
    el->resolve_vertical_insets(v, {d.width, d.width});
    dv = container_inner_insets(el, false);
  }
  d.min_height = std::max(sat(tallest + dv), 0);
  d.max_height = sat(tallest_max + dv);
  d.scroll_width = std::max(val(d.min_width), cw);
  d.scroll_height = d.min_height;
  return d.min_height;
}

int32_t stack_class::layout_height(view* v, element* el, int32_t height) const {
  tool::handle<element> hold(el);
  // Runs before the early returns below, so the stacking order is brought up to date even when no
  // child needs a new fit.
  order_children(v, el);
  layout_data& d = *el->layout;
  d.height = std::max(height, 0);
  gool::rect cb = el->client_box(v);
  auto* kids = layout_children_of(el);
  if (!kids || !kids->length()) {
    d.box_height = cb.height();
    return d.width;
  }
  if (defined(d.min_height) && defined(d.max_height) && d.box_height == cb.height()) return d.width;
  d.box_height = cb.height();
  const style& st = style_of(v, el);
  int align = content_vertical_align(v, el);
  int32_t room = std::max(sat(int64_t(cb.height()) - inner_room(v, el, false)), 0);
  int32_t y0 = box_sizing(st, false) >= 1 ? inner(d, 1) : 0;
  for (const tool::handle<element>& c : flow_children(el)) {
    if (!counts(v, c) || position_of(style_of(v, c)) >= POSITION_ABSOLUTE) continue;
    fit_box_vertically(v, c, room, true, align, UNDEF);
    c->layout->y = sat(int64_t(c->layout->y) + y0);
  }
  return d.width;
}

}  // namespace html
