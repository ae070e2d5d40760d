/*
 * Lays out children side by side in one row. The width pass lists insets, gaps, borders, paddings
 * and widths as segments of a flex list, distributes the client width over them and reads the
 * results back by index while it moves x along the row. It also finds the row's height and shared
 * baseline. The height pass then fits each child vertically into the row using that baseline, so
 * it has to come second. The row and column queries reuse the base class's answers with the axes
 * swapped.
 */
#include "layout/horizontal_flow.h"
#include <algorithm>
#include "layout/box_fitting.h"
#include "layout/box_sizing.h"
#include "layout/flex_list.h"
#include "layout/flow_children.h"
#include "layout/layout_style.h"

namespace html {

// The object holds no state, so all horizontal containers share it.
const horizontal_class* horizontal_class::instance() {
  static const horizontal_class c;
  return &c;
}

namespace {

// A width that is not set at all (auto counts as not set).
bool width_unset(const length_triple& l) { return l.is_undefined() || is_auto(l); }

// The vertical alignment of a child in its row: its own vertical-align, else the container's.
int32_t child_vertical_align(view* v, element* container, element* child) {
  int32_t a = style_of(v, child).vertical_align;
  return is_set(a) ? a : content_vertical_align(v, container);
}

// These three values share the row's single baseline; layout_height treats them alike by turning 4
// and 5 into 6.
bool baseline_aligned(int32_t a) { return a == 4 || a == 5 || a == 6; }

// The children in the order the width pass walks them: the last first under rtl.
tool::array<tool::handle<element>> walk_order(view* v, element* el) {
  // Positions are given from left to right, so reversing the walk puts the first child rightmost.
  // Both loops of layout_width use the same list, which their segment indexes rely on.
  tool::array<tool::handle<element>> kids = flow_children(el);
  if (is_rtl(v, el)) std::reverse(kids.begin(), kids.end());
  return kids;
}

}  // namespace

// Adds up the row twice, once with the children at their minimum and once at their maximum or,
// where there is none, at their max-content width. Collapsed children are fitted but not counted,
// and they do not become the neighbour for the next gap.
void horizontal_class::calc_intrinsic_widths(view* v, element* el) const {
  tool::handle<element> hold(el);
  layout_data& d = *el->layout;
  int64_t mn = container_inner_insets(el, true), mx = mn;
  element* prev = nullptr;
  for (const tool::handle<element>& c : flow_children(el)) {
    if (!takes_part(v, c)) continue;
    c->ensure_layout(v);
    if (is_collapsed_child(v, c)) {
      fit_block_child_width(v, c, {d.width, d.height});
      continue;
    }
    if (is_dragged_child(c) || is_out_of_flow_child(v, c)) continue;
    // Resolving against zero keeps parts that depend on the container's size out of its own
    // intrinsic width.
    c->resolve_horizontal_insets(v, {0, 0});
    c->resolve_vertical_insets(v, {0, 0});
    sibling_gap g = collapse_sibling_margins(v, el, prev, c);
    // A flexible gap can shrink away, so it adds nothing to either sum.
    int64_t gap = g.weight ? 0 : g.gap;
    int64_t ins = horizontal_box_insets(c);
    mn += gap + ins + c->min_width(v, 0);
    int32_t cmx = c->max_width(v, 0);
    if (!defined(cmx)) cmx = c->max_content_width(v);
    mx += gap + ins + cmx;
    prev = c;
  }
  sibling_gap t = collapse_sibling_margins(v, el, prev, nullptr);
  int64_t tail = t.weight ? 0 : t.gap;
  d.min_width = sat(mn + tail);
  d.max_width = sat(std::max(mx + tail, mn + tail));
}

int32_t horizontal_class::layout_width(view* v, element* el, int32_t width) const {
  tool::handle<element> hold(el);
  layout_data& d = *el->layout;
  int32_t W = std::max(width, 0);
  d.width = W;
  gool::rect cb = el->client_box(v);
  int32_t cw = std::max(cb.width(), 0);
  int32_t w = std::max(sat(int64_t(cw) - container_inner_insets(el, true)), 0);
  // An unchanged inner width with both results still defined means that the children already stand
  // where this pass would put them.
  if (defined(d.min_width) && defined(d.min_height) && d.box_width == w) return std::max(val(d.min_height), 0);
  d.box_width = w;
  d.box_height = 0;
  d.min_height = d.max_height = UNDEF;
  if (!defined(d.min_width)) el->calc_intrinsic_widths(v);
  const style& st = style_of(v, el);
  auto* bl = tool::type_cast<block_layout_data>(el->layout.ptr());

  tool::array<tool::handle<element>> kids = walk_order(v, el);
  int32_t n = kids.length();
  // Two segments open the container, every child adds six (gap, two leading, content, two
  // trailing), and the last gap and two closing segments follow: 2 + 6n + 1 + 2 = 6n + 5.
  flex_list fl(sat(int64_t(n) * 6 + 5));
  add_inner_box_segments(v, fl, el, true, true);
  element* prev = nullptr;
  for (const tool::handle<element>& c : kids) {
    if (!takes_part(v, c) || is_collapsed_child(v, c)) continue;
    // Comes before the out-of-flow test, so that positioned children are registered even though
    // they take no segments.
    if (has_position(v, c)) register_positioned(v, c);
    if (is_out_of_flow_child(v, c)) continue;
    inset_limits lim = c->resolve_horizontal_insets(v, {W, W});
    const style& cs = style_of(v, c);
    sibling_gap g = collapse_sibling_margins(v, el, prev, c);
    fl.add(g.weight ? 0 : g.gap, lim.v[0], g.weight);
    add_leading_box_segments(v, fl, c, lim, true);
    int32_t base = c->min_width(v, W), mx = c->max_width(v, W), weight = 0;
    if (is_flex(cs.width)) {
      // A flexible width grows by its own weight. A child with neither width nor min-width set
      // gets 10000 and may grow from its minimum up to its max-content width; any other child
      // keeps weight 0.
      weight = flex_weight(cs.width);
    } else if (width_unset(cs.width) && cs.min_width.is_undefined()) {
      weight = 10000;
      if (!defined(mx)) mx = c->max_content_width(v);
    }
    fl.add(base, mx, weight);
    add_trailing_box_segments(v, fl, c, lim, true);
    prev = c;
  }
  sibling_gap t = collapse_sibling_margins(v, el, prev, nullptr);
  fl.add(t.weight ? 0 : t.gap, UNDEF, t.weight);
  add_inner_box_segments(v, fl, el, false, true);

  // The estimate from the intrinsic pass gives way to the total for this actual width, and the
  // maximum is raised if it would fall below it.
  d.min_width = std::max(fl.total_base, 0);
  d.max_width = std::max(val(d.max_width), d.min_width);
  // The whole client width is distributed, because the container's own insets are among the
  // segments.
  int32_t used = fl.distribute(cw, true);
  int64_t leftover = std::min<int64_t>(fl.free_space, int64_t(cw) - std::max(used, d.min_width));
  int32_t ox = overflow_x(st);
  // Content that is too wide may start left of the box only when overflow is 0 or 1: centred with
  // a leftover of -40, it starts at -20. With other values it stays at the start edge.
  if (leftover < 0 && ox != 0 && ox != 1) leftover = 0;
  int align = content_horizontal_align(v, el);
  int64_t x = align == 2 ? leftover / 2 : align == 3 ? leftover : 0;
  // Writes the solved insets back, which the next line reads.
  store_inner_box_segments(v, fl, 0, el, true, true);
  x += int64_t(d.insets_a[0]) + d.insets_b[0];
  int64_t content_start = x;

  int32_t hb = val(d.height);
  int64_t tallest = 0, tallest_max = 0;
  int32_t A = 0, D = 0;
  int k = 2;
  // Must skip exactly the children the first loop skipped, since k counts segments and one child
  // more or less would shift all later reads.
  for (const tool::handle<element>& c : kids) {
    if (!takes_part(v, c) || is_collapsed_child(v, c)) continue;
    layout_data& cd = *c->layout;
    if (is_out_of_flow_child(v, c)) {
      // An absolutely positioned child is put where the row has got to, but moves neither x nor k.
      if (position_of(style_of(v, c)) >= POSITION_ABSOLUTE)
        c->set_box_position({sat(x + cd.borders[0] + cd.margins[0] + cd.paddings[0]), outer(cd, 1)});
      continue;
    }
    cd.margins[0] = fl.value_at(k);
    store_leading_box_segments(v, fl, k + 1, c, true);
    x += int64_t(cd.margins[0]) + cd.borders[0] + cd.paddings[0];
    cd.x = sat(x);
    c->set_width(v, std::max(fl.value_at(k + 3), 0));
    x += cd.width;
    store_trailing_box_segments(v, fl, k + 4, c, true);
    x += int64_t(cd.paddings[2]) + cd.borders[2];
    // The gap is stored as this child's right margin and again as the next one's left margin, but
    // x passes over it once, at the next child.
    cd.margins[2] = fl.value_at(k + 6);
    k += 6;
    // Heights are asked for after set_width, because they depend on the width the child got.
    c->resolve_vertical_insets(v, {W, 0});
    int32_t e = vertical_outer_extent(c);
    int32_t ch = c->used_height(v, hb);
    tallest = std::max<int64_t>(tallest, int64_t(ch) + e);
    int32_t cmax = c->max_height(v, hb);
    tallest_max = std::max<int64_t>(tallest_max, int64_t(e) + std::max(defined(cmax) ? cmax : 0, ch));
    if (baseline_aligned(child_vertical_align(v, el, c))) {
      baseline_metrics m = child_baseline(c, ch);
      A = std::max(A, m.ascent);
      D = std::max(D, m.descent);
    }
  }
  int64_t content_end = x + fl.value_at(k);
  store_inner_box_segments(v, fl, k + 1, el, false, true);

  int64_t H = int64_t(A) + D;
  int32_t baseline = UNDEF;
  if (A > 0) {
    if (H < tallest) {
      // When another child is taller than the aligned group, the baseline moves down in
      // proportion: 20 above, 5 below and a tallest child of 50 give 50 * 20 / 25 = 40. A is
      // positive here, so H is not zero.
      baseline = sat(tallest * A / H);
    } else {
      baseline = A;
      // The aligned group may be taller than any single child: 20 above and 10 below need 30, even
      // if the tallest child has 25.
      tallest = std::max(tallest, H);
    }
  }
  if (bl) bl->baseline = baseline;
  int64_t U = container_inner_insets(el, false);
  int32_t result = std::max(sat(U + std::max(H, tallest)), 0);
  d.min_height = result;
  d.max_height = U + tallest_max >= result ? sat(U + tallest_max) : result;
  // Measured from the aligned start to the end of the last gap, so the alignment shift and the
  // container's insets are left out.
  d.scroll_width = sat(std::max<int64_t>(content_end - content_start, 0));
  d.scroll_height = result;
  return result;
}

int32_t horizontal_class::layout_height(view* v, element* el, int32_t height) const {
  tool::handle<element> hold(el);
  layout_data& d = *el->layout;
  d.height = std::max(height, 0);
  gool::rect cb = el->client_box(v);
  auto* kids = layout_children_of(el);
  if (!kids || !kids->length()) {
    d.box_height = cb.height();
    return d.width;
  }
  // A height that matches the last one leaves the children where they are; layout_width resets
  // box_height so that new widths are followed by new vertical placement.
  if (defined(d.min_height) && defined(d.max_height) && d.box_height == cb.height()) return d.width;
  d.box_height = cb.height();
  const layout_data& cd0 = d;
  int32_t y0 = sat(int64_t(cd0.insets_a[1]) + cd0.insets_b[1]);
  int32_t slot = std::max(sat(int64_t(cb.height()) - container_inner_insets(el, false)), 0);
  auto* bl = tool::type_cast<block_layout_data>(el->layout.ptr());
  int32_t baseline = bl ? bl->baseline : UNDEF;
  for (const tool::handle<element>& c : flow_children(el)) {
    if (!takes_part(v, c) || is_collapsed_child(v, c) || is_out_of_flow_child(v, c)) continue;
    int32_t align = child_vertical_align(v, el, c);
    if (align == 4 || align == 5) align = 6;
    fit_box_vertically(v, c, slot, true, align, baseline);
    // Fitting gives a y within the slot, and the container's top insets are added afterwards.
    c->layout->y = sat(int64_t(y0) + c->layout->y);
  }
  return d.width;
}

// ---- one row, a column per child ------------------------------------------------------------------

int32_t horizontal_class::row_count(view* v, element* el) const { return layout_class::row_count(v, el) ? 1 : 0; }

int32_t horizontal_class::column_count(view* v, element* el) const { return layout_class::row_count(v, el); }

void horizontal_class::row_elements(view* v, element* el, int32_t row, tool::array<tool::handle<element>>& out) const {
  if (row == 0) layout_class::column_elements(v, el, 0, out);
}

void horizontal_class::column_elements(view* v, element* el, int32_t column,
                                       tool::array<tool::handle<element>>& out) const {
  layout_class::row_elements(v, el, column, out);
}

// The row number is not checked. The row covers the element's height or its content's minimum,
// whichever is larger.
bool horizontal_class::row_extent(view*, element* el, int32_t, int32_t& top, int32_t& bottom) const {
  const layout_data& d = *el->layout;
  top = 0;
  bottom = std::max(d.height, val(d.min_height));
  return true;
}

bool horizontal_class::column_extent(view* v, element* el, int32_t column, int32_t& left, int32_t& right) const {
  element* c = layout_class::element_at(v, el, column, 0);
  if (!c) return false;
  gool::rect m = c->margin_box(v, 1);
  left = m.left;
  right = m.right;
  return true;
}

bool horizontal_class::row_at(view*, element*, int32_t, int32_t& row) const {
  row = 0;
  return true;
}

// Neighbours both hold the gap between them as a margin, so a point in it lies in two margin boxes
// and goes to the child that comes first in the list. The index follows the children's order,
// which under rtl is not left to right.
bool horizontal_class::column_at(view* v, element* el, int32_t x, int32_t& column) const {
  auto* kids = layout_children_of(el);
  for (int i = 0; kids && i < kids->length(); ++i) {
    gool::rect m = (*kids)[i]->margin_box(v, 1);
    if (x >= m.left && x < m.right) {
      column = i;
      return true;
    }
  }
  return false;
}

element* horizontal_class::element_at(view* v, element* el, int32_t row, int32_t column) const {
  return row == 0 ? layout_class::element_at(v, el, column, 0) : nullptr;
}

}  // namespace html
