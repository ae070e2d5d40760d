// Element members that move, scroll, measure and animate: geometry in device-independent pixels,
// scrolling in device pixels, hit tests, popups anchored to elements or points, and step
// animations driven by the view's element timers.
#include <cmath>
#include "base/utf.h"
#include "dom/layout_data.h"
#include "style/values/easing.h"
#include "view/host_view.h"
#include "view/pump.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/element_companions.h"
#include "xdomjs/element_geometry.h"
#include "xdomjs/element_motion.h"
#include "xdomjs/function_list.h"
#include "xdomjs/range_class.h"
#include "xdomjs/xview.h"

namespace qjs {

namespace {

using html::element;

html::view* view_of(JSContext* ctx) { return xcontext(ctx).view(); }
html::host_view* host_of(JSContext* ctx) { return dynamic_cast<html::host_view*>(view_of(ctx)); }

JSValue number(JSContext* ctx, double d) {
  if (d == std::floor(d) && std::fabs(d) < 2147483647.0) return JS_NewInt32(ctx, int32_t(d));
  return JS_NewFloat64(ctx, d);
}

// The element measured, its boxes ready; false without a view or outside a document.
bool measured(JSContext* ctx, element* el) {
  html::view* v = view_of(ctx);
  if (!v || !in_document(el)) return false;
  v->update_now(false);
  el->ensure_layout(v);
  return el->layout && el->layout != html::layout_data::default_instance();
}

JSValue get_bounding_client_rect(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    html::view* v = view_of(ctx);
    gool::rect r = measured(ctx, el) ? el->border_box(v, 4) : gool::rect();
    double l = to_dips(v, r.left, true), t = to_dips(v, r.top, false), rt = to_dips(v, r.right, true),
           b = to_dips(v, r.bottom, false);
    JSValue out = JS_NewObject(ctx);
    const struct {
      const char* name;
      double value;
    } fields[] = {{"x", l}, {"y", t}, {"width", rt - l}, {"height", b - t}, {"left", l}, {"top", t}, {"right", rt}, {"bottom", b}};
    for (const auto& f : fields) JS_SetPropertyStr(ctx, out, f.name, number(ctx, f.value));
    return out;
  });
}

enum metric { offset_left, offset_top, offset_width, offset_height, client_left, client_top, client_width,
              client_height, scroll_width, scroll_height, scroll_left, scroll_top };

JSValue get_metric(JSContext* ctx, JSValueConst this_val, int which) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    html::view* v = view_of(ctx);
    if (!measured(ctx, el)) return JS_NewInt32(ctx, 0);
    gool::rect border = el->border_box(v, 0), client = el->client_box(v);
    double px = 0;
    bool horizontal = which % 2 == 0;
    switch (which) {
      case offset_left:
      case offset_top: {
        gool::point here = el->position_in_document(v);
        gool::point there;
        if (element* p = el->layout_parent_ptr(); p && p != el) {
          there = p->position_in_document(v);
          gool::rect pad = p->padding_box(v, 0);
          there = gool::point(there.x + pad.left, there.y + pad.top);
        }
        px = which == offset_left ? here.x + border.left - there.x : here.y + border.top - there.y;
        break;
      }
      case offset_width: px = border.width(); break;
      case offset_height: px = border.height(); horizontal = false; break;
      case client_left: px = client.left - border.left; break;
      case client_top: px = client.top - border.top; horizontal = false; break;
      case client_width: px = client.width(); break;
      case client_height: px = client.height(); horizontal = false; break;
      case scroll_width:
      case scroll_height: {
        html::element::scroll_metrics_rec m;
        if (el->scroll_metrics(v, m)) {
          px = which == scroll_width ? std::max(m.content.width(), m.client.x) : std::max(m.content.height(), m.client.y);
        } else {
          px = which == scroll_width ? client.width() : client.height();
        }
        horizontal = which == scroll_width;
        break;
      }
      case scroll_left: px = el->scroll_position().x; break;
      default: px = el->scroll_position().y; horizontal = false; break;
    }
    return number(ctx, to_dips(v, px, horizontal));
  });
}

// Scrolls the element to the position (device pixels); true when the position changed.
bool scroll_element_to(JSContext* ctx, element* el, gool::point to, bool smooth) {
  html::view* v = view_of(ctx);
  if (!v) return false;
  if (to == el->scroll_position()) return false;
  gool::point before = el->scroll_position();
  el->scroll_to(v, to, smooth ? 1 : 0, false);
  return el->scroll_position() != before || smooth;
}

JSValue set_scroll_coordinate(JSContext* ctx, JSValueConst this_val, JSValueConst val, int which) {
  double d = 0;
  if (JS_ToFloat64(ctx, &d, val) < 0) return JS_EXCEPTION;
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    measured(ctx, el);
    gool::point p = el->scroll_position();
    int32_t px = int32_t(to_device(view_of(ctx), d, which == scroll_left));
    if (which == scroll_left) p.x = px; else p.y = px;
    scroll_element_to(ctx, el, p, false);
    return JS_UNDEFINED;
  });
}

int32_t int_option(JSContext* ctx, JSValueConst obj, const char* name, int32_t def, bool* given = nullptr) {
  if (given) *given = false;
  if (!JS_IsObject(obj)) return def;
  JSValue v = JS_GetPropertyStr(ctx, obj, name);
  if (JS_IsException(v)) throw om::js_error();
  if (JS_IsUndefined(v)) return def;
  int32_t out = def;
  bool failed = JS_ToInt32(ctx, &out, v) < 0;
  JS_FreeValue(ctx, v);
  if (failed) throw om::js_error();
  if (given) *given = true;
  return out;
}

tool::string text_option(JSContext* ctx, JSValueConst obj, const char* name, const char* def) {
  if (!JS_IsObject(obj)) return tool::string(def);
  JSValue v = JS_GetPropertyStr(ctx, obj, name);
  if (JS_IsException(v)) throw om::js_error();
  tool::string out = JS_IsUndefined(v) ? tool::string(def) : value_to_string(ctx, v);
  JS_FreeValue(ctx, v);
  return out;
}

JSValue scroll_to(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    measured(ctx, el);
    gool::point now = el->scroll_position(), to = now;
    bool smooth = false;
    JSValueConst a = arg(argc, argv, 0);
    if (JS_IsObject(a)) {
      to.x = int_option(ctx, a, "left", now.x);
      to.y = int_option(ctx, a, "top", now.y);
      smooth = text_option(ctx, a, "behavior", "") == "smooth";
    } else {
      int32_t x = now.x, y = now.y;
      if (argc > 0 && JS_ToInt32(ctx, &x, argv[0]) < 0) throw om::js_error();
      if (argc > 1 && JS_ToInt32(ctx, &y, argv[1]) < 0) throw om::js_error();
      to = gool::point(x, y);
    }
    return JS_NewBool(ctx, scroll_element_to(ctx, el, to, smooth));
  });
}

JSValue scroll_into_view(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    html::view* v = view_of(ctx);
    if (!v || !in_document(el)) return JS_FALSE;
    JSValueConst a = arg(argc, argv, 0);
    bool to_top = false, smooth = false;
    if (JS_IsBool(a)) {
      to_top = JS_ToBool(ctx, a) > 0;
    } else if (JS_IsObject(a)) {
      smooth = text_option(ctx, a, "behavior", "") == "smooth";
      to_top = text_option(ctx, a, "block", "") == "start";
    }
    v->update_now(false);
    element* container = el->scroll_container(v, false);
    if (!container) container = el->get_document();
    return JS_NewBool(ctx, container && container->scroll_into_view(v, el, to_top, smooth ? 1 : 0));
  });
}

JSValue element_from_point(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  double x = 0, y = 0;
  if ((argc > 0 && JS_ToFloat64(ctx, &x, argv[0]) < 0) || (argc > 1 && JS_ToFloat64(ctx, &y, argv[1]) < 0))
    return JS_EXCEPTION;
  return member(ctx, [&] {
    element* el = unwrap_any_element(ctx, this_val);
    if (!el) throw om::error("disconnected element");
    html::host_view* v = host_of(ctx);
    if (!v || !measured(ctx, el)) return JS_NULL;
    gool::rect box = el->border_box(v, 4);
    gool::rect own = el->border_box(v, 0);
    gool::point at(int32_t(to_device(v, x, true)) + box.left - own.left, int32_t(to_device(v, y, false)) + box.top - own.top);
    element* hit = v->hit_test(at);
    return hit && (hit == el || hit->is_inside(el, true)) ? wrap_node(ctx, hit) : JS_NULL;
  });
}

JSValue range_from_point(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  double x = 0, y = 0;
  if ((argc > 0 && JS_ToFloat64(ctx, &x, argv[0]) < 0) || (argc > 1 && JS_ToFloat64(ctx, &y, argv[1]) < 0))
    return JS_EXCEPTION;
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    html::view* v = view_of(ctx);
    if (!v || !measured(ctx, el)) return JS_NULL;
    gool::point p(int32_t(to_device(v, float(x), true)), int32_t(to_device(v, float(y), false)));
    html::bookmark pos = el->position_at_point(v, p);
    if (!pos.node || pos.pos == html::UNDEFINED_POS || !pos.node->is_attached()) return JS_NULL;
    tool::handle<range> r(new range());
    r->start = pos;
    r->end = pos;
    return wrap_range(ctx, r);
  });
}

JSValue request_paint(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    if (html::view* v = view_of(ctx)) el->invalidate_area(v);
    return JS_TRUE;
  });
}

// ---- popups ------------------------------------------------------------------------------------------

bool show(JSContext* ctx, element* popup, element* anchor, uint32_t placement, const gool::point* at) {
  html::host_view* v = host_of(ctx);
  if (!v) return false;
  v->update_now(false);
  return v->show_popup(popup, anchor, 2, placement, at, 1);
}

JSValue popup(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    element* owner = this_element(ctx, this_val);
    element* el = unwrap_any_element(ctx, arg(argc, argv, 0));
    if (!el || el->is_document()) throw om::type_error("expecting element to popup");
    JSValueConst options = arg(argc, argv, 1);
    int32_t anchor_at = int_option(ctx, options, "anchorAt", 1);
    int32_t popup_at = int_option(ctx, options, "popupAt", 7);
    bool has_x = false, has_y = false;
    int32_t x = int_option(ctx, options, "x", 0, &has_x), y = int_option(ctx, options, "y", 0, &has_y);
    if (has_x && has_y) {
      gool::point at(x, y);
      show(ctx, el, owner, 0xFFFF0000u | uint32_t(popup_at & 0xFFFF), &at);
    } else {
      show(ctx, el, owner, (uint32_t(popup_at) << 16) | uint32_t(anchor_at & 0xFFFF), nullptr);
    }
    return wrap_node(ctx, el);
  });
}

JSValue popup_at(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  int32_t x = 0, y = 0, position = 7;
  if ((argc > 0 && JS_ToInt32(ctx, &x, argv[0]) < 0) || (argc > 1 && JS_ToInt32(ctx, &y, argv[1]) < 0) ||
      (argc > 2 && !JS_IsUndefined(argv[2]) && JS_ToInt32(ctx, &position, argv[2]) < 0))
    return JS_EXCEPTION;
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    gool::point at(x, y);
    return JS_NewBool(ctx, show(ctx, el, xcontext(ctx).document(), 0xFFFF0000u | uint32_t(position & 0xFFFF), &at));
  });
}

JSValue popup_for(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  int32_t placement = 0x70001, popup_position = 0;
  if ((argc > 1 && !JS_IsUndefined(argv[1]) && JS_ToInt32(ctx, &placement, argv[1]) < 0) ||
      (argc > 2 && !JS_IsUndefined(argv[2]) && JS_ToInt32(ctx, &popup_position, argv[2]) < 0))
    return JS_EXCEPTION;
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    element* anchor = unwrap_element(ctx, arg(argc, argv, 0));
    if (!anchor) throw om::type_error("Element expected");
    uint32_t word = uint32_t(placement) | (uint32_t(popup_position) << 16);
    return JS_NewBool(ctx, show(ctx, el, anchor, word, nullptr));
  });
}

// ---- step animations --------------------------------------------------------------------------------

// The state of one step animation, kept in the data of the timer function.
struct animator : tool::resource {
  html::ease::easing ease;
  int32_t duration = -1;
  uint32_t start = 0;
  JSValue step = JS_UNDEFINED;
  JSValue ending = JS_UNDEFINED;  // a function called with true, or a promise's resolve
  JSRuntime* rt = nullptr;
  ~animator() override {
    if (rt) {
      JS_FreeValueRT(rt, step);
      JS_FreeValueRT(rt, ending);
    }
  }
};

script_class animator_class{"ScriptAnimator", nullptr};

void finish(JSContext* ctx, animator* a, bool started) {
  if (JS_IsFunction(ctx, a->ending)) {
    JSValue flag = JS_NewBool(ctx, started);
    JSValue r = JS_Call(ctx, a->ending, JS_UNDEFINED, 1, &flag);
    if (JS_IsException(r)) report_exception(ctx);
    JS_FreeValue(ctx, r);
    request_job_pump(ctx);
  }
  JS_FreeValue(ctx, a->ending);
  a->ending = JS_UNDEFINED;
}

// One tick: calls the step with the eased progress; answers whether the timer runs again.
JSValue animator_tick(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int, JSValue* data) {
  auto* a = static_cast<animator*>(JS_GetOpaque(data[0], animator_class.id));
  html::host_view* v = host_of(ctx);
  if (!a || !v) return JS_FALSE;
  uint32_t elapsed = v->clock_ms() - a->start;
  bool last = a->duration >= 0 && elapsed >= uint32_t(a->duration);
  double t = a->duration < 0 ? 0.0 : last ? 1.0 : double(elapsed) / a->duration;
  // Linear progress keeps its double precision.
  JSValue progress = JS_NewFloat64(ctx, a->ease ? double(a->ease.at(float(t))) : t);
  JSValue r = JS_Call(ctx, a->step, this_val, 1, &progress);
  bool go_on = !last;
  if (JS_IsException(r)) {
    report_exception(ctx);
    go_on = false;
  } else if (go_on) {
    go_on = JS_ToBool(ctx, r) > 0;
  }
  JS_FreeValue(ctx, r);
  request_job_pump(ctx);
  if (!go_on) finish(ctx, a, true);
  return JS_NewBool(ctx, go_on);
}

void finalize_animator(JSRuntime*, JSValue val) {
  if (auto* a = static_cast<animator*>(JS_GetOpaque(val, animator_class.id))) a->release();
}

JSValue animate(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    JSValueConst step = arg(argc, argv, 0);
    if (!JS_IsFunction(ctx, step)) return JS_UNDEFINED;
    JSValueConst options = arg(argc, argv, 1);
    JSValueConst ending = arg(argc, argv, 2);
    tool::handle<animator> a(new animator());
    a->rt = JS_GetRuntime(ctx);
    a->step = JS_DupValue(ctx, step);
    JSValue result = JS_UNDEFINED;
    if (JS_IsFunction(ctx, ending)) {
      a->ending = JS_DupValue(ctx, ending);
    } else {
      JSValue funcs[2];
      result = JS_NewPromiseCapability(ctx, funcs);
      if (JS_IsException(result)) throw om::js_error();
      a->ending = funcs[0];
      JS_FreeValue(ctx, funcs[1]);
    }
    bool given = false;
    int32_t duration = int_option(ctx, options, "duration", -1, &given);
    int32_t fps = int_option(ctx, options, "FPS", 0);
    tool::string ease = text_option(ctx, options, "ease", "linear");
    tool::ustring ease_name = tool::utf8_to_ustring(ease());
    if (ease != "linear") a->ease = html::ease::easing_from_name(ease_name());
    a->duration = duration;
    int32_t period = fps > 0 ? std::max(1, 1000 / fps) : 16;
    html::host_view* v = host_of(ctx);
    xview* side = context::of(ctx) ? dynamic_cast<xview*>(context::of(ctx)->host()) : nullptr;
    tool::string effect = text_option(ctx, options, "effect", "");
    if (!v || !side || !JS_IsObject(options) || effect.length() || !in_document(el)) {
      // Nothing started: effect transitions run the change at once.
      if (effect.length() || !JS_IsObject(options)) {
        JSValue r = JS_Call(ctx, step, this_val, 0, nullptr);
        if (JS_IsException(r)) report_exception(ctx);
        JS_FreeValue(ctx, r);
      }
      finish(ctx, a, false);
      return result;
    }
    a->start = v->clock_ms();
    register_class(JS_GetRuntime(ctx), animator_class);
    JSValue holder = JS_NewObjectClass(ctx, int(animator_class.id));
    if (JS_IsException(holder)) throw om::js_error();
    a->add_ref();
    JS_SetOpaque(holder, a.ptr());
    JSValue tick = JS_NewCFunctionData(ctx, animator_tick, 0, 0, 1, &holder);
    JS_FreeValue(ctx, holder);
    xview::element_timer t{side->next_timer_key++, tool::weak_handle<element>(el), script_to_value(ctx, tick),
                           uint32_t(period)};
    JS_FreeValue(ctx, tick);
    side->element_timers.push_back(t);
    v->set_timer(nullptr, t.period_ms, t.key, html::SCRIPT_ONESHOT_TIMER);
    return result;
  });
}

const JSCFunctionListEntry motion_members[] = {
    function_entry("getBoundingClientRect", 0, get_bounding_client_rect),
    magic_accessor("offsetLeft", get_metric, nullptr, offset_left),
    magic_accessor("offsetTop", get_metric, nullptr, offset_top),
    magic_accessor("offsetWidth", get_metric, nullptr, offset_width),
    magic_accessor("offsetHeight", get_metric, nullptr, offset_height),
    magic_accessor("clientLeft", get_metric, nullptr, client_left),
    magic_accessor("clientTop", get_metric, nullptr, client_top),
    magic_accessor("clientWidth", get_metric, nullptr, client_width),
    magic_accessor("clientHeight", get_metric, nullptr, client_height),
    magic_accessor("scrollWidth", get_metric, nullptr, scroll_width),
    magic_accessor("scrollHeight", get_metric, nullptr, scroll_height),
    magic_accessor("scrollLeft", get_metric, set_scroll_coordinate, scroll_left),
    magic_accessor("scrollTop", get_metric, set_scroll_coordinate, scroll_top),
    function_entry("scrollTo", 2, scroll_to),
    function_entry("scrollIntoView", 1, scroll_into_view),
    function_entry("elementFromPoint", 2, element_from_point),
    function_entry("rangeFromPoint", 2, range_from_point),
    function_entry("requestPaint", 0, request_paint),
    function_entry("popup", 2, popup),
    function_entry("popupAt", 3, popup_at),
    function_entry("popupFor", 3, popup_for),
    function_entry("animate", 3, animate),
};

}  // namespace

void define_element_motion(JSContext* ctx, JSValueConst proto) {
  animator_class.finalizer = &finalize_animator;
  register_class(JS_GetRuntime(ctx), animator_class);
  JS_SetPropertyFunctionList(ctx, proto, motion_members, int(std::size(motion_members)));
}

}  // namespace qjs
