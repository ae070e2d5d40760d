/*
 * Builds a vector path out of GDI+ segments and keeps the current point here, because GDI+ wants
 * both ends of a line or curve. Lines, curves and arcs go through ensure_figure, which opens a
 * figure at the current point when none is open, so drawing can go on after close_figure or
 * finish. Whole polygons bypass that state and set the fill mode themselves. A GDI+ failure does
 * not stop a call: note keeps the latest one for last_status.
 */
#include "backends/gdiplus/path.h"

#include <cmath>

namespace gdi {

namespace {
constexpr float gdi_degrees_per_radian = 57.29578f;
}

path::path() { note(GdipCreatePath(FillModeAlternate, &path_)); }

path::~path() {
  if (path_) GdipDeletePath(path_);
}

void path::polygon_figure(tool::slice<gool::pointf> points, bool closed) {
  if (points.length == 0) return;
  note(GdipStartPathFigure(path_));
  // Four points give three lines, and the closing call adds the fourth edge. A single point adds
  // no line.
  for (size_t i = 1; i < points.length; ++i)
    note(GdipAddPathLine(path_, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y));
  if (closed) note(GdipClosePathFigure(path_));
  sealed_ = false;
}

void path::add_polygon(tool::slice<gool::pointf> points, bool closed) {
  polygon_figure(points, closed);
  note(GdipSetPathFillMode(path_, FillModeWinding));
}

void path::add_polygon_with_hole(tool::slice<gool::pointf> outer, tool::slice<gool::pointf> inner) {
  polygon_figure(outer, true);
  polygon_figure(inner, true);
  // Under the alternate rule a point inside both outlines is crossed twice and stays empty,
  // whichever way each outline winds.
  note(GdipSetPathFillMode(path_, FillModeAlternate));
}

void path::add_rounded_rect(gool::pointf o, gool::sizef s, gool::sizef tl, gool::sizef tr, gool::sizef br,
                            gool::sizef bl) {
  gool::path::add_rounded_rect({o.x + 0.5f, o.y + 0.5f}, s, tl, tr, br, bl);
}

bool path::contains(gool::pointf p) const {
  // finish clears figure_open_, so a segment added after this query starts a new figure at
  // current_.
  const_cast<path*>(this)->finish();
  BOOL inside = FALSE;
  note(GdipIsVisiblePathPoint(path_, p.x, p.y, nullptr, &inside));
  return inside != FALSE;
}

void path::reset() {
  note(GdipResetPath(path_));
  figure_open_ = false;
}

void path::finish() {
  if (sealed_) return;
  // The figure is only marked ended: GDI+ keeps it geometrically open.
  figure_open_ = false;
}

void path::start_figure(gool::pointf p, bool filled) {
  sealed_ = false;
  figure_open_ = true;
  filled_ = filled;
  start_ = current_ = p;
  note(GdipStartPathFigure(path_));
}

void path::move_to(gool::pointf p, bool relative) {
  current_ = relative ? current_ + p : p;
  start_figure(current_, filled_);
}

void path::line_to(gool::pointf p, bool relative) {
  if (relative) p = current_ + p;
  sealed_ = false;
  ensure_figure();
  note(GdipAddPathLine(path_, current_.x, current_.y, p.x, p.y));
  current_ = p;
}

void path::quad_to(gool::pointf end, gool::pointf control, bool relative) {
  if (relative) {
    end = current_ + end;
    control = current_ + control;
  }
  sealed_ = false;
  ensure_figure();
  // A GDI+ path takes cubic curves, so each control point lies two thirds of the way from its end
  // to the quadratic one: from (0,0) with control (3,3) to (6,0) gives (2,2) and (4,2).
  gool::pointf c1{current_.x + 2.f / 3.f * (control.x - current_.x), current_.y + 2.f / 3.f * (control.y - current_.y)};
  gool::pointf c2{end.x + 2.f / 3.f * (control.x - end.x), end.y + 2.f / 3.f * (control.y - end.y)};
  note(GdipAddPathBezier(path_, current_.x, current_.y, c1.x, c1.y, c2.x, c2.y, end.x, end.y));
  current_ = end;
}

void path::cubic_to(gool::pointf end, gool::pointf c1, gool::pointf c2, bool relative) {
  if (relative) {
    end = current_ + end;
    c1 = current_ + c1;
    c2 = current_ + c2;
  }
  sealed_ = false;
  ensure_figure();
  note(GdipAddPathBezier(path_, current_.x, current_.y, c1.x, c1.y, c2.x, c2.y, end.x, end.y));
  current_ = end;
}

void path::arc_segment(gool::pointf c, gool::sizef radii, float start, float sweep) {
  sealed_ = false;
  ensure_figure();
  // GDI+ draws the ellipse's box a pixel narrower than the radii say.
  note(GdipAddPathArc(path_, c.x - radii.x, c.y - radii.y, 2 * radii.x - 1, 2 * radii.y - 1,
                      start * gdi_degrees_per_radian, sweep * gdi_degrees_per_radian));
  // The next segment starts at the arc's end, not where the figure was before the arc.
  current_ = {c.x + radii.x * std::cos(start + sweep), c.y + radii.y * std::sin(start + sweep)};
}

void path::set_even_odd(bool even_odd) {
  note(GdipSetPathFillMode(path_, even_odd ? FillModeAlternate : FillModeWinding));
}

void path::close_figure() {
  if (!figure_open_) return;
  note(GdipClosePathFigure(path_));
  figure_open_ = false;
  // The next segment finds no open figure and starts a new one at this point.
  current_ = start_;
}

gool::rectf path::bounds() const {
  const_cast<path*>(this)->finish();
  GpRectF b;
  // No matrix and no pen are passed, so stroke width does not count. GDI+ answers a width and
  // height while rectf takes edges: X 10 and Width 5 give a right edge of 15.
  note(GdipGetPathWorldBounds(path_, &b, nullptr, nullptr));
  return gool::rectf(b.X, b.Y, b.X + b.Width, b.Y + b.Height);
}

}  // namespace gdi
