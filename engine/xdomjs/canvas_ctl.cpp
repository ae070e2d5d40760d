// The "graphics" behavior: a canvas keeping one bitmap that scripts draw into through Graphics at
// any time, painted as the element's content; and the element paint handlers, which get a
// Graphics over the surface that paints the element.
#include <cmath>
#include "controls/behavior_registry.h"
#include "controls/ctl_factory.h"
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "graphics/image/image_limits.h"
#include "dom/css_property.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/function_list.h"
#include "xdomjs/graphics_class.h"
#include "xdomjs/object_proxy.h"
#include "xdomjs/runtime.h"
#include "xdomjs/xview.h"

namespace qjs {

namespace {

// Holds the state of one canvas: the native with the bitmap, made lazily, and the script members
// handed out while attached. Scripts reach the native through getContext and canvasUpdate, and
// painting only reads what is already there.
class canvas_ctl : public html::ctl {
 public:
  explicit canvas_ctl(html::element* el) : element_(el) {}
  // canvas_of searches the element's behaviors by this name and then casts without a further
  // check, so no other behavior class may return it.
  tool::chars behavior_name() const override { return tool::chars("graphics"); }

  bool attach(html::view* v, html::element* el) override;
  // Scripts may still hold a Graphics over the native, so the native is told to let go of the
  // canvas here instead of being left to die with the control.
  void detach(html::view* v, html::element* el) override {
    members_ = tool::value();
    if (native_) native_->detach_canvas();
    html::ctl::detach(v, el);
  }
  bool get_script_object(tool::value& out) override {
    if (members_.is_undefined()) return false;
    out = members_;
    return true;
  }
  // Does not call graphics(), so a canvas no script has asked a Graphics for has no native and
  // reports false. A canvas whose size was refused also ends here if it has no bitmap.
  bool draw_content(html::view*, html::element*, gool::graphics* g, gool::point at) override {
    if (!native_ || !native_->bitmap()) return false;
    native_->drop_surface();
    g->draw_image(native_->bitmap(), at, 255);
    return true;
  }

  // The canvas native, made on first need with the bitmap's size fixed for the control's life.
  xgraphics* graphics();

 private:
  // Weak because the element keeps its behaviors in its own list; a strong handle back would form
  // a cycle that keeps both alive.
  tool::weak_handle<html::element> element_;
  tool::handle<xgraphics> native_;
  tool::value members_;
};

// A length attribute in device pixels; false when it is absent or no number.
bool length_attribute(html::element* el, uint32_t name, float dpi, int32_t& out) {
  tool::ustring text;
  if (!el->attributes.get(name, text)) return false;
  tool::string narrow = tool::ustring_to_utf8(text());
  char* end = nullptr;
  // strtod stops at the first character that is no part of a number, so "200px" reads as 200. Text
  // without a leading number leaves end at the start and counts as no length.
  double d = std::strtod(narrow.c_str(), &end);
  if (end == narrow.c_str() || !std::isfinite(d)) return false;
  // CSS pixels are 1/96 inch, so 200 at 144 dpi becomes 200 * 144 / 96 = 300 device pixels. The
  // clamp to one billion either way comes before the cast because a double outside the int32_t
  // range has no defined conversion.
  out = int32_t(std::lround(std::fmax(std::fmin(d * dpi / 96.0, 1e9), -1e9)));
  return true;
}

// The first call decides the size and later calls return the same native, so changing the
// attributes or the style afterwards does not resize the bitmap. Returns null once the element is
// gone.
xgraphics* canvas_ctl::graphics() {
  if (native_) return native_;
  tool::handle<html::element> el = element_.lock();
  if (!el) return nullptr;
  html::view* v = el->get_view();
  html::resolution_pair res = v ? v->resolution() : html::resolution_pair();
  int32_t w = 0, h = 0;
  // Both attributes must be readable to count; with only one of them the whole size comes from the
  // content box instead.
  if (length_attribute(el, html::ATTR_WIDTH, float(res.x), w) && length_attribute(el, html::ATTR_HEIGHT, float(res.y), h)) {
  } else {
    gool::rect box = v ? el->content_box(v, 0) : gool::rect();
    w = box.width(), h = box.height();
    // An element not laid out yet, or one without a view, has an empty box; it gets 300 by 150,
    // the default size of an HTML canvas, taken here as device pixels without scaling.
    if (w <= 0 || h <= 0) w = 300, h = 150;
  }
  // Sizes the image limits refuse make a canvas without pixels: it draws nothing.
  if (w < 0 || h < 0 || !gool::image_size_allowed(w, h, "canvas")) w = h = 0;
  native_ = new xgraphics(el, gool::size(w, h));
  return native_;
}

// Walks the linked list of behaviors and gives null when the element has no canvas behavior. The
// pointer is not owning: it is good only while the behavior stays on the element.
canvas_ctl* canvas_of(JSContext* ctx, JSValueConst this_val) {
  html::element* el = this_element(ctx, this_val);
  for (tool::handle<html::ctl> c = el->behaviors; c; c = c->next)
    if (c->behavior_name() == tool::chars("graphics")) return static_cast<canvas_ctl*>(c.ptr());
  return nullptr;
}

JSValue get_context(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    // The argument must already be a string: an object whose toString gives "2d" is refused with
    // null, as is any other context name.
    if (argc < 1 || !JS_IsString(argv[0]) || value_to_string(ctx, argv[0]) != "2d") return JS_NULL;
    canvas_ctl* c = canvas_of(ctx, t);
    xgraphics* g = c ? c->graphics() : nullptr;
    return g ? wrap_graphics(ctx, g) : JS_NULL;
  });
}

// Calls the painter at once with the canvas's Graphics, then asks for a repaint so that
// draw_content shows the result. The painter runs with the canvas element as its this value, and
// gets null when there is no native to draw into.
JSValue canvas_update(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    JSValueConst painter = arg(argc, argv, 0);
    if (!JS_IsFunction(ctx, painter)) throw om::type_error("function expected");
    html::element* el = this_element(ctx, t);
    canvas_ctl* c = canvas_of(ctx, t);
    xgraphics* g = c ? c->graphics() : nullptr;
    // The painter is arbitrary script and may cause the behavior to be detached, so the native is
    // held across the call and the control pointer is not used after it.
    tool::handle<xgraphics> hold(g);
    JSValue gobj = g ? wrap_graphics(ctx, g) : JS_NULL;
    JSValue r = JS_Call(ctx, painter, t, 1, &gobj);
    JS_FreeValue(ctx, gobj);
    // Requested before the exception check, so promise jobs queued by the painter are still run
    // when it throws.
    request_job_pump(ctx);
    if (JS_IsException(r)) throw om::js_error();
    JS_FreeValue(ctx, r);
    if (html::view* v = el->get_view()) v->refresh(el);
    return JS_TRUE;
  });
}

// Reports the laid out content box in CSS pixels, not the bitmap's size: 300 device pixels at 192
// dpi give 300 * 96 / 192 = 150. Without a view the answer is 0, and a resolution that is not
// positive counts as 96.
template <bool vertical>
JSValue get_size(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] {
    html::element* el = this_element(ctx, t);
    html::view* v = el->get_view();
    if (!v) return JS_NewFloat64(ctx, 0);
    gool::rect box = el->content_box(v, 0);
    html::resolution_pair res = v->resolution();
    double px = vertical ? box.height() : box.width(), dpi = vertical ? res.y : res.x;
    return JS_NewFloat64(ctx, px * 96 / (dpi > 0 ? dpi : 96));
  });
}

// Changes the element's runtime style, so the box changes but a bitmap already made keeps its
// size. NaN and infinities are ignored without an error; 120.5 is written as "120.5px".
template <bool vertical>
JSValue set_size(JSContext* ctx, JSValueConst t, JSValueConst val) {
  return member(ctx, [&] {
    html::element* el = this_element(ctx, t);
    double d = 0;
    if (JS_ToFloat64(ctx, &d, val)) throw om::js_error();
    if (!std::isfinite(d)) return JS_UNDEFINED;
    tool::string text = tool::string::format("%gpx", d);
    el->set_runtime_style_text(vertical ? html::css_property::PROP_HEIGHT : html::css_property::PROP_WIDTH,
                               tool::utf8_to_ustring(text())());
    if (html::view* v = el->get_view()) v->refresh(el);
    return JS_UNDEFINED;
  });
}

const JSCFunctionListEntry canvas_members[] = {
    getset_entry("width", get_size<false>, set_size<false>),
    getset_entry("height", get_size<true>, set_size<true>),
    function_entry("getContext", 1, get_context),
    function_entry("canvasUpdate", 1, canvas_update),
};

// Without a script context the control still attaches. members_ then stays undefined and
// get_script_object reports false.
bool canvas_ctl::attach(html::view* v, html::element* el) {
  auto* hv = dynamic_cast<html::host_view*>(v);
  xview* side = hv ? xview::of(hv, false) : nullptr;
  context* cx = side ? side->script_context() : nullptr;
  if (!cx) return true;
  JSContext* ctx = cx->ctx();
  JSValue obj = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, obj, canvas_members, int(std::size(canvas_members)));
  members_ = script_to_value(ctx, obj);
  JS_FreeValue(ctx, obj);
  (void)el;
  return true;
}

class canvas_factory : public html::ctl_factory {
 public:
  canvas_factory() : ctl_factory(tool::chars("graphics")) {}
  tool::handle<html::ctl> create(html::element* el) override { return tool::handle<html::ctl>(new canvas_ctl(el)); }
};

}  // namespace

void install_canvas_behavior() { html::behavior_registry::register_factory(new canvas_factory()); }

// Runs the handler for one layer and returns true only if it finished and gave a truthy value. The
// layer indexes the names below: 0 background, 1 content, 2 foreground, 3 outline.
bool call_paint_handler(context* cx, html::element* el, int layer, gool::graphics* surface, gool::point at) {
  if (!cx || !el || !surface || layer < 0 || layer > 3) return false;
  JSContext* ctx = cx->ctx();
  JSValue self = JS_UNDEFINED;
  // Handlers are properties of the element's script wrapper, so without a cached wrapper there is
  // nothing to call. On success self is a reference that each later exit has to free.
  if (!cached_wrapper(el, self, ctx)) return false;
  const runtime_atoms& a = runtime_of(ctx)->atoms();
  const JSAtom names[] = {a.paint_background, a.paint_content, a.paint_foreground, a.paint_outline};
  JSValue fn = JS_GetProperty(ctx, self, names[layer]);
  // A throwing getter counts as no handler: the exception is taken off the context so it does not
  // surface in later script, and the function test below then fails.
  if (JS_IsException(fn)) JS_FreeValue(ctx, JS_GetException(ctx));
  if (!JS_IsFunction(ctx, fn)) {
    JS_FreeValue(ctx, fn);
    JS_FreeValue(ctx, self);
    return false;
  }
  // The handler can run any script, including script that drops the last other reference to the
  // context or the element; both are used after the call.
  tool::handle<context> hold(cx);
  tool::handle<html::element> hold_el(el);
  tool::handle<xgraphics> g(new xgraphics(el->get_view(), el, surface));
  bool was = surface->set_antialias(true);
  // The depth is taken before the translation, so restoring to it also undoes the move that puts
  // the handler's origin at the given point. Antialiasing is remembered separately and put back on
  // its own.
  int depth = surface->save_state();
  surface->translate(gool::pointf(float(at.x), float(at.y)));
  g->apply_state(surface);
  JSValue gobj = wrap_graphics(ctx, g);
  JSValue r = cx->call(fn, self, 1, &gobj);
  bool drew = false;
  if (JS_IsException(r))
    cx->report_exception();
  else
    drew = JS_ToBool(ctx, r) > 0;
  JS_FreeValue(ctx, r);
  JS_FreeValue(ctx, gobj);
  JS_FreeValue(ctx, fn);
  JS_FreeValue(ctx, self);
  // Layers and states the handler left open are closed for it.
  while (g->layers-- > 0) surface->pop_layer();
  surface->restore_state_to(depth);
  surface->set_antialias(was);
  // A Graphics the script kept draws nothing once the handler returned.
  g->detach_canvas();
  cx->request_job_pump();
  return drew;
}

}  // namespace qjs
