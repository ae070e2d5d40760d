// Column sizing of tables: every body measures its cells into the table's shared columns (min,
// max and share per column, spanning cells spread over the columns they cover), and the table's
// width pass shares its width among the columns by the flex distribution list. Also the spacing
// helpers and the table's insets in the collapsed border model.
#include <algorithm>
#include "layout/box_sizing.h"
#include "layout/flex_list.h"
#include "layout/table_structure.h"

namespace html {

namespace {

// Collapsed borders leave no gaps, so the spacing in the style is ignored then.
int32_t spacing(view* v, element* el, bool horizontal) {
  const style& s = style_of(v, el);
  if (s.border_collapse == 1) return 0;
  return to_px(v, el, horizontal ? s.border_spacing_x : s.border_spacing_y, {}, horizontal);
}

// The sum is made in 64 bits and then limited, so large insets can't wrap around to a negative
// width.
int32_t inner_horizontal(const layout_data& d) {
  return sat(int64_t(d.insets_a[0]) + d.insets_a[2] + d.insets_b[0] + d.insets_b[2]);
}

bool takes_room(view* v, element* cell) {
  const style& s = style_of(v, cell);
  return displayed(s);
}

// The horizontal needs of a cell.
span_needs needs_of(view* v, element* body, element* cell, bool collapsed) {
  layout_data& bd = *body->layout;
  fit_block_child_width(v, cell, {bd.width, bd.height});
  int32_t extent = horizontal_cell_extent(v, cell, collapsed);
  span_needs n;
  n.min = sat(int64_t(extent) + cell->min_width(v, bd.width));
  int32_t mx = cell->max_width(v, bd.width);
  // A maximum set on the cell takes the place of its content's maximum. Both needs include the
  // borders and paddings, which lie outside the cell's box: an extent of 12 and a minimum of 40
  // need 52.
  n.max = sat(int64_t(extent) + (defined(mx) ? mx : cell->max_content_width(v)));
  n.share = length_share(style_of(v, cell).width);
  return n;
}

void ensure_layout_deep(view* v, element* el, int depth) {
  el->ensure_layout(v);
  // The limit bounds the stack on very deep trees; elements further down are not prepared here.
  if (depth > 512) return;
  el->for_each_layout_child([&](element* c) {
    ensure_layout_deep(v, c, depth + 1);
    return false;
  });
}

}  // namespace

// Raises the columns first to last until together they meet the needs of a cell that covers them;
// a need already met changes nothing. Each column takes its part of what is left by its weight
// among the columns still to come, so rounding is made up later: 10 over three equal weights gives
// 3, 3 and 4.
void spread_span_needs(int32_t first, int32_t last, const span_needs& need,
                       const std::function<track_needs(int32_t)>& at) {
  int64_t smin = 0, smax = 0, sshare = 0;
  for (int32_t j = first; j <= last; ++j) {
    track_needs t = at(j);
    smin += *t.min, smax += *t.max, sshare += *t.share;
  }
  int64_t n = int64_t(last) - first + 1;
  auto spread = [&](int64_t rest, int64_t total, auto weight, auto field) {
    for (int32_t j = first; j <= last && rest > 0 && total > 0; ++j) {
      track_needs t = at(j);
      // A weight of at least 1 lets columns that are still empty grow too. The totals passed in
      // are at least the number of columns to match.
      int64_t m = std::max<int64_t>(weight(t), 1);
      int64_t d = m * rest / total;
      *field(t) = sat(*field(t) + d);
      rest -= d;
      total -= m;
    }
  };
  // Minimums grow by min plus max. Columns of 10/20 and 30/40 that must reach 60 lack 20: the
  // first gets 30 * 20 / 100 = 6, the second the remaining 14, which makes 16 and 44.
  if (smin < need.min)
    spread(need.min - smin, std::max(smin + smax, n), [](track_needs t) { return int64_t(*t.min) + *t.max; },
           [](track_needs t) { return t.min; });
  auto by_max = [](track_needs t) { return int64_t(*t.max); };
  if (smax < need.max) spread(need.max - smax, std::max(smax, n), by_max, [](track_needs t) { return t.max; });
  if (sshare < need.share) spread(need.share - sshare, std::max(smax, n), by_max, [](track_needs t) { return t.share; });
}

int32_t table_spacing_x(view* v, element* el) { return spacing(v, el, true); }
int32_t table_spacing_y(view* v, element* el) { return spacing(v, el, false); }
bool borders_collapse(view* v, element* el) { return style_of(v, el).border_collapse == 1; }

int32_t length_share(const length_triple& l) {
  if (is_flex(l)) return std::max(l.number(), 0);
  // Percentages are held in thousandths, so 50% gives 50000 / 1000 * 10 = 500. Dividing first
  // drops the fraction: 33.3% gives 330.
  if (l.unit() == tool::percent) return std::max(l.number(), 0) / 1000 * 10;
  return 0;
}

void table_class::calc_intrinsic_widths(view* v, element* el) const {
  // The handle keeps the element alive while its children are measured.
  tool::handle<element> hold(el);
  table_layout_data* t = table_data_of(el);
  if (!t) return;
  ensure_layout_deep(v, el, 0);
  // A new round: the shared columns and the children measure again.
  t->reset_intrinsic();
  // The block's own result comes first and is only raised at the end, where the children need
  // more.
  block_class::calc_intrinsic_widths(v, el);
  int64_t mn = 0, mx = 0;
  t->child_inset_left = t->child_inset_right = 0;
  for (int i = 0; i < t->layout_children.length(); ++i) {
    element* c = t->layout_children[i];
    if (!takes_part(v, c)) continue;
    const layout_data& cd = *c->layout;
    // The widest insets on each side are kept over all children that take part, because the bodies
    // share one set of columns and these must fit inside each of them. distribute_columns takes
    // both off the room.
    t->child_inset_left = std::max(t->child_inset_left, sat(int64_t(outer(cd, 0)) + inner(cd, 0)));
    t->child_inset_right = std::max(t->child_inset_right, sat(int64_t(outer(cd, 2)) + inner(cd, 2)));
    // Asking a body for its widths also measures its cells into the shared columns, so this call
    // does more than read a number.
    mn = std::max<int64_t>(mn, c->min_content_width(v));
    mx = std::max<int64_t>(mx, c->max_content_width(v));
  }
  t->min_width = std::max(val(t->min_width), sat(mn));
  t->max_width = std::max(val(t->max_width), sat(mx));
}

// The width passed in is not used: the distribution reads box_width from the table's record, which
// must be set by then.
void table_class::start_width_pass(view* v, element* el, int32_t width) const { distribute_columns(v, el, width); }

void table_body_class::calc_intrinsic_widths(view* v, element* el) const {
  tool::handle<element> hold(el);
  table_body_layout_data* b = table_body_data_of(el);
  if (!b) return;
  layout_data& d = *b;
  int32_t insets = inner_horizontal(d);
  d.min_height = d.max_height = UNDEF;
  int32_t columns = b->column_count();
  if (!b->row_count() || !columns) {
    // A body without rows or columns needs just its insets. This return comes before the MEASURING
    // flag is set, so there is none to clear.
    d.min_width = d.max_width = insets;
    return;
  }
  el->flags |= element_flags::MEASURING;
  bool collapsed = borders_collapse(v, el);
  int32_t sx = table_spacing_x(v, el);
  // Gaps lie only between columns: three columns with a spacing of 2 add 4.
  int64_t base = int64_t(insets) + int64_t(sx) * (columns - 1);
  int32_t first = 0;
  while (first < b->row_count() && row_is_skipped(v, b->rows[size_t(first)])) ++first;
  // A fixed layout measures just the first row that isn't skipped. When all are skipped, the range
  // is empty.
  int32_t end = is_fixed_layout(el) ? std::min(first + 1, b->row_count()) : b->row_count();
  std::vector<table_column>& cols = b->columns->list;
  int spans = 0;
  for (int32_t r = first; r < end; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      element* cell = b->cell_at(r, c);
      if (!cell || !takes_room(v, cell)) continue;
      const table_slot& s = b->slot(r, c);
      // Spanning cells wait for a second round, since what they still lack is known only after the
      // cells of single columns have been measured.
      if (s.last_column > s.first_column) {
        ++spans;
        continue;
      }
      span_needs n = needs_of(v, el, cell, collapsed);
      table_column& col = cols[size_t(c)];
      // Needs only grow, so a column ends with the largest of its cells over all rows and over the
      // bodies that share it.
      col.min = std::max(col.min, n.min);
      col.max = std::max(col.max, n.max);
      col.share = std::max(col.share, n.share);
    }
  for (int32_t r = first; r < end && spans > 0; ++r)
    for (int32_t c = 0; c < columns && spans > 0; ++c) {
      element* cell = b->cell_at(r, c);
      const table_slot& s = b->slot(r, c);
      if (!cell || !takes_room(v, cell) || s.last_column <= s.first_column) continue;
      --spans;
      int32_t last = std::min(s.last_column, columns - 1);
      // A spanning cell also covers the gaps between its columns, so these come off its needs:
      // three columns with a spacing of 2 already give it 4.
      int64_t gaps = int64_t(last - s.first_column) * sx;
      span_needs n = needs_of(v, el, cell, collapsed);
      n.min = sat(n.min - gaps);
      n.max = sat(n.max - gaps);
      // The columns are changed in place, so a later span sees what an earlier one has added and
      // asks only for the rest.
      spread_span_needs(s.first_column, last, n, [&](int32_t j) {
        table_column& c = cols[size_t(j)];
        return track_needs{&c.min, &c.max, &c.share};
      });
    }
  int64_t smin = 0, smax = 0;
  for (const table_column& c : cols) smin += c.min, smax += c.max;
  d.min_width = sat(base + smin);
  d.max_width = std::max(sat(base + smax), d.min_width);
  el->flags &= ~element_flags::MEASURING;
}

void distribute_columns(view* v, element* table, int32_t) {
  table_layout_data* t = table_data_of(table);
  if (!t) return;
  int32_t inner_width = table->client_box(v).width();
  if (!defined(t->min_width)) table->calc_intrinsic_widths(v);
  std::vector<table_column>& cols = t->columns->list;
  int32_t n = int32_t(cols.size());
  if (!n) return;
  const style& st = style_of(v, table);
  bool fixed = table->flow_kind() == 8;
  // An automatic table with room for its full content starts the columns at their maximum;
  // otherwise they start at the minimum and grow by weight.
  bool wide = is_auto(st.width) && t->width >= val(t->max_width);
  int32_t sx = table_spacing_x(v, table);
  int64_t smax = 0;
  for (const table_column& c : cols) smax += c.max;
  // Columns without any maximum are measured once more. If the sum is still 0 it becomes 1, as it
  // divides the weights below.
  if (smax == 0) {
    table->calc_intrinsic_widths(v);
    for (const table_column& c : cols) smax += c.max;
    if (smax == 0) smax = 1;
  }
  flex_list fl(n);
  for (table_column& c : cols) {
    c.width = c.x = 0;
    if (fixed) {
      fl.add(c.min, UNDEF, c.share);
    } else {
      // A column with a share weighs 100 times that share, others their percentage of all
      // maximums: 100 and 300 weigh 25 and 75, while a width of 50% weighs 50000 and so takes
      // nearly all the spare room.
      int64_t weight = c.share ? int64_t(c.share) * 100 : int64_t(c.max) * 100 / smax;
      fl.add(wide ? c.max : c.min, UNDEF, sat(weight));
    }
  }
  // The room never falls below the table's minimum, even in a narrower box. A box of 300 with
  // three columns, a spacing of 2 and insets of 1 and 1 leaves 294.
  int64_t available = int64_t(std::max(t->box_width, val(t->min_width))) - int64_t(sx) * (n - 1) -
                      t->child_inset_right - t->child_inset_left;
  fl.distribute(sat(available), false);
  int32_t dir = st.direction;
  if (dir == 1) {
    // From right to left the first column ends at the right edge: in 300, widths of 100 and 50
    // with a spacing of 2 start at 200 and 148.
    int64_t r = inner_width;
    for (int32_t i = 0; i < n; ++i) {
      table_column& c = cols[size_t(i)];
      c.width = fl.value_at(i);
      c.x = sat(r - c.width);
      r -= int64_t(c.width) + sx;
    }
  } else if (!is_set(dir) || dir == 0) {
    int64_t r = 0;
    for (int32_t i = 0; i < n; ++i) {
      table_column& c = cols[size_t(i)];
      c.width = fl.value_at(i);
      c.x = sat(r);
      r += int64_t(sx) + c.width;
    }
  }
}

// Negative paddings let the content reach over the table's own borders, which the outer cells then
// share. Borders of 3 give -1 at the start and -2 at the end.
void adjust_table_insets(view* v, element* el, bool horizontal) {
  if (!is_table_element(el) || !borders_collapse(v, el)) return;
  layout_data& d = *el->layout;
  int a = horizontal ? 0 : 1, b = horizontal ? 2 : 3;
  // An odd border gives its extra pixel to the cells on the right and at the bottom.
  d.paddings[a] = -(d.borders[a] / 2);
  d.paddings[b] = -(d.borders[b] / 2) - d.borders[b] % 2;
}

}  // namespace html
