/*
 * Builds vector paths as Direct2D path geometries and answers queries about them. Drawing calls
 * obtain a sink through open_sink and add segments to it, while current_ tracks the pen position
 * that relative coordinates and implicit figure starts depend on. Queries go through geometry(),
 * which ends an open figure and closes the sink, because Direct2D can only read a closed geometry.
 * A closed geometry cannot be reopened, so drawing after a query copies the old figures into a new
 * one; alternating the two repeats that copy each time. At the end, a sink adapter replays a
 * geometry into a path of another backend.
 */
#include "backends/direct2d/path.h"

#include <cmath>

#include "backends/direct2d/graphics.h"

namespace d2d {

namespace {

constexpr float pi = 3.1415927f;
constexpr D2D1_MATRIX_3X2_F identity{1, 0, 0, 1, 0, 0};

D2D1_POINT_2F pt(gool::pointf p) { return {p.x, p.y}; }

}  // namespace

path::path(ID2D1PathGeometry* geometry) : geometry_(geometry) {}

// The sink to add to: a new geometry's own, or a fresh geometry's with the old figures streamed in.
bool path::open_sink() {
  // A path without a geometry gets one here, and reset also clears sealed_ so that Open is tried
  // below.
  if (!geometry_) reset();
  if (sink_) return true;
  if (!geometry_) return false;
  // Starting from the wrong-state code sends a sealed path straight to the copying branch, without
  // calling Open on a geometry that was already used.
  HRESULT hr = D2DERR_WRONG_STATE;
  if (!sealed_) hr = geometry_->Open(sink_.put());
  if (hr == D2DERR_WRONG_STATE) {
    sys::com_ptr<ID2D1PathGeometry> fresh;
    ID2D1Factory* f = d2d_factory();
    if (!f || FAILED(f->CreatePathGeometry(fresh.put())) || !fresh) return false;
    if (FAILED(fresh->Open(sink_.put()))) return false;
    UINT32 figures = 0;
    geometry_->GetFigureCount(&figures);
    // The old geometry is still held by geometry_ here; it is replaced only after its figures have
    // been streamed into the new sink.
    if (figures > 0) geometry_->Stream(sink_.get());
    geometry_ = fresh;
  }
  sealed_ = false;
  return bool(sink_);
}

// Drops all figures but leaves current_, start_ and filled_ alone. open_sink relies on this: a
// point given by set_current_point before the first segment must survive the creation of the
// geometry.
void path::reset() {
  sink_.reset();
  geometry_.reset();
  if (ID2D1Factory* f = d2d_factory()) f->CreatePathGeometry(geometry_.put());
  figure_open_ = false;
  sealed_ = false;
}

// Repeated calls are harmless, as a sealed path returns at once. A figure still open is ended
// without a closing line, since Direct2D does not accept Close in the middle of a figure.
void path::finish() {
  if (sealed_) return;
  if (sink_) {
    if (figure_open_) sink_->EndFigure(D2D1_FIGURE_END_OPEN);
    sink_->Close();
    sink_.reset();
  }
  sealed_ = true;
  figure_open_ = false;
}

// Sealing happens on every call, so any figure being drawn ends here and the next segment begins a
// new one at current_. The pointer is still owned by the path and is replaced when drawing
// resumes.
ID2D1PathGeometry* path::geometry() const {
  const_cast<path*>(this)->finish();
  return geometry_.get();
}

// The counts start at zero, so a path without a geometry is empty. A figure with a start point and
// no segments already counts as content.
bool path::is_empty() const {
  ID2D1PathGeometry* g = geometry();
  UINT32 figures = 0, segments = 0;
  if (g) {
    g->GetFigureCount(&figures);
    g->GetSegmentCount(&segments);
  }
  return figures == 0 && segments == 0;
}

void path::start_figure(gool::pointf p, bool filled) {
  if (!open_sink()) return;
  // Figures cannot nest in a sink, so the previous one is ended first, without a closing line.
  if (figure_open_) sink_->EndFigure(D2D1_FIGURE_END_OPEN);
  sealed_ = false;
  figure_open_ = true;
  filled_ = filled;
  start_ = current_ = p;
  sink_->BeginFigure(pt(p), filled ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
}

void path::move_to(gool::pointf p, bool relative) {
  if (!open_sink()) return;
  // Relative moves count from the pen position before the move: from (10,10), a relative (5,0)
  // starts the new figure at (15,10). The fill choice of the last figure is carried over.
  current_ = relative ? current_ + p : p;
  start_figure(current_, filled_);
}

void path::line_to(gool::pointf p, bool relative) {
  // After a move, close or seal there may be no figure to add to; one is then started at current_.
  // If no sink could be opened, the segment is dropped and the pen stays put.
  ensure_figure();
  if (!sink_) return;
  current_ = relative ? current_ + p : p;
  sink_->AddLine(pt(current_));
}

void path::quad_to(gool::pointf end, gool::pointf control, bool relative) {
  ensure_figure();
  if (!sink_) return;
  // Both points are offsets from the pen position before the curve, so current_ may change only
  // after they are resolved. From (10,10), end (5,0) and control (2,3) become (15,10) and (12,13).
  if (relative) {
    end = current_ + end;
    control = current_ + control;
  }
  D2D1_QUADRATIC_BEZIER_SEGMENT q{pt(control), pt(end)};
  sink_->AddQuadraticBezier(&q);
  current_ = end;
}

void path::cubic_to(gool::pointf end, gool::pointf c1, gool::pointf c2, bool relative) {
  ensure_figure();
  if (!sink_) return;
  // As in quad_to, all three points are relative to the curve's start, not to each other.
  if (relative) {
    end = current_ + end;
    c1 = current_ + c1;
    c2 = current_ + c2;
  }
  D2D1_BEZIER_SEGMENT b{pt(c1), pt(c2), pt(end)};
  sink_->AddBezier(&b);
  current_ = end;
}

// The arc starts at the current point: no line is drawn to the arc's own start.
void path::arc_segment(gool::pointf c, gool::sizef r, float start, float sweep) {
  ensure_figure();
  if (!sink_) return;
  // Angles are in radians and only the end point is computed. With centre (10,10), radii 5, start
  // 0 and sweep pi/2 the arc ends at (10,15); the positive sweep makes it clockwise, and being
  // under pi it is the small arc.
  gool::pointf end{c.x + r.x * std::cos(start + sweep), c.y + r.y * std::sin(start + sweep)};
  D2D1_ARC_SEGMENT a{pt(end),
                     {r.x, r.y},
                     0,
                     sweep > 0 ? D2D1_SWEEP_DIRECTION_CLOCKWISE : D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE,
                     std::fabs(sweep) > pi ? D2D1_ARC_SIZE_LARGE : D2D1_ARC_SIZE_SMALL};
  sink_->AddArc(&a);
  current_ = end;
}

void path::elliptic_arc_to(gool::pointf end, gool::sizef radii, float rotation, bool large_arc, bool sweep,
                           bool relative) {
  ensure_figure();
  if (!sink_) return;
  if (relative) end = current_ + end;
  // Direct2D takes the rotation in degrees while callers pass radians: pi/2 becomes 90.
  D2D1_ARC_SEGMENT a{pt(end),
                     {radii.x, radii.y},
                     rotation * 180.0f / pi,
                     sweep ? D2D1_SWEEP_DIRECTION_CLOCKWISE : D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE,
                     large_arc ? D2D1_ARC_SIZE_LARGE : D2D1_ARC_SIZE_SMALL};
  sink_->AddArc(&a);
  current_ = end;
}

void path::set_even_odd(bool even_odd) {
  if (!open_sink()) return;
  sink_->SetFillMode(even_odd ? D2D1_FILL_MODE_ALTERNATE : D2D1_FILL_MODE_WINDING);
}

void path::close_figure() {
  if (!figure_open_ || !sink_) return;
  sealed_ = false;
  sink_->EndFigure(D2D1_FIGURE_END_CLOSED);
  figure_open_ = false;
  // The pen returns to where the figure began, so a segment added without a move starts its new
  // figure there.
  current_ = start_;
}

// Polygons are added in one go, after whatever the path holds.
void path::polygon_figures(tool::slice<gool::pointf> a, tool::slice<gool::pointf> b, bool closed,
                           bool even_odd) {
  // An empty first polygon adds nothing, even if the second one has points.
  if (a.length == 0) return;
  // An unfinished figure is sealed off first; open_sink then carries it over into a new geometry
  // before the polygons follow.
  if (figure_open_) finish();
  if (!open_sink()) return;
  for (tool::slice<gool::pointf> poly : {a, b}) {
    if (poly.length == 0) continue;
    sink_->BeginFigure(pt(poly[0]), D2D1_FIGURE_BEGIN_FILLED);
    for (size_t i = 1; i < poly.length; ++i) sink_->AddLine(pt(poly[i]));
    sink_->EndFigure(closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
  }
  if (even_odd) sink_->SetFillMode(D2D1_FILL_MODE_ALTERNATE);
  // The pen ends on the last point of the first polygon, also when the polygon was closed or a
  // second one followed.
  current_ = a[a.length - 1];
  finish();
}

void path::add_polygon(tool::slice<gool::pointf> points, bool closed) {
  polygon_figures(points, tool::slice<gool::pointf>(), closed, false);
}

void path::add_polygon_with_hole(tool::slice<gool::pointf> outer, tool::slice<gool::pointf> inner) {
  polygon_figures(outer, inner, true, true);
}

bool path::contains(gool::pointf p) const {
  ID2D1PathGeometry* g = geometry();
  BOOL inside = FALSE;
  // 0.25 is the flattening tolerance, the allowed deviation when curves are approximated by lines.
  // A missing geometry or a failed test counts as outside.
  return g && SUCCEEDED(g->FillContainsPoint(pt(p), &identity, 0.25f, &inside)) && inside;
}

gool::rectf path::bounds() const {
  ID2D1PathGeometry* g = geometry();
  D2D1_RECT_F r{0, 0, 0, 0};
  if (g) g->GetBounds(&identity, &r);
  return {r.left, r.top, r.right, r.bottom};
}

tool::handle<gool::path> path::combine(gool::path* other, int mode) {
  auto* o = dynamic_cast<path*>(other);
  // Only two paths of this backend can be combined; a null or foreign path fails the cast. The
  // mode is later cast straight to D2D1_COMBINE_MODE, so the engine's constants must keep the same
  // numeric values.
  if (!o || mode < gool::PATH_UNION || mode > gool::PATH_EXCLUDE) return nullptr;
  ID2D1PathGeometry *a = geometry(), *b = o->geometry();
  ID2D1Factory* f = d2d_factory();
  sys::com_ptr<ID2D1PathGeometry> result;
  sys::com_ptr<ID2D1GeometrySink> sink;
  if (!a || !b || !f || FAILED(f->CreatePathGeometry(result.put())) || FAILED(result->Open(sink.put())))
    return nullptr;
  if (FAILED(a->CombineWithGeometry(b, D2D1_COMBINE_MODE(mode), nullptr, 0, sink.get()))) return nullptr;
  // The result can be read only once its sink is closed. The path wrapping it starts out sealed,
  // so drawing into it later copies the figures first.
  if (FAILED(sink->Close())) return nullptr;
  tool::handle<gool::path> p(new path(result.get()));
  p->finish();
  return p;
}

namespace {

// Streams a geometry's segments into an engine path of any backend.
class path_copy_sink : public ID2D1GeometrySink {
 public:
  explicit path_copy_sink(gool::path* target) : target_(target) {}
  HRESULT WINAPI QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  // The sink lives on the stack of copy_to for a single Stream call, so references are not counted
  // and Release deletes nothing.
  ULONG WINAPI AddRef() override { return 1; }
  ULONG WINAPI Release() override { return 1; }
  void WINAPI SetFillMode(D2D1_FILL_MODE mode) override { target_->set_even_odd(mode == D2D1_FILL_MODE_ALTERNATE); }
  // Engine paths receive no per-segment flags, so these are dropped in the copy.
  void WINAPI SetSegmentFlags(D2D1_PATH_SEGMENT) override {}
  void WINAPI BeginFigure(D2D1_POINT_2F p, D2D1_FIGURE_BEGIN begin) override {
    target_->start_figure({p.x, p.y}, begin == D2D1_FIGURE_BEGIN_FILLED);
  }
  void WINAPI AddLines(const D2D1_POINT_2F* points, UINT32 count) override {
    for (UINT32 i = 0; i < count; ++i) AddLine(points[i]);
  }
  void WINAPI AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT32 count) override {
    for (UINT32 i = 0; i < count; ++i) AddBezier(&beziers[i]);
  }
  void WINAPI EndFigure(D2D1_FIGURE_END end) override {
    // An open end is not passed on; in this backend the next start_figure or finish ends such a
    // figure as open.
    if (end == D2D1_FIGURE_END_CLOSED) target_->close_figure();
  }
  HRESULT WINAPI Close() override { return S_OK; }
  void WINAPI AddLine(D2D1_POINT_2F p) override { target_->line_to({p.x, p.y}, false); }
  void WINAPI AddBezier(const D2D1_BEZIER_SEGMENT* b) override {
    // Direct2D lists the end point last, while the engine's methods take it first.
    target_->cubic_to({b->point3.x, b->point3.y}, {b->point1.x, b->point1.y}, {b->point2.x, b->point2.y}, false);
  }
  void WINAPI AddQuadraticBezier(const D2D1_QUADRATIC_BEZIER_SEGMENT* b) override {
    target_->quad_to({b->point2.x, b->point2.y}, {b->point1.x, b->point1.y}, false);
  }
  void WINAPI AddArc(const D2D1_ARC_SEGMENT* a) override {
    // The rotation goes back from degrees to radians, the reverse of elliptic_arc_to.
    target_->elliptic_arc_to({a->point.x, a->point.y}, {a->size.width, a->size.height},
                             a->rotationAngle * 3.14159265f / 180.0f, a->arcSize == D2D1_ARC_SIZE_LARGE,
                             a->sweepDirection == D2D1_SWEEP_DIRECTION_CLOCKWISE, false);
  }

 private:
  gool::path* target_;
};

}  // namespace

// Appends to whatever the target already holds and does not finish it; that is left to the caller.
bool path::copy_to(gool::path* target) const {
  ID2D1PathGeometry* g = geometry();
  if (!g || !target) return false;
  path_copy_sink sink(target);
  return SUCCEEDED(g->Stream(&sink));
}

}  // namespace d2d
