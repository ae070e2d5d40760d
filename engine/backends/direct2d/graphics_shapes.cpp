// The Direct2D surface's pens, fills and shapes.
#include <cmath>

#include "backends/direct2d/graphics.h"
#include "backends/direct2d/path.h"
#include "graphics/brush.h"

namespace d2d {

namespace {

D2D1_RECT_F rect_of(const gool::rect& r) {
  return {float(r.left), float(r.top), float(r.right), float(r.bottom)};
}
D2D1_POINT_2F pt(gool::pointf p) { return {p.x, p.y}; }

}  // namespace

// Makes a new device brush on each call. False, also when there is no target, leaves `out` as it
// was. Callers rely on this: after true they use target() without testing it again.
bool graphics::solid_brush(gool::argb c, sys::com_ptr<ID2D1Brush>& out) {
  ID2D1RenderTarget* t = target();
  sys::com_ptr<ID2D1SolidColorBrush> b;
  D2D1_COLOR_F color = color_of(c);
  if (!t || FAILED(t->CreateSolidColorBrush(&color, nullptr, b.put())) || !b) return false;
  out = b.get();
  return true;
}

// The style for the current pen, built on first need and kept until pen_changed() drops it,
// because Direct2D stroke styles cannot be altered once made. Null is a valid result for the draw
// calls, which then stroke solid with default settings.
ID2D1StrokeStyle* graphics::stroke_style() {
  if (state_.stroke_style) return state_.stroke_style.get();
  ID2D1Factory* f = d2d_factory();
  if (!f) return nullptr;
  // The engine's cap, join and dash numbers are passed on as Direct2D's own by plain casts, so the
  // two sets must keep the same values.
  D2D1_CAP_STYLE cap = D2D1_CAP_STYLE(state_.line_cap);
  // Zero-length dots need a cap to be seen at all.
  D2D1_CAP_STYLE dash_cap =
      state_.dash_style == gool::DASH_DOT && cap == D2D1_CAP_STYLE_FLAT ? D2D1_CAP_STYLE_SQUARE : cap;
  // The offset is held in pixels but Direct2D counts it in stroke widths: 6 pixels at a width of 2
  // become 3. A width of zero gives offset 0 instead of a division by zero.
  float width = state_.stroke_width;
  D2D1_STROKE_STYLE_PROPERTIES p{cap,
                                 cap,
                                 dash_cap,
                                 D2D1_LINE_JOIN(state_.line_join),
                                 state_.miter_limit,
                                 D2D1_DASH_STYLE(state_.dash_style),
                                 width > 0 ? state_.dash_offset / width : 0};
  // Direct2D accepts a custom style only with a dash array, so a custom style with no lengths
  // falls back to solid. The array is passed for the custom style alone.
  bool custom = state_.dash_style == gool::DASH_CUSTOM && !state_.dashes.empty();
  if (state_.dash_style == gool::DASH_CUSTOM && !custom) p.dashStyle = D2D1_DASH_STYLE_SOLID;
  if (FAILED(f->CreateStrokeStyle(&p, custom ? state_.dashes.data() : nullptr,
                                  custom ? UINT32(state_.dashes.size()) : 0, state_.stroke_style.put())))
    state_.stroke_style.reset();
  return state_.stroke_style.get();
}

// The fixed style of the calls that bring their own colour and width, so the pen's caps, joins and
// dashes do not affect them. It is made once per surface, and tried again on the next call if that
// fails.
ID2D1StrokeStyle* graphics::default_stroke_style() {
  if (!default_style_)
    if (ID2D1Factory* f = d2d_factory()) {
      D2D1_STROKE_STYLE_PROPERTIES p{D2D1_CAP_STYLE_FLAT,
                                     D2D1_CAP_STYLE_FLAT,
                                     D2D1_CAP_STYLE_SQUARE,
                                     D2D1_LINE_JOIN_MITER,
                                     4.0f,
                                     D2D1_DASH_STYLE_SOLID,
                                     0};
      f->CreateStrokeStyle(&p, nullptr, 0, default_style_.put());
    }
  return default_style_.get();
}

// Settings.

void graphics::set_line_cap(int32_t cap) {
  // The range check matters because the value is later cast straight to a Direct2D enum. An
  // unknown cap becomes flat.
  state_.line_cap = cap >= gool::CAP_FLAT && cap <= gool::CAP_TRIANGLE ? cap : gool::CAP_FLAT;
  pen_changed();
}

void graphics::set_line_join(int32_t join, float miter_limit) {
  state_.line_join = join >= gool::JOIN_MITER && join <= gool::JOIN_MITER_OR_BEVEL ? join : gool::JOIN_MITER;
  // A NaN or infinite limit is stored as 0, so it does not reach the stroke style.
  state_.miter_limit = std::isfinite(miter_limit) ? miter_limit : 0;
  pen_changed();
}

void graphics::set_dash_style(int32_t style) {
  // Lengths set earlier stay in state_.dashes, so choosing the custom style here takes them up
  // again.
  state_.dash_style = style >= gool::DASH_SOLID && style <= gool::DASH_CUSTOM ? style : gool::DASH_SOLID;
  pen_changed();
}

// Lengths come in pixels and are kept in stroke widths, as Direct2D reads them. A pattern that
// Direct2D (and cairo under it) would refuse (negative, non-finite or all zero) leaves lines solid.
void graphics::set_dash_pattern(tool::slice<float> lengths, float offset) {
  // The style becomes custom even for a refused pattern. The empty list left behind is what
  // stroke_style() turns into a solid line.
  state_.dash_style = gool::DASH_CUSTOM;
  state_.dashes.clear();
  bool any = false, bad = false;
  // The whole list is judged before any length is stored, so one bad value rejects the pattern and
  // no part of it remains. Single zeros are allowed as long as another length is positive.
  for (float v : lengths) {
    bad |= !std::isfinite(v) || v < 0;
    any |= v > 0;
  }
  if (!bad && any) {
    float w = state_.stroke_width;
    // Divided by the width in force now: lengths 6 and 3 at a width of 2 are stored as 3 and 1.5.
    // Set the width before the pattern, as a later width scales the dashes with it.
    for (float v : lengths) state_.dashes.push_back(w > 0 ? v / w : v);
  }
  state_.dash_offset = std::isfinite(offset) ? offset : 0;
  pen_changed();
}

void graphics::set_fill_color(gool::argb c) {
  // Only the all-zero colour clears the brush, and shapes then skip their fill. A colour with zero
  // alpha but other bits set still makes a brush.
  if (c.value() == 0) {
    state_.fill_brush.reset();
    return;
  }
  sys::com_ptr<ID2D1Brush> b;
  // When no brush can be made, the former fill stays in force.
  if (solid_brush(c, b)) state_.fill_brush = b;
}

void graphics::set_stroke_color(gool::argb c) {
  if (c.value() == 0) {
    state_.stroke_brush.reset();
    return;
  }
  sys::com_ptr<ID2D1Brush> b;
  if (solid_brush(c, b)) state_.stroke_brush = b;
}

// A cached device brush is shared by every gool brush with the same gradient: its transform is set
// on every use, the identity too, or it would keep the transform of the brush used before.
void graphics::set_fill_linear(const gool::linear_brush* g) {
  sys::com_ptr<ID2D1Brush> b;
  // A null gradient, or one the cache cannot supply, leaves the former fill in place.
  if (!g || !linear_cache_.linear(target(), *g, b)) return;
  D2D1_MATRIX_3X2_F m{g->transform.m11, g->transform.m12, g->transform.m21,
                      g->transform.m22, g->transform.dx,  g->transform.dy};
  b->SetTransform(&m);
  state_.fill_brush = b;
}

void graphics::set_fill_radial(const gool::radial_brush* g) {
  sys::com_ptr<ID2D1Brush> b;
  if (!g || !radial_cache_.radial(target(), *g, b)) return;
  D2D1_MATRIX_3X2_F m{g->transform.m11, g->transform.m12, g->transform.m21,
                      g->transform.m22, g->transform.dx,  g->transform.dy};
  b->SetTransform(&m);
  state_.fill_brush = b;
}

// Strokes and the rectangle fill use the gradient as it is: the identity is set for the same reason.
void graphics::set_stroke_linear(const gool::linear_brush* g) {
  sys::com_ptr<ID2D1Brush> b;
  if (!g || !linear_cache_.linear(target(), *g, b)) return;
  static constexpr D2D1_MATRIX_3X2_F identity{1, 0, 0, 1, 0, 0};
  b->SetTransform(&identity);
  state_.stroke_brush = b;
}

void graphics::set_stroke_radial(const gool::radial_brush* g) {
  sys::com_ptr<ID2D1Brush> b;
  if (!g || !radial_cache_.radial(target(), *g, b)) return;
  static constexpr D2D1_MATRIX_3X2_F identity{1, 0, 0, 1, 0, 0};
  b->SetTransform(&identity);
  state_.stroke_brush = b;
}

void graphics::set_fill_image(gool::image* img) {
  if (!img) return;
  gool::size s = img->size();
  sys::com_ptr<ID2D1BitmapBrush> b;
  // The state holds its own reference, so the fill survives when the ring gives the brush's slot
  // to another pattern.
  if (image_brush(img, gool::rect(0, 0, s.x, s.y), b)) state_.fill_brush = b.get();
}

// Shapes: the fill first, then the stroke.

void graphics::rectangle(gool::pointf o, gool::sizef s, bool stroke, bool fill) {
  ID2D1RenderTarget* t = target();
  if (!t) return;
  D2D1_RECT_F r{o.x, o.y, o.x + s.x, o.y + s.y};
  if (fill && state_.fill_brush) t->FillRectangle(&r, state_.fill_brush.get());
  if (stroke && state_.stroke_brush && state_.stroke_width > 0)
    t->DrawRectangle(&r, state_.stroke_brush.get(), state_.stroke_width, stroke_style());
}

void graphics::ellipse(gool::pointf c, gool::sizef radii, bool stroke, bool fill) {
  ID2D1RenderTarget* t = target();
  if (!t) return;
  D2D1_ELLIPSE e{pt(c), radii.x, radii.y};
  if (fill && state_.fill_brush) t->FillEllipse(&e, state_.fill_brush.get());
  if (stroke && state_.stroke_brush && state_.stroke_width > 0)
    t->DrawEllipse(&e, state_.stroke_brush.get(), state_.stroke_width, stroke_style());
}

void graphics::draw_path(gool::path* gp, bool stroke, bool fill) {
  // Only this backend's own path type can supply a geometry. The cast gives null for any other
  // kind and for a null path, and nothing is drawn.
  auto* p = dynamic_cast<path*>(gp);
  ID2D1RenderTarget* t = target();
  if (!p || !t || p->is_empty()) return;
  ID2D1PathGeometry* g = p->geometry();
  if (fill && state_.fill_brush) t->FillGeometry(g, state_.fill_brush.get(), nullptr);
  if (stroke && state_.stroke_brush && state_.stroke_width > 0)
    t->DrawGeometry(g, state_.stroke_brush.get(), state_.stroke_width, stroke_style());
}

// Goes through a temporary path, so the conditions on brushes and stroke width are those of
// draw_path().
void graphics::polygon(tool::slice<gool::pointf> points, bool stroke, bool fill) {
  tool::handle<gool::path> p = create_path();
  p->add_polygon(points, true);
  draw_path(p, stroke, fill);
}

void graphics::line(gool::pointf a, gool::pointf b) {
  ID2D1RenderTarget* t = target();
  if (t && state_.stroke_brush && state_.stroke_width > 0)
    t->DrawLine(pt(a), pt(b), state_.stroke_brush.get(), state_.stroke_width, stroke_style());
}

// Independent of the state's pen: the colour, the width and the default style decide everything,
// and the state's stroke brush stays as it was.
void graphics::line_color(gool::pointf a, gool::pointf b, gool::argb c, int32_t width) {
  sys::com_ptr<ID2D1Brush> brush;
  if (solid_brush(c, brush))
    target()->DrawLine(pt(a), pt(b), brush.get(), float(width), default_stroke_style());
}

// False means that no brush could be made and nothing was drawn.
bool graphics::stroke_ellipse_color(gool::pointf centre, gool::sizef radii, gool::argb c, int32_t width) {
  sys::com_ptr<ID2D1Brush> brush;
  if (!solid_brush(c, brush)) return false;
  D2D1_ELLIPSE e{pt(centre), radii.x, radii.y};
  target()->DrawEllipse(&e, brush.get(), float(width), default_stroke_style());
  return true;
}

void graphics::stroke_path_color(gool::path* gp, gool::argb c, float width) {
  auto* p = dynamic_cast<path*>(gp);
  sys::com_ptr<ID2D1Brush> brush;
  // The brush is made last, so a path with no geometry costs no device object.
  if (!p || !p->geometry() || !solid_brush(c, brush)) return;
  target()->DrawGeometry(p->geometry(), brush.get(), width, default_stroke_style());
}

void graphics::fill_path_color(gool::argb c, gool::path* gp) {
  auto* p = dynamic_cast<path*>(gp);
  sys::com_ptr<ID2D1Brush> brush;
  if (!p || !p->geometry() || !solid_brush(c, brush)) return;
  target()->FillGeometry(p->geometry(), brush.get(), nullptr);
}

void graphics::fill_rect_color(gool::argb c, const gool::rect& r) {
  sys::com_ptr<ID2D1Brush> brush;
  if (!solid_brush(c, brush)) return;
  D2D1_RECT_F f = rect_of(r);
  target()->FillRectangle(&f, brush.get());
}

void graphics::fill_round_rect_color(gool::argb c, const gool::rect& r, gool::size radii) {
  sys::com_ptr<ID2D1Brush> brush;
  if (!solid_brush(c, brush)) return;
  D2D1_ROUNDED_RECT f{rect_of(r), float(radii.x), float(radii.y)};
  target()->FillRoundedRectangle(&f, brush.get());
}

void graphics::fill_rect_gradient(const gool::brush* g, const gool::rect& r) {
  ID2D1RenderTarget* t = target();
  if (!g || !t) return;
  sys::com_ptr<ID2D1Brush> b;
  bool ok = false;
  // The kind decides which cache is asked and makes the downcast valid. A brush of another kind
  // leaves `ok` false and draws nothing.
  if (g->kind() == gool::BRUSH_LINEAR)
    ok = linear_cache_.linear(t, static_cast<const gool::linear_brush&>(*g), b);
  else if (g->kind() == gool::BRUSH_RADIAL)
    ok = radial_cache_.radial(t, static_cast<const gool::radial_brush&>(*g), b);
  if (!ok) return;
  static constexpr D2D1_MATRIX_3X2_F identity{1, 0, 0, 1, 0, 0};
  b->SetTransform(&identity);
  D2D1_RECT_F f = rect_of(r);
  t->FillRectangle(&f, b.get());
}

// The caps add half a width at each end of a dash, so the dash pattern is shortened by one width:
// what shows is `dash` pixels of line and `period - dash` of gap.
void graphics::dashed_line(gool::pointf a, gool::pointf b, gool::argb c, float w, int32_t dash,
                           int32_t period, float phase) {
  ID2D1RenderTarget* t = target();
  ID2D1Factory* f = d2d_factory();
  if (!t || !f || c.alpha == 0 || !(w > 0)) return;
  sys::com_ptr<ID2D1Brush> brush;
  if (!solid_brush(c, brush)) return;
  // In stroke widths, as Direct2D counts them. With a dash of 6, a period of 10 and a width of 2
  // this gives 2 and 3, that is 4 pixels of line and 6 of gap. The caps add 1 pixel at each end,
  // so 6 and 4 show. A dash equal to the width gives 0, and the caps alone form it.
  float dashes[2] = {dash / w - 1, (period - dash) / w + 1};
  sys::com_ptr<ID2D1StrokeStyle> style;
  if (!std::isfinite(phase)) phase = 0;
  // The ends of the line are flat, so it does not run past its two points; only the dashes inside
  // have caps, square up to a width of 2 and round above. The offset of minus one half makes room
  // for the first dash's cap, so with phase 0 the visible dash begins at the start of the line.
  D2D1_STROKE_STYLE_PROPERTIES p{D2D1_CAP_STYLE_FLAT,
                                 D2D1_CAP_STYLE_FLAT,
                                 w <= 2 ? D2D1_CAP_STYLE_SQUARE : D2D1_CAP_STYLE_ROUND,
                                 D2D1_LINE_JOIN_MITER,
                                 4.0f,
                                 D2D1_DASH_STYLE_CUSTOM,
                                 phase - 0.5f};
  // A dash shorter than the caps would be negative: such patterns draw solid rather than nothing.
  if (dashes[0] < 0) dashes[0] = 0;
  // If Direct2D refuses the pattern, the null style still draws the border, as a solid line.
  if (FAILED(f->CreateStrokeStyle(&p, dashes, 2, style.put()))) style.reset();
  t->DrawLine(pt(a), pt(b), brush.get(), w, style.get());
}

void graphics::draw_styled_vline(const gool::rect& r, gool::argb c, int32_t dash, int32_t period, float phase) {
  float x = r.left + (r.right - r.left) * 0.5f;
  dashed_line({x, float(r.top)}, {x, float(r.bottom)}, c, float(r.width()), dash, period, phase);
}

// The same with the axes exchanged: the height is the line's width, and the dashes run from left
// to right.
void graphics::draw_styled_hline(const gool::rect& r, gool::argb c, int32_t dash, int32_t period, float phase) {
  float y = r.top + (r.bottom - r.top) * 0.5f;
  dashed_line({float(r.left), y}, {float(r.right), y}, c, float(r.height()), dash, period, phase);
}

}  // namespace d2d
