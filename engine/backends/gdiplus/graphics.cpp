/*
 * Carries out the engine's drawing calls on a GDI+ graphics context. The factory functions open a
 * context over a bitmap or a device context and hand it to a graphics object, which owns it from
 * then on. Fill and stroke settings live in state_, which save_state and restore_state stack
 * together with GDI+'s own state; shape calls read the fill from there and get a pen that is built
 * when first needed. Calls that are given a colour make their own brush or pen and leave state_
 * alone.
 */
#include "backends/gdiplus/graphics.h"

#include <algorithm>
#include <cmath>

#include "backends/gdiplus/path.h"
#include "platform/windows/application.h"

namespace gdi {

namespace {

constexpr float gdi_surface_degrees = 57.29578f;

GpGraphics* graphics_over(GpImage* image) {
  GpGraphics* g = nullptr;
  return GdipGetImageGraphicsContext(image, &g) == Ok ? g : nullptr;
}

// Finite coordinates within what cairo's fixed-point geometry holds; others draw nothing.
bool gdi_sane(float v) { return std::isfinite(v) && std::fabs(v) < 8.0e6f; }
// One bad value rejects the whole set, so a call is either carried out in full or not at all.
bool gdi_sane_all(std::initializer_list<float> values) {
  for (float v : values)
    if (!gdi_sane(v)) return false;
  return true;
}

}  // namespace

graphics::graphics(GpGraphics* g, bool transparent, uint8_t quality)
    : gool::graphics(transparent), g_(g), quality_(quality) {
  apply_settings();
}

graphics::~graphics() {
  // Layers still open are undone from the newest to the oldest. A layer with a bitmap had put its
  // own context in g_, so that one is deleted, the context from before the layer comes back from
  // rec.saved, and the bitmap goes last because its context drew into it. What remains in g_ at
  // the end is the surface's first context.
  for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
    layer_record& rec = *it;
    if (rec.clip_path) GdipDeletePath(rec.clip_path);
    if (rec.bitmap) {
      GdipDeleteGraphics(g_);
      g_ = rec.saved;
      GdipDisposeImage(rec.bitmap);
    }
  }
  if (g_) GdipDeleteGraphics(g_);
}

// Gives an empty handle without a bitmap or a context. A clear colour equal to keep_pixels_colour
// leaves the existing pixels, any other replaces them. An alpha below 255 in it makes the surface
// count as transparent.
tool::handle<graphics> graphics::for_bitmap(gool::bitmap* b, gool::argb clear, uint8_t quality) {
  GpBitmap* image = b ? gdiplus_bitmap_of(b) : nullptr;
  GpGraphics* g = image ? graphics_over(image) : nullptr;
  if (!g) return {};
  tool::handle<graphics> s(new graphics(g, clear.alpha < 255, quality));
  if (clear.value() != keep_pixels_colour) s->note(GdipGraphicsClear(g, clear.value()));
  s->clip_ = gool::rect(0, 0, b->width(), b->height());
  return s;
}

tool::handle<graphics> graphics::create_for_dc(HDC dc) {
  GpGraphics* g = nullptr;
  if (GdipCreateFromHDC(dc, &g) != Ok) return {};
  tool::handle<graphics> s(new graphics(g, false, 255));
  // The clip box starts as the device's bounds.
  GpRect bounds;
  if (GdipGetClipBoundsI(g, &bounds) == Ok)
    s->clip_ = gool::rect(bounds.X, bounds.Y, bounds.X + bounds.Width, bounds.Y + bounds.Height);
  return s;
}

tool::handle<graphics> graphics::for_gdiplus_bitmap(GpBitmap* b, gool::argb clear) {
  GpGraphics* g = graphics_over(b);
  if (!g) return {};
  tool::handle<graphics> s(new graphics(g, clear.alpha < 255, 0));
  s->note(GdipGraphicsClear(g, clear.value()));
  UINT w = 0, h = 0;
  GdipGetImageWidth(b, &w);
  GdipGetImageHeight(b, &h);
  s->clip_ = gool::rect(0, 0, int32_t(w), int32_t(h));
  return s;
}

bitmap_bits_graphics::bitmap_bits_graphics(GpGraphics* g, gool::bitmap* target, bool transparent, uint8_t quality)
    : graphics(g, transparent, quality), target_(target) {}

// Works as for_bitmap() does, but the surface also holds the target, which before_delete() needs
// in order to mark the change.
tool::handle<bitmap_bits_graphics> bitmap_bits_graphics::make(gool::bitmap* target, gool::argb clear,
                                                              uint8_t quality) {
  GpBitmap* image = target ? gdiplus_bitmap_of(target) : nullptr;
  GpGraphics* g = image ? graphics_over(image) : nullptr;
  if (!g) return {};
  tool::handle<bitmap_bits_graphics> s(new bitmap_bits_graphics(g, target, clear.alpha < 255, quality));
  if (clear.value() != keep_pixels_colour) s->note(GdipGraphicsClear(g, clear.value()));
  s->clip_ = gool::rect(0, 0, target->width(), target->height());
  return s;
}

// The GDI+ bitmap shares the engine bitmap's memory, so its pixels are already in place: what is
// left is to tell the bitmap's other users that they changed.
void bitmap_bits_graphics::before_delete() {
  graphics::before_delete();
  if (!target_) return;
  if (GpBitmap* image = gdiplus_bitmap_of(target_)) {
    BitmapData data;
    // A null rectangle locks the whole bitmap, so `data` reports its full size. touch() runs only
    // if that equals the target's size; a failed lock leaves the target unmarked.
    if (GdipBitmapLockBits(image, nullptr, ImageLockModeRead,
                           target_->has_alpha() ? PixelFormat32bppPARGB : PixelFormat32bppRGB, &data) == Ok) {
      if (int32_t(data.Width) == target_->width() && int32_t(data.Height) == target_->height()) target_->touch();
      GdipBitmapUnlockBits(image, &data);
    }
  }
  target_.release();
}

// Qualities 1 to 254 choose smooth, slower drawing; 0 and 255 choose speed. UnitPixel makes one
// page unit one pixel whatever the device's resolution.
void graphics::apply_settings() {
  note(GdipSetPageUnit(g_, UnitPixel));
  if (quality_ != 0 && quality_ != 255) {
    note(GdipSetCompositingQuality(g_, CompositingQualityDefault));
    note(GdipSetPixelOffsetMode(g_, PixelOffsetModeHighQuality));
    note(GdipSetSmoothingMode(g_, SmoothingModeHighQuality));
    note(GdipSetInterpolationMode(g_, InterpolationModeHighQuality));
    note(GdipSetTextRenderingHint(g_, TextRenderingHintAntiAlias));
  } else {
    note(GdipSetCompositingQuality(g_, CompositingQualityHighSpeed));
    note(GdipSetPixelOffsetMode(g_, PixelOffsetModeHighSpeed));
    note(GdipSetSmoothingMode(g_, SmoothingModeHighSpeed));
    note(GdipSetInterpolationMode(g_, InterpolationModeBilinear));
    note(GdipSetTextRenderingHint(g_, TextRenderingHintSystemDefault));
  }
}

gool::application* graphics::application() {
  mswin::application* app = mswin::get_application();
  return app && app->is_type(&mswin::GDIPLUS_TAG) ? app : nullptr;
}

// A path of another kind is copied into a GDI+ path, and `keep` then holds the copy, so the
// returned pointer is good only while `keep` and `p` live. Null for no path or a failed copy.
path* graphics::own_path(gool::path* p, tool::handle<gool::path>& keep) {
  if (auto* own = dynamic_cast<path*>(p)) return own;
  if (!p) return nullptr;
  tool::handle<path> copy(new path());
  if (!p->copy_to(copy)) return nullptr;
  keep = copy.ptr();
  return copy;
}

tool::handle<gool::path> graphics::create_path() { return tool::handle<gool::path>(new path()); }

// Returns whether smoothing was on, not which mode was set. A caller that hands the result back
// therefore gets AntiAlias or None: after HighSpeed, which does not smooth, it ends with None.
bool graphics::set_antialias(bool on) {
  SmoothingMode previous = SmoothingModeNone;
  note(GdipGetSmoothingMode(g_, &previous));
  note(GdipSetSmoothingMode(g_, on ? SmoothingModeAntiAlias : SmoothingModeNone));
  return previous == SmoothingModeHighQuality || previous >= SmoothingModeAntiAlias;
}

// Clipping: rectangles only; a path layer clips to a shape.

bool graphics::push_clip_rect(const gool::rect& r, gool::clip_node* node) {
  // Saving first lets pop_clip() bring back the wider clip, since intersecting can only narrow it.
  // The state is pushed even when false is returned, so every push needs its pop.
  save_state();
  Status s = GdipSetClipRectI(g_, r.left, r.top, r.width(), r.height(), CombineModeIntersect);
  note(s);
  gool::graphics::push_clip_rect(r, node);
  return s == Ok;
}

// restore_state() takes the newest saved state, so states saved after the push have to be restored
// before this call.
void graphics::pop_clip() {
  apply_settings();
  gool::graphics::pop_clip();
  restore_state();
}

// Transforms: each new matrix applies before the current one.

gool::matrix graphics::get_transform() const {
  GpMatrix* m = nullptr;
  gool::matrix r;
  if (GdipCreateMatrix(&m) != Ok) return r;
  float e[6] = {1, 0, 0, 1, 0, 0};
  if (GdipGetWorldTransform(g_, m) == Ok) GdipGetMatrixElements(m, e);
  GdipDeleteMatrix(m);
  return {e[0], e[1], e[2], e[3], e[4], e[5]};
}

void graphics::transform(const gool::matrix& t) {
  if (!gdi_sane_all({t.m11, t.m12, t.m21, t.m22, t.dx, t.dy})) return;
  GpMatrix* m = nullptr;
  if (GdipCreateMatrix2(t.m11, t.m12, t.m21, t.m22, t.dx, t.dy, &m) != Ok) return;
  note(GdipMultiplyWorldTransform(g_, m, MatrixOrderPrepend));
  GdipDeleteMatrix(m);
}

void graphics::reset_transform() { note(GdipResetWorldTransform(g_)); }

void graphics::translate(gool::pointf d) {
  if (gdi_sane_all({d.x, d.y})) note(GdipTranslateWorldTransform(g_, d.x, d.y, MatrixOrderPrepend));
}

void graphics::rotate(float radians, gool::pointf c) {
  if (!gdi_sane_all({radians, c.x, c.y})) return;
  GpMatrix* m = nullptr;
  if (GdipCreateMatrix(&m) != Ok) return;
  // Each step is prepended, so the last one acts first on a point: move the centre to the origin,
  // rotate, move back. A quarter turn about (10, 0) takes (20, 0) to (10, 0), then (0, 10), then
  // (10, 10).
  GdipTranslateMatrix(m, c.x, c.y, MatrixOrderPrepend);
  GdipRotateMatrix(m, radians * gdi_surface_degrees, MatrixOrderPrepend);
  GdipTranslateMatrix(m, -c.x, -c.y, MatrixOrderPrepend);
  note(GdipMultiplyWorldTransform(g_, m, MatrixOrderPrepend));
  GdipDeleteMatrix(m);
}

void graphics::scale(gool::sizef f) {
  if (!gdi_sane_all({f.x, f.y})) return;
  GpMatrix* m = nullptr;
  if (GdipCreateMatrix(&m) != Ok) return;
  GdipScaleMatrix(m, f.x, f.y, MatrixOrderPrepend);
  note(GdipMultiplyWorldTransform(g_, m, MatrixOrderPrepend));
  GdipDeleteMatrix(m);
}

void graphics::skew(gool::sizef f) {
  if (!gdi_sane_all({f.x, f.y})) return;
  GpMatrix* m = nullptr;
  if (GdipCreateMatrix(&m) != Ok) return;
  // The factors are slopes, not angles: an f.x of 0.5 moves a point at y 10 by 5 along x.
  GdipShearMatrix(m, f.x, f.y, MatrixOrderPrepend);
  note(GdipMultiplyWorldTransform(g_, m, MatrixOrderPrepend));
  GdipDeleteMatrix(m);
}

// Offsets replace each other: the world moves by the difference from the previous one, so that
// setting the previous offset back undoes a change.
gool::point graphics::set_offset(gool::point origin) {
  gool::point previous = offset_;
  offset_ = origin;
  gool::point delta(origin.x - previous.x, origin.y - previous.y);
  // clip_ is kept in the moved coordinates, so it shifts the other way: going from offset (0, 0)
  // to (10, 0) moves the world by 10, and a clip from 0 to 100 becomes -10 to 90.
  clip_ = clip_.offset(gool::point(-delta.x, -delta.y));
  note(GdipTranslateWorldTransform(g_, float(delta.x), float(delta.y), MatrixOrderPrepend));
  return previous;
}

gool::pointf graphics::to_device(gool::pointf p) const {
  GpPointF q{p.x, p.y};
  GdipTransformPoints(g_, CoordinateSpaceDevice, CoordinateSpaceWorld, &q, 1);
  return {q.X, q.Y};
}

gool::pointf graphics::to_world(gool::pointf p) const {
  GpPointF q{p.x, p.y};
  GdipTransformPoints(g_, CoordinateSpaceWorld, CoordinateSpaceDevice, &q, 1);
  return {q.X, q.Y};
}

// States.

int graphics::save_state() {
  int depth = int(saved_.size());
  GraphicsState id = 0;
  note(GdipSaveGraphics(g_, &id));
  // The id is stored before the copy is made, so the pushed copy carries what restore_state()
  // hands to GDI+.
  state_.saved = id;
  saved_.push_back(state_);
  return depth;
}

// False when nothing is saved. state_ comes back whole, with its brushes and any pen already
// built, and its id then names the GDI+ state to go back to.
bool graphics::restore_state() {
  if (saved_.empty()) return false;
  state_ = std::move(saved_.back());
  saved_.pop_back();
  note(GdipRestoreGraphics(g_, state_.saved));
  return true;
}

// With 5 states saved and a depth of 2, three are restored. A negative depth counts as 0; one at
// or above the current depth does nothing.
void graphics::restore_state_to(int depth) {
  while (int(saved_.size()) > std::max(0, depth))
    if (!restore_state()) break;
}

// Pens and fills.

graphics::brush_ref graphics::solid(gool::argb c) {
  GpSolidFill* b = nullptr;
  note(GdipCreateSolidFill(c.value(), &b));
  if (!b) return {};
  return brush_ref(b, [](GpBrush* p) { GdipDeleteBrush(p); });
}

GpPen* graphics::pen() {
  // An existing pen is returned as it is, so each setter of a stroke property has to call
  // pen_changed() for the change to show.
  if (state_.pen) return state_.pen.get();
  if (!stroke_usable()) return nullptr;
  GpPen* p = nullptr;
  note(GdipCreatePen2(state_.stroke_brush.get(), state_.stroke_width, UnitWorld, &p));
  if (!p) return nullptr;
  state_.pen = pen_ref(p, [](GpPen* q) { GdipDeletePen(q); });
  if (state_.line_cap >= 0 && state_.line_cap <= 3) {
    GdipSetPenEndCap(p, LineCap(state_.line_cap));
    GdipSetPenStartCap(p, LineCap(state_.line_cap));
  }
  if (state_.line_join >= 0 && state_.line_join <= 3) GdipSetPenLineJoin(p, LineJoin(state_.line_join));
  GdipSetPenMiterLimit(p, 1.0f);
  if (state_.dash_style >= 0 && state_.dash_style <= 4) {
    GdipSetPenDashStyle(p, DashStyle(state_.dash_style));
  } else if (state_.dash_style == gool::DASH_CUSTOM && !state_.dashes.empty()) {
    // GDI+ measures dashes in pen widths. The lengths were already divided in set_dash_pattern();
    // the offset is divided here.
    GdipSetPenDashArray(p, state_.dashes.data(), int(state_.dashes.size()));
    GdipSetPenDashOffset(p, state_.dash_offset / state_.stroke_width);
  }
  return p;
}

void graphics::set_line_cap(int32_t cap) {
  state_.line_cap = cap;
  pen_changed();
}

void graphics::set_line_join(int32_t join, float) {
  state_.line_join = join;
  pen_changed();
}

void graphics::set_dash_style(int32_t style) {
  state_.dash_style = style;
  pen_changed();
}

void graphics::set_dash_pattern(tool::slice<float> lengths, float offset) {
  state_.dash_style = gool::DASH_CUSTOM;
  state_.dashes.assign(lengths.start, lengths.start + lengths.length);
  // Turns lengths into multiples of the pen width: 6 and 3 with width 3 become 2 and 1. The width
  // is the one set at this moment, so it has to be set before the pattern.
  if (state_.stroke_width > 0)
    for (float& d : state_.dashes) d /= state_.stroke_width;
  state_.dash_offset = offset;
  pen_changed();
}

// The gradient is spread to cover the clip as it stands at this call, so the clip has to be set
// before the brush.
void graphics::set_fill_radial(const gool::radial_brush* b) { state_.fill_brush = gradient_brush(b); }
void graphics::set_fill_linear(const gool::linear_brush* b) { state_.fill_brush = gradient_brush(b); }

void graphics::set_fill_color(gool::argb c) {
  // The all-zero colour means no fill at all; other colours with alpha 0 still make a brush.
  if (c.value() == 0)
    state_.fill_brush.reset();
  else
    state_.fill_brush = solid(c);
}

void graphics::set_stroke_radial(const gool::radial_brush* b) {
  state_.stroke_brush = gradient_brush(b);
  pen_changed();
}

void graphics::set_stroke_linear(const gool::linear_brush* b) {
  state_.stroke_brush = gradient_brush(b);
  pen_changed();
}

void graphics::set_stroke_color(gool::argb c) {
  if (c.value() == 0)
    state_.stroke_brush.reset();
  else
    state_.stroke_brush = solid(c);
  pen_changed();
}

void graphics::set_stroke_width(float width) {
  state_.stroke_width = std::isfinite(width) ? width : 0;
  pen_changed();
}

// Gradients are spread f times their own length past each end, f enough to reach the clip's far
// side, so that the colours beyond the first and last stops pad out the clip.
graphics::brush_ref graphics::gradient_brush(const gool::brush* gb) {
  if (!gb || (gb->kind() != gool::BRUSH_LINEAR && gb->kind() != gool::BRUSH_RADIAL)) return {};
  auto* grad = static_cast<const gool::gradient_brush*>(gb);
  const auto& stops = grad->stops;
  int n = int(stops.length());
  gool::argb first = n ? stops[0].color : gool::argb(0, 0, 0, 255);
  gool::argb last = n ? stops[n - 1].color : gool::argb(0, 0, 0, 255);
  GpRect clip;
  note(GdipGetClipBoundsI(g_, &clip));
  float span = float(std::max(clip.Width, clip.Height));
  const gool::matrix& t = grad->transform;
  GpMatrix* m = nullptr;
  auto done = [&](GpBrush* b) -> brush_ref {
    if (m) GdipDeleteMatrix(m);
    if (!b) return {};
    return brush_ref(b, [](GpBrush* p) { GdipDeleteBrush(p); });
  };
  if (gb->kind() == gool::BRUSH_LINEAR) {
    auto* lb = static_cast<const gool::linear_brush*>(gb);
    if (!gdi_sane_all({lb->x1, lb->y1, lb->x2, lb->y2})) return {};
    float len = std::max(std::fabs(lb->x1 - lb->x2), std::fabs(lb->y1 - lb->y2));
    // Ends that coincide give no direction: the last colour fills, as CSS has it.
    if (!(len > 0)) return solid(last);
    // For a line from x 0 to 100 under a clip 400 wide, f is 4: the brush runs from -400 to 500,
    // nine times the length. A stop at 0 then sits at 4/9 and one at 1 sits at 5/9.
    float f = std::max(1.0f, span / len);
    float dx = lb->x2 - lb->x1, dy = lb->y2 - lb->y1;
    GpPointF s{lb->x1 - f * dx, lb->y1 - f * dy}, e{lb->x2 + f * dx, lb->y2 + f * dy};
    GpLineGradient* b = nullptr;
    note(GdipCreateLineBrush(&s, &e, first.value(), last.value(), WrapModeTile, &b));
    if (!b) return {};
    if (GdipCreateMatrix2(t.m11, t.m12, t.m21, t.m22, t.dx, t.dy, &m) == Ok)
      GdipMultiplyLineTransform(b, m, MatrixOrderPrepend);
    // Two entries more than there are stops, since GDI+ wants a preset blend to start at 0 and end
    // at 1.
    std::vector<ARGB> colors(size_t(n) + 2);
    std::vector<float> positions(size_t(n) + 2);
    colors[0] = first.value(), positions[0] = 0;
    for (int i = 0; i < n; ++i) {
      colors[size_t(i) + 1] = stops[i].color.value();
      positions[size_t(i) + 1] = (stops[i].effective_position() + f) / (2 * f + 1);
    }
    colors[size_t(n) + 1] = last.value(), positions[size_t(n) + 1] = 1;
    GdipSetLinePresetBlend(b, colors.data(), positions.data(), n + 2);
    GdipSetLineWrapMode(b, WrapModeClamp);
    return done(b);
  }
  auto* rb = static_cast<const gool::radial_brush*>(gb);
  if (!gdi_sane_all({rb->cx, rb->cy, rb->rx, rb->ry})) return {};
  float r = std::max(rb->rx, rb->ry);
  // A radius of zero in either direction leaves nothing to spread over, so the last colour fills.
  if (!(r > 0) || !(rb->rx > 0) || !(rb->ry > 0)) return solid(last);
  float f = std::max(1.0f, span / r);
  GpPath* outline = nullptr;
  if (GdipCreatePath(FillModeAlternate, &outline) != Ok) return {};
  GdipAddPathEllipse(outline, rb->cx - f * rb->rx, rb->cy - f * rb->ry, 2 * f * rb->rx, 2 * f * rb->ry);
  GpPathGradient* b = nullptr;
  note(GdipCreatePathGradientFromPath(outline, &b));
  GdipDeletePath(outline);
  if (!b) return {};
  // GDI+ counts path gradient positions from the outline (0) to the centre (1), so the stops go in
  // backwards. With f 2 and stops at 0, 0.5 and 1, the positions from index 0 on are 0, 0.5, 0.75
  // and 1, and the outer half keeps the last colour.
  std::vector<ARGB> colors(size_t(n) + 1);
  std::vector<float> positions(size_t(n) + 1);
  colors[0] = last.value(), positions[0] = 0;
  for (int j = 0; j < n; ++j) {
    colors[size_t(n - j)] = stops[j].color.value();
    positions[size_t(n - j)] = 1 - stops[j].effective_position() / f;
  }
  GdipSetPathGradientPresetBlend(b, colors.data(), positions.data(), n + 1);
  GdipSetPathGradientWrapMode(b, WrapModeClamp);
  GpPointF c{rb->cx, rb->cy};
  GdipSetPathGradientCenterPoint(b, &c);
  if (GdipCreateMatrix2(t.m11, t.m12, t.m21, t.m22, t.dx, t.dy, &m) == Ok) GdipSetPathGradientTransform(b, m);
  return done(b);
}

// Shapes.

void graphics::rectangle(gool::pointf o, gool::sizef s, bool stroke, bool fill) {
  if (!stroke_usable() && !state_.fill_brush) return;
  if (!gdi_sane_all({o.x, o.y, s.x, s.y})) return;
  // Both the fill and the outline use the origin moved by half a unit. The fill comes first so
  // that the outline stays visible on top.
  o = {o.x + 0.5f, o.y + 0.5f};
  if (fill && state_.fill_brush) note(GdipFillRectangle(g_, state_.fill_brush.get(), o.x, o.y, s.x, s.y));
  if (stroke && stroke_usable())
    if (GpPen* p = pen()) note(GdipDrawRectangle(g_, p, o.x, o.y, s.x, s.y));
}

void graphics::ellipse(gool::pointf c, gool::sizef r, bool stroke, bool fill) {
  if (!stroke_usable() && !state_.fill_brush) return;
  if (!gdi_sane_all({c.x, c.y, r.x, r.y})) return;
  if (fill && state_.fill_brush)
    note(GdipFillEllipse(g_, state_.fill_brush.get(), c.x - r.x, c.y - r.y, 2 * r.x, 2 * r.y));
  if (stroke && stroke_usable())
    if (GpPen* p = pen()) note(GdipDrawEllipse(g_, p, c.x - r.x, c.y - r.y, 2 * r.x, 2 * r.y));
}

void graphics::arc(gool::pointf c, gool::sizef r, float start, float sweep, bool stroke, bool fill) {
  if (!stroke_usable() && !state_.fill_brush) return;
  if (!gdi_sane_all({c.x, c.y, r.x, r.y, start, sweep})) return;
  float a = start * gdi_surface_degrees, s = sweep * gdi_surface_degrees;
  float x = c.x - r.x, y = c.y - r.y, w = 2 * r.x, h = 2 * r.y;
  // With a fill the arc becomes a pie, whose outline includes the two lines to the centre; without
  // one only the curve is stroked.
  if (fill && state_.fill_brush) {
    note(GdipFillPie(g_, state_.fill_brush.get(), x, y, w, h, a, s));
    if (stroke && stroke_usable())
      if (GpPen* p = pen()) note(GdipDrawPie(g_, p, x, y, w, h, a, s));
    return;
  }
  if (stroke && stroke_usable())
    if (GpPen* p = pen()) note(GdipDrawArc(g_, p, x, y, w, h, a, s));
}

void graphics::polygon(tool::slice<gool::pointf> points, bool stroke, bool fill) {
  tool::handle<path> p(new path());
  p->add_polygon(points, true);
  // Even-odd filling leaves areas covered twice open, such as the middle of a five-pointed star.
  p->set_even_odd(true);
  draw_path(p, stroke, fill);
}

void graphics::draw_path(gool::path* gp, bool stroke, bool fill) {
  tool::handle<gool::path> keep;
  path* p = own_path(gp, keep);
  if (!p) return;
  p->finish();
  if (fill && state_.fill_brush) note(GdipFillPath(g_, state_.fill_brush.get(), p->handle()));
  if (stroke && stroke_usable())
    if (GpPen* pn = pen()) note(GdipDrawPath(g_, pn, p->handle()));
}

void graphics::line(gool::pointf a, gool::pointf b) {
  if (!stroke_usable() || !gdi_sane_all({a.x, a.y, b.x, b.y})) return;
  if (GpPen* p = pen()) note(GdipDrawLine(g_, p, a.x, a.y, b.x, b.y));
}

void graphics::line_color(gool::pointf a, gool::pointf b, gool::argb c, int32_t width) {
  if (!gdi_sane_all({a.x, a.y, b.x, b.y})) return;
  GpPen* p = nullptr;
  note(GdipCreatePen1(c.value(), float(width), UnitWorld, &p));
  if (!p) return;
  note(GdipDrawLine(g_, p, a.x, a.y, b.x, b.y));
  GdipDeletePen(p);
}

void graphics::stroke_path_color(gool::path* gp, gool::argb c, float width) {
  tool::handle<gool::path> keep;
  path* p = own_path(gp, keep);
  if (!p || !std::isfinite(width)) return;
  p->finish();
  GpPen* pn = nullptr;
  note(GdipCreatePen1(c.value(), width, UnitWorld, &pn));
  if (!pn) return;
  // Smoothing is turned on for this one drawing and then set back, whatever the surface's quality.
  bool was = set_antialias(true);
  note(GdipDrawPath(g_, pn, p->handle()));
  set_antialias(was);
  GdipDeletePen(pn);
}

void graphics::fill_path_color(gool::argb c, gool::path* gp) {
  tool::handle<gool::path> keep;
  path* p = own_path(gp, keep);
  if (!p) return;
  p->finish();
  brush_ref b = solid(c);
  if (!b) return;
  bool was = set_antialias(true);
  note(GdipFillPath(g_, b.get(), p->handle()));
  set_antialias(was);
}

void graphics::fill_rect_color(gool::argb c, const gool::rect& r) {
  brush_ref b = solid(c);
  if (b) note(GdipFillRectangleI(g_, b.get(), r.left, r.top, r.width(), r.height()));
}

// The radii give the size of each corner ellipse's box.
void graphics::fill_round_rect_color(gool::argb c, const gool::rect& r, gool::size radii) {
  // The sizes are capped at the rectangle: corners of 30 by 30 in a box 100 by 20 become 30 by 20,
  // which makes the left and right ends half-ellipses. Without a corner size a plain rectangle is
  // drawn.
  int w = std::min(r.width(), radii.x), h = std::min(r.height(), radii.y);
  if (w <= 0 || h <= 0) {
    fill_rect_color(c, r);
    return;
  }
  GpPath* p = nullptr;
  if (GdipCreatePath(FillModeAlternate, &p) != Ok) return;
  // The arcs run clockwise from the top right corner, and GDI+ joins each to the next by a
  // straight line; the line added last runs along the top edge.
  GdipAddPathArcI(p, r.right - w, r.top, w, h, 270, 90);
  GdipAddPathArcI(p, r.right - w, r.bottom - h, w, h, 0, 90);
  GdipAddPathArcI(p, r.left, r.bottom - h, w, h, 90, 90);
  GdipAddPathArcI(p, r.left, r.top, w, h, 180, 90);
  GdipAddPathLine(p, r.left + w / 2.0f, float(r.top), r.right - w / 2.0f, float(r.top));
  if (brush_ref b = solid(c)) {
    bool was = set_antialias(true);
    note(GdipFillPath(g_, b.get(), p));
    set_antialias(was);
  }
  GdipDeletePath(p);
}

void graphics::fill_rect_gradient(const gool::brush* gradient, const gool::rect& r) {
  if (gradient && gradient->kind() == gool::BRUSH_SOLID) return;
  if (brush_ref b = gradient_brush(gradient)) note(GdipFillRectangleI(g_, b.get(), r.left, r.top, r.width(), r.height()));
}

// Dashes are rectangles `dash` long, the first at the start and the last at the end, the rest
// spread evenly between; the phase is not used.
void graphics::dashed_rects(const gool::rect& r, gool::argb c, int32_t dash, int32_t period, bool vertical) {
  if (c.alpha == 0 || dash <= 0 || period <= 0) return;
  int start = vertical ? r.top : r.left, end = vertical ? r.bottom : r.right;
  int across0 = vertical ? r.left : r.top, across = vertical ? r.width() : r.height();
  std::vector<int> at{start};
  // For 0 to 25 with dash 3 and period 6, h is 17 and n is 2, and the dashes start at 0, 6, 14 and
  // 23. Each step is the remaining h divided by the remaining count, which spreads the remainder
  // over the steps. When n is 0 or less, just the first and last dash are placed.
  long long h = (long long)(end - start) - dash - period + 1;
  long long n = h / period;
  if (n > 0) {
    long long y = (long long)start + period;
    // Dashes beyond what any surface can show are not worth placing one by one.
    n = std::min<long long>(n, 1 << 16);
    while (n > 0) {
      at.push_back(int(y));
      long long step = h / n;
      y += step;
      h -= step;
      n -= 1;
    }
  }
  at.push_back(end - dash + 1);
  std::vector<GpRect> rects;
  rects.reserve(at.size());
  for (int p : at) rects.push_back(vertical ? GpRect{across0, p, across, dash} : GpRect{p, across0, dash, across});
  if (brush_ref b = solid(c)) note(GdipFillRectanglesI(g_, b.get(), rects.data(), int(rects.size())));
}

void graphics::draw_styled_vline(const gool::rect& r, gool::argb c, int32_t dash, int32_t period, float) {
  dashed_rects(r, c, dash, period, true);
}

void graphics::draw_styled_hline(const gool::rect& r, gool::argb c, int32_t dash, int32_t period, float) {
  dashed_rects(r, c, dash, period, false);
}

}  // namespace gdi
