// Path geometries and their sinks. Figures keep lines and cubic Béziers; hit tests and bounds use
// cairo's flattening, boolean combination Clipper's integer polygons.
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "sys/d2d/objects.h"

namespace sys::d2d {

namespace {

// Records path geometries through a sink, then measures, hit-tests, combines and replays them. A
// path_geometry moves one way, from fresh to open to closed: Open hands out a geometry_sink that
// writes figures straight into the geometry until Close, and Stream and the counts succeed only
// afterwards. Arcs and quadratics become cubics on the way in, so later code meets only lines and
// cubics. Bounds, hit tests and polygons send the figures through emit into a scratch cairo path;
// combine takes the polygons on to Clipper and writes the outcome to the caller's sink.
constexpr double pi = 3.14159265358979323846;
// Clipper works on integers: coordinates are kept to 1/1024 of a pixel.
constexpr double clip_scale = 1024.0;

// The endpoint arc of SVG and Direct2D as at most four cubic Béziers.
void arc_to_beziers(D2D1_POINT_2F p0, const D2D1_ARC_SEGMENT& a, std::vector<path_segment>& out) {
  D2D1_POINT_2F p1 = a.point;
  double rx = std::fabs(a.size.width), ry = std::fabs(a.size.height);
  if ((p0.x == p1.x && p0.y == p1.y)) return;
  // A zero or unbounded radius gives a straight line to the end point; the divisions by rx and ry
  // below rely on this check.
  if (rx == 0 || ry == 0 || !std::isfinite(rx) || !std::isfinite(ry)) {
    out.push_back({{p1, {}, {}}, false});
    return;
  }
  double phi = double(a.rotationAngle) * pi / 180.0, cs = std::cos(phi), sn = std::sin(phi);
  // Half the chord, turned on the next line into the ellipse's own axes. The centre is solved
  // there and turned back afterwards.
  double hx = (p0.x - p1.x) / 2.0, hy = (p0.y - p1.y) / 2.0;
  double x1 = cs * hx + sn * hy, y1 = -sn * hx + cs * hy;
  double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  // The radii are too small to span the chord, so both grow by one factor until they just do.
  // Radii of 5 over a level chord of 20 give lambda = 4 and radii of 10.
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // After such growth num is zero apart from rounding, which may push it below zero; the test
  // keeps the square root real.
  double coef = num > 0 && den > 0 ? std::sqrt(num / den) : 0;
  bool large = a.arcSize == D2D1_ARC_SIZE_LARGE, sweep = a.sweepDirection == D2D1_SWEEP_DIRECTION_CLOCKWISE;
  // Two centres fit the chord and the radii; the sign of coef picks the one whose arc has the
  // wanted size and direction.
  if (large == sweep) coef = -coef;
  double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
  double cx = cs * cxp - sn * cyp + (p0.x + p1.x) / 2.0, cy = sn * cxp + cs * cyp + (p0.y + p1.y) / 2.0;
  auto angle = [](double ux, double uy, double vx, double vy) {
    double d = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    return d;
  };
  double t1 = angle(1, 0, (x1 - cxp) / rx, (y1 - cyp) / ry);
  double dt = angle((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
  // atan2 gives a turn of at most half a circle either way, so a full turn is added or taken off
  // when its sign disagrees with the sweep: -90 degrees asked for clockwise becomes 270.
  if (!sweep && dt > 0) dt -= 2 * pi;
  if (sweep && dt < 0) dt += 2 * pi;
  // One cubic for each quarter turn or part of one: 180 degrees gives 2, 200 degrees gives 3. The
  // 1e-9 stops rounding from adding a piece to an exact quarter, and max keeps the next line from
  // dividing by zero.
  int n = std::max(1, int(std::ceil(std::fabs(dt) / (pi / 2) - 1e-9)));
  // k is the handle length on the unit circle that lets a cubic follow an arc of this step, about
  // 0.5523 for a quarter turn.
  double step = dt / n, k = 4.0 / 3.0 * std::tan(step / 4);
  auto at = [&](double t, double dx, double dy) {
    double ex = rx * (std::cos(t) + dx), ey = ry * (std::sin(t) + dy);
    return D2D1_POINT_2F{float(cx + cs * ex - sn * ey), float(cy + sn * ex + cs * ey)};
  };
  for (int i = 0; i < n; ++i) {
    double a0 = t1 + i * step, a1 = a0 + step;
    path_segment s{{at(a0, -k * std::sin(a0), k * std::cos(a0)), at(a1, k * std::sin(a1), -k * std::cos(a1)),
                    at(a1, 0, 0)},
                   true};
    // The last piece ends on the given point itself, not on a rounded neighbour, so the next
    // segment joins without a gap.
    if (i == n - 1) s.p[2] = p1;
    out.push_back(s);
  }
}

// Writes into the path_geometry it was opened on. Segment calls outside a figure or after Close
// are dropped silently, as they have no result to report with. current_ follows the pen because
// quadratics and arcs need the point they start from.
class geometry_sink final : public com_object<ID2D1GeometrySink> {
 public:
  // The reference keeps the geometry alive for as long as a caller holds the sink.
  explicit geometry_sink(path_geometry* g) : g_(g) { g_->AddRef(); }
  ~geometry_sink() override { g_->Release(); }
  bool answers(REFIID) const override { return false; }

  void WINAPI SetFillMode(D2D1_FILL_MODE mode) override {
    if (live()) g_->fill_mode = mode;
  }
  void WINAPI SetSegmentFlags(D2D1_PATH_SEGMENT) override {}
  void WINAPI BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN begin) override {
    // A second BeginFigure before EndFigure is ignored, and the figure under way goes on.
    if (!live() || in_figure_) return;
    path_figure f;
    f.start = current_ = start;
    f.filled = begin == D2D1_FIGURE_BEGIN_FILLED;
    g_->figures.push_back(std::move(f));
    in_figure_ = true;
  }
  void WINAPI AddLines(const D2D1_POINT_2F* points, UINT32 count) override {
    for (UINT32 i = 0; points && i < count; ++i) AddLine(points[i]);
  }
  void WINAPI AddBeziers(const D2D1_BEZIER_SEGMENT* b, UINT32 count) override {
    for (UINT32 i = 0; b && i < count; ++i) AddBezier(&b[i]);
  }
  void WINAPI AddLine(D2D1_POINT_2F p) override {
    if (!figure()) return;
    figure()->segments.push_back({{p, {}, {}}, false});
    current_ = p;
    ++g_->segment_count;
  }
  void WINAPI AddBezier(const D2D1_BEZIER_SEGMENT* b) override {
    if (!b || !figure()) return;
    figure()->segments.push_back({{b->point1, b->point2, b->point3}, true});
    current_ = b->point3;
    ++g_->segment_count;
  }
  void WINAPI AddQuadraticBezier(const D2D1_QUADRATIC_BEZIER_SEGMENT* q) override {
    if (!q || !figure()) return;
    D2D1_POINT_2F c = q->point1, e = q->point2;
    // The same curve as a cubic has its handles two thirds of the way from each end to c: for x
    // from 0 to 9 with c at 3 they lie at 2 and 5.
    D2D1_POINT_2F c1{current_.x + 2.0f / 3.0f * (c.x - current_.x),
                     current_.y + 2.0f / 3.0f * (c.y - current_.y)};
    D2D1_POINT_2F c2{e.x + 2.0f / 3.0f * (c.x - e.x), e.y + 2.0f / 3.0f * (c.y - e.y)};
    figure()->segments.push_back({{c1, c2, e}, true});
    current_ = e;
    ++g_->segment_count;
  }
  void WINAPI AddArc(const D2D1_ARC_SEGMENT* a) override {
    if (!a || !figure()) return;
    arc_to_beziers(current_, *a, figure()->segments);
    current_ = a->point;
    // An arc counts as one segment, however many cubics it was stored as.
    ++g_->segment_count;
  }
  void WINAPI EndFigure(D2D1_FIGURE_END end) override {
    if (!figure()) return;
    figure()->closed = end == D2D1_FIGURE_END_CLOSED;
    in_figure_ = false;
  }
  HRESULT WINAPI Close() override {
    if (!live()) return D2DERR_WRONG_STATE;
    // The phase moves before the result is chosen: with a figure still under way the caller gets
    // D2DERR_WRONG_STATE, yet the sink takes no more calls.
    g_->phase = path_geometry::state::closed;
    return in_figure_ ? D2DERR_WRONG_STATE : S_OK;
  }

 private:
  bool live() const { return g_->phase == path_geometry::state::open; }
  // The pointer goes into the figures vector and holds only until the next push_back, so the
  // methods fetch it afresh.
  path_figure* figure() { return live() && in_figure_ ? &g_->figures.back() : nullptr; }

  path_geometry* g_;
  bool in_figure_ = false;
  D2D1_POINT_2F current_{0, 0};
};

D2D1_POINT_2F map(const D2D1_MATRIX_3X2_F* m, D2D1_POINT_2F p) { return m ? apply(*m, p) : p; }

// A context for measuring only: cairo needs a surface to hold a path.
struct scratch {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(s);
  ~scratch() {
    cairo_destroy(cr);
    cairo_surface_destroy(s);
  }
};

}  // namespace

bool path_geometry::answers(REFIID) const { return false; }

// Adds the figures to cr as a path, each point mapped by m first. for_fill leaves out hollow
// figures and closes the rest, since filling treats an open outline as closed; without it every
// figure is kept, and only closed ones get their closing edge.
void geometry_data::emit(cairo_t* cr, bool for_fill, const D2D1_MATRIX_3X2_F* m) const {
  for (const path_figure& f : figures) {
    if (for_fill && !f.filled) continue;
    D2D1_POINT_2F s = map(m, f.start);
    cairo_move_to(cr, s.x, s.y);
    for (const path_segment& seg : f.segments) {
      if (!seg.bezier) {
        D2D1_POINT_2F p = map(m, seg.p[0]);
        cairo_line_to(cr, p.x, p.y);
      } else {
        D2D1_POINT_2F a = map(m, seg.p[0]), b = map(m, seg.p[1]), c = map(m, seg.p[2]);
        cairo_curve_to(cr, a.x, a.y, b.x, b.y, c.x, c.y);
      }
    }
    if (f.closed || for_fill) cairo_close_path(cr);
  }
}

std::vector<std::vector<D2D1_POINT_2F>> geometry_data::polygons(const D2D1_MATRIX_3X2_F* m) const {
  std::vector<std::vector<D2D1_POINT_2F>> out;
  scratch sc;
  // Finer than cairo's default of 0.1, measured after m has been applied.
  cairo_set_tolerance(sc.cr, 0.05);
  emit(sc.cr, true, m);
  cairo_path_t* p = cairo_copy_path_flat(sc.cr);
  // header.length counts the header together with its points, so it leads to the next element; the
  // point of a move or line sits right behind its header.
  for (int i = 0; p->status == CAIRO_STATUS_SUCCESS && i < p->num_data; i += p->data[i].header.length) {
    const cairo_path_data_t& d = p->data[i];
    if (d.header.type == CAIRO_PATH_MOVE_TO) out.emplace_back();
    if ((d.header.type == CAIRO_PATH_MOVE_TO || d.header.type == CAIRO_PATH_LINE_TO) && !out.empty())
      out.back().push_back({float(p->data[i + 1].point.x), float(p->data[i + 1].point.y)});
  }
  cairo_path_destroy(p);
  return out;
}

HRESULT geometry_data::bounds(const D2D1_MATRIX_3X2_F* m, D2D1_RECT_F* bounds) const {
  if (!bounds) return E_INVALIDARG;
  constexpr float inf = std::numeric_limits<float>::infinity();
  // The box starts inside out so that the first point sets all four sides. With no points it stays
  // that way, and the result is still S_OK.
  D2D1_RECT_F b{inf, inf, -inf, -inf};
  // Bounds of the outline as drawn: every figure, hollow ones too.
  scratch sc;
  emit(sc.cr, false, m);
  cairo_path_t* p = cairo_copy_path_flat(sc.cr);
  for (int i = 0; p->status == CAIRO_STATUS_SUCCESS && i < p->num_data; i += p->data[i].header.length) {
    const cairo_path_data_t& d = p->data[i];
    if (d.header.type != CAIRO_PATH_MOVE_TO && d.header.type != CAIRO_PATH_LINE_TO) continue;
    float x = float(p->data[i + 1].point.x), y = float(p->data[i + 1].point.y);
    b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
  }
  cairo_path_destroy(p);
  *bounds = b;
  return S_OK;
}

// Only the geometry is mapped by m; the point is taken as already lying in the mapped space. A
// tolerance that is not positive and finite is replaced by 0.25.
HRESULT geometry_data::contains(D2D1_POINT_2F pt, const D2D1_MATRIX_3X2_F* m, FLOAT tolerance,
                                BOOL* contains) const {
  if (!contains) return E_INVALIDARG;
  *contains = FALSE;
  // Non-finite input is answered as a miss, not as an error.
  if (!finite(pt) || (m && !finite(*m))) return S_OK;
  scratch sc;
  cairo_set_tolerance(sc.cr, tolerance > 0 && std::isfinite(tolerance) ? tolerance : 0.25);
  cairo_set_fill_rule(
      sc.cr, fill_mode == D2D1_FILL_MODE_WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  emit(sc.cr, true, m);
  *contains = cairo_in_fill(sc.cr, pt.x, pt.y) ? TRUE : FALSE;
  return S_OK;
}

// Flattens both shapes, this one as it is and the input through m, and combines them, each under
// its own fill rule. The sink receives closed, filled figures made of lines only, and closing the
// sink is left to the caller.
HRESULT geometry_data::combine(ID2D1Geometry* input, D2D1_COMBINE_MODE mode, const D2D1_MATRIX_3X2_F* m,
                               ID2D1SimplifiedGeometrySink* sink) const {
  geometry_data* other = geometry_of(input);
  // mode indexes the table of clip types below, so values past the last one have to stop here.
  if (!other || !sink || mode > D2D1_COMBINE_MODE_EXCLUDE) return E_INVALIDARG;
  auto to_paths = [](const std::vector<std::vector<D2D1_POINT_2F>>& polys, ClipperLib::Paths& out) {
    for (const auto& poly : polys) {
      ClipperLib::Path path;
      for (D2D1_POINT_2F p : poly) {
        // The limit keeps the scaled integers well inside 64 bits: 1e9 * 1024 is about 1e12.
        if (!finite(p) || std::fabs(p.x) > 1e9 || std::fabs(p.y) > 1e9) return false;
        path.emplace_back(ClipperLib::cInt(std::llround(p.x * clip_scale)),
                          ClipperLib::cInt(std::llround(p.y * clip_scale)));
      }
      // Fewer than three points enclose no area.
      if (path.size() >= 3) out.push_back(std::move(path));
    }
    return true;
  };
  ClipperLib::Paths subject, clip, result;
  if (!to_paths(polygons(nullptr), subject) || !to_paths(other->polygons(m), clip)) return E_INVALIDARG;
  auto rule = [](D2D1_FILL_MODE f) {
    return f == D2D1_FILL_MODE_WINDING ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;
  };
  // In the order of D2D1_COMBINE_MODE; exclude is this shape minus the input.
  static const ClipperLib::ClipType types[] = {ClipperLib::ctUnion, ClipperLib::ctIntersection,
                                               ClipperLib::ctXor, ClipperLib::ctDifference};
  ClipperLib::Clipper c;
  c.AddPaths(subject, ClipperLib::ptSubject, true);
  c.AddPaths(clip, ClipperLib::ptClip, true);
  if (!c.Execute(types[mode], result, rule(fill_mode), rule(other->fill_mode))) return E_FAIL;
  // Clipper's outer rings and holes do not overlap: the alternate rule fills them right.
  sink->SetFillMode(D2D1_FILL_MODE_ALTERNATE);
  for (const ClipperLib::Path& poly : result) {
    if (poly.empty()) continue;
    auto pt = [](const ClipperLib::IntPoint& p) {
      return D2D1_POINT_2F{float(double(p.X) / clip_scale), float(double(p.Y) / clip_scale)};
    };
    sink->BeginFigure(pt(poly[0]), D2D1_FIGURE_BEGIN_FILLED);
    std::vector<D2D1_POINT_2F> rest;
    for (size_t i = 1; i < poly.size(); ++i) rest.push_back(pt(poly[i]));
    if (!rest.empty()) sink->AddLines(rest.data(), UINT32(rest.size()));
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  }
  return S_OK;
}

HRESULT path_geometry::Open(ID2D1GeometrySink** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Open and closed geometries both refuse, so one geometry gets one sink.
  if (phase != state::fresh) return D2DERR_WRONG_STATE;
  phase = state::open;
  *out = new geometry_sink(this);
  return S_OK;
}

// Arcs and quadratics come out as the cubics they were stored as. The sink is not closed here.
HRESULT path_geometry::Stream(ID2D1GeometrySink* sink) {
  if (!sink) return E_INVALIDARG;
  if (phase != state::closed) return D2DERR_WRONG_STATE;
  sink->SetFillMode(fill_mode);
  for (const path_figure& f : figures) {
    sink->BeginFigure(f.start, f.filled ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
    for (const path_segment& s : f.segments) {
      if (s.bezier) {
        D2D1_BEZIER_SEGMENT b{s.p[0], s.p[1], s.p[2]};
        sink->AddBezier(&b);
      } else {
        sink->AddLine(s.p[0]);
      }
    }
    sink->EndFigure(f.closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
  }
  return S_OK;
}

HRESULT path_geometry::GetSegmentCount(UINT32* count) {
  if (!count) return E_INVALIDARG;
  *count = segment_count;
  // The count is written in any state; the result tells whether it is final.
  return phase == state::closed ? S_OK : D2DERR_WRONG_STATE;
}

HRESULT path_geometry::GetFigureCount(UINT32* count) {
  if (!count) return E_INVALIDARG;
  *count = UINT32(figures.size());
  return phase == state::closed ? S_OK : D2DERR_WRONG_STATE;
}

// Casts across from the COM interface to the data behind it; null for a null pointer or another
// implementation's geometry.
geometry_data* geometry_of(ID2D1Geometry* g) { return g ? dynamic_cast<geometry_data*>(g) : nullptr; }

bool geometry_data::finite_points() const {
  for (const path_figure& f : figures) {
    if (!finite(f.start)) return false;
    // A line uses only p[0], so the other two points matter for Béziers alone.
    for (const path_segment& s : f.segments)
      if (!finite(s.p[0]) || (s.bezier && (!finite(s.p[1]) || !finite(s.p[2])))) return false;
  }
  return true;
}

// Affine maps carry lines and Béziers exactly: the figures are mapped point by point.
transformed_geometry::transformed_geometry(ID2D1Geometry* source, const D2D1_MATRIX_3X2_F& m)
    : source_(source), transform_(m) {
  geometry_data* g = geometry_of(source);
  // A source of another implementation leaves this geometry without figures.
  if (!g) return;
  fill_mode = g->fill_mode;
  // A copy, so the mapping below leaves the source as it was.
  figures = g->figures;
  for (path_figure& f : figures) {
    f.start = apply(m, f.start);
    for (path_segment& s : f.segments)
      for (D2D1_POINT_2F& p : s.p) p = apply(m, p);
  }
}

}  // namespace sys::d2d
