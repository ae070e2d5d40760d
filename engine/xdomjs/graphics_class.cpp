// The script class Graphics ("Graphics2D"): canvas-like drawing calls on one surface, in
// device-independent pixels, with the paint state kept in the native so a canvas surface made
// again after a paint comes back with the script's paints.
#include "xdomjs/graphics_class.h"

#include <cmath>
#include "graphics/color.h"
#include "graphics/ports/application.h"
#include "layout/layout_style.h"
#include "paint/box_painter.h"
#include "paint/element_painter.h"
#include "paint/filter_graph.h"
#include "paint/script_text_layout.h"
#include "style/values/filter_values.h"
#include "style/values/value_parser.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/function_list.h"

namespace qjs {

// ---- the native --------------------------------------------------------------------------------

xgraphics::xgraphics(html::view* v, html::element* el, gool::graphics* surface)
    : surface_(surface), view_(v), element_(el) {}

// No surface is made here; the first call of surface() makes it over the bitmap. Without an
// element there is no view either, and dpi() then answers 96.
xgraphics::xgraphics(html::element* el, gool::size size) : on_bitmap(true), element_(el) {
  if (el) view_ = el->get_view();
  bitmap_ = new gool::bitmap(size, true, true);
}

// Null once the view is gone. The result carries no reference, so callers test it and use it at
// once.
html::view* xgraphics::view() const { return view_.lock().ptr(); }

// Each axis falls back to 96 on its own, the value at which one DIP is one device pixel.
gool::sizef xgraphics::dpi() const {
  html::view* v = view();
  html::resolution_pair r = v ? v->resolution() : html::resolution_pair();
  return gool::sizef(float(r.x > 0 ? r.x : 96), float(r.y > 0 ? r.y : 96));
}

// A surface handed in, or made earlier, is returned as it is. Otherwise one is made over the
// bitmap, and null comes back when there is no valid bitmap or no application. Drawing members
// take null as "do nothing".
gool::graphics* xgraphics::surface() {
  if (surface_) return surface_.ptr();
  if (!bitmap_ || !bitmap_->is_valid()) return nullptr;
  gool::application* app = gool::get_application();
  if (!app) return nullptr;
  surface_ = app->surface_for(bitmap_, gool::argb::from_value(0), false);
  if (!surface_) return nullptr;
  // A new surface has no script layers on it, so the count that popLayer relies on starts again.
  layers = 0;
  // Asked once for each surface made, not for each drawing call.
  if (html::element* el = element())
    if (html::view* v = view()) v->refresh(el);
  apply_state(surface_);
  return surface_.ptr();
}

// Only the drawing targets and the current path go. Colours, line settings, dashes and font stay
// in the native, ready for apply_state. Until a bitmap is set again, surface() answers null and
// drawing calls have no effect.
void xgraphics::detach_canvas() {
  surface_ = nullptr;
  bitmap_ = nullptr;
  path = nullptr;
}

// A null colour becomes value 0, whose alpha is 0, so it paints as transparent.
gool::argb color_pixel(tool::color c) {
  if (c.is_null()) return gool::argb::from_value(0);
  return gool::color_to_argb(c);
}

// Meant for a surface just made: the scale multiplies into the current transform, so a second call
// would scale twice. At 144 dpi the factor is 144 / 96 = 1.5, and 10 DIPs cover 15 pixels. A cap
// or join of -1 means none was recognised and goes out as 0. The font is not sent here, since
// fillText reads it for each text.
void xgraphics::apply_state(gool::graphics* g) {
  if (!g) return;
  gool::sizef d = dpi();
  g->scale(gool::sizef(d.x / 96.0f, d.y / 96.0f));
  g->set_stroke_color(color_pixel(stroke_color));
  g->set_line_cap(line_cap < 0 ? 0 : line_cap);
  g->set_line_join(line_join < 0 ? 0 : line_join, 4.0f);
  g->set_stroke_width(stroke_width);
  if (!dashes.empty()) g->set_dash_pattern(tool::slice<float>(dashes.data(), dashes.size()), 0);
  g->set_fill_color(color_pixel(fill_color));
}

// ---- the class ----------------------------------------------------------------------------------

namespace {

void finalize_graphics(JSRuntime*, JSValue val);

}  // namespace

script_class graphics_class{"Graphics", &finalize_graphics};

namespace {

// Drops the one reference this script object held; other Graphics objects over the same native
// keep theirs.
void finalize_graphics(JSRuntime*, JSValue val) {
  if (auto* g = static_cast<xgraphics*>(JS_GetOpaque(val, graphics_class.id))) g->release();
}

// Throws for a foreign receiver and for a Graphics that a script constructed, which has no native.
// Call it inside member(), which turns the throw into a script exception.
xgraphics* native_of(JSContext*, JSValueConst this_val) {
  auto* g = static_cast<xgraphics*>(JS_GetOpaque(this_val, graphics_class.id));
  if (!g) throw om::type_error("Graphics expected");
  return g;
}

// A missing or undefined argument gives the default, while null converts to 0 and text that is no
// number to NaN, which callers must reject. Conversion can run script code such as valueOf, and
// its exception is passed on as js_error.
float number_arg(JSContext* ctx, int argc, JSValueConst* argv, int i, float def = 0) {
  if (i >= argc || JS_IsUndefined(argv[i])) return def;
  double d = 0;
  if (JS_ToFloat64(ctx, &d, argv[i])) throw om::js_error();
  return float(d);
}

// A member that draws: the body gets the native and its surface (null without one) and the
// member answers a new Graphics over the same native.
template <typename F>
JSValue drawing(JSContext* ctx, JSValueConst this_val, F&& body) {
  // A return inside the body leaves only the body, so a call that drew nothing still answers a
  // Graphics and a chain of calls goes on. A throw skips the wrapping.
  return member(ctx, [&] {
    xgraphics* g = native_of(ctx, this_val);
    body(g);
    return wrap_graphics(ctx, g);
  });
}

gool::pointf pt(JSContext* ctx, int argc, JSValueConst* argv, int i) {
  return gool::pointf(number_arg(ctx, argc, argv, i), number_arg(ctx, argc, argv, i + 1));
}

JSValue g_clear_rect(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return drawing(ctx, t, [&](xgraphics* g) {
    float x = number_arg(ctx, argc, argv, 0), y = number_arg(ctx, argc, argv, 1), w = number_arg(ctx, argc, argv, 2),
          h = number_arg(ctx, argc, argv, 3);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return;
    gool::graphics* s = g->surface();
    if (!s) return;
    // Clamping to 1e9 keeps the rounding and the sums below within int32: the largest sum is 2e9.
    // Position and size are rounded separately, so x = 10.4 and w = 5.3 clear from 10 to 15.
    auto r = [](float v) { return int32_t(std::lround(std::fmax(std::fmin(v, 1e9f), -1e9f))); };
    s->clear_rect(gool::rect(r(x), r(y), r(x) + r(w), r(y) + r(h)));
  });
}

// The old path is dropped, not emptied. Without an application the path becomes null, and the path
// members then do nothing.
JSValue g_begin_path(JSContext* ctx, JSValueConst t, int, JSValueConst*) {
  return drawing(ctx, t, [&](xgraphics* g) {
    gool::application* app = gool::get_application();
    g->path = app ? app->create_path() : nullptr;
  });
}

// Path members: nothing without a current path, and nothing for coordinates that are no numbers.
template <typename F>
JSValue path_member(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv, int count, F&& body) {
  return drawing(ctx, t, [&](xgraphics* g) {
    // Room for eight numbers, so count must not be larger. They are converted before the path is
    // tested: a value that cannot be converted throws even when there is no current path.
    float v[8] = {};
    for (int i = 0; i < count; ++i) {
      v[i] = number_arg(ctx, argc, argv, i);
      if (!std::isfinite(v[i])) return;
    }
    if (g->path) body(g->path.ptr(), v);
  });
}

JSValue g_move_to(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return path_member(ctx, t, argc, argv, 2, [](gool::path* p, float* v) { p->move_to({v[0], v[1]}, false); });
}
JSValue g_line_to(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return path_member(ctx, t, argc, argv, 2, [](gool::path* p, float* v) { p->line_to({v[0], v[1]}, false); });
}
JSValue g_quadratic(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  // Scripts give the control point first and the end point last, while quad_to takes the end
  // first: (1, 2, 3, 4) becomes quad_to({3, 4}, {1, 2}).
  return path_member(ctx, t, argc, argv, 4,
                     [](gool::path* p, float* v) { p->quad_to({v[2], v[3]}, {v[0], v[1]}, false); });
}
JSValue g_bezier(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return path_member(ctx, t, argc, argv, 6, [](gool::path* p, float* v) {
    // The same turn of order as in g_quadratic: the end point, last in the script's call, goes
    // first, and the two control points follow.
    p->cubic_to({v[4], v[5]}, {v[0], v[1]}, {v[2], v[3]}, false);
  });
}
JSValue g_arc_to(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return path_member(ctx, t, argc, argv, 5,
                     [](gool::path* p, float* v) { p->arc_to({v[0], v[1]}, {v[2], v[3]}, v[4]); });
}
JSValue g_close_path(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return path_member(ctx, t, argc, argv, 0, [](gool::path* p, float*) { p->close_figure(); });
}

// Unlike the members built on path_member, an arc starts a path when there is none.
JSValue g_arc(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return drawing(ctx, t, [&](xgraphics* g) {
    float v[5];
    for (int i = 0; i < 5; ++i) {
      v[i] = number_arg(ctx, argc, argv, i);
      if (!std::isfinite(v[i])) return;
    }
    bool anticlockwise = argc > 5 && JS_ToBool(ctx, argv[5]) > 0;
    if (!g->path)
      if (gool::application* app = gool::get_application()) g->path = app->create_path();
    if (!g->path) return;
    // The native takes a start angle and a signed sweep. An anticlockwise arc needs a negative
    // one, so from 0 to 1.571 the sweep is 1.571 - 6.283 = -4.712, the long way round.
    float sweep = v[4] - v[3];
    if (anticlockwise && sweep > 0) sweep -= float(2 * M_PI);
    g->path->add_arc({v[0], v[1]}, {v[2], v[2]}, v[3], sweep);
  });
}

JSValue g_ellipse(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return drawing(ctx, t, [&](xgraphics* g) {
    float v[7];
    for (int i = 0; i < 7; ++i) {
      v[i] = number_arg(ctx, argc, argv, i);
      if (!std::isfinite(v[i])) return;
    }
    bool anticlockwise = argc > 7 && JS_ToBool(ctx, argv[7]) > 0;
    // An ellipse needs a surface and a path already begun; it makes no path of its own, as g_arc
    // does.
    if (!g->surface() || !g->path) return;
    float sweep = v[6] - v[5];
    if (anticlockwise && sweep > 0) sweep -= float(2 * M_PI);
    g->path->add_arc({v[0], v[1]}, {v[2], v[3]}, v[5], sweep);
  });
}

JSValue g_rect(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return path_member(ctx, t, argc, argv, 4, [](gool::path* p, float* v) { p->add_rect({v[0], v[1]}, {v[2], v[3]}); });
}

// A Path argument wins over the current path; any other argument is passed over and the current
// path is drawn. That path stays afterwards, so it can be filled too.
JSValue g_stroke(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return drawing(ctx, t, [&](xgraphics* g) {
    gool::path* p = argc > 0 ? unwrap_path(ctx, argv[0]) : nullptr;
    if (!p) p = g->path.ptr();
    gool::graphics* s = g->surface();
    if (s && p) s->draw_path(p, true, false);
  });
}

JSValue g_fill(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return drawing(ctx, t, [&](xgraphics* g) {
    gool::path* p = argc > 0 ? unwrap_path(ctx, argv[0]) : nullptr;
    // The rule moves with the path: fill("nonzero") has it first, fill(path, "nonzero") second.
    JSValueConst rule = p ? arg(argc, argv, 1) : arg(argc, argv, 0);
    if (!p) p = g->path.ptr();
    tool::string rule_text = JS_IsUndefined(rule) ? tool::string() : value_to_string(ctx, rule);
    gool::graphics* s = g->surface();
    if (!s) return;
    // Mode 1 is nonzero and 0 is even-odd, the same numbers g_draw uses. Here anything but
    // "nonzero", also no rule at all, gives 0, whereas g_draw falls back to 1.
    s->set_fill_mode(rule_text == "nonzero" ? 1 : 0);
    if (p) s->draw_path(p, false, true);
  });
}

// Serves strokeRect and fillRect. It draws straight on the surface and leaves the current path
// alone.
template <bool stroke>
JSValue g_rectangle(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return drawing(ctx, t, [&](xgraphics* g) {
    float v[4];
    for (int i = 0; i < 4; ++i) {
      v[i] = number_arg(ctx, argc, argv, i);
      if (!std::isfinite(v[i])) return;
    }
    if (gool::graphics* s = g->surface()) s->rectangle({v[0], v[1]}, {v[2], v[3]}, stroke, !stroke);
  });
}

JSValue g_fill_text(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return drawing(ctx, t, [&](xgraphics* g) {
    tool::ustring text = argc > 0 ? value_to_wstring(ctx, argv[0]) : tool::ustring();
    gool::pointf at = pt(ctx, argc, argv, 1);
    if (argc > 3) number_arg(ctx, argc, argv, 3);
    gool::graphics* s = g->surface();
    gool::application* app = gool::get_application();
    if (!s || !app || !std::isfinite(at.x) || !std::isfinite(at.y)) return;
    // Text is laid out in the view's document, styled like its own text; without a view the
    // application's layout reads as empty.
    html::view* v = g->view();
    tool::handle<gool::text_layout> layout = v ? html::make_view_text_layout(v, text()) : app->create_text_layout(text());
    if (!layout) return;
    // The font is kept as the script wrote it and becomes a style here: "bold 16px serif" turns
    // into "font:bold 16px serif".
    if (!g->font.is_empty()) layout->set_style((tool::ustring(u"font:") + g->font)());
    layout->set_width(10000);
    layout->draw(s, at, color_pixel(g->fill_color).value());
  });
}

// ---- paint properties ------------------------------------------------------------------------------

JSValue empty_text(JSContext* ctx, JSValueConst) { return JS_NewString(ctx, ""); }

// Serves strokeStyle and fillStyle. Without a surface the value is dropped and nothing is kept for
// later. A value that is neither brush, text nor colour object leaves the colour null, which
// paints as transparent.
template <bool stroke>
JSValue set_style(JSContext* ctx, JSValueConst t, JSValueConst v) {
  return member(ctx, [&] {
    xgraphics* g = native_of(ctx, t);
    gool::graphics* s = g->surface();
    if (!s) return JS_UNDEFINED;
    // A brush goes to the surface alone. stroke_color and fill_color keep the last plain colour,
    // and that is what fillText and apply_state read.
    if (gool::brush* b = unwrap_brush(ctx, v)) {
      // A stroke brush is set together with its pen, so the current width, cap and join go with
      // it.
      if (stroke)
        s->set_stroke_brush(b, g->stroke_width, g->line_cap < 0 ? 0 : g->line_cap,
                            g->line_join < 0 ? 0 : g->line_join, 4.0f);
      else
        s->set_fill_brush(b);
      return JS_UNDEFINED;
    }
    tool::color c;
    if (JS_IsString(v)) {
      c = tool::parse_color(value_to_string(ctx, v)());
    } else if (is_color_object(ctx, v)) {
      c = script_to_color(ctx, v);
    }
    (stroke ? g->stroke_color : g->fill_color) = c;
    if (stroke)
      s->set_stroke_color(color_pixel(c));
    else
      s->set_fill_color(color_pixel(c));
    return JS_UNDEFINED;
  });
}

// The answer is 0 whatever width was set; the width in use is in stroke_width. The receiver is
// still checked, and a surface is made when it is due.
JSValue get_zero(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] {
    native_of(ctx, t)->surface();
    return JS_NewInt32(ctx, 0);
  });
}

JSValue set_line_width(JSContext* ctx, JSValueConst t, JSValueConst v) {
  return member(ctx, [&] {
    xgraphics* g = native_of(ctx, t);
    double w = 0;
    if (JS_ToFloat64(ctx, &w, v)) throw om::js_error();
    gool::graphics* s = g->surface();
    // NaN, infinite and negative widths are ignored and the old one stays; 0 is accepted. The
    // native's copy and the surface change together, so a surface made later gets the same width.
    if (!s || !std::isfinite(w) || w < 0) return JS_UNDEFINED;
    g->stroke_width = float(w);
    s->set_stroke_width(float(w));
    return JS_UNDEFINED;
  });
}

// Each argument is one dash length, so (4, 2) gives the pattern {4, 2}. Unlike the drawing members
// it answers true, or false without a surface, and so cannot be chained.
JSValue g_set_line_dash(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    xgraphics* g = native_of(ctx, t);
    std::vector<float> d;
    for (int i = 0; i < argc; ++i) d.push_back(number_arg(ctx, argc, argv, i));
    gool::graphics* s = g->surface();
    if (!s) return JS_FALSE;
    // A bad length becomes 0 and is not removed, since removing it would swap dashes and gaps for
    // the lengths after it.
    for (float& x : d)
      if (!std::isfinite(x) || x < 0) x = 0;
    g->dashes = d;
    // An empty list goes back to style 0, and apply_state likewise sends no pattern for it.
    if (d.empty())
      s->set_dash_style(0);
    else
      s->set_dash_pattern(tool::slice<float>(d.data(), d.size()), 0);
    return JS_TRUE;
  });
}

// The position in each list is the number the surface is given, so the order must not change:
// "round" is 2 in both.
constexpr const char* cap_names[] = {"butt", "square", "round"};
constexpr const char* join_names[] = {"miter", "bevel", "round"};

template <bool cap>
JSValue get_keyword(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] {
    xgraphics* g = native_of(ctx, t);
    int32_t v = cap ? g->line_cap : g->line_join;
    // -1 is what set_keyword stores for a name it does not know, and it reads back as empty text.
    if (v < 0) return JS_NewString(ctx, "");
    return JS_NewString(ctx, v <= 2 ? (cap ? cap_names : join_names)[v] : "{unknown}");
  });
}

// An unknown name does not keep the old setting: -1 is stored and the surface gets 0, which is
// "butt" or "miter".
template <bool cap>
JSValue set_keyword(JSContext* ctx, JSValueConst t, JSValueConst val) {
  return member(ctx, [&] {
    xgraphics* g = native_of(ctx, t);
    tool::string name = value_to_string(ctx, val);
    gool::graphics* s = g->surface();
    if (!s) return JS_UNDEFINED;
    int32_t v = -1;
    for (int i = 0; i < 3; ++i)
      if (name == (cap ? cap_names : join_names)[i]) v = i;
    if (cap) {
      g->line_cap = v;
      s->set_line_cap(v < 0 ? 0 : v);
    } else {
      g->line_join = v;
      s->set_line_join(v < 0 ? 0 : v, 4.0f);
    }
    return JS_UNDEFINED;
  });
}

// The text is not checked here and is kept only while there is a surface. It takes effect with the
// next fillText.
JSValue set_font(JSContext* ctx, JSValueConst t, JSValueConst val) {
  return member(ctx, [&] {
    xgraphics* g = native_of(ctx, t);
    tool::ustring f = value_to_wstring(ctx, val);
    if (g->surface()) g->font = f;
    return JS_UNDEFINED;
  });
}

// ---- state and transforms -----------------------------------------------------------------------------

JSValue g_save(JSContext* ctx, JSValueConst t, int, JSValueConst*) {
  // save and restore work on the surface's own stack. The native's fields, such as fill_color and
  // font, are not part of what is saved.
  return drawing(ctx, t, [&](xgraphics* g) {
    if (gool::graphics* s = g->surface()) s->save_state();
  });
}
JSValue g_restore(JSContext* ctx, JSValueConst t, int, JSValueConst*) {
  return drawing(ctx, t, [&](xgraphics* g) {
    if (gool::graphics* s = g->surface()) s->restore_state();
  });
}

// A centre given as two script numbers, else (0, 0).
gool::pointf centre(JSValueConst a, JSValueConst b, bool present) {
  // Both values must be numbers already; nothing is converted. Minus infinity becomes 0, while
  // plus infinity and NaN pass through and make the caller's finite() test fail.
  double x = 0, y = 0;
  if (!present || !script_number(a, x) || !script_number(b, y)) return {0, 0};
  if (std::isinf(x) && x < 0) x = 0;
  if (std::isinf(y) && y < 0) y = 0;
  return gool::pointf(float(x), float(y));
}

bool finite(std::initializer_list<float> v) {
  for (float f : v)
    if (!std::isfinite(f)) return false;
  return true;
}

// The centre counts only when all four arguments are given; with three it is (0, 0).
JSValue g_scale(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return drawing(ctx, t, [&](xgraphics* g) {
    float sx = number_arg(ctx, argc, argv, 0), sy = number_arg(ctx, argc, argv, 1);
    gool::pointf c = centre(arg(argc, argv, 2), arg(argc, argv, 3), argc >= 4);
    gool::graphics* s = g->surface();
    if (!s || !finite({sx, sy, c.x, c.y})) return;
    // Moving to the centre, scaling and moving back keeps the centre fixed. With scale(2, 2, 10,
    // 10) the point 10 stays at 10, and 15 goes to 10 + 2 * 5 = 20.
    s->translate(c);
    s->scale({sx, sy});
    s->translate({-c.x, -c.y});
  });
}

JSValue g_translate(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return drawing(ctx, t, [&](xgraphics* g) {
    gool::pointf d = pt(ctx, argc, argv, 0);
    gool::graphics* s = g->surface();
    if (s && finite({d.x, d.y})) s->translate(d);
  });
}

// The angle goes to the surface as given. The centre needs both its numbers, so with fewer than
// three arguments the turn is about (0, 0).
JSValue g_rotate(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return drawing(ctx, t, [&](xgraphics* g) {
    float a = number_arg(ctx, argc, argv, 0);
    gool::pointf c = centre(arg(argc, argv, 1), arg(argc, argv, 2), argc >= 3);
    gool::graphics* s = g->surface();
    if (s && finite({a, c.x, c.y})) s->rotate(a, c);
  });
}

// transform multiplies into the current matrix; setTransform resets it first. Missing numbers read
// as 0 and not as the identity's values, so a script has to pass all six.
template <bool reset>
JSValue g_transform(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return drawing(ctx, t, [&](xgraphics* g) {
    float v[6];
    for (int i = 0; i < 6; ++i) v[i] = number_arg(ctx, argc, argv, i);
    gool::graphics* s = g->surface();
    if (!s || !finite({v[0], v[1], v[2], v[3], v[4], v[5]})) return;
    if (reset) s->reset_transform();
    s->transform(gool::matrix{v[0], v[1], v[2], v[3], v[4], v[5]});
  });
}

// ---- gradients, layers, drawing objects ----------------------------------------------------------------

JSValue g_linear_gradient(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  // Touches neither receiver nor surface, so the brush can be used with any Graphics. An explicit
  // undefined counts as 0 here, unlike in Brush.createLinearGradient.
  return member(ctx, [&] {
    tool::handle<gool::brush> b(new gool::linear_brush(number_arg(ctx, argc, argv, 0), number_arg(ctx, argc, argv, 1),
                                                       number_arg(ctx, argc, argv, 2), number_arg(ctx, argc, argv, 3)));
    return wrap_brush(ctx, b);
  });
}

// Takes x, y and one radius, used for both axes.
JSValue g_radial_gradient(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    float r = number_arg(ctx, argc, argv, 2);
    tool::handle<gool::brush> b(new gool::radial_brush(number_arg(ctx, argc, argv, 0), number_arg(ctx, argc, argv, 1), r, r));
    return wrap_brush(ctx, b);
  });
}

// Tests without converting, so "0.5" as text is no number. pushLayer uses this to tell an opacity
// from a filter.
bool is_number(JSValueConst v) {
  double d;
  return script_number(v, d);
}

// Scales 0..1 to a byte and cuts the fraction: 0.5 gives 127.5 and so 127. NaN and infinities
// count as 255. With limit set, 2 gives 255; without it only the low eight bits are kept.
uint8_t opacity_byte(JSContext* ctx, JSValueConst v, bool limit) {
  double d = 1;
  if (JS_ToFloat64(ctx, &d, v)) throw om::js_error();
  double b = std::trunc(d * 255);
  if (!std::isfinite(b)) b = 255;
  if (limit) b = std::fmax(0, std::fmin(255, b));
  return uint8_t(int64_t(b) & 0xFF);
}

// A filter argument: CSS filter text, or an array of such texts, read for the Graphics's element.
// False for anything else; a text that is no filter list gives no filters.
bool filter_argument(JSContext* ctx, JSValueConst v, tool::handle<html::filter_v::list_t>& out) {
  tool::array<tool::value> terms;
  // Adds the terms of one text to the shared list, flattening a text that holds several. A text
  // that does not parse adds none and does not stop the rest.
  auto add_text = [&](JSValueConst item) {
    tool::value parsed;
    if (!html::parse_css_value_text(tool::string(), value_to_wstring(ctx, item)(), parsed)) return;
    if (parsed.is_array()) {
      for (const tool::value& t : parsed.get_array()->items) terms.push(t);
    } else {
      terms.push(parsed);
    }
  };
  if (JS_IsString(v)) {
    add_text(v);
  } else if (JS_IsArray(ctx, v) > 0) {
    JSValue len = JS_GetPropertyStr(ctx, v, "length");
    uint32_t n = 0;
    int failed = JS_ToUint32(ctx, &n, len);
    JS_FreeValue(ctx, len);
    if (failed) throw om::js_error();
    // At most 64 items are read, whatever length the array reports. Items that are not text are
    // skipped.
    for (uint32_t i = 0; i < std::min<uint32_t>(n, 64); ++i) {
      JSValue item = JS_GetPropertyUint32(ctx, v, i);
      if (JS_IsException(item)) throw om::js_error();
      if (JS_IsString(item)) add_text(item);
      JS_FreeValue(ctx, item);
    }
  } else {
    return false;
  }
  // Clears what an earlier argument of the same call may have set, so the last filter argument
  // wins and a text without terms leaves no filter.
  out = nullptr;
  if (terms.length()) html::parse_filter_list(out, terms());
  return true;
}

// The callback needs both view and element. When either is missing, or the list holds no filters,
// null comes back and the layer is pushed unfiltered.
gool::layer_filter_fn layer_filter(xgraphics* g, const tool::handle<html::filter_v::list_t>& filters) {
  if (!filters || !html::has_filters(filters) || !g->view() || !g->element()) return nullptr;
  return html::filter_callback(g->view(), g->element(), filters);
}

// A layer shaped by one of the element's boxes, in device pixels of the Graphics's origin.
void push_box_layer(JSContext* ctx, xgraphics* g, gool::graphics* s, const tool::string& spec, uint8_t opacity,
                    const tool::handle<html::filter_v::list_t>& filters) {
  html::element* el = g->element();
  html::view* v = g->view();
  if (!el || !v || g->on_bitmap) throw om::type_error("layer shape is applicable only to element's graphics");
  // The boxes below are read from the layout, so it has to be up to date first.
  el->ensure_layout(v);
  html::element_boxes b = html::boxes_of(el, gool::point(0, 0));
  gool::rect r;
  bool shaped = false;
  // "background-area" is the border box as well, but the only one whose rounded corners may shape
  // the layer.
  if (spec == "background-area") {
    r = b.border;
    shaped = true;
  } else if (spec == "border-box") {
    r = b.border;
  } else if (spec == "padding-box") {
    r = b.padding;
  } else if (spec == "margin-box") {
    r = b.margin;
  } else if (spec == "content-box" || spec == "inner-box") {
    r = b.content;
  } else if (spec == "client-box") {
    gool::rect client = el->client_box(v);
    // Placed at the content box's corner with the size of the client box.
    r = gool::rect(b.content.left, b.content.top, b.content.left + client.width(), b.content.top + client.height());
  } else {
    throw om::type_error("unknown box specifier");
  }
  (void)ctx;
  gool::sizef d = g->dpi();
  gool::sizef k(d.x / 96.0f, d.y / 96.0f);
  // The boxes are in device pixels while the surface counts in DIPs, so the scale is undone for
  // the push and put back after it. At 144 dpi, k is 1.5: a box of 150 would otherwise cover 225
  // pixels. Both calls must stay paired.
  s->scale(gool::sizef(1 / k.x, 1 / k.y));
  gool::layer_filter_fn filter = layer_filter(g, filters);
  tool::handle<gool::path> shape;
  // A filtered layer is pushed as a rectangle, so the rounded path is built only without a filter.
  // Without rounded corners, shape stays null and the plain rectangle is used.
  if (shaped && !filter) {
    html::box_radii rr = html::resolve_radii(html::style_of(v, el), v, el, b.border);
    if (rr.rounded && (shape = s->create_path())) {
      gool::rectf f = gool::to_rectf(b.border);
      shape->add_rounded_rect(f.origin(), f.dimension(), rr.c[0], rr.c[1], rr.c[2], rr.c[3]);
    }
  }
  if (shape)
    s->push_layer_path(shape, 255);
  else if (filter)
    s->push_layer_rect(r, opacity, filter);
  else
    s->push_layer_rect(r, 255, nullptr);
  s->scale(k);
  ++g->layers;
}

// The form is chosen by argument count and type, tested in this order: rectangle, path, image
// mask, box name. Each form that pushes a layer must also add to g->layers, or popLayer will not
// take it off.
JSValue g_push_layer(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return drawing(ctx, t, [&](xgraphics* g) {
    tool::handle<html::filter_v::list_t> filters;
    if (argc >= 4 && argc <= 6) {
      static const char* const names[] = {"x shall be a number", "y shall be a number", "width shall be a number",
                                          "height shall be a number"};
      double v[4];
      for (int i = 0; i < 4; ++i)
        if (!script_number(argv[i], v[i])) throw om::type_error(names[i]);
      uint8_t opacity = 255;
      // Opacity and filter may come in either order. For (0, 0, 100, 50, 0.5, "blur(4px)") the
      // fifth argument gives opacity 127 and the sixth the filter.
      for (int i = 4; i < argc; ++i) {
        if (is_number(argv[i]))
          opacity = opacity_byte(ctx, argv[i], i == 4);
        else
          filter_argument(ctx, argv[i], filters);
      }
      gool::graphics* s = g->surface();
      if (!s || !finite({float(v[0]), float(v[1]), float(v[2]), float(v[3])})) return;
      // Edges are clamped after the sum and cut toward zero, not rounded as in clearRect: x = 1.5
      // with width 2.7 runs from 1 to 4.
      auto i32 = [](double d) { return int32_t(std::fmax(std::fmin(d, 1e9), -1e9)); };
      s->push_layer_rect(gool::rect(i32(v[0]), i32(v[1]), i32(v[0] + v[2]), i32(v[1] + v[3])), opacity,
                         layer_filter(g, filters));
      ++g->layers;
      return;
    }
    if ((argc == 1 || argc == 2) && unwrap_path(ctx, argv[0])) {
      uint8_t opacity = 255;
      if (argc == 2) {
        if (!is_number(argv[1])) throw om::type_error("opacity shall be a float");
        opacity = opacity_byte(ctx, argv[1], true);
      }
      if (gool::graphics* s = g->surface()) {
        s->push_layer_path(unwrap_path(ctx, argv[0]), opacity);
        ++g->layers;
      }
      return;
    }
    // A mask: the layer shows where the image is opaque (true) or where it is transparent (false).
    if ((argc == 2 || argc == 3) && unwrap_image(ctx, argv[0])) {
      uint8_t opacity = 255;
      if (argc == 3) {
        if (!is_number(argv[2])) throw om::type_error("opacity shall be a float");
        opacity = opacity_byte(ctx, argv[2], true);
      }
      bool where_opaque = JS_ToBool(ctx, argv[1]) > 0;
      gool::graphics* s = g->surface();
      gool::image* img = unwrap_image(ctx, argv[0]);
      tool::handle<gool::bitmap> mask = s ? img->get_bitmap(nullptr, img->size()) : nullptr;
      // An image that gives no bitmap pushes nothing and is not counted, so a later popLayer
      // cannot take off a layer that was never added.
      if (s && mask) {
        s->push_layer_image(mask, where_opaque, opacity);
        ++g->layers;
      }
      return;
    }
    if (argc < 1 || argc > 3 || !JS_IsString(argv[0])) throw om::type_error("unrecognized parameters");
    tool::string spec = value_to_string(ctx, argv[0]);
    uint8_t opacity = 255;
    if (argc > 1) {
      // The second argument is an opacity if it is a number, else a filter. A number in third
      // place replaces the opacity.
      if (is_number(argv[1]))
        opacity = opacity_byte(ctx, argv[1], false);
      else
        filter_argument(ctx, argv[1], filters);
    }
    if (argc > 2 && is_number(argv[2])) opacity = opacity_byte(ctx, argv[2], true);
    gool::graphics* s = g->surface();
    if (!s) return;
    push_box_layer(ctx, g, s, spec, opacity, filters);
  });
}

JSValue g_pop_layer(JSContext* ctx, JSValueConst t, int, JSValueConst*) {
  return drawing(ctx, t, [&](xgraphics* g) {
    // Fetched before the count is read, because making a new surface sets layers to 0. The count
    // lets scripts take off only layers they pushed; a popLayer too many does nothing.
    gool::graphics* s = g->surface();
    if (s && g->layers > 0) {
      s->pop_layer();
      --g->layers;
    }
  });
}

// A missing or undefined option leaves out as it was, so callers put the default in it beforehand.
// The result tells whether a value was given.
bool option_number(JSContext* ctx, JSValueConst opts, const char* name, double& out) {
  JSValue v = JS_GetPropertyStr(ctx, opts, name);
  if (JS_IsException(v)) throw om::js_error();
  bool given = !JS_IsUndefined(v);
  if (given && JS_ToFloat64(ctx, &out, v)) {
    JS_FreeValue(ctx, v);
    throw om::js_error();
  }
  JS_FreeValue(ctx, v);
  return given;
}

// The caller owns the value and must free it.
JSValue option_value(JSContext* ctx, JSValueConst opts, const char* name) {
  JSValue v = JS_GetPropertyStr(ctx, opts, name);
  if (JS_IsException(v)) throw om::js_error();
  return v;
}

// A text's box in DIPs placed at (x, y), or with the point at the keypad position `alignment`
// names (1 bottom-left ... 9 top-right); drawn in the fill colour when one is given.
void draw_text(JSContext* ctx, xgraphics* g, gool::graphics* s, gool::text_layout* text, JSValueConst opts,
               double x, double y) {
  tool::color fill;
  int32_t alignment = 0;
  if (JS_IsObject(opts)) {
    JSValue f = option_value(ctx, opts, "fill");
    if (!JS_IsUndefined(f)) {
      // The colour conversion can throw, and the value has to be freed on that way out too.
      try {
        fill = script_to_color(ctx, f);
      } catch (...) {
        JS_FreeValue(ctx, f);
        throw;
      }
    }
    JS_FreeValue(ctx, f);
    JSValue a = option_value(ctx, opts, "alignment");
    bool failed = !JS_IsUndefined(a) && JS_ToInt32(ctx, &alignment, a);
    JS_FreeValue(ctx, a);
    if (failed) throw om::js_error();
  }
  gool::sizef d = g->dpi();
  gool::sizef box = text->box_size();
  // The layout measures in device pixels: at 144 dpi a width of 150 is 100 DIPs.
  double w = box.x * 96.0 / d.x, h = box.y * 96.0 / d.y;
  if (alignment >= 1 && alignment <= 9) {
    // A text of 100 by 20 at (50, 50) with alignment 5 has col 1 and row 1, so it starts at (0,
    // 40). Alignment 7 moves nothing, the same as no alignment.
    int col = (alignment - 1) % 3, row = (alignment - 1) / 3;  // row 0 is the keypad's bottom
    x -= w * col / 2;
    y -= row == 0 ? h : row == 1 ? h / 2 : 0;
  }
  gool::argb c = color_pixel(fill);
  // The move is made in DIPs, and the scale after it cancels the surface's DPI factor, as the
  // layout draws in device pixels. Going back to the saved depth undoes both.
  int depth = s->save_state();
  s->translate({float(x), float(y)});
  s->scale(gool::sizef(96.0f / d.x, 96.0f / d.y));
  text->draw(s, {0, 0}, (c.value() >> 24) ? c.value() : 0);
  s->restore_state_to(depth);
}

// The object is tried as path, text, image and element in turn; a value that is none of these
// draws nothing.
JSValue g_draw(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return drawing(ctx, t, [&](xgraphics* g) {
    JSValueConst what = arg(argc, argv, 0), opts = arg(argc, argv, 1);
    bool has_opts = JS_IsObject(opts);
    double x = 0, y = 0;
    bool stroke = true, fill = true;
    tool::string fill_rule;
    if (has_opts) {
      option_number(ctx, opts, "x", x);
      option_number(ctx, opts, "y", y);
      JSValue s = option_value(ctx, opts, "stroke"), f = option_value(ctx, opts, "fill");
      // Without options both stay true. With options, a flag left out is false, and when both are
      // false the shape is filled: {} fills, {stroke: true} only strokes.
      stroke = JS_ToBool(ctx, s) > 0;
      fill = JS_ToBool(ctx, f) > 0;
      if (!fill) fill = !stroke;
      // For a path the fill option doubles as the rule, where "evenodd" is the one text that
      // matters. For a text the same option is read again in draw_text, as a colour.
      if (!JS_IsUndefined(f)) fill_rule = value_to_string(ctx, f);
      JS_FreeValue(ctx, s);
      JS_FreeValue(ctx, f);
    }
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    gool::graphics* s = g->surface();
    if (!s) return;
    if (gool::path* p = unwrap_path(ctx, what)) {
      // Without options the surface keeps the fill mode it had.
      if (has_opts && fill) s->set_fill_mode(fill_rule == "evenodd" ? 0 : 1);
      s->translate({float(x), float(y)});
      s->draw_path(p, stroke, fill);
      // Moves back by the same amount, as no state was saved here.
      s->translate({float(-x), float(-y)});
      return;
    }
    if (gool::text_layout* text = unwrap_text(ctx, what)) {
      draw_text(ctx, g, s, text, has_opts ? opts : JS_UNDEFINED, x, y);
      return;
    }
    if (gool::image* img = unwrap_image(ctx, what)) {
      gool::size natural = img->size();
      // Defaults are the whole image at its own size, and each option replaces one of them. With
      // {x: 10, width: 50} the image spans 10 to 60 and keeps its natural height.
      double w = natural.x, h = natural.y, sx = 0, sy = 0, sw = natural.x, sh = natural.y, opacity = 1;
      if (has_opts) {
        option_number(ctx, opts, "width", w);
        option_number(ctx, opts, "height", h);
        option_number(ctx, opts, "srcX", sx);
        option_number(ctx, opts, "srcY", sy);
        option_number(ctx, opts, "srcWidth", sw);
        option_number(ctx, opts, "srcHeight", sh);
        option_number(ctx, opts, "opacity", opacity);
      }
      if (!finite({float(w), float(h), float(sx), float(sy), float(sw), float(sh), float(opacity)})) return;
      auto i32 = [](double d) { return int32_t(std::fmax(std::fmin(d, 1e9), -1e9)); };
      s->draw_image_part(img, gool::rectf(float(x), float(y), float(x + w), float(y + h)),
                         gool::rect(i32(sx), i32(sy), i32(sx + sw), i32(sy + sh)),
                         uint8_t(std::fmax(0, std::fmin(255, std::trunc(opacity * 255)))));
      return;
    }
    // An element is drawn whole, its box's top-left at (x, y) in device pixels.
    if (html::element* el = unwrap_any_element(ctx, what)) {
      html::view* v = el->get_view();
      if (!v) return;
      gool::sizef d = g->dpi();
      auto i32 = [](double n) { return int32_t(std::fmax(std::fmin(n, 1e9), -1e9)); };
      int depth = s->save_state();
      // Cancels the DPI scale, since element_draw works in device pixels; x and y are therefore
      // used as pixels, cut to whole numbers.
      s->scale(gool::sizef(96.0f / d.x, 96.0f / d.y));
      html::element_draw(el, v, s, gool::point(i32(x), i32(y)));
      s->restore_state_to(depth);
    }
  });
}

// strokeWidth and setStrokeDash are second names for lineWidth and setLineDash. The table is
// static because the engine may read an entry long after the class is defined.
const JSCFunctionListEntry graphics_members[] = {
    string_entry("[Symbol.toStringTag]", "Graphics2D"),
    function_entry("clearRect", 4, g_clear_rect),
    function_entry("beginPath", 0, g_begin_path),
    function_entry("moveTo", 2, g_move_to),
    function_entry("lineTo", 2, g_line_to),
    function_entry("quadraticCurveTo", 4, g_quadratic),
    function_entry("bezierCurveTo", 6, g_bezier),
    function_entry("arc", 6, g_arc),
    function_entry("arcTo", 5, g_arc_to),
    function_entry("ellipse", 8, g_ellipse),
    function_entry("rect", 4, g_rect),
    function_entry("closePath", 0, g_close_path),
    function_entry("stroke", 1, g_stroke),
    function_entry("fill", 2, g_fill),
    function_entry("fillRect", 4, g_rectangle<false>),
    function_entry("strokeRect", 4, g_rectangle<true>),
    function_entry("fillText", 4, g_fill_text),
    accessor("strokeStyle", empty_text, set_style<true>),
    accessor("fillStyle", empty_text, set_style<false>),
    accessor("lineWidth", get_zero, set_line_width),
    accessor("strokeWidth", get_zero, set_line_width),
    function_entry("setLineDash", 1, g_set_line_dash),
    function_entry("setStrokeDash", 1, g_set_line_dash),
    accessor("lineCap", get_keyword<true>, set_keyword<true>),
    accessor("lineJoin", get_keyword<false>, set_keyword<false>),
    function_entry("save", 0, g_save),
    function_entry("restore", 0, g_restore),
    function_entry("scale", 4, g_scale),
    function_entry("translate", 2, g_translate),
    function_entry("rotate", 3, g_rotate),
    function_entry("transform", 6, g_transform<false>),
    function_entry("setTransform", 6, g_transform<true>),
    accessor("font", empty_text, set_font),
    function_entry("createLinearGradient", 4, g_linear_gradient),
    function_entry("createRadialGradient", 3, g_radial_gradient),
    function_entry("pushLayer", 1, g_push_layer),
    function_entry("popLayer", 0, g_pop_layer),
    function_entry("draw", 2, g_draw),
};

// Scripts get working Graphics objects from canvases, paint handlers and image painters; one they
// construct themselves has no surface and its members throw.
JSValue construct_graphics(JSContext* ctx, JSValueConst new_target, int, JSValueConst*) {
  // Taking the prototype from new_target gives a script subclass its own members. This runs
  // outside member(), so failures are returned as exception values and not thrown.
  JSValue proto = JS_GetPropertyStr(ctx, new_target, "prototype");
  if (JS_IsException(proto)) return proto;
  JSValue obj = JS_NewObjectProtoClass(ctx, proto, graphics_class.id);
  JS_FreeValue(ctx, proto);
  return obj;
}

}  // namespace

// Each call makes a new object with its own reference to the native, so settings made through one
// object are seen through the others. finalize_graphics gives the reference back.
JSValue wrap_graphics(JSContext* ctx, xgraphics* g) {
  if (!g) return JS_NULL;
  JSValue obj = JS_NewObjectClass(ctx, int(graphics_class.id));
  if (JS_IsException(obj)) throw om::js_error();
  g->add_ref();
  JS_SetOpaque(obj, g);
  return obj;
}

// Defining the alias takes over the reference in ctor, so it is not freed here. The atom is ours
// and is freed.
void rename_constructor(JSContext* ctx, JSValueConst ns, const char* name, const char* alias) {
  JSValue ctor = JS_GetPropertyStr(ctx, ns, name);
  JS_DefinePropertyValueStr(ctx, ns, alias, ctor, JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE);
  JSAtom atom = JS_NewAtom(ctx, name);
  JS_DeleteProperty(ctx, ns, atom, 0);
  JS_FreeAtom(ctx, atom);
}

// Graphics comes first because its constructor is the namespace the Image, Color, Path, Text and
// Brush classes are defined on. If it cannot be defined, none of them are.
void define_graphics_classes(JSContext* ctx, JSValueConst global) {
  if (!define_class(ctx, graphics_class, graphics_members, int(std::size(graphics_members)), construct_graphics, 2,
                    global))
    return;
  JSValue ns = JS_GetPropertyStr(ctx, global, "Graphics");
  define_image_class(ctx, ns);
  define_color_class(ctx, ns);
  define_path_class(ctx, ns);
  define_text_class(ctx, ns);
  define_brush_class(ctx, ns);
  JS_FreeValue(ctx, ns);
}

}  // namespace qjs
