/*
 * Draws a table body's rows and finds the element under a point, both from the row positions kept
 * in the body's layout data. Drawing turns the visible area into row coordinates to leave out rows
 * beyond it, then paints outlines and positioned children over the rows. Hit testing searches with
 * whole pixels and gives the fraction back to the cell.
 */
#include "paint/table_painter.h"
#include <cmath>
#include "layout/layout_style.h"
#include "layout/table_structure.h"
#include "paint/element_painter.h"
#include "paint/hit_tester.h"
#include "paint/paint_scopes.h"

namespace html {

namespace {

bool identity(const gool::matrix& m) {
  return std::fabs(m.m11 - 1) < 1e-7f && std::fabs(m.m12) < 1e-7f && std::fabs(m.m21) < 1e-7f &&
         std::fabs(m.m22 - 1) < 1e-7f && std::fabs(m.dx) < 1e-7f && std::fabs(m.dy) < 1e-7f;
}

bool row_drawn(view* v, const table_row& r) {
  if (row_is_skipped(v, r)) return false;
  const style& s = style_of(v, r.el);
  return !is_set(s.visibility) || s.visibility == VISIBILITY_VISIBLE;
}

}  // namespace

void draw_table_body(element* body, view* v, gool::graphics* g, gool::point at, bool clip) {
  table_body_layout_data* b = table_body_data_of(body);
  if (!b) return;
  tool::handle<layout_data> keep(b);
  bool has_grid = b->column_count() && b->row_count();
  // A body without rows or columns still goes on when it has dependants, since positioned children
  // are drawn at the end.
  if (!has_grid && b->dependants.length() == 0) return;
  const style& s = style_of(v, body);
  gool::rect area = paint_clip_area(body, v).offset(at);
  if (area.empty()) return;
  graphics_clip_scope scope(g, area, clip && overflow_y(s) > 0, is_opaque_background(s) ? 0 : 1);
  gool::point origin(at.x - b->content_offset_x, at.y - b->content_offset_y);
  if (has_grid) {
    int32_t first = 0, n = b->row_count();
    gool::rect visible = area & g->clip_rect();
    // Rows are culled only without a transform, as only then do the clip rectangle and the row
    // positions share coordinates.
    bool culled = identity(g->get_transform());
    if (culled) {
      if (visible.empty()) n = 0;
      // With the visible top at 200 and the origin at 70, the search looks for the row at y 130.
      first = table_first_visible_row(*b, sat(int64_t(visible.top) - origin.y));
    }
    // The row count is read again at each step, so a body that loses rows while drawing is not
    // indexed past its end.
    for (int32_t i = first; i < n && i < b->row_count(); ++i) {
      const table_row& r = b->rows[size_t(i)];
      if (culled && int64_t(r.y) + origin.y >= visible.bottom) break;
      if (!row_drawn(v, r)) continue;
      tool::handle<element> row(r.el);
      element_draw(row, v, g, gool::point(sat(int64_t(origin.x) + row->layout->x), sat(int64_t(origin.y) + row->layout->y)),
                   true);
    }
  }
  if (g->draw_count_of_outlines) element_draw_outlines(body, v, g, at, true, false, false);
  draw_positioned_children(body, v, g, at, false);
}

element* table_body_element_at(element* body, view* v, gool::pointf p) {
  // Floor sends -0.5 to -1, where a plain cast would give 0; the clamp keeps large values inside
  // int32_t.
  auto whole = [](float f) { return int32_t(std::clamp(std::floor(f), -1e9f, 1e9f)); };
  gool::point q(whole(p.x), whole(p.y));
  auto hit = [&](element* cell, gool::point o, gool::point at) -> element* {
    // The exact point when the cell was hit where the point is, the clamped one otherwise.
    gool::pointf f = at == q ? p : gool::pointf(float(at.x), float(at.y));
    return element_at_point(cell, v, gool::pointf(f.x - float(o.x), f.y - float(o.y)));
  };
  return table_body_hit_test(v, body, q, true, hit);
}

}  // namespace html
