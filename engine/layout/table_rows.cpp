// Row sizing and placement of table bodies. The width pass gives every cell the width of the
// columns it spans and collects what each row needs in height (spanning cells spread over their
// rows); the height pass shares the body's height among the rows and places the rows and their
// cells. A TBODY of a fixed-layout table gives every row the heights of its first row instead and
// separates the rows by their collapsed margins.
#include <algorithm>
#include "layout/box_sizing.h"
#include "layout/flex_list.h"
#include "layout/floats_ctx.h"
#include "layout/table_structure.h"

namespace html {

namespace {

int32_t inner_vertical(const layout_data& d) {
  return sat(int64_t(d.insets_a[1]) + d.insets_a[3] + d.insets_b[1] + d.insets_b[3]);
}

// The width a cell over columns a..b gets: the columns with the spacing between them.
int32_t cell_width(const table_body_layout_data& b, const table_slot& s, int32_t sx) {
  // Starting one spacing below zero leaves n columns with n - 1 gaps: three columns of 50 with sx
  // 2 give -2 + 3 * 52 = 154. When no column is left after last_column is cut to the list, the
  // remaining -sx is raised to 0.
  int64_t w = -int64_t(sx);
  int32_t last = std::min(s.last_column, b.column_count() - 1);
  for (int32_t j = s.first_column; j <= last; ++j) w += int64_t(sx) + b.columns->list[size_t(j)].width;
  return sat(std::max<int64_t>(w, 0));
}

// The passes write sizes into a cell's layout record, so a cell still on the default instance is
// passed over along with one that is not displayed.
bool displays(view* v, element* cell) { return displayed(style_of(v, cell)) && cell->layout != layout_data::default_instance(); }

// A cell's height needs past its frame: its content at the width it was given or its declared
// height, whichever is more; its max height; its flex weight.
span_needs height_needs_of(view* v, element* body, element* cell, int32_t extent) {
  const layout_data& bd = *body->layout;
  span_needs n;
  int32_t content = std::max(cell->used_height(v, 0), val(cell->layout->min_height));
  n.min = sat(int64_t(extent) + std::max(cell->min_height(v, bd.height), content));
  int32_t mx = cell->max_height(v, bd.height);
  // An undefined max height counts as 0, so n.max is then only the extent and can lie below n.min:
  // extent 10 with content 40 gives min 50 and max 10. The width passes make up for this by
  // raising the body's max_height to its min_height.
  n.max = sat(int64_t(extent) + (defined(mx) ? mx : 0));
  n.share = flex_weight(style_of(v, cell).height);
  return n;
}

// Common start of both width passes: false when the pass is done (cached or nothing to lay out);
// `result` is then what it answers.
bool start_width_pass(view* v, element* el, table_body_layout_data& b, int32_t width, int32_t& result) {
  layout_data& d = b;
  d.width = std::max(width, 0);
  int32_t iw = std::max(el->client_box(v).width(), 0);
  // The cached answer is tied to the client width, not to the width passed in: with both minimums
  // known and the same client width, the earlier min_height still holds.
  if (defined(d.min_width) && defined(d.min_height) && d.box_width == iw) {
    result = val(d.min_height);
    return false;
  }
  d.box_width = iw;
  // Clearing box_height and both heights keeps the height pass from returning early on sizes that
  // belong to the old width. The automatic width pass calls it with both heights defined again,
  // and there box_height is the field that tells.
  d.box_height = 0;
  d.min_height = d.max_height = UNDEF;
  if (!defined(d.min_width)) el->calc_intrinsic_widths(v);
  if (!b.column_count() || !b.row_count()) {
    d.min_height = d.max_height = 0;
    result = 0;
    return false;
  }
  return true;
}

// Where a cell's slot begins in its row's box: its column's x (the last column's in rtl); the row
// is its first row, which starts at the row's top.
gool::point slot_origin(const table_body_layout_data& b, const table_slot& s, bool rtl) {
  int32_t col = rtl ? std::min(s.last_column, b.column_count() - 1) : s.first_column;
  return {b.columns->list[size_t(col)].x, 0};
}

// The height of a cell over its rows: the rows that are not collapsed, with the spacing between.
int32_t cell_height(view* v, const table_body_layout_data& b, const table_slot& s, int32_t sy) {
  // Every spanned row must have its final height by now, so the height passes size the rows in one
  // loop and the cells in a second. Rows of 20 and 30 around a collapsed one, with sy 4, give -4 +
  // 24 + 34 = 54.
  int64_t h = -int64_t(sy);
  int32_t last = std::min(s.last_row, b.row_count() - 1);
  for (int32_t i = s.first_row; i <= last; ++i) {
    const table_row& r = b.rows[size_t(i)];
    if (r.el && style_of(v, r.el).visibility == VISIBILITY_COLLAPSE) continue;
    h += int64_t(sy) + r.height;
  }
  return sat(std::max<int64_t>(h, 0));
}

// The row's box; its cells sit in it.
void place_row(table_row& r, gool::point at, int32_t width) {
  if (!r.el || r.el->layout == layout_data::default_instance()) return;
  layout_data& rd = *r.el->layout;
  rd.x = at.x;
  rd.y = at.y;
  rd.width = rd.box_width = width;
  // painted_height can exceed the row's own height because a cell with a rowspan hangs over the
  // rows below. The box takes that larger figure, so this runs after the row's cells were sized.
  rd.height = rd.box_height = r.painted_height;
  rd.min_height = rd.max_height = r.painted_height;
  rd.min_width = rd.max_width = width;
  rd.scroll_width = width;
  rd.scroll_height = r.painted_height;
  r.laid_out = true;
}

// Answers with the width, as the width pass answers with the height. Rows first get height and y
// from the shared room; cells follow, since a spanning cell needs the heights of rows after its
// own.
int32_t auto_height_pass(view* v, element* el, table_body_layout_data& b, int32_t height) {
  layout_data& d = b;
  d.height = std::max(height, 0);
  gool::rect cbox = el->client_box(v);
  int32_t cw = cbox.width(), ch = cbox.height();
  if (!b.column_count()) return d.width;
  int32_t sy = table_spacing_y(v, el);
  if (defined(d.min_height) && defined(d.max_height) && d.box_height == ch) return d.width;
  d.box_width = cw;
  d.box_height = ch;
  bool collapsed = borders_collapse(v, el);
  int32_t n = b.row_count(), taking = 0;
  flex_list fl(n);
  // Skipped rows go in as a zero item rather than being left out, so that item i of the list is
  // still row i when value_at is read below.
  for (const table_row& r : b.rows) {
    if (row_is_skipped(v, r)) {
      fl.add(0, UNDEF, 0);
    } else {
      fl.add(r.min, UNDEF, r.flex);
      ++taking;
    }
  }
  // What the rows share: the room inside the inner insets, less the spacing between the rows
  // that take part.
  int64_t available = int64_t(std::max(ch, val(d.min_height))) - inner_vertical(d) -
                      int64_t(sy) * std::max(taking - 1, 0);
  // With a client height of 200, min_height 150, insets of 10, sy 4 and three rows taking part,
  // 200 - 10 - 8 = 182 is shared. Taking the larger of client height and min_height keeps the room
  // from falling below the sum of the rows' minimums.
  fl.distribute(sat(available), true);
  gool::rect in = inner_box(v, el);
  gool::point origin(in.left, in.top);
  int64_t y = in.top;
  for (int32_t i = 0; i < n; ++i) {
    table_row& r = b.rows[size_t(i)];
    r.y = sat(y);
    if (row_is_skipped(v, r)) continue;
    r.height = r.painted_height = fl.value_at(i);
    y += int64_t(r.height) + sy;
  }
  bool rtl = style_of(v, el).direction == 1;
  for (int32_t i = 0; i < n; ++i) {
    table_row& r = b.rows[size_t(i)];
    for (const table_slot& s : r.slots) {
      element* cell = s.el;
      if (!cell || cell == covered_slot_marker() || !displays(v, cell)) continue;
      int32_t h = cell_height(v, b, s, sy);
      r.painted_height = std::max(r.painted_height, h);
      set_cell_height(v, cell, h, collapsed);
      place_cell(v, cell, slot_origin(b, s, rtl), collapsed);
    }
    place_row(r, {origin.x, r.y}, cw);
  }
  return d.width;
}

// Rows keep the minimum that fixed_width_pass gave them; in a body taller than they need, the rest
// stays below the last row, as nothing is shared out here.
int32_t fixed_height_pass(view* v, element* el, table_body_layout_data& b, int32_t height) {
  layout_data& d = b;
  d.height = std::max(height, 0);
  gool::rect cbox = el->client_box(v);
  int32_t ch = cbox.height();
  if (!b.column_count() || !b.row_count()) {
    d.box_height = ch;
    return d.width;
  }
  int32_t sy = table_spacing_y(v, el);
  if (defined(d.min_height) && defined(d.max_height) && d.box_height == ch) return d.width;
  d.box_width = cbox.width();
  d.box_height = ch;
  bool collapsed = borders_collapse(v, el);
  gool::rect in = inner_box(v, el);
  gool::point origin(in.left, in.top);
  int64_t total = 0;
  for (const table_column& c : b.columns->list) total += c.width;
  int64_t y = in.top;
  element* previous = nullptr;
  bool rtl = style_of(v, el).direction == 1;
  for (table_row& r : b.rows) {
    // The gap goes in before each row, and y then holds that row's bottom. With no previous row,
    // the first gap is the one at the body's upper edge.
    int32_t gap = table_rows_gap(v, el, previous, r.el, sy);
    r.y = sat(y + gap);
    r.height = r.painted_height = r.min;
    y = int64_t(r.y) + r.min;
    previous = r.el;
  }
  for (table_row& r : b.rows) {
    for (const table_slot& s : r.slots) {
      element* cell = s.el;
      if (!cell || cell == covered_slot_marker() || !displays(v, cell)) continue;
      int32_t h = cell_height(v, b, s, sy);
      r.painted_height = std::max(r.painted_height, h);
      set_cell_box_height(v, cell, h, collapsed);
      place_cell(v, cell, slot_origin(b, s, rtl), collapsed);
    }
    place_row(r, {origin.x, r.y}, sat(total));
  }
  return d.width;
}

int32_t auto_width_pass(view* v, element* el, table_body_layout_data& b, int32_t width) {
  int32_t result = 0;
  if (!start_width_pass(v, el, b, width, result)) return result;
  layout_data& d = b;
  bool collapsed = borders_collapse(v, el);
  int32_t sx = table_spacing_x(v, el), sy = table_spacing_y(v, el);
  int spans = 0;
  for (int32_t i = 0; i < b.row_count(); ++i) {
    table_row& r = b.rows[size_t(i)];
    r.min = r.preferred = r.flex = 0;
    if (row_is_skipped(v, r)) continue;
    for (const table_slot& s : r.slots) {
      element* cell = s.el;
      if (!cell || cell == covered_slot_marker() || !displays(v, cell)) continue;
      if (position_of(style_of(v, cell)) >= POSITION_RELATIVE) register_positioned(v, cell);
      set_cell_width(v, cell, cell_width(b, s, sx), collapsed);
      cell->resolve_vertical_insets(v, {d.width, d.height});
      // Cells over several rows get their width here too, but their height needs wait for the
      // second loop, when every row already holds what its one-row cells ask for.
      if (s.last_row > s.first_row) {
        ++spans;
        continue;
      }
      span_needs n = height_needs_of(v, el, cell, vertical_cell_extent(v, cell, false));
      r.min = std::max(r.min, n.min);
      r.flex = std::max(r.flex, n.share);
      r.preferred = std::max(r.preferred, n.max);
    }
  }
  for (int32_t i = 0; i < b.row_count() && spans > 0; ++i)
    for (const table_slot& s : b.rows[size_t(i)].slots) {
      element* cell = s.el;
      if (!cell || cell == covered_slot_marker() || !displays(v, cell) || s.last_row <= s.first_row) continue;
      if (row_is_skipped(v, b.rows[size_t(i)])) continue;
      --spans;
      int32_t last = std::min(s.last_row, b.row_count() - 1);
      // The spacing between the spanned rows already makes room for part of the cell, so it comes
      // off before spreading: an extent of 10 over three rows with sy 4 becomes 10 - 8 = 2. The
      // totals below add that spacing separately.
      int64_t extent = int64_t(vertical_cell_extent(v, cell, collapsed)) - int64_t(last - s.first_row) * sy;
      span_needs n = height_needs_of(v, el, cell, sat(extent));
      n.share = length_share(style_of(v, cell).height);
      spread_span_needs(s.first_row, last, n, [&](int32_t i) {
        table_row& r = b.rows[size_t(i)];
        return track_needs{&r.min, &r.preferred, &r.flex};
      });
    }
  // Spacing is first counted for all rows, then each skipped row takes one back. Three rows, one
  // of them skipped and the others with min 20, sy 4 and insets of 10 give 10 + 8 - 4 + 40 = 54.
  int64_t m = int64_t(inner_vertical(d)) + int64_t(sy) * (b.row_count() - 1), p = m;
  for (const table_row& r : b.rows) {
    if (row_is_skipped(v, r)) {
      m -= sy;
      p -= sy;
    } else {
      m += r.min;
      p += r.preferred;
    }
  }
  d.min_height = sat(m);
  d.max_height = std::max(sat(p), d.min_height);
  d.scroll_height = d.min_height;
  d.scroll_width = val(d.min_width);
  // The rows are placed at their minimum height at once; a later height pass that finds the same
  // client height can return early.
  auto_height_pass(v, el, b, d.min_height);
  return d.min_height;
}

// Only the first row that takes part is measured; the others copy its figures. Unlike the
// automatic pass, this one places no rows: their y and height come from fixed_height_pass.
int32_t fixed_width_pass(view* v, element* el, table_body_layout_data& b, int32_t width) {
  int32_t result = 0;
  if (!start_width_pass(v, el, b, width, result)) return result;
  layout_data& d = b;
  bool collapsed = borders_collapse(v, el);
  int32_t sx = table_spacing_x(v, el), sy = table_spacing_y(v, el);
  int32_t first = 0;
  while (first < b.row_count() && row_is_skipped(v, b.rows[size_t(first)])) ++first;
  if (first == b.row_count()) {
    d.min_height = d.max_height = 0;
    return 0;
  }
  int32_t insets = inner_vertical(d);
  table_row& head = b.rows[size_t(first)];
  head.min = head.preferred = head.flex = 0;
  for (const table_slot& s : head.slots) {
    element* cell = s.el;
    if (!cell || cell == covered_slot_marker() || !displays(v, cell)) continue;
    set_cell_width(v, cell, cell_width(b, s, sx), collapsed);
    cell->resolve_vertical_insets(v, {d.width, d.height});
    int32_t extent = vertical_cell_extent(v, cell, collapsed);
    span_needs n = height_needs_of(v, el, cell, extent);
    // place_cell_in_grid stores a cell in the row where it starts and markers elsewhere, so the
    // owner is the head row itself. A head cell with a rowspan puts its whole need on that row,
    // without spreading.
    table_row& owner = b.rows[size_t(s.first_row)];
    owner.min = std::max(owner.min, n.min);
    owner.flex = std::max(owner.flex, n.share);
    owner.preferred = std::max(owner.preferred, n.max);
  }
  int32_t gap = table_rows_gap(v, el, nullptr, head.el, sy);
  int64_t m = int64_t(head.min) + gap + insets, p = int64_t(insets) + gap + head.preferred;
  element* previous = head.el;
  element* last_taken = head.el;
  for (int32_t i = first + 1; i < b.row_count(); ++i) {
    table_row& r = b.rows[size_t(i)];
    if (row_is_skipped(v, r)) continue;
    // Taller content in a later row does not raise that row's height: its cells get insets and
    // widths, but their height needs are not asked for.
    r.min = head.min;
    r.preferred = head.preferred;
    r.flex = head.flex;
    for (const table_slot& s : r.slots) {
      element* cell = s.el;
      if (!cell || cell == covered_slot_marker() || !displays(v, cell)) continue;
      cell->ensure_layout(v);
      const layout_data& rd = *r.el->layout;
      cell->resolve_horizontal_insets(v, {rd.width, rd.height});
      cell->resolve_vertical_insets(v, {rd.width, rd.height});
      set_cell_width(v, cell, cell_width(b, s, sx), collapsed);
    }
    int32_t g = table_rows_gap(v, el, previous, r.el, sy);
    m += int64_t(r.min) + g;
    p += int64_t(g) + r.preferred;
    previous = r.el;
    last_taken = r.el;
  }
  if (last_taken) {
    const style& ls = style_of(v, last_taken);
    if (is_set(ls.display) && ls.display != DISPLAY_NONE && ls.visibility != VISIBILITY_NONE) {
      int32_t g = table_rows_gap(v, el, last_taken, nullptr, sy);
      m += g;
      p += g;
    }
  }
  d.min_height = sat(m);
  d.max_height = std::max(sat(p), d.min_height);
  d.scroll_height = d.min_height;
  d.scroll_width = val(d.min_width);
  return d.min_height;
}

}  // namespace

// The element and its layout record are held for the whole pass, which works through plain
// pointers and references to them. An element whose record is not a body's answers 0.
int32_t table_body_class::layout_width(view* v, element* el, int32_t width) const {
  tool::handle<element> hold(el);
  table_body_layout_data* b = table_body_data_of(el);
  if (!b) return 0;
  tool::handle<layout_data> keep(b);
  return is_fixed_layout(el) ? fixed_width_pass(v, el, *b, width) : auto_width_pass(v, el, *b, width);
}

int32_t table_body_class::layout_height(view* v, element* el, int32_t height) const {
  tool::handle<element> hold(el);
  table_body_layout_data* b = table_body_data_of(el);
  if (!b) return 0;
  tool::handle<layout_data> keep(b);
  return is_fixed_layout(el) ? fixed_height_pass(v, el, *b, height) : auto_height_pass(v, el, *b, height);
}

int32_t table_rows_gap(view* v, element* body, element* upper, element* lower, int32_t spacing) {
  if (!upper && !lower) return 0;
  // At the body's edges, where one row is missing, the collapsed margin counts alone; between rows
  // the spacing is its lower bound. Margins collapsing to 3 with spacing 8 give 8 between rows and
  // 3 at an edge.
  int32_t gap = collapse_vertical_margins(v, body, upper, lower).gap;
  return upper && lower ? std::max(gap, spacing) : gap;
}

}  // namespace html
