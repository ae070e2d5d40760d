/*
 * Lays out children in lines that wrap: rows filled to the client width, or columns filled to a
 * column height. The horizontal class forms and places its rows in layout_width and shares the
 * height among them in layout_height, so the width pass has to come first. The vertical class does
 * both through form_columns, which skips its work when the client box and column height are
 * unchanged. The lines kept in wrap_layout_data hold index ranges into the flow children, and the
 * row and column queries answer from those ranges.
 */
#include "layout/wrap_flows.h"
#include <algorithm>
#include "layout/box_fitting.h"
#include "layout/box_sizing.h"
#include "layout/flex_list.h"
#include "layout/flow_children.h"
#include "layout/layout_style.h"

namespace html {

void wrap_layout_data::drop(view* v) {
  lines.clear();
  // Resets the values that form_columns compares, so the next pass does not take the dropped
  // columns for current ones.
  formed_client = {-1, -1};
  formed_height = -1;
  uniform_min_width = uniform_max_width = UNDEF;
  block_layout_data::drop(v);
}

// The class object holds no per-element state, which lives in the element's layout data, so one
// shared instance serves every element.
const horizontal_wrap_class* horizontal_wrap_class::instance() {
  static const horizontal_wrap_class c;
  return &c;
}

const vertical_wrap_class* vertical_wrap_class::instance() {
  static const vertical_wrap_class c;
  return &c;
}

namespace {

// Null when the element's layout data is of another kind. The layout passes then fall back to the
// block class, and the queries answer as if there were no lines.
wrap_layout_data* wrap_data(element* el) { return tool::type_cast<wrap_layout_data>(el->layout.ptr()); }

bool width_unset(const length_triple& l) { return l.is_undefined() || is_auto(l); }

int32_t max_or_content_width(view* v, element* c, int32_t base) {
  int32_t m = c->max_width(v, base);
  return defined(m) ? m : c->max_content_width(v);
}

// The union of the margin boxes of the children along one axis, in the container's box.
bool span_of(view* v, const tool::array<tool::handle<element>>& kids, bool horizontal, int32_t& a, int32_t& b) {
  // Without children the answer is false and `a` and `b` are left untouched, so callers must test
  // the result before using them.
  bool any = false;
  for (const tool::handle<element>& c : kids) {
    gool::rect m = c->margin_box(v, 1);
    int32_t lo = horizontal ? m.left : m.top, hi = horizontal ? m.right : m.bottom;
    a = any ? std::min(a, lo) : lo;
    b = any ? std::max(b, hi) : hi;
    any = true;
  }
  return any;
}

// ---- horizontal wrap ----------------------------------------------------------------------------

struct row_measure {
  // UNDEF in the optional fields means that no child supplied a value: no maximum, no baseline, no
  // flexible height.
  int32_t natural_height = 0;
  int32_t max_height = UNDEF;
  int32_t baseline = UNDEF;
  int32_t height_weight = UNDEF;
};

// Lays out the children [first, end) as one row: shares the client width among their gaps,
// borders, paddings and widths and places them side by side; answers what the row needs in height.
row_measure layout_row(view* v, element* el, const tool::array<tool::handle<element>>& kids, int first, int end) {
  // Runs in two walks over the same children: the first fills the flex_list, the second reads it
  // back with 6 slots per child. Both must skip the same out-of-flow children, or the slots no
  // longer match. The element must have wrap data, which layout_width has checked before calling.
  layout_data& d = *el->layout;
  wrap_layout_data* wd = wrap_data(el);
  const style& st = style_of(v, el);
  if (is_set(st.overflow_x)) d.width = std::max(d.width, val(d.min_width));
  int32_t bw = d.width;
  int32_t umin = std::max(val(wd->uniform_min_width), 0), umax = std::max(val(wd->uniform_max_width), 0);
  tool::array<tool::handle<element>> row;
  for (int i = first; i < end; ++i) {
    element* c = kids[i];
    if (!takes_part(v, c) || is_collapsed_child(v, c) || is_dragged_child(c)) continue;
    row.push(kids[i]);
  }
  // Reversing the list lets the code below place right-to-left rows from left to right as well,
  // with gaps collapsed between the neighbours as they will stand on screen.
  if (is_rtl(v, el)) std::reverse(row.begin(), row.end());
  flex_list fl(sat(int64_t(row.length()) * 6 + 1));
  element* prev = nullptr;
  for (const tool::handle<element>& c : row) {
    if (is_out_of_flow_child(v, c)) continue;
    inset_limits lim = c->resolve_horizontal_insets(v, {bw, bw});
    const style& cs = style_of(v, c);
    sibling_gap g = collapse_sibling_margins(v, el, prev, c);
    fl.add(g.weight ? 0 : g.gap, lim.v[0], g.weight);
    add_leading_box_segments(v, fl, c, lim, true);
    int32_t ins = horizontal_box_insets(c);
    int32_t base = c->min_width(v, bw);
    // An auto minimum takes the widest minimum among the siblings, less this child's own insets,
    // so that outer widths match: a uniform width of 120 with insets of 20 gives a base of 100.
    if (is_auto(cs.min_width)) base = sat(int64_t(umin) - ins);
    int32_t mx = c->max_width(v, d.box_width), weight = 0;
    if (!width_unset(cs.width)) {
      weight = flex_weight(cs.width);
    } else {
      // A child without a width grows from its minimum with weight 1, up to its declared maximum
      // or else its max-content width. An auto maximum replaces that limit just below.
      base = c->min_width(v, bw);
      mx = max_or_content_width(v, c, bw);
      weight = 1;
    }
    if (is_auto(cs.max_width)) mx = sat(int64_t(umax) - ins);
    fl.add(base, mx, weight);
    add_trailing_box_segments(v, fl, c, lim, true);
    prev = c;
  }
  sibling_gap t = collapse_sibling_margins(v, el, prev, nullptr);
  fl.add(t.weight ? 0 : t.gap, UNDEF, t.weight);
  fl.distribute(d.box_width, true);
  int64_t x = inner(d, 0);
  int align = content_horizontal_align(v, el);
  // The space left after distribution moves the whole row: 40 pixels over give a shift of 20 when
  // centred and 40 when aligned to the end.
  if (align == 2) x += fl.free_space / 2;
  if (align == 3) x += fl.free_space;
  int k = 0;
  int64_t m = 0, mx = 0, A = 0, D = 0;
  int32_t hw = 0;
  for (const tool::handle<element>& c : row) {
    layout_data& cd = *c->layout;
    // Out-of-flow children own no slots, so `k` stays put. An absolutely positioned one is given
    // the place it would have had in the row; layout_height later replaces its vertical position.
    if (is_out_of_flow_child(v, c)) {
      if (position_of(style_of(v, c)) >= POSITION_ABSOLUTE)
        c->set_box_position({sat(x + cd.borders[0] + cd.margins[0] + cd.paddings[0]), outer(cd, 1)});
      continue;
    }
    const style& cs = style_of(v, c);
    cd.margins[0] = fl.value_at(k);
    store_leading_box_segments(v, fl, k + 1, c, true);
    x += int64_t(cd.margins[0]) + cd.borders[0] + cd.paddings[0];
    cd.x = sat(x);
    // The width is set before any height is read, because the height of wrapped content follows
    // from it.
    c->set_width(v, std::max(fl.value_at(k + 3), 0));
    c->resolve_vertical_insets(v, {bw, d.height});
    int32_t ch = c->used_height(v, d.height);
    int64_t e = vertical_outer_extent(c);
    int64_t hn = ch + e;
    m = std::max(m, hn);
    int32_t cmax = c->max_height(v, d.height);
    // The row's limit follows the largest child maximum, and is not allowed below the height the
    // row has needed so far.
    if (defined(cmax)) mx = std::max(mx, std::max<int64_t>(cmax + e, m));
    int32_t va = kw_or(cs.vertical_align, 6);
    // Children with one of these alignments sit on the common baseline, so the tallest part above
    // it and the deepest part below it are gathered separately; they can come from different
    // children.
    if (va == 0 || va == 4 || va == 5 || va == 6) {
      baseline_metrics bm = child_baseline(c, ch);
      A = std::max<int64_t>(A, bm.ascent);
      D = std::max<int64_t>(D, bm.descent);
    }
    if (is_flex(cs.height)) hw = std::max(hw, flex_weight(cs.height));
    store_trailing_box_segments(v, fl, k + 4, c, true);
    x += int64_t(cd.width) + cd.paddings[2] + cd.borders[2];
    // The slot at k + 6 is also the next child's leading gap. It is stored as this child's right
    // margin but not added to `x`, since the next turn adds it.
    cd.margins[2] = fl.value_at(k + 6);
    k += 6;
  }
  row_measure r;
  if (A > 0) {
    // When the row is taller than the baseline group, the baseline moves down in proportion:
    // ascent 20 and descent 10 in a row of 60 put it at 60 * 20 / 30 = 40. When the group is
    // taller, the row grows to hold it: at 25 the row becomes 30 and the baseline stays at 20.
    int64_t H = A + D;
    if (H < m) {
      r.baseline = sat(m * A / H);
    } else {
      r.baseline = sat(A);
      m = std::max(m, H);
    }
  }
  r.natural_height = sat(m);
  if (mx > 0) r.max_height = sat(std::max(mx, m));
  if (hw > 0) r.height_weight = hw;
  return r;
}

}  // namespace

// The minimum puts every child on a row of its own, the maximum puts them all on one row. Without
// gaps or insets, children of 50 to 100 and 80 to 120 give a minimum of 80 and a maximum of 220.
void horizontal_wrap_class::calc_intrinsic_widths(view* v, element* el) const {
  tool::handle<element> hold(el);
  layout_data& d = *el->layout;
  wrap_layout_data* wd = wrap_data(el);
  // Heights found with earlier widths no longer hold; leaving them undefined also keeps
  // layout_width from returning early.
  d.min_height = d.max_height = UNDEF;
  int64_t in = container_inner_insets(el, true);
  int64_t mn = in, mx = in, widest_min = 0, widest_max = 0;
  element* prev = nullptr;
  for (const tool::handle<element>& c : flow_children(el)) {
    if (!takes_part(v, c)) continue;
    c->ensure_layout(v);
    // Floats and out-of-flow children are sized here but do not contribute to the container's
    // widths.
    if (is_out_of_flow_child(v, c) || c->float_side(v) != 0) {
      fit_block_child_width(v, c, {d.width, d.height});
      continue;
    }
    c->resolve_horizontal_insets(v, {d.width, d.height});
    c->resolve_vertical_insets(v, {d.width, d.height});
    sibling_gap g = collapse_sibling_margins(v, el, prev, c);
    int64_t gap = g.weight ? 0 : g.gap, ins = horizontal_box_insets(c);
    int64_t item_min = gap + ins + c->min_width(v, 0);
    int64_t item_max = gap + ins + max_or_content_width(v, c, 0);
    widest_min = std::max(widest_min, item_min);
    widest_max = std::max(widest_max, item_max);
    mn = std::max(mn, item_min);
    mx += item_max;
    prev = c;
  }
  sibling_gap t = collapse_sibling_margins(v, el, prev, nullptr);
  int64_t tail = t.weight ? 0 : t.gap;
  d.min_width = sat(mn + tail);
  d.max_width = sat(std::max(mx, mn) + tail);
  // The widest outer minimum and maximum are kept for children with auto limits; layout_width and
  // layout_row turn them into equal outer widths.
  if (wd) {
    wd->uniform_min_width = sat(widest_min);
    wd->uniform_max_width = sat(widest_max);
  }
}

// Fills rows greedily, closing one when the next child does not fit, and answers the height that
// the rows need. Each closed row is laid out at once, because its height is part of that answer.
int32_t horizontal_wrap_class::layout_width(view* v, element* el, int32_t width) const {
  tool::handle<element> hold(el);
  layout_data& d = *el->layout;
  wrap_layout_data* wd = wrap_data(el);
  if (!wd) return block_class::layout_width(v, el, width);
  int32_t W = std::max(width, 0);
  d.width = W;
  int32_t cw = std::max(el->client_box(v).width(), 0);
  // The same client width would give the same rows, so the known height is answered while the
  // widths and heights are still defined.
  if (defined(d.min_width) && defined(d.min_height) && d.box_width == cw) return std::max(val(d.min_height), 0);
  d.box_width = cw;
  // A box height of 0 makes a following layout_height with a non-zero client height share the
  // height again, although the content heights will be defined by then.
  d.box_height = 0;
  d.min_height = d.max_height = UNDEF;
  if (!defined(d.min_width) || !defined(d.max_width) || !defined(wd->uniform_min_width)) el->calc_intrinsic_widths(v);
  wd->lines.clear();
  tool::array<tool::handle<element>> kids = flow_children(el);
  int n = kids.length();
  if (!n) {
    d.min_height = d.max_height = 0;
    d.scroll_width = d.scroll_height = 0;
    return 0;
  }
  const style& st = style_of(v, el);
  int32_t rs = 0, rs_weight = 0;
  to_px_flex(v, el, st.border_spacing_y, {W, 0}, true, rs, rs_weight);
  int64_t y = int64_t(d.insets_a[1]) + d.insets_b[1];
  int s = 0;
  int64_t x = 0, wmin = 0, wmax = 0, r = 0;
  element* prev = nullptr;        // the previous child of the row, for the gap
  element* before = nullptr;      // the child before, for its clear
  bool row_open = false;
  int32_t umin = std::max(val(wd->uniform_min_width), 0), umax = std::max(val(wd->uniform_max_width), 0);
  // Closes the row [s, end) and starts the next one at `end`. The stored `last` is inclusive: a
  // row from 3 closed at 7 covers 3 to 6. Children skipped by the loop stay inside the range, so
  // later readers have to filter them again.
  auto close_row = [&](int end) {
    row_measure m = layout_row(v, el, kids, s, end);
    wrap_line line;
    line.first = s;
    line.last = end - 1;
    line.natural_height = m.natural_height;
    line.max_height = m.max_height;
    line.baseline = m.baseline;
    line.height_weight = m.height_weight;
    wd->lines.push(line);
    y += m.natural_height;
    wmax = std::max(wmax, r);
    r = 0;
    x = 0;
    s = end;
    prev = nullptr;
    row_open = false;
  };
  for (int i = 0; i < n;) {
    element* c = kids[i];
    if (!takes_part(v, c)) {
      ++i;
      continue;
    }
    // A collapsed child is still sized, but it takes no room and cannot start or break a row.
    if (is_collapsed_child(v, c)) {
      fit_block_child_width(v, c, {W, d.height});
      ++i;
      continue;
    }
    if (c->state & (state_bits::MOVING | state_bits::COPYING)) {
      ++i;
      continue;
    }
    // The child is fitted before its margins and insets are read below, since they come from its
    // layout data.
    fit_block_child_width(v, c, {W, d.height});
    if (has_position(v, c)) register_positioned(v, c);
    if (is_out_of_flow_child(v, c)) {
      ++i;
      continue;
    }
    const style& cs = style_of(v, c);
    layout_data& cd = *c->layout;
    sibling_gap g = collapse_sibling_margins(v, el, prev, c);
    int64_t gap = g.weight ? 0 : g.gap;
    int64_t ins = horizontal_box_insets(c);
    int64_t w = 0;
    // Auto limits make the child claim the uniform width, reduced by its insets here because they
    // are added back for all cases below: 120 less 20 gives 100, and 120 again with insets.
    if (is_auto(cs.min_width)) w = umin - ins;
    if (is_auto(cs.max_width)) w = std::max<int64_t>(w, umax - ins);
    // Flexible and unset widths are counted at their minimum, so a row takes as many children as
    // can fit; layout_row then lets them grow into what is left.
    if (w == 0) w = (is_flex(cs.width) || width_unset(cs.width)) ? c->min_width(v, W) : c->used_width(v, W);
    w += ins;
    // The first child of a row joins whatever its width, so an oversized child gets a row of its
    // own and the loop moves on. With a client width of 300, 200 used, a gap of 10 and a right
    // margin of 10, a child of 80 just fits and one of 81 wraps. Clearing before this child or
    // after the previous one also wraps.
    bool joins = !row_open || (int64_t(cw) >= w + cd.margins[2] + x + gap && !clears_before(v, c) &&
                               !(before && clears_after(v, before)));
    if (!joins) {
      close_row(i);
      continue;  // the child is examined again as the first of the new row
    }
    x += gap + w;
    int64_t e = horizontal_outer_extent(c);
    wmin = std::max<int64_t>(wmin, e + c->min_width(v, W));
    // Sums the row at its maximum widths; the largest such sum over the rows becomes the
    // container's max-content width.
    r += max_or_content_width(v, c, W) + e + gap;
    prev = c;
    before = c;
    row_open = true;
    ++i;
  }
  if (s < n) close_row(n);
  int64_t rows = wd->lines.length();
  // Row spacing lies between rows alone: 3 rows with a spacing of 5 add 10.
  int64_t content = y + d.insets_a[3] + d.insets_b[3] + (rows > 1 ? (rows - 1) * int64_t(rs) : 0);
  d.min_height = d.max_height = std::max(sat(content), 0);
  int64_t in = container_inner_insets(el, true);
  // The rows actually formed now replace the estimates made by calc_intrinsic_widths.
  d.min_width = sat(wmin + in);
  d.max_width = sat(in + std::max(wmax, r));
  d.scroll_width = sat(std::max<int64_t>(std::max<int64_t>(d.min_width, 0) - in, 0));
  d.scroll_height = d.min_height;
  return d.min_height;
}

// Shares the client height among the container's insets, the rows and the spacing between them,
// then fits the children into their rows. It uses the rows left by layout_width, and answers the
// width.
int32_t horizontal_wrap_class::layout_height(view* v, element* el, int32_t height) const {
  tool::handle<element> hold(el);
  layout_data& d = *el->layout;
  wrap_layout_data* wd = wrap_data(el);
  if (!wd) return block_class::layout_height(v, el, height);
  d.height = std::max(height, 0);
  gool::rect cb = el->client_box(v);
  if (!wd->lines.length()) {
    d.box_height = cb.height();
    return d.width;
  }
  // The same client height would give the same rows, so their positions are kept. layout_width
  // resets the box height when it forms new rows.
  if (defined(d.min_height) && defined(d.max_height) && d.box_height == cb.height()) return d.width;
  d.box_height = cb.height();
  const style& st = style_of(v, el);
  int32_t h = std::max(cb.height(), 0);
  tool::array<tool::handle<element>> kids = flow_children(el);
  // The slots are 2 leading insets, the rows with a spacing between neighbours, and 2 trailing
  // insets: 2 rows need 2 + 3 + 2 = 7, which is 2 * 2 + 3.
  flex_list fl(sat(int64_t(wd->lines.length()) * 2 + 3));
  add_inner_box_segments(v, fl, el, true, false);
  for (int i = 0; i < wd->lines.length(); ++i) {
    const wrap_line& line = wd->lines[i];
    if (i > 0) {
      int32_t px = 0, w = 0;
      to_px_flex(v, el, st.border_spacing_y, {d.width, h}, false, px, w);
      fl.add(w ? 0 : px, UNDEF, w);
    }
    int32_t mx = line.max_height;
    // A row starts at its natural height and is flexible when one of its children has a flexible
    // height; an undefined weight counts as 0.
    fl.add(line.natural_height, mx, std::max(val(line.height_weight), 0));
  }
  add_inner_box_segments(v, fl, el, false, false);
  int32_t used = fl.distribute(h, true);
  // Limited by the room beside the content height as well as by the list's own free space, so that
  // rows are not aligned into room the content needs.
  int64_t leftover = std::min<int64_t>(fl.free_space, int64_t(h) - std::max(used, val(d.min_height)));
  int32_t oy = overflow_y(st);
  if (leftover < 0 && oy != 0 && oy != 1) leftover = 0;
  int align = content_vertical_align(v, el);
  int64_t y = align == 2 ? leftover / 2 : align == 3 ? leftover : 0;
  // The resolved insets are written back first, because the starting position on the next line
  // reads them.
  store_inner_box_segments(v, fl, 0, el, true, false);
  y += int64_t(d.insets_a[1]) + d.insets_b[1];
  int k = 2;
  for (int i = 0; i < wd->lines.length(); ++i) {
    wrap_line& line = wd->lines[i];
    // `k` steps over a spacing slot before each row but the first, in the order the slots were
    // added.
    if (i > 0) y += fl.value_at(k++);
    line.y = sat(y);
    line.height = fl.value_at(k++);
    // The second test keeps the index within the present child list even if it is shorter than
    // when the rows were formed.
    for (int j = line.first; j <= line.last && j < kids.length(); ++j) {
      element* c = kids[j];
      if (!takes_part(v, c) || is_collapsed_child(v, c) || is_dragged_child(c)) continue;
      layout_data& cd = *c->layout;
      if (is_out_of_flow_child(v, c)) {
        // The horizontal position from the width pass is kept; the vertical one could not be known
        // before the rows had their final heights.
        if (position_of(style_of(v, c)) >= POSITION_ABSOLUTE) c->set_box_position({cd.x, sat(y + outer(cd, 1))});
        continue;
      }
      int32_t align_child = content_vertical_align(v, c);
      fit_box_vertically(v, c, line.height, true, align_child, line.baseline);
      // Fitting leaves a position relative to the row, so the row's own position is added
      // afterwards.
      cd.y = sat(y + cd.y);
    }
    y += line.height;
  }
  // After the loop `k` stands at the first trailing inset, which is why it must advance for every
  // spacing and row.
  store_inner_box_segments(v, fl, k, el, false, false);
  return d.width;
}

int32_t horizontal_wrap_class::row_count(view*, element* el) const {
  wrap_layout_data* wd = wrap_data(el);
  return wd ? wd->lines.length() : 0;
}

// The longest row decides: rows holding 3, 4 and 2 children make 4 columns. Index ranges are
// counted, so children that take no part in layout are included.
int32_t horizontal_wrap_class::column_count(view*, element* el) const {
  wrap_layout_data* wd = wrap_data(el);
  int32_t n = 0;
  if (wd)
    for (const wrap_line& l : wd->lines) n = std::max(n, l.last - l.first + 1);
  return n;
}

// An unknown row leaves `out` as it was. The bound on layout_children guards against a list that
// has become shorter than the stored range.
void horizontal_wrap_class::row_elements(view*, element* el, int32_t row,
                                         tool::array<tool::handle<element>>& out) const {
  wrap_layout_data* wd = wrap_data(el);
  if (!wd || row < 0 || row >= wd->lines.length()) return;
  const wrap_line& l = wd->lines[row];
  for (int i = l.first; i <= l.last && i < wd->layout_children.length(); ++i) out.push(wd->layout_children[i]);
}

// A column here means the children with the same index within their rows, not ones that line up on
// screen. Rows too short to have that index add nothing.
void horizontal_wrap_class::column_elements(view*, element* el, int32_t column,
                                            tool::array<tool::handle<element>>& out) const {
  wrap_layout_data* wd = wrap_data(el);
  if (!wd || column < 0) return;
  for (const wrap_line& l : wd->lines)
    if (int64_t(l.first) + column <= l.last && l.first + column < wd->layout_children.length())
      out.push(wd->layout_children[l.first + column]);
}

// `bottom` is the last pixel inside the row: a row at 10 with height 20 ends at 29. The values are
// those stored by layout_height.
bool horizontal_wrap_class::row_extent(view*, element* el, int32_t row, int32_t& top, int32_t& bottom) const {
  wrap_layout_data* wd = wrap_data(el);
  if (!wd || row < 0 || row >= wd->lines.length()) return false;
  top = wd->lines[row].y;
  bottom = sat(int64_t(wd->lines[row].y) + wd->lines[row].height - 1);
  return true;
}

// Rows do not share column edges, so the extent is the union of the margin boxes and can overlap
// that of the next column.
bool horizontal_wrap_class::column_extent(view* v, element* el, int32_t column, int32_t& left, int32_t& right) const {
  tool::array<tool::handle<element>> kids;
  column_elements(v, el, column, kids);
  return span_of(v, kids, true, left, right);
}

// The test is half open, so a position on the edge between touching rows belongs to the lower one.
// A position in the spacing between rows finds none, and `row` is left unset.
bool horizontal_wrap_class::row_at(view*, element* el, int32_t y, int32_t& row) const {
  wrap_layout_data* wd = wrap_data(el);
  for (int i = 0; wd && i < wd->lines.length(); ++i) {
    const wrap_line& l = wd->lines[i];
    if (y >= l.y && int64_t(y) < int64_t(l.y) + l.height) {
      row = i;
      return true;
    }
  }
  return false;
}

element* horizontal_wrap_class::element_at(view*, element* el, int32_t row, int32_t column) const {
  wrap_layout_data* wd = wrap_data(el);
  if (!wd || row < 0 || row >= wd->lines.length() || column < 0) return nullptr;
  const wrap_line& l = wd->lines[row];
  int64_t i = int64_t(l.first) + column;
  return i <= l.last && i < wd->layout_children.length() ? wd->layout_children[int(i)].ptr() : nullptr;
}

// ---- vertical wrap -------------------------------------------------------------------------------

namespace {

// The height the columns are filled against when the client box has none: the declared height
// (the default when it is not set), between the declared minimum and maximum.
int32_t declared_column_height(view* v, element* el, int32_t base) {
  const style& st = style_of(v, el);
  const layout_data& d = *el->layout;
  // Lengths that cannot be resolved yield the caller's default, including a percentage when the
  // parent has no height to take it from.
  auto declared = [&](const length_triple& l, int32_t def) {
    if (l.is_undefined() || is_auto(l) || is_keyword(l, LK_NONE)) return def;
    if (is_keyword(l, LK_MIN_CONTENT)) return val(d.min_height);
    if (is_keyword(l, LK_MAX_CONTENT)) return val(d.max_height);
    if (l.unit() == tool::percent && base == 0) return def;
    return to_px(v, el, l, {0, base}, false);
  };
  int32_t lo = std::max(declared(st.min_height, 0), 0);
  int32_t hi = declared(st.max_height, INT32_MAX);
  // Without a declared height the columns fill the parent's height, or 150 pixels if that is 0.
  // With no parent height and a minimum of 200 the answer is 200, and a minimum at or above the
  // maximum wins.
  int32_t dh = declared(st.height, base ? base : 150);
  if (lo >= hi) return lo;
  return std::min(std::max(dh, lo), hi);
}

// Lays out the children [first, end) as one column of width cw at the origin: heights shared
// through a flex_list over the available height, each child fitted into the column width.
void layout_column(view* v, element* el, const tool::array<tool::handle<element>>& kids, int first, int end,
                   gool::point origin, int32_t cw, int32_t ah) {
  // The first walk settles widths and horizontal places and fills the flex_list, the second reads
  // the heights back and stacks the children. As in layout_row, a child owns 6 slots and both
  // walks must skip the same out-of-flow children.
  if (first >= end) return;
  layout_data& d = *el->layout;
  const style& st = style_of(v, el);
  tool::array<tool::handle<element>> col;
  for (int i = first; i < end; ++i)
    if (takes_part(v, kids[i]) && !is_collapsed_child(v, kids[i]) && !is_dragged_child(kids[i])) col.push(kids[i]);
  flex_list fl(sat(int64_t(col.length()) * 6 + 1));
  int align = content_horizontal_align(v, el);
  element* prev = nullptr;
  bool any = false;
  for (const tool::handle<element>& c : col) {
    if (is_out_of_flow_child(v, c)) continue;
    layout_data& cd = *c->layout;
    const style& cs = style_of(v, c);
    int32_t w = fit_block_child_width(v, c, {cw, ah});
    int64_t free = int64_t(cw) - w - horizontal_outer_extent(c);
    // Negative room would move an overflowing child to the left under centre or end alignment;
    // with this overflow value it starts at the column's edge instead.
    if (free < 0 && overflow_x(st) == -1) free = 0;
    int64_t x = int64_t(origin.x) + cd.borders[0] + cd.margins[0] + cd.paddings[0];
    if (align == 3) x += free;
    if (align == 2) x += free / 2;
    cd.x = sat(x);
    c->set_width(v, w);
    inset_limits lim = c->resolve_vertical_insets(v, {d.width, d.height});
    margin_gap g = collapse_vertical_margins(v, el, prev, c);
    fl.add(g.weight ? 0 : g.gap, UNDEF, g.weight);
    add_leading_box_segments(v, fl, c, lim, false);
    int32_t hw = flex_weight(cs.height);
    // A flexible height starts from the child's minimum and grows by its weight; any other starts
    // from its used height.
    int32_t base = hw > 0 ? c->min_height(v, 0) : c->used_height(v, d.height);
    fl.add(base, c->max_height(v, d.height), hw);
    add_trailing_box_segments(v, fl, c, lim, false);
    prev = c;
    any = true;
  }
  int64_t y = origin.y;
  // With only out-of-flow children there are no slots, so nothing is distributed and they take the
  // column's origin.
  if (any) {
    margin_gap t = collapse_vertical_margins(v, el, prev, nullptr);
    fl.add(t.weight ? 0 : t.gap, UNDEF, t.weight);
    int32_t used = fl.distribute(ah, true);
    // Negative space counts as 0, so a column that is too tall starts at its origin and overflows
    // downwards.
    int64_t free = std::max<int64_t>(std::min<int64_t>(fl.free_space, int64_t(ah) - std::max(used, val(d.min_height))), 0);
    int va = content_vertical_align(v, el);
    if (va == 2) y += free / 2;
    if (va == 3) y += free;
  }
  int k = 0;
  for (const tool::handle<element>& c : col) {
    layout_data& cd = *c->layout;
    if (is_out_of_flow_child(v, c)) {
      if (position_of(style_of(v, c)) >= POSITION_ABSOLUTE)
        c->set_box_position({sat(int64_t(origin.x) + cd.borders[0] + cd.margins[0] + cd.paddings[0]),
                             sat(y + outer(cd, 1))});
      continue;
    }
    cd.margins[1] = fl.value_at(k);
    store_leading_box_segments(v, fl, k + 1, c, false);
    y += int64_t(cd.margins[1]) + cd.borders[1] + cd.paddings[1];
    cd.y = sat(y);
    c->set_height(v, std::max(fl.value_at(k + 3), 0));
    store_trailing_box_segments(v, fl, k + 4, c, false);
    y += int64_t(cd.height) + cd.paddings[3] + cd.borders[3];
    // The following gap is stored as this child's bottom margin, while `y` takes it in as the next
    // child's top margin.
    cd.margins[3] = fl.value_at(k + 6);
    k += 6;
  }
}

// Forms the columns and lays each one out; every pass of the vertical wrap runs it.
void form_columns(view* v, element* el) {
  layout_data& d = *el->layout;
  wrap_layout_data* wd = wrap_data(el);
  if (!wd) return;
  element* lp = el->layout_parent_ptr();
  int32_t hb = lp ? std::max(lp->layout->height, 0) : 0;
  gool::rect cb = el->client_box(v);
  int32_t ah = cb.height();
  // A client box without height cannot limit a column, so the declared height is used. Without
  // some limit above 0, each child would start a new column.
  if (ah <= 0) ah = declared_column_height(v, el, hb);
  gool::size client(cb.width(), cb.height());
  if (defined(d.min_width) && defined(d.min_height) && wd->formed_client == client && wd->formed_height == ah)
    return;
  tool::array<tool::handle<element>> kids = flow_children(el);
  wd->lines.clear();
  d.box_width = cb.width();
  d.box_height = cb.height();
  int n = kids.length();
  if (!n) {
    // An empty container still records what it was formed for, so that repeated passes return
    // early.
    d.min_width = d.max_width = container_inner_insets(el, true);
    d.min_height = d.max_height = container_inner_insets(el, false);
    wd->formed_client = client;
    wd->formed_height = ah;
    return;
  }
  const style& st = style_of(v, el);
  int32_t cs = to_px(v, el, st.border_spacing_x, {}, true);
  int32_t y0 = inner(d, 1);
  bool rtl = is_rtl(v, el);
  // Columns advance from the left edge, or backwards from the right edge in right-to-left flow,
  // where `f` falls as they are added.
  int64_t f = rtl ? int64_t(cb.right) - inner(d, 2) : int64_t(cb.left) + inner(d, 0);
  int64_t start = f;
  int s = 0;
  int64_t y = 0, cw = 0, sb = 0, tallest = 0, sum = 0, longest = 0;
  element* prev = nullptr;
  bool clear_next = false, open = false;
  auto close_column = [&](int end, bool last) {
    wrap_line line;
    line.first = s;
    line.last = end - 1;
    wd->lines.push(line);
    longest = std::max(longest, y);
    int32_t ccw = sat(cw);
    // Left to right, the spacing is added before a column and is 0 for the first; right to left,
    // it is taken off after every column but the last. Columns of 100 and 80 with a spacing of 10
    // span 190 either way: from 500 leftwards they start at 400 and 310.
    if (!rtl) {
      layout_column(v, el, kids, s, end, {sat(f + sb), y0}, ccw, ah);
      f += sb + cw;
    } else if (!last) {
      layout_column(v, el, kids, s, end, {sat(f - cw), y0}, ccw, ah);
      f -= cw + cs;
    } else {
      f -= cw;
      layout_column(v, el, kids, s, end, {sat(f), y0}, ccw, ah);
    }
  };
  for (int i = 0; i < n;) {
    element* c = kids[i];
    if (!takes_part(v, c) || is_dragged_child(c)) {
      ++i;
      continue;
    }
    if (has_position(v, c)) register_positioned(v, c);
    if (is_out_of_flow_child(v, c) || is_collapsed_child(v, c)) {
      fit_block_child_width(v, c, {d.width, d.height});
      ++i;
      continue;
    }
    fit_block_child_width(v, c, {d.width, d.height});
    int64_t wn = int64_t(c->min_width(v, 0)) + horizontal_outer_extent(c);
    // The column is as wide as the widest minimum in it. The child is fitted to this candidate
    // width before its height is read, and the candidate is dropped if the child moves to a new
    // column.
    int64_t cand = std::max(cw, wn);
    margin_gap g = collapse_vertical_margins(v, el, prev, c);
    int64_t gy = y + (g.weight ? 0 : g.gap);
    fit_box_horizontally(v, c, sat(cand), true, content_horizontal_align(v, c));
    c->resolve_vertical_insets(v, {d.width, d.height});
    int64_t vv = int64_t(c->used_height(v, hb)) + vertical_box_insets(c);
    // `open` keeps the first child of a column from breaking, so one taller than the column still
    // gets a place and the loop ends. With 200 available and 150 taken including the gap, a child
    // of 45 with a bottom margin of 5 fits and one of 46 does not.
    bool breaks = open && (int64_t(ah) < vv + c->layout->margins[3] + gy || clears_before(v, c) || clear_next);
    if (breaks) {
      close_column(i, false);
      s = i;
      y = y0;
      sb = cs;
      cw = 0;
      prev = nullptr;
      clear_next = false;
      open = false;
      continue;  // examined again as the first child of the new column
    }
    y = gy;
    cw = cand;
    y += vv;
    tallest = std::max<int64_t>(tallest, vv + c->layout->margins[1] + c->layout->margins[3]);
    sum += vv;
    // Remembered for the next child, because a clear after this one takes effect when another
    // child follows.
    clear_next = clears_after(v, c);
    prev = c;
    open = true;
    ++i;
  }
  if (s < n) close_column(n, true);
  int64_t span = rtl ? start - f : f - start;
  int64_t in_w = container_inner_insets(el, true), in_h = container_inner_insets(el, false);
  // The columns are formed already, so their span serves as both the minimum and the maximum
  // width.
  d.min_width = d.max_width = sat(span + in_w);
  // The box holds its tallest column as well as its tallest child.
  d.min_height = sat(in_h + std::max(tallest, longest - (wd->lines.length() > 1 ? y0 : 0)));
  // The maximum height is that of all children stacked in a single column.
  d.max_height = sat(in_h + sum);
  d.scroll_width = sat(span);
  d.scroll_height = d.min_height;
  wd->formed_client = client;
  wd->formed_height = ah;
}

}  // namespace

void vertical_wrap_class::calc_intrinsic_widths(view* v, element* el) const {
  tool::handle<element> hold(el);
  // The block result comes first; when form_columns forms columns, it replaces those widths with
  // the span of the columns.
  block_class::calc_intrinsic_widths(v, el);
  form_columns(v, el);
}

// Answers the height the columns need, as layout_height answers the width they need: each pass
// takes one dimension and reports the other.
int32_t vertical_wrap_class::layout_width(view* v, element* el, int32_t width) const {
  tool::handle<element> hold(el);
  layout_data& d = *el->layout;
  if (!wrap_data(el)) return block_class::layout_width(v, el, width);
  d.width = std::max(width, 0);
  form_columns(v, el);
  d.content_offset_x = 0;
  return std::max(val(d.min_height), 0);
}

int32_t vertical_wrap_class::layout_height(view* v, element* el, int32_t height) const {
  tool::handle<element> hold(el);
  layout_data& d = *el->layout;
  if (!wrap_data(el)) return block_class::layout_height(v, el, height);
  d.height = std::max(height, 0);
  // The columns are formed again when the new height changes the client box or the column height;
  // otherwise those of the width pass stay.
  form_columns(v, el);
  return std::max(val(d.min_width), 0);
}

// Lines are columns in this class, so the row count is the length of the longest column and
// column_count is the number of lines.
int32_t vertical_wrap_class::row_count(view*, element* el) const {
  wrap_layout_data* wd = wrap_data(el);
  int32_t n = 0;
  if (wd)
    for (const wrap_line& l : wd->lines) n = std::max(n, l.last - l.first + 1);
  return n;
}

int32_t vertical_wrap_class::column_count(view*, element* el) const {
  wrap_layout_data* wd = wrap_data(el);
  return wd ? wd->lines.length() : 0;
}

// A row collects the children with the same index in their columns, and shorter columns are passed
// over. This mirrors column_elements of the horizontal class.
void vertical_wrap_class::row_elements(view*, element* el, int32_t row, tool::array<tool::handle<element>>& out) const {
  wrap_layout_data* wd = wrap_data(el);
  if (!wd || row < 0) return;
  for (const wrap_line& l : wd->lines)
    if (int64_t(l.first) + row <= l.last && l.first + row < wd->layout_children.length())
      out.push(wd->layout_children[l.first + row]);
}

void vertical_wrap_class::column_elements(view*, element* el, int32_t column,
                                          tool::array<tool::handle<element>>& out) const {
  wrap_layout_data* wd = wrap_data(el);
  if (!wd || column < 0 || column >= wd->lines.length()) return;
  const wrap_line& l = wd->lines[column];
  for (int i = l.first; i <= l.last && i < wd->layout_children.length(); ++i) out.push(wd->layout_children[i]);
}

// Neighbouring columns share no row edges, so the extent is the union of margin boxes; it is false
// for a row without children.
bool vertical_wrap_class::row_extent(view* v, element* el, int32_t row, int32_t& top, int32_t& bottom) const {
  tool::array<tool::handle<element>> kids;
  row_elements(v, el, row, kids);
  return span_of(v, kids, false, top, bottom);
}

bool vertical_wrap_class::column_extent(view* v, element* el, int32_t column, int32_t& left, int32_t& right) const {
  tool::array<tool::handle<element>> kids;
  column_elements(v, el, column, kids);
  return span_of(v, kids, true, left, right);
}

// The column selects the line and the row the index within it, the reverse of the horizontal
// class. The index is formed in 64 bits so that a huge row number cannot overflow before the range
// test.
element* vertical_wrap_class::element_at(view*, element* el, int32_t row, int32_t column) const {
  wrap_layout_data* wd = wrap_data(el);
  if (!wd || column < 0 || column >= wd->lines.length() || row < 0) return nullptr;
  const wrap_line& l = wd->lines[column];
  int64_t i = int64_t(l.first) + row;
  return i <= l.last && i < wd->layout_children.length() ? wd->layout_children[int(i)].ptr() : nullptr;
}

}  // namespace html
