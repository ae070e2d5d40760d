// GDI+ paths, matrices, and the graphics' settings, transforms, clips and saved states (see
// gdiplus.h).
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "sys/gdiplus/gdiplus.h"
#include "sys/gdiplus/gdiplus_objects.h"

using sys::gdiplus::live;
using sys::gdiplus::st;

namespace sys::gdiplus {
namespace {

// NaN and both infinities fail, and an empty list passes. Callers test here before they change a
// path, clip or transform, so a refused call leaves it as it was.
bool gdip_finite_all(std::initializer_list<REAL> values) {
  for (REAL v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Appends a point of the type; the first point after a figure start begins a figure.
void path_add_point(GpPath* p, REAL x, REAL y, BYTE type) {
  // The requested type is dropped for a figure's first point: a line or Bézier point arriving
  // after a figure start is stored as a start. Points and types grow together, so index i in one
  // describes index i in the other.
  if (p->start_new_figure) {
    p->points.push_back({x, y});
    p->types.push_back(PathPointTypeStart);
    p->start_new_figure = false;
    return;
  }
  p->points.push_back({x, y});
  p->types.push_back(type);
}

// Joins the open figure to (x, y): a figure starts there, or a line leads there when the figure's
// last point lies elsewhere.
void path_join(GpPath* p, REAL x, REAL y) {
  if (p->start_new_figure) {
    path_add_point(p, x, y, PathPointTypeStart);
    return;
  }
  // back() needs a stored point, so start_new_figure may be false only when the list isn't empty.
  // The comparison is exact: joining (10, 10) to (10, 10) adds nothing, while the slightest
  // rounding difference adds a short line.
  const GpPointF& last = p->points.back();
  if (last.X != x || last.Y != y) path_add_point(p, x, y, PathPointTypeLine);
}

// Closing adds no point; it sets a flag on the figure's last one, so a line type of 0x01 becomes
// 0x81. A second close in a row changes nothing, because the first has already marked the figure
// as ended.
void path_close(GpPath* p) {
  if (!p->start_new_figure && !p->types.empty()) p->types.back() |= PathPointTypeCloseSubpath;
  p->start_new_figure = true;
}

// The point of an ellipse (centre c, radii a, b) in the direction of `degrees`: GDI+ angles are
// angles of the point seen from the centre, not of the ellipse's parameter.
double ellipse_parameter(double a, double b, double degrees) {
  // With a = 2, b = 1 and 45 degrees, the result is atan2(2, 1), about 63.4 degrees. The ellipse's
  // point there is (0.89, 0.89), which the centre does see at 45 degrees.
  double t = degrees * M_PI / 180.0;
  // A flat ellipse would collapse the atan2 below to a few directions, so the plain angle is kept.
  if (a <= 0 || b <= 0) return t;
  // Keep whole turns so that sweeps of more than a half turn stay monotonic.
  double turns = std::floor(t / (2 * M_PI));
  // floor keeps the remainder non-negative even for negative angles: -90 degrees is -1 turn plus
  // 270, and the sum at the end gives -90 again.
  double rest = t - turns * 2 * M_PI;
  double p = std::atan2(a * std::sin(rest), b * std::cos(rest));
  // atan2 answers within half a turn either side of zero; this moves it to the 0 to 2π range that
  // the remainder uses.
  if (p < 0) p += 2 * M_PI;
  return turns * 2 * M_PI + p;
}

// The arc as Bézier segments of at most a quarter turn joined to the open figure.
void path_add_arc(GpPath* p, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
  double a = w / 2.0, b = h / 2.0, cx = x + a, cy = y + b;
  // More than one full turn would only retrace the ellipse, so 450 degrees is drawn as 360.
  sweep = std::max(-360.f, std::min(360.f, sweep));
  double t0 = ellipse_parameter(a, b, start);
  double t1 = ellipse_parameter(a, b, start + sweep);
  // Keeps the end on the sweep's side of the start if rounding near a whole turn put it on the
  // other.
  if (sweep > 0 && t1 < t0) t1 += 2 * M_PI;
  if (sweep < 0 && t1 > t0) t1 -= 2 * M_PI;
  // A full sweep is set to exactly one turn, so rounding in start + sweep can't leave a gap or an
  // extra sliver.
  if (std::fabs(sweep) >= 360) t1 = t0 + (sweep > 0 ? 2 * M_PI : -2 * M_PI);
  // On a circle 90 degrees gives one segment, 100 gives two and 360 gives four. The 1e-9 stops
  // rounding from turning an exact quarter into two segments, and max makes a zero sweep one
  // segment of no length instead of a division by zero.
  int n = std::max(1, int(std::ceil(std::fabs(t1 - t0) / (M_PI / 2) - 1e-9)));
  double step = (t1 - t0) / n;
  // Handle length, relative to the radius, that makes a cubic follow the arc: about 0.5523 for a
  // quarter turn. A negative sweep makes it negative, which turns the handles round as well.
  double k = 4.0 / 3.0 * std::tan(step / 4);
  path_join(p, REAL(cx + a * std::cos(t0)), REAL(cy + b * std::sin(t0)));
  for (int i = 0; i < n; ++i) {
    double s0 = t0 + step * i, s1 = s0 + step;
    double x0 = std::cos(s0), y0 = std::sin(s0), x1 = std::cos(s1), y1 = std::sin(s1);
    // The handles lie along the tangents: forward from the segment's start, then back from its
    // end. The start itself isn't stored, since it is the point the path already ends at.
    path_add_point(p, REAL(cx + a * (x0 - k * y0)), REAL(cy + b * (y0 + k * x0)), PathPointTypeBezier);
    path_add_point(p, REAL(cx + a * (x1 + k * y1)), REAL(cy + b * (y1 - k * x1)), PathPointTypeBezier);
    path_add_point(p, REAL(cx + a * x1), REAL(cy + b * y1), PathPointTypeBezier);
  }
}

// With a current scale of 2 and a translation of 10, x = 1 becomes (1 + 10) * 2 = 22 when
// prepended and 1 * 2 + 10 = 12 when appended. The result is built apart from both inputs, so
// either may be the matrix being assigned.
cairo_matrix_t multiply_in_order(const cairo_matrix_t& current, const cairo_matrix_t& by, MatrixOrder order) {
  cairo_matrix_t r;
  // Prepend: `by` applies first, then the current transform.
  if (order == MatrixOrderPrepend)
    cairo_matrix_multiply(&r, &by, &current);
  else
    cairo_matrix_multiply(&r, &current, &by);
  return r;
}

// Unwinds to the save with this id, dropping it and the newer ones. With saves 1, 2 and 3,
// restoring 2 pops 3 and 2 and leaves 1. An id not on the stack changes nothing.
void restore_to(GpGraphics* g, UINT id) {
  auto it = std::find_if(g->saves.begin(), g->saves.end(), [id](const GpGraphics::saved& s) { return s.id == id; });
  if (it == g->saves.end()) return;
  size_t keep = size_t(it - g->saves.begin());
  // Copied first, because the loop destroys the entry the iterator points at.
  GpGraphics::saved back = *it;
  // One cairo_restore for each popped entry keeps the two stacks level. The clip comes back this
  // way; the fields below live outside cairo and are put back by hand.
  while (g->saves.size() > keep) {
    cairo_restore(g->cr);
    g->saves.pop_back();
  }
  g->world = back.world;
  g->smoothing = back.smoothing;
  g->pixel_offset = back.pixel_offset;
  g->interpolation = back.interpolation;
}

// Pairs a cairo_save, which holds the clip, with an entry for the settings cairo doesn't know. Ids
// count up, so the id of a dropped save isn't handed to the next one.
UINT save_now(GpGraphics* g) {
  cairo_save(g->cr);
  g->saves.push_back({++g->next_save, g->world, g->smoothing, g->pixel_offset, g->interpolation});
  return g->next_save;
}

// One context shared by every caller, so two threads must not use it at once. Only the path and
// the matrix are cleared here; other settings, such as the fill rule, carry over from the last
// use.
cairo_t* scratch_context() {
  static cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  static cairo_t* cr = cairo_create(s);
  cairo_new_path(cr);
  cairo_identity_matrix(cr);
  return cr;
}

}  // namespace

// Opens the file-local arc builder to other sources. It checks neither the path nor the numbers,
// so the caller must have done so.
void add_arc_to_path(GpPath* p, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
  path_add_arc(p, x, y, w, h, start, sweep);
}

// Loads the stored world transform into cairo. The transform setters change only g->world, so this
// has to run before coordinates are handed to cairo or read back from it.
void use_world(GpGraphics* g, bool for_geometry) {
  cairo_matrix_t m = g->world;
  bool whole_centres = g->pixel_offset != PixelOffsetModeHighQuality && g->pixel_offset != PixelOffsetModeHalf;
  if (for_geometry && whole_centres) {
    // The half pixel is added after the world transform, in device units, so whole coordinates
    // land on pixel centres: with a scale of 2, x = 3 goes to 6.5, not 7.
    m.x0 += 0.5;
    m.y0 += 0.5;
  }
  cairo_set_matrix(g->cr, &m);
  if (cairo_status(g->cr) != CAIRO_STATUS_SUCCESS) {
    // A singular world transform leaves the context in error; nothing more is drawn through it.
    return;
  }
}

void apply_antialias(GpGraphics* g) {
  // HighQuality is tested by name because its value, 2, lies below None, 3, so the range test from
  // AntiAlias, 4, would miss it.
  bool smooth = g->smoothing == SmoothingModeHighQuality || g->smoothing >= SmoothingModeAntiAlias;
  cairo_set_antialias(g->cr, smooth ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

// Replaces the context's current path. Cairo transforms points as they are added, so the wanted
// matrix must be set before the call.
void trace_path(cairo_t* cr, const GpPath* p) {
  cairo_new_path(cr);
  const size_t n = p->points.size();
  for (size_t i = 0; i < n; ++i) {
    // The low three bits hold the kind of point and the higher ones flags: 0x83 is a Bézier point
    // that also closes its figure.
    BYTE t = p->types[i] & 0x07;
    const GpPointF& q = p->points[i];
    if (t == PathPointTypeStart) {
      cairo_move_to(cr, q.X, q.Y);
    } else if (t == PathPointTypeBezier && i + 2 < n) {
      const GpPointF &c2 = p->points[i + 1], &e = p->points[i + 2];
      cairo_curve_to(cr, q.X, q.Y, c2.X, c2.Y, e.X, e.Y);
      // Moves on to the curve's end point, so the close test below reads the flag where path_close
      // put it. A Bézier point without two more behind it is drawn as a line instead.
      i += 2;
    } else {
      cairo_line_to(cr, q.X, q.Y);
    }
    if (p->types[i] & PathPointTypeCloseSubpath) cairo_close_path(cr);
  }
}

}  // namespace sys::gdiplus

using sys::gdiplus::path_add_point;

// Expands to statements that can return from the enclosing function, so it must come before the
// first use of g.
#define GDIPLUS_GRAPHICS(g) \
  GDIPLUS_ENTER;            \
  if (!live(st().graphics, g)) return InvalidParameter

// Accepts the units treated here as one pixel and stores nothing; the rest are refused, so no
// caller believes a scaling took effect.
GpStatus WINAPI GdipSetPageUnit(GpGraphics* g, Unit unit) {
  GDIPLUS_GRAPHICS(g);
  return unit == UnitPixel || unit == UnitWorld || unit == UnitDisplay ? Ok : NotImplemented;
}

// The quality is accepted but has no effect on drawing.
GpStatus WINAPI GdipSetCompositingQuality(GpGraphics* g, CompositingQuality) {
  GDIPLUS_GRAPHICS(g);
  return Ok;
}

GpStatus WINAPI GdipSetPixelOffsetMode(GpGraphics* g, PixelOffsetMode mode) {
  GDIPLUS_GRAPHICS(g);
  // Values outside the enumeration, such as the invalid mode -1, leave the old mode in place.
  // use_world reads the stored one.
  if (mode < PixelOffsetModeDefault || mode > PixelOffsetModeHalf) return InvalidParameter;
  g->pixel_offset = mode;
  return Ok;
}

GpStatus WINAPI GdipGetPixelOffsetMode(GpGraphics* g, PixelOffsetMode* mode) {
  GDIPLUS_GRAPHICS(g);
  if (!mode) return InvalidParameter;
  *mode = g->pixel_offset;
  return Ok;
}

GpStatus WINAPI GdipSetSmoothingMode(GpGraphics* g, SmoothingMode mode) {
  GDIPLUS_GRAPHICS(g);
  // Checked before storing, since apply_antialias treats any value from AntiAlias upwards as
  // smooth.
  if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias8x8) return InvalidParameter;
  g->smoothing = mode;
  return Ok;
}

GpStatus WINAPI GdipGetSmoothingMode(GpGraphics* g, SmoothingMode* mode) {
  GDIPLUS_GRAPHICS(g);
  if (!mode) return InvalidParameter;
  *mode = g->smoothing;
  return Ok;
}

GpStatus WINAPI GdipSetInterpolationMode(GpGraphics* g, InterpolationMode mode) {
  GDIPLUS_GRAPHICS(g);
  g->interpolation = mode;
  return Ok;
}

// Accepted so that callers carry on; the hint is not kept.
GpStatus WINAPI GdipSetTextRenderingHint(GpGraphics* g, TextRenderingHint) {
  GDIPLUS_GRAPHICS(g);
  return Ok;
}

GpStatus WINAPI GdipSetClipRect(GpGraphics* g, REAL x, REAL y, REAL w, REAL h, CombineMode mode) {
  GDIPLUS_GRAPHICS(g);
  if (mode != CombineModeReplace && mode != CombineModeIntersect) return NotImplemented;
  if (!sys::gdiplus::gdip_finite_all({x, y, w, h})) return InvalidParameter;
  // Cairo can only shrink a clip, so replacing means removing the old one and then intersecting
  // with the rectangle.
  if (mode == CombineModeReplace) cairo_reset_clip(g->cr);
  // The rectangle is in world coordinates and takes no half-pixel shift, so its edges stay on
  // pixel boundaries.
  sys::gdiplus::use_world(g, false);
  cairo_new_path(g->cr);
  // A negative width or height counts as zero, which gives an empty clip: nothing is drawn until
  // it is replaced or restored.
  cairo_rectangle(g->cr, x, y, std::max(0.f, w), std::max(0.f, h));
  cairo_clip(g->cr);
  return Ok;
}

GpStatus WINAPI GdipGetClipBoundsI(GpGraphics* g, GpRect* r) {
  GDIPLUS_GRAPHICS(g);
  if (!r) return InvalidParameter;
  // Cairo reports the extents in the coordinates of its current matrix, so the world transform
  // must be in place first.
  sys::gdiplus::use_world(g, false);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(g->cr, &x1, &y1, &x2, &y2);
  // Rounds outward so the integer rectangle covers the whole clip: 1.2 to 4.5 becomes left 1,
  // width 4.
  int l = int(std::floor(x1)), t = int(std::floor(y1));
  *r = {l, t, int(std::ceil(x2)) - l, int(std::ceil(y2)) - t};
  return Ok;
}

GpStatus WINAPI GdipSaveGraphics(GpGraphics* g, GraphicsState* state) {
  GDIPLUS_GRAPHICS(g);
  // Tested before saving, or a level would be pushed whose id the caller never learns.
  if (!state) return InvalidParameter;
  *state = sys::gdiplus::save_now(g);
  return Ok;
}

// Reports Ok even for an id that is no longer on the stack; the graphics is then unchanged.
GpStatus WINAPI GdipRestoreGraphics(GpGraphics* g, GraphicsState state) {
  GDIPLUS_GRAPHICS(g);
  sys::gdiplus::restore_to(g, state);
  return Ok;
}

// Containers share the stack and the ids of GdipSaveGraphics, so ending one also drops the saves
// made inside it. The current transform and clip stay in force.
GpStatus WINAPI GdipBeginContainer2(GpGraphics* g, GraphicsContainer* state) {
  GDIPLUS_GRAPHICS(g);
  if (!state) return InvalidParameter;
  *state = sys::gdiplus::save_now(g);
  return Ok;
}

GpStatus WINAPI GdipEndContainer(GpGraphics* g, GraphicsContainer state) {
  GDIPLUS_GRAPHICS(g);
  sys::gdiplus::restore_to(g, state);
  return Ok;
}

GpStatus WINAPI GdipGetWorldTransform(GpGraphics* g, GpMatrix* m) {
  GDIPLUS_GRAPHICS(g);
  if (!live(st().matrices, m)) return InvalidParameter;
  m->m = g->world;
  return Ok;
}

// Copies the values, so the caller may change or delete the matrix afterwards.
GpStatus WINAPI GdipSetWorldTransform(GpGraphics* g, GpMatrix* m) {
  GDIPLUS_GRAPHICS(g);
  if (!live(st().matrices, m)) return InvalidParameter;
  g->world = m->m;
  return Ok;
}

GpStatus WINAPI GdipResetWorldTransform(GpGraphics* g) {
  GDIPLUS_GRAPHICS(g);
  cairo_matrix_init_identity(&g->world);
  return Ok;
}

GpStatus WINAPI GdipMultiplyWorldTransform(GpGraphics* g, const GpMatrix* m, MatrixOrder order) {
  GDIPLUS_GRAPHICS(g);
  if (!live(st().matrices, m)) return InvalidParameter;
  g->world = sys::gdiplus::multiply_in_order(g->world, m->m, order);
  return Ok;
}

GpStatus WINAPI GdipTranslateWorldTransform(GpGraphics* g, REAL dx, REAL dy, MatrixOrder order) {
  GDIPLUS_GRAPHICS(g);
  if (!sys::gdiplus::gdip_finite_all({dx, dy})) return InvalidParameter;
  cairo_matrix_t t;
  cairo_matrix_init_translate(&t, dx, dy);
  g->world = sys::gdiplus::multiply_in_order(g->world, t, order);
  return Ok;
}

// Going to world space uses the inverse of the world transform, other differing pairs the
// transform itself. With a scale of 2, (3, 4) from world to device becomes (6, 8).
GpStatus WINAPI GdipTransformPoints(GpGraphics* g, CoordinateSpace to, CoordinateSpace from, GpPointF* points,
                                    INT count) {
  GDIPLUS_GRAPHICS(g);
  if (!points || count < 0) return InvalidParameter;
  if (to == from) return Ok;
  cairo_matrix_t m = g->world;
  // Works on a copy, so inverting leaves g->world intact. A singular transform has no inverse and
  // is refused before a point is touched.
  if (to == CoordinateSpaceWorld && cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return InvalidParameter;
  for (INT i = 0; i < count; ++i) {
    double x = points[i].X, y = points[i].Y;
    cairo_matrix_transform_point(&m, &x, &y);
    points[i] = {REAL(x), REAL(y)};
  }
  return Ok;
}

// Matrices.

GpStatus WINAPI GdipCreateMatrix(GpMatrix** out) { return GdipCreateMatrix2(1, 0, 0, 1, 0, 0, out); }

// The six elements are already in cairo's order: xx, yx, xy, yy, x0, y0. The out pointer is
// cleared first, so a failed call leaves null there.
GpStatus WINAPI GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** out) {
  if (!out) return InvalidParameter;
  *out = nullptr;
  GDIPLUS_ENTER;
  auto* m = new GpMatrix();
  cairo_matrix_init(&m->m, m11, m12, m21, m22, dx, dy);
  // Only registered handles pass the live checks, so the matrix must be entered before the caller
  // gets it.
  st().matrices.insert(m);
  *out = m;
  return Ok;
}

GpStatus WINAPI GdipDeleteMatrix(GpMatrix* m) {
  std::lock_guard<std::mutex> held(st().lock);
  if (!live(st().matrices, m)) return InvalidParameter;
  // Taken out of the set before it is freed, so a later call with the stale handle is refused,
  // unless a new matrix has been given the same address.
  st().matrices.erase(m);
  delete m;
  return Ok;
}

GpStatus WINAPI GdipGetMatrixElements(const GpMatrix* m, REAL* e) {
  GDIPLUS_ENTER;
  if (!live(st().matrices, m) || !e) return InvalidParameter;
  const cairo_matrix_t& c = m->m;
  // Writes six values, narrowed from double to float; the caller's array must have room for them.
  e[0] = REAL(c.xx), e[1] = REAL(c.yx), e[2] = REAL(c.xy), e[3] = REAL(c.yy), e[4] = REAL(c.x0), e[5] = REAL(c.y0);
  return Ok;
}

#define GDIPLUS_MATRIX(m) \
  GDIPLUS_ENTER;          \
  if (!live(st().matrices, m)) return InvalidParameter

// Both matrices may be the same one, which squares it, as the product is complete before it is
// assigned.
GpStatus WINAPI GdipMultiplyMatrix(GpMatrix* m, const GpMatrix* by, MatrixOrder order) {
  GDIPLUS_MATRIX(m);
  if (!live(st().matrices, by)) return InvalidParameter;
  m->m = sys::gdiplus::multiply_in_order(m->m, by->m, order);
  return Ok;
}

GpStatus WINAPI GdipTranslateMatrix(GpMatrix* m, REAL dx, REAL dy, MatrixOrder order) {
  GDIPLUS_MATRIX(m);
  cairo_matrix_t t;
  cairo_matrix_init_translate(&t, dx, dy);
  m->m = sys::gdiplus::multiply_in_order(m->m, t, order);
  return Ok;
}

// A prepended scale leaves the existing offset alone, while an appended one scales it too: offset
// 10 with sx = 2 becomes 20.
GpStatus WINAPI GdipScaleMatrix(GpMatrix* m, REAL sx, REAL sy, MatrixOrder order) {
  GDIPLUS_MATRIX(m);
  cairo_matrix_t t;
  cairo_matrix_init_scale(&t, sx, sy);
  m->m = sys::gdiplus::multiply_in_order(m->m, t, order);
  return Ok;
}

// Positive angles turn from the x axis towards the y axis, clockwise on a surface whose y runs
// down: 90 degrees takes (1, 0) to (0, 1).
GpStatus WINAPI GdipRotateMatrix(GpMatrix* m, REAL degrees, MatrixOrder order) {
  GDIPLUS_MATRIX(m);
  cairo_matrix_t t;
  cairo_matrix_init_rotate(&t, degrees * M_PI / 180.0);
  m->m = sys::gdiplus::multiply_in_order(m->m, t, order);
  return Ok;
}

GpStatus WINAPI GdipShearMatrix(GpMatrix* m, REAL sx, REAL sy, MatrixOrder order) {
  GDIPLUS_MATRIX(m);
  // x' = x + sx * y, y' = sy * x + y.
  cairo_matrix_t t;
  // Cairo takes yx before xy, hence sy before sx. With sx = 2 and sy = 0, (1, 3) goes to (7, 3).
  cairo_matrix_init(&t, 1, sy, sx, 1, 0, 0);
  m->m = sys::gdiplus::multiply_in_order(m->m, t, order);
  return Ok;
}

// Paths.

#define GDIPLUS_PATH(p) \
  GDIPLUS_ENTER;        \
  if (!live(st().paths, p)) return InvalidParameter

GpStatus WINAPI GdipCreatePath(FillMode mode, GpPath** out) {
  if (!out) return InvalidParameter;
  *out = nullptr;
  GDIPLUS_ENTER;
  auto* p = new GpPath();
  // Any mode other than winding is stored as alternate, so later code has just two cases.
  p->mode = mode == FillModeWinding ? FillModeWinding : FillModeAlternate;
  st().paths.insert(p);
  *out = p;
  return Ok;
}

GpStatus WINAPI GdipClonePath(GpPath* p, GpPath** out) {
  if (!out) return InvalidParameter;
  *out = nullptr;
  GDIPLUS_PATH(p);
  // The copy includes the open-figure state, so both paths can go on with the same figure
  // independently.
  auto* c = new GpPath(*p);
  st().paths.insert(c);
  *out = c;
  return Ok;
}

GpStatus WINAPI GdipDeletePath(GpPath* p) {
  std::lock_guard<std::mutex> held(st().lock);
  if (!live(st().paths, p)) return InvalidParameter;
  st().paths.erase(p);
  delete p;
  return Ok;
}

GpStatus WINAPI GdipResetPath(GpPath* p) {
  GDIPLUS_PATH(p);
  // Carries the fill mode over; the points, types and figure state return to those of a new path,
  // and the handle stays valid.
  FillMode mode = p->mode;
  *p = GpPath();
  p->mode = mode;
  return Ok;
}

GpStatus WINAPI GdipSetPathFillMode(GpPath* p, FillMode mode) {
  GDIPLUS_PATH(p);
  p->mode = mode == FillModeWinding ? FillModeWinding : FillModeAlternate;
  return Ok;
}

GpStatus WINAPI GdipGetPathFillMode(GpPath* p, FillMode* mode) {
  GDIPLUS_PATH(p);
  if (!mode) return InvalidParameter;
  *mode = p->mode;
  return Ok;
}

GpStatus WINAPI GdipGetPointCount(GpPath* p, INT* count) {
  GDIPLUS_PATH(p);
  if (!count) return InvalidParameter;
  *count = INT(p->points.size());
  return Ok;
}

GpStatus WINAPI GdipGetPathPoints(GpPath* p, GpPointF* points, INT count) {
  GDIPLUS_PATH(p);
  // The count must match exactly; a larger array is refused too, so callers ask GdipGetPointCount
  // first.
  if (!points || count != INT(p->points.size())) return InvalidParameter;
  std::copy(p->points.begin(), p->points.end(), points);
  return Ok;
}

GpStatus WINAPI GdipGetPathTypes(GpPath* p, BYTE* types, INT count) {
  GDIPLUS_PATH(p);
  // The bytes carry the close flags along with the kinds, and line up by index with
  // GdipGetPathPoints.
  if (!types || count != INT(p->types.size())) return InvalidParameter;
  std::copy(p->types.begin(), p->types.end(), types);
  return Ok;
}

GpStatus WINAPI GdipStartPathFigure(GpPath* p) {
  GDIPLUS_PATH(p);
  // The figure before it stays open: no close flag is set.
  p->start_new_figure = true;
  return Ok;
}

GpStatus WINAPI GdipClosePathFigure(GpPath* p) {
  GDIPLUS_PATH(p);
  sys::gdiplus::path_close(p);
  return Ok;
}

GpStatus WINAPI GdipAddPathLine(GpPath* p, REAL x1, REAL y1, REAL x2, REAL y2) {
  GDIPLUS_PATH(p);
  if (!sys::gdiplus::gdip_finite_all({x1, y1, x2, y2})) return InvalidParameter;
  // Lines that meet share a point: (0, 0)-(10, 0) followed by (10, 0)-(10, 5) stores three points.
  // If the second began elsewhere, a connecting line would be added.
  sys::gdiplus::path_join(p, x1, y1);
  path_add_point(p, x2, y2, PathPointTypeLine);
  return Ok;
}

GpStatus WINAPI GdipAddPathBezier(GpPath* p, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4,
                                  REAL y4) {
  GDIPLUS_PATH(p);
  if (!sys::gdiplus::gdip_finite_all({x1, y1, x2, y2, x3, y3, x4, y4})) return InvalidParameter;
  // Adds three points when the curve begins where the figure ends, and four when it starts a
  // figure or needs a connecting line.
  sys::gdiplus::path_join(p, x1, y1);
  path_add_point(p, x2, y2, PathPointTypeBezier);
  path_add_point(p, x3, y3, PathPointTypeBezier);
  path_add_point(p, x4, y4, PathPointTypeBezier);
  return Ok;
}

GpStatus WINAPI GdipAddPathArc(GpPath* p, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
  GDIPLUS_PATH(p);
  // The size test also keeps flat ellipses, for which the angle conversion has no answer, out of
  // path_add_arc.
  if (!sys::gdiplus::gdip_finite_all({x, y, w, h, start, sweep}) || w <= 0 || h <= 0) return InvalidParameter;
  sys::gdiplus::path_add_arc(p, x, y, w, h, start, sweep);
  return Ok;
}

GpStatus WINAPI GdipAddPathArcI(GpPath* p, INT x, INT y, INT w, INT h, REAL start, REAL sweep) {
  return GdipAddPathArc(p, REAL(x), REAL(y), REAL(w), REAL(h), start, sweep);
}

GpStatus WINAPI GdipAddPathEllipse(GpPath* p, REAL x, REAL y, REAL w, REAL h) {
  GDIPLUS_PATH(p);
  if (!sys::gdiplus::gdip_finite_all({x, y, w, h}) || w <= 0 || h <= 0) return InvalidParameter;
  // Keeps the ellipse from being joined to an open figure by a line. It is stored as 13 points: a
  // start and four curves of three.
  p->start_new_figure = true;
  sys::gdiplus::path_add_arc(p, x, y, w, h, 0, 360);
  sys::gdiplus::path_close(p);
  return Ok;
}

GpStatus WINAPI GdipAddPathRectangle(GpPath* p, REAL x, REAL y, REAL w, REAL h) {
  GDIPLUS_PATH(p);
  if (!sys::gdiplus::gdip_finite_all({x, y, w, h})) return InvalidParameter;
  // An empty rectangle succeeds and leaves even the open figure as it was, whereas an empty
  // ellipse is refused.
  if (w <= 0 || h <= 0) return Ok;
  p->start_new_figure = true;
  path_add_point(p, x, y, PathPointTypeStart);
  path_add_point(p, x + w, y, PathPointTypeLine);
  path_add_point(p, x + w, y + h, PathPointTypeLine);
  // Only three lines are stored; the fourth edge comes from the close flag.
  path_add_point(p, x, y + h, PathPointTypeLine);
  sys::gdiplus::path_close(p);
  return Ok;
}

GpStatus WINAPI GdipAddPathRectangleI(GpPath* p, INT x, INT y, INT w, INT h) {
  return GdipAddPathRectangle(p, REAL(x), REAL(y), REAL(w), REAL(h));
}

GpStatus WINAPI GdipGetPathWorldBounds(GpPath* p, GpRectF* bounds, const GpMatrix* m, GpPen* pen) {
  GDIPLUS_PATH(p);
  if (!bounds) return InvalidParameter;
  if (m || pen) return NotImplemented;
  *bounds = {};
  if (p->points.empty()) return Ok;
  // Starts from the first point instead of zero, or the box would always take in the origin.
  // Bézier control points count as well, so the box can be larger than the curve. An empty path
  // gives a zero rectangle.
  REAL l = p->points[0].X, t = p->points[0].Y, r = l, b = t;
  for (const GpPointF& q : p->points) {
    l = std::min(l, q.X), t = std::min(t, q.Y), r = std::max(r, q.X), b = std::max(b, q.Y);
  }
  *bounds = {l, t, r - l, b - t};
  return Ok;
}

GpStatus WINAPI GdipIsVisiblePathPoint(GpPath* p, REAL x, REAL y, GpGraphics* g, BOOL* result) {
  GDIPLUS_PATH(p);
  // The graphics is optional and only checked; its transform and clip play no part, so the point
  // is tested in the path's own coordinates.
  if (!result || (g && !live(st().graphics, g))) return InvalidParameter;
  cairo_t* cr = sys::gdiplus::scratch_context();
  sys::gdiplus::trace_path(cr, p);
  // Set on each call, as the shared context still has the rule of the path tested before.
  cairo_set_fill_rule(cr, p->mode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  *result = cairo_in_fill(cr, x, y) ? TRUE : FALSE;
  cairo_new_path(cr);
  return Ok;
}
