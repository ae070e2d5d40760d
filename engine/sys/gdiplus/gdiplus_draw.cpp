// GDI+ brushes, pens, image attributes, bitmap locking and drawing over cairo (see gdiplus.h).
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sys/gdiplus/gdiplus.h"
#include "sys/gdiplus/gdiplus_objects.h"

using sys::gdiplus::body_of;
using sys::gdiplus::data_of;
using sys::gdiplus::live;
using sys::gdiplus::st;

namespace sys::gdiplus {

// The default member initialisers run first, so texture is null when the assignment looks for an
// old surface to release. Without them it would destroy a garbage pointer.
brush_body::brush_body(const brush_body& other) { *this = other; }

// The surface is shared by reference count and not copied. Each body owns one reference, so
// copying takes one on the new texture and drops the one held on the old.
brush_body& brush_body::operator=(const brush_body& other) {
  if (this == &other) return *this;
  cairo_surface_t* old = texture;
  type = other.type, color = other.color, from = other.from, to = other.to;
  blend_colors = other.blend_colors, blend_positions = other.blend_positions;
  wrap = other.wrap, transform = other.transform, ellipse_box = other.ellipse_box, centre = other.centre;
  texture = other.texture ? cairo_surface_reference(other.texture) : nullptr;
  if (old) cairo_surface_destroy(old);
  return *this;
}

brush_body::~brush_body() {
  if (texture) cairo_surface_destroy(texture);
}

namespace {

// Puts the public handle type and its paint data in one allocation, so the body pointer kept in
// the registry stays valid exactly as long as the handle.
template <class H>
struct brush_object : H {
  brush_body body;
};

// Unpacks the colour as alpha, red, green, blue from the top byte down and scales it to 0..1.
// 0x80FF0000 becomes red 1.0 with alpha 128/255, about 0.5. Offsets outside 0..1 are pulled to the
// nearest end.
void gdip_add_stop(cairo_pattern_t* p, double offset, ARGB c) {
  cairo_pattern_add_color_stop_rgba(p, std::max(0.0, std::min(1.0, offset)), ((c >> 16) & 0xFF) / 255.0,
                                    ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
}

// The inverse of the brush transform then `then`: what cairo's pattern matrix wants.
bool pattern_matrix(const brush_body& b, const cairo_matrix_t* then, cairo_matrix_t& out) {
  // A pattern matrix in cairo maps from user space to pattern space, the opposite way to a brush
  // transform. With a transform that scales by 2, the user point 10 must read the gradient at 5. A
  // singular transform has no inverse, so the caller gets false and paints nothing.
  cairo_matrix_t inv = b.transform;
  if (cairo_matrix_invert(&inv) != CAIRO_STATUS_SUCCESS) return false;
  // cairo_matrix_multiply applies its first operand first, so a point is taken out of the brush
  // transform before `then` maps it on.
  if (then)
    cairo_matrix_multiply(&out, &inv, then);
  else
    out = inv;
  return true;
}

// Callers run this before their tests for empty sizes, because NaN compares false with everything
// and would slip past `w <= 0`. It also serves for the two end points of a line.
bool gdip_finite_rect(REAL x, REAL y, REAL w, REAL h) {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h);
}

// Fills or strokes what is traced on the context; false when the brush paints nothing.
bool gdip_set_brush(cairo_t* cr, const brush_body& b) {
  // This step just sets the source; tracing and painting are left to paint_traced. The context
  // takes its own reference to the pattern, so ours is dropped straight away.
  cairo_pattern_t* p = pattern_of(b);
  if (!p) return false;
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
  return true;
}

void gdip_set_pen(cairo_t* cr, const GpPenBody& pen) {
  // A zero or negative width is drawn one world unit wide. The dash lengths below use this
  // adjusted width too.
  double w = pen.width > 0 ? pen.width : 1.0;
  cairo_set_line_width(cr, w);
  // cairo has no triangular cap, so the round one stands in for it.
  cairo_line_cap_t cap = pen.end_cap == LineCapRound || pen.end_cap == LineCapTriangle ? CAIRO_LINE_CAP_ROUND
                         : pen.end_cap == LineCapSquare                               ? CAIRO_LINE_CAP_SQUARE
                                                                                      : CAIRO_LINE_CAP_BUTT;
  cairo_set_line_cap(cr, cap);
  cairo_set_line_join(cr, pen.join == LineJoinRound   ? CAIRO_LINE_JOIN_ROUND
                          : pen.join == LineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                      : CAIRO_LINE_JOIN_MITER);
  // Limits below 1 are raised to 1, since a miter can't be shorter than the line is wide.
  cairo_set_miter_limit(cr, std::max(1.0f, pen.miter_limit));
  // Dash patterns are on and off lengths in multiples of the pen width. DashStyleDash on a pen of
  // width 2 gives 6 units drawn and 2 skipped.
  static const REAL dash[] = {3, 1}, dot[] = {1, 1}, dash_dot[] = {3, 1, 1, 1}, dash_dot_dot[] = {3, 1, 1, 1, 1, 1};
  const REAL* units = nullptr;
  size_t n = 0;
  switch (pen.dash_style) {
    case DashStyleDash: units = dash, n = 2; break;
    case DashStyleDot: units = dot, n = 2; break;
    case DashStyleDashDot: units = dash_dot, n = 4; break;
    case DashStyleDashDotDot: units = dash_dot_dot, n = 6; break;
    case DashStyleCustom: units = pen.dashes.data(), n = pen.dashes.size(); break;
    default: break;
  }
  std::vector<double> lengths;
  for (size_t i = 0; i < n; ++i) lengths.push_back(std::max(0.0, double(units[i]) * w));
  // cairo puts the context into a lasting error state when given dashes that are all zero, and
  // later drawing would then fail. Such a pattern, or a custom style with no array set, is stroked
  // solid instead.
  bool any = std::any_of(lengths.begin(), lengths.end(), [](double v) { return v > 0; });
  if (any)
    cairo_set_dash(cr, lengths.data(), int(lengths.size()), pen.dash_offset * w);
  else
    cairo_set_dash(cr, nullptr, 0, 0);
}

enum paint_op { PAINT_FILL, PAINT_STROKE };

// Draws what `trace` puts on the context with the brush or pen in world space.
template <class F>
GpStatus paint_traced(GpGraphics* g, const brush_body& b, const GpPenBody* pen, FillMode mode, F trace) {
  cairo_t* cr = g->cr;
  cairo_save(cr);
  // World space must be in force before the brush is set, because cairo ties a source pattern to
  // the user space current at that moment. The other way round, gradients and textures would not
  // follow the world transform.
  use_world(g, true);
  apply_antialias(g);
  if (cairo_status(cr) == CAIRO_STATUS_SUCCESS && gdip_set_brush(cr, b)) {
    // The current path is not part of what cairo_save keeps, so it is cleared here and again after
    // painting. Otherwise leftovers from one call would show up in the next.
    cairo_new_path(cr);
    trace(cr);
    if (pen) {
      gdip_set_pen(cr, *pen);
      cairo_stroke(cr);
    } else {
      cairo_set_fill_rule(cr, mode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      cairo_fill(cr);
    }
  }
  cairo_new_path(cr);
  cairo_restore(cr);
  // Pending drawing is pushed to the surface, so code that reads the pixel memory directly sees
  // it.
  cairo_surface_flush(cairo_get_target(cr));
  return Ok;
}

// Builds a temporary path so that arcs share the curve code of GpPath. For a pie the centre is put
// in first as an already open figure: a 100 by 50 box at the origin starts at (50, 25). The arc
// then continues that figure, which gives the first straight edge.
void gdip_trace_arc(cairo_t* cr, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep, bool pie) {
  GpPath p;
  if (pie) {
    p.points.push_back({x + w / 2, y + h / 2});
    p.types.push_back(PathPointTypeStart);
    p.start_new_figure = false;
  }
  add_arc_to_path(&p, x, y, w, h, start, sweep);
  // The close flag on the last point draws the second straight edge, from the end of the arc back
  // to the centre.
  if (pie && !p.types.empty()) p.types.back() |= PathPointTypeCloseSubpath;
  trace_path(cr, &p);
}

}  // namespace

// The pointer is looked up and not dereferenced, so a stale or null handle simply gives null. The
// caller must hold the lock, and the result is good until the brush is deleted.
brush_body* body_of(const GpBrush* brush) {
  auto it = st().brushes.find(brush);
  return it == st().brushes.end() ? nullptr : it->second.body;
}

// Copies the body into a new handle and registers it; the caller must hold the lock. The copy
// takes its own texture reference, so the caller's local body can go out of scope.
template <class H>
H* new_brush(const brush_body& body) {
  auto* b = new brush_object<H>();
  b->body = body;
  // The key is the address as a GpBrush, the same form body_of searches with. The stored function
  // casts back to the type that was allocated, so the body's destructor runs and releases its
  // texture.
  st().brushes[static_cast<const GpBrush*>(b)] = {&b->body, [](const GpBrush* h) {
                                                    delete static_cast<const brush_object<H>*>(static_cast<const H*>(h));
                                                  }};
  return b;
}

// The caller owns the pattern returned and must destroy it. Geometric brushes leave the switch
// with `m` filled in for the call at the end; a solid colour has no geometry and returns early.
cairo_pattern_t* pattern_of(const brush_body& b) {
  cairo_pattern_t* p = nullptr;
  cairo_matrix_t m;
  switch (b.type) {
    case BRUSH_TYPE_SOLID: {
      ARGB c = b.color;
      return cairo_pattern_create_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                       ((c >> 24) & 0xFF) / 255.0);
    }
    case BRUSH_TYPE_LINE: {
      if (!pattern_matrix(b, nullptr, m)) return nullptr;
      p = cairo_pattern_create_linear(b.from.X, b.from.Y, b.to.X, b.to.Y);
      for (size_t i = 0; i < b.blend_colors.size(); ++i) gdip_add_stop(p, b.blend_positions[i], b.blend_colors[i]);
      cairo_pattern_set_extend(p, b.wrap == WrapModeClamp ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_REPEAT);
      break;
    }
    case BRUSH_TYPE_PATH: {
      double rx = b.ellipse_box.Width / 2.0, ry = b.ellipse_box.Height / 2.0;
      // A path whose points lie on one horizontal or vertical line has an empty box. It can't be
      // scaled to a circle, so the brush paints nothing. The negated test also catches NaN.
      if (!(rx > 0 && ry > 0)) return nullptr;
      // Unit circle space around the centre point.
      cairo_matrix_t unit;
      // cairo_matrix_translate acts before the scale already in the matrix, so a point becomes (p
      // - centre) / radius. With a 100 by 50 box centred on (50, 25), the point (100, 25) maps to
      // (1, 0), on the rim.
      cairo_matrix_init_scale(&unit, 1 / rx, 1 / ry);
      cairo_matrix_translate(&unit, -b.centre.X, -b.centre.Y);
      if (!pattern_matrix(b, &unit, m)) return nullptr;
      p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
      // Position 0 is the boundary: cairo's offsets run from the centre.
      for (size_t i = b.blend_colors.size(); i-- > 0;) gdip_add_stop(p, 1.0 - b.blend_positions[i], b.blend_colors[i]);
      // Outside the ellipse the brush is transparent.
      cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE);
      break;
    }
    case BRUSH_TYPE_TEXTURE: {
      if (!b.texture || !pattern_matrix(b, nullptr, m)) return nullptr;
      // Drawing still pending on the shared surface has to land before it is used as a source.
      cairo_surface_flush(b.texture);
      p = cairo_pattern_create_for_surface(b.texture);
      // With clamp the image appears once and nothing is painted around it; the other modes tile
      // it.
      cairo_pattern_set_extend(p, b.wrap == WrapModeClamp ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_REPEAT);
      break;
    }
  }
  cairo_pattern_set_matrix(p, &m);
  return p;
}

}  // namespace sys::gdiplus

// The lock is declared in the calling function's scope and so lasts until that function returns,
// covering the drawing too. `cond` is evaluated under the lock and after `g` is found live, so it
// may search the registry.
#define GDIPLUS_GRAPHICS_WITH(g, cond) \
  GDIPLUS_ENTER;                       \
  if (!live(st().graphics, g) || !(cond)) return InvalidParameter

// Brushes.

GpStatus WINAPI GdipCreateSolidFill(ARGB color, GpSolidFill** out) {
  // The result is nulled before the check that GDI+ runs, so a call that fails after this point
  // leaves null in the caller's handle. The other create calls follow the same order.
  if (!out) return InvalidParameter;
  *out = nullptr;
  GDIPLUS_ENTER;
  sys::gdiplus::brush_body b;
  b.color = color;
  *out = sys::gdiplus::new_brush<GpSolidFill>(b);
  return Ok;
}

GpStatus WINAPI GdipCloneBrush(GpBrush* brush, GpBrush** out) {
  if (!out) return InvalidParameter;
  *out = nullptr;
  GDIPLUS_ENTER;
  sys::gdiplus::brush_body* b = body_of(brush);
  if (!b) return InvalidParameter;
  *out = sys::gdiplus::new_brush<GpSolidFill>(*b);
  return Ok;
}

GpStatus WINAPI GdipDeleteBrush(GpBrush* brush) {
  // Takes the lock without GDIPLUS_ENTER, so a brush can still be freed once GDI+ has been shut
  // down. Pens and image attributes are deleted the same way.
  std::lock_guard<std::mutex> held(st().lock);
  sys::gdiplus::brush_body* b = body_of(brush);
  if (!b) return InvalidParameter;
  // The function pointer is copied out first, because erasing the entry destroys it.
  auto deleter = st().brushes[brush].destroy;
  st().brushes.erase(brush);
  deleter(brush);
  return Ok;
}

GpStatus WINAPI GdipCreateLineBrush(const GpPointF* from, const GpPointF* to, ARGB c1, ARGB c2, WrapMode wrap,
                                    GpLineGradient** out) {
  if (!out || !from || !to) return InvalidParameter;
  *out = nullptr;
  GDIPLUS_ENTER;
  if (!std::isfinite(from->X) || !std::isfinite(from->Y) || !std::isfinite(to->X) || !std::isfinite(to->Y))
    return InvalidParameter;
  // The two ends must differ: GDI+ has no direction to spread the colours along otherwise.
  if (from->X == to->X && from->Y == to->Y) return OutOfMemory;
  sys::gdiplus::brush_body b;
  b.type = sys::gdiplus::BRUSH_TYPE_LINE;
  b.from = *from, b.to = *to, b.wrap = wrap;
  b.blend_colors = {c1, c2};
  b.blend_positions = {0, 1};
  *out = sys::gdiplus::new_brush<GpLineGradient>(b);
  return Ok;
}

namespace {
// Shared by line and path gradients; the caller holds the lock, and a null body from a failed
// lookup is refused here. The arrays are copied, so the caller may free them afterwards.
GpStatus gdip_set_blend(sys::gdiplus::brush_body* b, const ARGB* colors, const REAL* positions, INT count) {
  if (!b || b->type == sys::gdiplus::BRUSH_TYPE_SOLID || b->type == sys::gdiplus::BRUSH_TYPE_TEXTURE ||
      !colors || !positions || count < 2)
    return InvalidParameter;
  b->blend_colors.assign(colors, colors + count);
  b->blend_positions.assign(positions, positions + count);
  // Positions are limited to 0..1, and one that is not finite becomes 0.
  for (REAL& p : b->blend_positions) p = std::isfinite(p) ? std::max(0.f, std::min(1.f, p)) : 0.f;
  return Ok;
}
}  // namespace

GpStatus WINAPI GdipSetLinePresetBlend(GpLineGradient* brush, const ARGB* colors, const REAL* positions, INT count) {
  GDIPLUS_ENTER;
  return gdip_set_blend(body_of(brush), colors, positions, count);
}

GpStatus WINAPI GdipSetLineWrapMode(GpLineGradient* brush, WrapMode wrap) {
  GDIPLUS_ENTER;
  sys::gdiplus::brush_body* b = body_of(brush);
  if (!b) return InvalidParameter;
  b->wrap = wrap;
  return Ok;
}

GpStatus WINAPI GdipMultiplyLineTransform(GpLineGradient* brush, const GpMatrix* m, MatrixOrder order) {
  GDIPLUS_ENTER;
  sys::gdiplus::brush_body* b = body_of(brush);
  if (!b || !live(st().matrices, m)) return InvalidParameter;
  cairo_matrix_t r;
  // The first operand is applied first. With a transform that moves by 10 and an `m` that scales
  // by 2, the point 1 goes to 12 when prepended (1 * 2 + 10) and to 22 when appended ((1 + 10) *
  // 2).
  if (order == MatrixOrderPrepend)
    cairo_matrix_multiply(&r, &m->m, &b->transform);
  else
    cairo_matrix_multiply(&r, &b->transform, &m->m);
  b->transform = r;
  return Ok;
}

// Keeps just the bounds of the path, so the path can be changed or deleted afterwards. Points at
// (0, 0), (100, 0) and (100, 50) give a 100 by 50 box centred on (50, 25).
GpStatus WINAPI GdipCreatePathGradientFromPath(const GpPath* path, GpPathGradient** out) {
  if (!out) return InvalidParameter;
  *out = nullptr;
  GDIPLUS_ENTER;
  if (!live(st().paths, path)) return InvalidParameter;
  if (path->points.size() < 2) return OutOfMemory;
  REAL l = path->points[0].X, t = path->points[0].Y, r = l, bo = t;
  // Curve control points count as well, so the box can be larger than the visible outline.
  for (const GpPointF& q : path->points) l = std::min(l, q.X), t = std::min(t, q.Y), r = std::max(r, q.X), bo = std::max(bo, q.Y);
  sys::gdiplus::brush_body b;
  b.type = sys::gdiplus::BRUSH_TYPE_PATH;
  b.ellipse_box = {l, t, r - l, bo - t};
  b.centre = {(l + r) / 2, (t + bo) / 2};
  b.wrap = WrapModeClamp;
  b.blend_colors = {0xFF000000u, 0xFFFFFFFFu};  // black boundary, white centre
  b.blend_positions = {0, 1};
  *out = sys::gdiplus::new_brush<GpPathGradient>(b);
  return Ok;
}

GpStatus WINAPI GdipSetPathGradientPresetBlend(GpPathGradient* brush, const ARGB* colors, const REAL* positions,
                                               INT count) {
  GDIPLUS_ENTER;
  return gdip_set_blend(body_of(brush), colors, positions, count);
}

GpStatus WINAPI GdipSetPathGradientWrapMode(GpPathGradient* brush, WrapMode wrap) {
  GDIPLUS_ENTER;
  sys::gdiplus::brush_body* b = body_of(brush);
  if (!b) return InvalidParameter;
  b->wrap = wrap;
  return Ok;
}

GpStatus WINAPI GdipSetPathGradientCenterPoint(GpPathGradient* brush, GpPointF* point) {
  GDIPLUS_ENTER;
  sys::gdiplus::brush_body* b = body_of(brush);
  if (!b || !point || !std::isfinite(point->X) || !std::isfinite(point->Y)) return InvalidParameter;
  b->centre = *point;
  return Ok;
}

GpStatus WINAPI GdipSetPathGradientTransform(GpPathGradient* brush, GpMatrix* m) {
  GDIPLUS_ENTER;
  sys::gdiplus::brush_body* b = body_of(brush);
  if (!b || !live(st().matrices, m)) return InvalidParameter;
  // Replaces the old transform, where GdipMultiplyLineTransform combines with it.
  b->transform = m->m;
  return Ok;
}

GpStatus WINAPI GdipCreateTexture(GpImage* image, WrapMode wrap, GpTexture** out) {
  if (!out) return InvalidParameter;
  *out = nullptr;
  GDIPLUS_ENTER;
  if (!live(st().images, image)) return InvalidParameter;
  sys::gdiplus::brush_body b;
  b.type = sys::gdiplus::BRUSH_TYPE_TEXTURE;
  b.wrap = wrap;
  // The brush shares the image's pixels, so later drawing into the image shows in the texture. Its
  // reference keeps the surface alive after the image is gone.
  b.texture = cairo_surface_reference(data_of(image)->surface);
  *out = sys::gdiplus::new_brush<GpTexture>(b);
  return Ok;
}

// Pens.

struct GpPen : sys::gdiplus::GpPenBody {};

// As with the graphics macro, the lock it takes is held until the calling function returns, so the
// pen can't be deleted while in use.
#define GDIPLUS_PEN(pen) \
  GDIPLUS_ENTER;         \
  if (!pen || !st().pens.count(pen)) return InvalidParameter

GpStatus WINAPI GdipCreatePen2(GpBrush* brush, REAL width, Unit, GpPen** out) {
  if (!out) return InvalidParameter;
  *out = nullptr;
  GDIPLUS_ENTER;
  sys::gdiplus::brush_body* b = body_of(brush);
  if (!b || !std::isfinite(width)) return InvalidParameter;
  auto* pen = new GpPen();
  pen->width = width;
  // The pen takes a full copy of the brush, so changing or deleting the brush later does not
  // affect it.
  pen->brush = *b;
  st().pens[pen] = pen;
  *out = pen;
  return Ok;
}

// Takes no lock of its own: the calls inside each lock a mutex that is not recursive, and holding
// it here would deadlock. The temporary fill can be deleted at once because the pen has its own
// copy.
GpStatus WINAPI GdipCreatePen1(ARGB color, REAL width, Unit unit, GpPen** out) {
  if (!out) return InvalidParameter;
  *out = nullptr;
  GpSolidFill* fill = nullptr;
  GpStatus s = GdipCreateSolidFill(color, &fill);
  if (s != Ok) return s;
  s = GdipCreatePen2(fill, width, unit, out);
  GdipDeleteBrush(fill);
  return s;
}

GpStatus WINAPI GdipDeletePen(GpPen* pen) {
  std::lock_guard<std::mutex> held(st().lock);
  if (!pen || !st().pens.count(pen)) return InvalidParameter;
  st().pens.erase(pen);
  delete pen;
  return Ok;
}

GpStatus WINAPI GdipSetPenStartCap(GpPen* pen, LineCap cap) {
  GDIPLUS_PEN(pen);
  pen->start_cap = cap;
  return Ok;
}

GpStatus WINAPI GdipSetPenEndCap(GpPen* pen, LineCap cap) {
  GDIPLUS_PEN(pen);
  pen->end_cap = cap;
  return Ok;
}

GpStatus WINAPI GdipSetPenLineJoin(GpPen* pen, LineJoin join) {
  GDIPLUS_PEN(pen);
  pen->join = join;
  return Ok;
}

GpStatus WINAPI GdipSetPenMiterLimit(GpPen* pen, REAL limit) {
  GDIPLUS_PEN(pen);
  // Stored as given; the lower bound of 1 is applied when the pen is used.
  pen->miter_limit = limit;
  return Ok;
}

GpStatus WINAPI GdipSetPenDashStyle(GpPen* pen, DashStyle style) {
  GDIPLUS_PEN(pen);
  // The range test leaves the dash array alone, so returning to the custom style brings back the
  // last array set. Without one, the line is solid.
  if (style < DashStyleSolid || style > DashStyleCustom) return InvalidParameter;
  pen->dash_style = style;
  return Ok;
}

GpStatus WINAPI GdipSetPenDashArray(GpPen* pen, const REAL* dashes, INT count) {
  GDIPLUS_PEN(pen);
  if (!dashes || count <= 0) return InvalidParameter;
  // The whole array is checked before anything is stored, so a refused call leaves the pen as it
  // was. The negated comparison rejects NaN along with negatives. Zeros are allowed.
  for (INT i = 0; i < count; ++i)
    if (!(dashes[i] >= 0) || !std::isfinite(dashes[i])) return InvalidParameter;
  pen->dashes.assign(dashes, dashes + count);
  // Setting an array also switches the style; otherwise the lengths would be kept but not drawn.
  pen->dash_style = DashStyleCustom;
  return Ok;
}

GpStatus WINAPI GdipGetPenDashCount(GpPen* pen, INT* count) {
  GDIPLUS_PEN(pen);
  if (!count) return InvalidParameter;
  *count = INT(pen->dashes.size());
  return Ok;
}

GpStatus WINAPI GdipGetPenDashArray(GpPen* pen, REAL* dashes, INT count) {
  GDIPLUS_PEN(pen);
  // The count must match the stored size exactly, so callers ask GdipGetPenDashCount first.
  if (!dashes || count != INT(pen->dashes.size())) return InvalidParameter;
  std::copy(pen->dashes.begin(), pen->dashes.end(), dashes);
  return Ok;
}

GpStatus WINAPI GdipSetPenDashOffset(GpPen* pen, REAL offset) {
  GDIPLUS_PEN(pen);
  // Measured in pen widths like the dashes, and multiplied by the width when stroking: an offset
  // of 1.5 on a pen of width 4 starts 6 units into the pattern.
  pen->dash_offset = std::isfinite(offset) ? offset : 0;
  return Ok;
}

GpStatus WINAPI GdipGetPenDashOffset(GpPen* pen, REAL* offset) {
  GDIPLUS_PEN(pen);
  if (!offset) return InvalidParameter;
  *offset = pen->dash_offset;
  return Ok;
}

// Image attributes.

GpStatus WINAPI GdipCreateImageAttributes(GpImageAttributes** out) {
  if (!out) return InvalidParameter;
  *out = nullptr;
  GDIPLUS_ENTER;
  auto* a = new GpImageAttributes();
  st().attributes.insert(a);
  *out = a;
  return Ok;
}

GpStatus WINAPI GdipDisposeImageAttributes(GpImageAttributes* a) {
  std::lock_guard<std::mutex> held(st().lock);
  if (!live(st().attributes, a)) return InvalidParameter;
  st().attributes.erase(a);
  delete a;
  return Ok;
}

GpStatus WINAPI GdipSetImageAttributesColorMatrix(GpImageAttributes* a, ColorAdjustType, BOOL enable,
                                                  const ColorMatrix* matrix, const ColorMatrix*, ColorMatrixFlags) {
  GDIPLUS_ENTER;
  if (!live(st().attributes, a) || (enable && !matrix)) return InvalidParameter;
  // Disabling keeps the old matrix but drawing ignores it, which is why a null matrix is accepted
  // then.
  a->has_matrix = enable;
  if (enable) a->matrix = *matrix;
  return Ok;
}

// Bitmap memory.

GpStatus WINAPI GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT, PixelFormat format, BitmapData* data) {
  GDIPLUS_ENTER;
  GpImage* image = bitmap;
  if (!live(st().images, image) || !data) return InvalidParameter;
  if (format != PixelFormat32bppPARGB && format != PixelFormat32bppRGB) return NotImplemented;
  sys::gdiplus::bitmap_data* b = data_of(image);
  if (b->locked) return WrongState;
  cairo_surface_t* s = b->surface;
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  GpRect r = rect ? *rect : GpRect{0, 0, w, h};
  // Comparing X with `w - Width` avoids the sum X + Width, which could overflow for large input
  // and pass the test.
  if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || r.X > w - r.Width || r.Y > h - r.Height)
    return InvalidParameter;
  // Drawing that cairo still holds back must reach memory before the caller reads or writes it.
  cairo_surface_flush(s);
  int stride = cairo_image_surface_get_stride(s);
  data->Width = UINT(r.Width);
  data->Height = UINT(r.Height);
  data->Stride = stride;
  data->PixelFormat = format;
  // The address of the part's first pixel. With a stride of 400, X 10 and Y 2 give 2 * 400 + 10 *
  // 4 = 840 bytes from the start. The stride stays that of the full surface, so rows step
  // correctly.
  data->Scan0 = cairo_image_surface_get_data(s) + size_t(r.Y) * size_t(stride) + size_t(r.X) * 4;
  b->locked = true;
  return Ok;
}

GpStatus WINAPI GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* data) {
  GDIPLUS_ENTER;
  GpImage* image = bitmap;
  if (!live(st().images, image) || !data) return InvalidParameter;
  sys::gdiplus::bitmap_data* b = data_of(image);
  if (!b->locked) return WrongState;
  b->locked = false;
  // cairo must be told that the memory changed behind its back, or it may go on using what it
  // cached earlier.
  cairo_surface_mark_dirty(b->surface);
  return Ok;
}

// Drawing.

GpStatus WINAPI GdipFillRectangle(GpGraphics* g, GpBrush* brush, REAL x, REAL y, REAL w, REAL h) {
  GDIPLUS_GRAPHICS_WITH(g, body_of(brush));
  if (!sys::gdiplus::gdip_finite_rect(x, y, w, h)) return InvalidParameter;
  // An empty rectangle is a success that draws nothing, and the same holds for the other fills
  // with a box.
  if (w <= 0 || h <= 0) return Ok;
  return sys::gdiplus::paint_traced(g, *body_of(brush), nullptr, FillModeAlternate,
                                    [&](cairo_t* cr) { cairo_rectangle(cr, x, y, w, h); });
}

GpStatus WINAPI GdipFillRectangleI(GpGraphics* g, GpBrush* brush, INT x, INT y, INT w, INT h) {
  // No lock is taken here, because the call it forwards to takes it and the mutex is not
  // recursive.
  return GdipFillRectangle(g, brush, REAL(x), REAL(y), REAL(w), REAL(h));
}

GpStatus WINAPI GdipFillRectanglesI(GpGraphics* g, GpBrush* brush, const GpRect* rects, INT count) {
  GDIPLUS_GRAPHICS_WITH(g, body_of(brush) && rects && count >= 0);
  // The rectangles go into one path and run in the same direction, so the winding rule keeps
  // overlaps filled where even-odd would leave holes. As it is a single fill, a translucent brush
  // covers an overlap once.
  return sys::gdiplus::paint_traced(g, *body_of(brush), nullptr, FillModeWinding, [&](cairo_t* cr) {
    for (INT i = 0; i < count; ++i)
      if (rects[i].Width > 0 && rects[i].Height > 0)
        cairo_rectangle(cr, rects[i].X, rects[i].Y, rects[i].Width, rects[i].Height);
  });
}

GpStatus WINAPI GdipFillPath(GpGraphics* g, GpBrush* brush, GpPath* path) {
  GDIPLUS_GRAPHICS_WITH(g, body_of(brush) && live(st().paths, path));
  return sys::gdiplus::paint_traced(g, *body_of(brush), nullptr, path->mode,
                                    [&](cairo_t* cr) { sys::gdiplus::trace_path(cr, path); });
}

GpStatus WINAPI GdipFillEllipse(GpGraphics* g, GpBrush* brush, REAL x, REAL y, REAL w, REAL h) {
  return GdipFillPie(g, brush, x, y, w, h, 0, 360);
}

GpStatus WINAPI GdipFillPie(GpGraphics* g, GpBrush* brush, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
  GDIPLUS_GRAPHICS_WITH(g, body_of(brush));
  if (!sys::gdiplus::gdip_finite_rect(x, y, w, h) || !std::isfinite(start) || !std::isfinite(sweep)) return InvalidParameter;
  if (w <= 0 || h <= 0) return Ok;
  // A full turn in either direction is traced without the centre, giving a plain ellipse.
  // GdipFillEllipse relies on this by passing 360.
  bool whole = std::fabs(sweep) >= 360;
  return sys::gdiplus::paint_traced(g, *body_of(brush), nullptr, FillModeAlternate, [&](cairo_t* cr) {
    sys::gdiplus::gdip_trace_arc(cr, x, y, w, h, start, sweep, !whole);
  });
}

GpStatus WINAPI GdipDrawPath(GpGraphics* g, GpPen* pen, GpPath* path) {
  GDIPLUS_GRAPHICS_WITH(g, pen && st().pens.count(pen) && live(st().paths, path));
  return sys::gdiplus::paint_traced(g, pen->brush, pen, path->mode,
                                    [&](cairo_t* cr) { sys::gdiplus::trace_path(cr, path); });
}

GpStatus WINAPI GdipDrawLine(GpGraphics* g, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
  GDIPLUS_GRAPHICS_WITH(g, pen && st().pens.count(pen));
  if (!sys::gdiplus::gdip_finite_rect(x1, y1, x2, y2)) return InvalidParameter;
  return sys::gdiplus::paint_traced(g, pen->brush, pen, FillModeAlternate, [&](cairo_t* cr) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
  });
}

GpStatus WINAPI GdipDrawRectangle(GpGraphics* g, GpPen* pen, REAL x, REAL y, REAL w, REAL h) {
  GDIPLUS_GRAPHICS_WITH(g, pen && st().pens.count(pen));
  if (!sys::gdiplus::gdip_finite_rect(x, y, w, h)) return InvalidParameter;
  // Zero sizes pass here, unlike in the fills, because a rectangle with no width or height still
  // strokes as a line.
  if (w < 0 || h < 0) return Ok;
  return sys::gdiplus::paint_traced(g, pen->brush, pen, FillModeAlternate,
                                    [&](cairo_t* cr) { cairo_rectangle(cr, x, y, w, h); });
}

GpStatus WINAPI GdipDrawEllipse(GpGraphics* g, GpPen* pen, REAL x, REAL y, REAL w, REAL h) {
  GDIPLUS_GRAPHICS_WITH(g, pen && st().pens.count(pen));
  if (!sys::gdiplus::gdip_finite_rect(x, y, w, h)) return InvalidParameter;
  if (w <= 0 || h <= 0) return Ok;
  return sys::gdiplus::paint_traced(g, pen->brush, pen, FillModeAlternate, [&](cairo_t* cr) {
    sys::gdiplus::gdip_trace_arc(cr, x, y, w, h, 0, 360, false);
    // Joins the end of the outline to its start, so the pen makes a join there and not two caps.
    cairo_close_path(cr);
  });
}

GpStatus WINAPI GdipDrawArc(GpGraphics* g, GpPen* pen, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
  GDIPLUS_GRAPHICS_WITH(g, pen && st().pens.count(pen));
  if (!sys::gdiplus::gdip_finite_rect(x, y, w, h) || !std::isfinite(start) || !std::isfinite(sweep)) return InvalidParameter;
  if (w <= 0 || h <= 0) return Ok;
  return sys::gdiplus::paint_traced(g, pen->brush, pen, FillModeAlternate, [&](cairo_t* cr) {
    // The arc is left open, so its ends get the pen's cap and no edges run to the centre.
    sys::gdiplus::gdip_trace_arc(cr, x, y, w, h, start, sweep, false);
  });
}

GpStatus WINAPI GdipDrawPie(GpGraphics* g, GpPen* pen, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
  GDIPLUS_GRAPHICS_WITH(g, pen && st().pens.count(pen));
  if (!sys::gdiplus::gdip_finite_rect(x, y, w, h) || !std::isfinite(start) || !std::isfinite(sweep)) return InvalidParameter;
  if (w <= 0 || h <= 0) return Ok;
  return sys::gdiplus::paint_traced(g, pen->brush, pen, FillModeAlternate, [&](cairo_t* cr) {
    // The edges to the centre are drawn for any sweep, even a full turn, unlike in GdipFillPie.
    sys::gdiplus::gdip_trace_arc(cr, x, y, w, h, start, sweep, true);
  });
}

GpStatus WINAPI GdipDrawImageRectRect(GpGraphics* g, GpImage* image, REAL dx, REAL dy, REAL dw, REAL dh, REAL sx,
                                      REAL sy, REAL sw, REAL sh, Unit, const GpImageAttributes* attributes, void*,
                                      void*) {
  GDIPLUS_GRAPHICS_WITH(g, live(st().images, image) && (!attributes || live(st().attributes, attributes)));
  if (!sys::gdiplus::gdip_finite_rect(dx, dy, dw, dh) || !sys::gdiplus::gdip_finite_rect(sx, sy, sw, sh)) return InvalidParameter;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return Ok;
  cairo_surface_t* src = data_of(image)->surface;
  int iw = cairo_image_surface_get_width(src), ih = cairo_image_surface_get_height(src);
  // The source part, cut to the image; its edges are repeated outwards so that scaling never
  // samples beyond the part.
  double l = std::max(0.0, std::floor(double(sx))), t = std::max(0.0, std::floor(double(sy)));
  double r = std::min(double(iw), std::ceil(double(sx) + sw)), b = std::min(double(ih), std::ceil(double(sy) + sh));
  // A source part wholly outside the image draws nothing and still succeeds.
  if (r <= l || b <= t) return Ok;
  double alpha = 1.0;
  // The matrix acts through its alpha scale alone, used as the opacity of the whole image: 0.5
  // draws it half transparent.
  if (attributes && attributes->has_matrix) alpha = std::max(0.f, std::min(1.f, attributes->matrix.m[3][3]));
  cairo_surface_flush(src);
  cairo_surface_t* part = cairo_surface_create_for_rectangle(src, l, t, r - l, b - t);
  cairo_t* cr = g->cr;
  cairo_save(cr);
  // Images use world space without the half-pixel shift that shapes may get from the pixel offset
  // mode.
  sys::gdiplus::use_world(g, false);
  if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
    cairo_pattern_t* p = cairo_pattern_create_for_surface(part);
    cairo_matrix_t m;  // destination space to the part's pixels
    // The steps apply in reverse order of the calls: subtract dx, scale, then add the fraction
    // lost in rounding. With sx 10.5, sw 20 and dw 40, the left edge reads the part at 0.5 and the
    // right edge at 40 * 0.5 + 0.5 = 20.5.
    cairo_matrix_init_translate(&m, sx - l, sy - t);
    cairo_matrix_scale(&m, sw / dw, sh / dh);
    cairo_matrix_translate(&m, -dx, -dy);
    cairo_pattern_set_matrix(p, &m);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    // A copy at its own size takes the nearest pixel, so that neighbours are not blended and the
    // image stays sharp.
    bool exact = sw == dw && sh == dh;
    cairo_pattern_set_filter(p, g->interpolation == InterpolationModeNearestNeighbor || exact ? CAIRO_FILTER_NEAREST
                                : g->interpolation == InterpolationModeHighQuality       ? CAIRO_FILTER_GOOD
                                                                                         : CAIRO_FILTER_BILINEAR);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_rectangle(cr, dx, dy, dw, dh);
    // The padded pattern has no outer limit, so the clip is what confines the paint to the
    // destination. Clipping is used in place of a fill because cairo applies an overall opacity
    // through paint. The restore below removes the clip.
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
  cairo_surface_destroy(part);
  cairo_surface_flush(cairo_get_target(cr));
  return Ok;
}
