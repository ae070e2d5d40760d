// What a body's passes do to one cell, and finding the cell at a point of a body. A cell (display
// table-cell) lays out as a block inside the borders and paddings it keeps outside its box; with
// collapsed borders it keeps half of each border, the cell on the right and below taking the odd
// pixel. Any other element in a row is fitted into its slot like a box.
#include <algorithm>
#include "layout/box_fitting.h"
#include "layout/box_sizing.h"
#include "layout/table_structure.h"

namespace html {

namespace {

bool has_own_layout(element* el) { return el && el->layout != layout_data::default_instance(); }

bool is_cell(view* v, element* el) { return style_of(v, el).display == DISPLAY_TABLE_CELL; }

int32_t half_up(int32_t v) { return v / 2 + v % 2; }

// The borders and paddings outside a cell's box along an axis, as a table measures them: with
// collapsed borders half of each, the end side taking the odd pixel.
int32_t cell_extent(element* cell, bool horizontal, bool collapsed) {
  if (!has_own_layout(cell)) return 0;
  const layout_data& d = *cell->layout;
  int a = horizontal ? 0 : 1, b = horizontal ? 2 : 3;
  int64_t e = int64_t(d.paddings[a]) + d.paddings[b];
  e += collapsed ? int64_t(d.borders[a] / 2) + half_up(d.borders[b]) : int64_t(d.borders[a]) + d.borders[b];
  return sat(e);
}

// The borders and paddings a cell keeps outside its box along an axis; with collapsed borders half
// of each, the start side taking the odd pixel.
int64_t cell_frame(const layout_data& d, bool horizontal, bool collapsed) {
  int a = horizontal ? 0 : 1, b = horizontal ? 2 : 3;
  int64_t frame = int64_t(d.paddings[a]) + d.paddings[b];
  return frame + (collapsed ? int64_t(half_up(d.borders[a])) + d.borders[b] / 2 : int64_t(d.borders[a]) + d.borders[b]);
}

// A cell lays out inside its frame; anything else in a row is fitted into the slot.
void set_cell_size(view* v, element* cell, int32_t size, bool collapsed, bool horizontal) {
  if (!has_own_layout(cell)) return;
  if (!is_cell(v, cell)) {
    if (horizontal)
      fit_box_horizontally(v, cell, size, true, content_horizontal_align(v, cell));
    else
      fit_box_vertically(v, cell, size, true, UNDEF, UNDEF);
    return;
  }
  int32_t inner = sat(std::max<int64_t>(int64_t(size) - cell_frame(*cell->layout, horizontal, collapsed), 0));
  if (horizontal)
    cell->set_width(v, inner);
  else
    cell->set_height(v, inner);
}

}  // namespace

int32_t horizontal_cell_extent(view*, element* cell, bool collapsed) { return cell_extent(cell, true, collapsed); }
int32_t vertical_cell_extent(view*, element* cell, bool collapsed) { return cell_extent(cell, false, collapsed); }

void set_cell_width(view* v, element* cell, int32_t width, bool collapsed) {
  set_cell_size(v, cell, width, collapsed, true);
}

void set_cell_height(view* v, element* cell, int32_t height, bool collapsed) {
  set_cell_size(v, cell, height, collapsed, false);
}

void set_cell_box_height(view* v, element* cell, int32_t height, bool collapsed) {
  if (!has_own_layout(cell)) return;
  cell->ensure_layout(v);
  layout_data& d = *cell->layout;
  d.height = sat(std::max<int64_t>(int64_t(height) - cell_frame(d, false, collapsed), 0));
  d.box_height = cell->client_box(v).height();
  cell->align_content_horizontally(v, d.box_height);
}

void place_cell(view* v, element* cell, gool::point origin, bool collapsed) {
  if (!has_own_layout(cell)) return;
  layout_data& d = *cell->layout;
  if (!is_cell(v, cell)) {
    d.x = sat(int64_t(d.x) + origin.x);
    d.y = sat(int64_t(d.y) + origin.y);
    return;
  }
  d.x = sat(int64_t(collapsed ? d.borders[0] / 2 : d.borders[0]) + d.paddings[0] + origin.x);
  d.y = sat(int64_t(collapsed ? d.borders[1] / 2 : d.borders[1]) + d.paddings[1] + origin.y);
}

gool::point cell_origin_in_body(element* cell) {
  if (!has_own_layout(cell)) return {0, 0};
  int64_t x = cell->layout->x, y = cell->layout->y;
  if (element* row = cell->layout_parent_ptr(); has_own_layout(row) && row->flow_kind() == 11) {
    x += row->layout->x;
    y += row->layout->y;
  }
  return {sat(x), sat(y)};
}

int32_t table_first_visible_row(const table_body_layout_data& b, int32_t y) {
  int32_t lo = 0, hi = b.row_count();
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    const table_row& r = b.rows[size_t(mid)];
    if (int64_t(r.y) + r.painted_height <= y)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < b.row_count()) {
    const table_row& r = b.rows[size_t(lo)];
    if (y >= r.y && int64_t(y) < int64_t(r.y) + r.painted_height) return lo;
  }
  return 0;
}

namespace {

// The border box of a cell in the body's content coordinates.
gool::rect cell_border_box(element* cell) {
  gool::point o = cell_origin_in_body(cell);
  const layout_data& d = *cell->layout;
  return gool::rect(sat(int64_t(o.x) - d.borders[0] - d.paddings[0]), sat(int64_t(o.y) - d.borders[1] - d.paddings[1]),
                    sat(int64_t(o.x) + d.width + d.paddings[2] + d.borders[2]),
                    sat(int64_t(o.y) + d.height + d.paddings[3] + d.borders[3]));
}

bool holds(const gool::rect& r, gool::point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

element* table_body_hit_test(view* v, element* body, gool::point p, bool exact, const table_cell_hit& hit) {
  table_body_layout_data* b = table_body_data_of(body);
  if (!b || !b->column_count() || !b->row_count()) return nullptr;
  int32_t first = table_first_visible_row(*b, p.y);
  int64_t limit = int64_t(p.y) + b->height;
  int32_t gx = 0, gy = 0;
  if (!exact) {
    const style& s = style_of(v, body);
    gx = to_px(v, body, s.border_spacing_x, {b->width, b->height}, true);
    gy = to_px(v, body, s.border_spacing_y, {b->width, b->height}, false);
  }
  // Tests one cell; the tolerant mode grows its border box by the spacing and clamps the point into it.
  auto try_cell = [&](element* cell) -> element* {
    if (!has_own_layout(cell)) return nullptr;
    gool::point o = cell_origin_in_body(cell);
    if (exact) return hit(cell, o, p);
    gool::rect box = cell_border_box(cell);
    gool::rect grown(box.left - gx, box.top - gy, box.right + gx, box.bottom + gy);
    if (!holds(grown, p)) return nullptr;
    gool::point q(std::clamp(p.x, box.left, std::max(box.left, box.right - 1)),
                  std::clamp(p.y, box.top, std::max(box.top, box.bottom - 1)));
    return hit(cell, o, q);
  };
  // The scan from the first row over every cell, for slots that a span from above may cover.
  auto scan_all = [&]() -> element* {
    for (int32_t i = 0; i < b->row_count() && b->rows[size_t(i)].y <= limit; ++i) {
      const table_row& r = b->rows[size_t(i)];
      for (const table_slot& s : r.slots)
        if (s.el && s.el != covered_slot_marker())
          if (element* e = try_cell(s.el)) return e;
      if (exact && r.el && p.y >= r.y && int64_t(p.y) < int64_t(r.y) + r.height) return r.el;
    }
    return nullptr;
  };
  for (int32_t i = first; i < b->row_count() && b->rows[size_t(i)].y <= limit; ++i) {
    const table_row& r = b->rows[size_t(i)];
    for (const table_slot& s : r.slots) {
      if (!s.el || s.el == covered_slot_marker()) return scan_all();
      if (element* e = try_cell(s.el)) return e;
    }
    if (exact && r.el && p.y >= r.y && int64_t(p.y) < int64_t(r.y) + r.height) return r.el;
  }
  return nullptr;
}

bool table_body_class::row_at(view* v, element* el, int32_t y, int32_t& row) const {
  table_body_layout_data* b = table_body_data_of(el);
  if (!b || !b->row_count()) return false;
  if (y < 0) {
    row = 0;
    return true;
  }
  auto geometric = [](element* cell, gool::point, gool::point) { return cell; };
  element* e = table_body_hit_test(v, el, {b->width / 2, y}, false, geometric);
  for (; e && e->layout_parent_ptr() != el; e = e->layout_parent_ptr()) {
  }
  row = e ? e->layout_index : b->row_count() - 1;
  return true;
}

}  // namespace html
