// Element members that move, scroll, measure and animate: geometry in device-independent pixels,
// scrolling in device pixels, hit tests, popups anchored to elements or points, and step
// animations driven by the view's element timers.
#include <cmath>
#include "base/utf.h"
#include "dom/document.h"
#include "dom/layout_data.h"
#include "paint/effect_animator.h"
#include "paint/script_animator.h"
#include "style/values/easing.h"
#include "style/values/transition_values.h"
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
#include "xdomjs/vnode.h"
#include "xdomjs/vnode_builder.h"
#include "xdomjs/xview.h"

namespace qjs {

namespace {

using html::element;

html::view* view_of(JSContext* ctx) { return xcontext(ctx).view(); }
// Null when the context has no view and also when its view is not a host_view, so members that
// need popups, hit tests or animations check this pointer rather than view_of.
html::host_view* host_of(JSContext* ctx) { return dynamic_cast<html::host_view*>(view_of(ctx)); }

// Whole values within the int32 range become integers, the others doubles: 12.0 gives the integer
// 12, 12.5 stays 12.5. NaN fails the floor comparison and infinity the range check, so both take
// the double path and the int32_t cast stays defined.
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
  // An element whose layout is still the shared default instance counts as not measured; callers
  // that read boxes then answer zeros or null instead.
  return el->layout && el->layout != html::layout_data::default_instance();
}

// An element that can't be measured still gives an object with all the fields, taken from a
// default rectangle, not null. The edges are converted first and the sizes taken from the
// converted edges, so that x + width agrees with right: at 192 pixels per inch, edges 100 and 301
// give x 50, right 150.5 and width 100.5.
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
    // JS_SetPropertyStr takes over the reference of the value it stores, so nothing is freed here.
    for (const auto& f : fields) JS_SetPropertyStr(ctx, out, f.name, number(ctx, f.value));
    return out;
  });
}

// These values are the magic numbers of the accessors in motion_members, and their order carries
// meaning: horizontal metrics are even, vertical ones odd, and get_metric takes its first guess of
// the axis from that. A new metric has to keep the pairing.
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
        // The offset runs from the padding edge of the layout parent to the border edge of the
        // element, both in the document's frame. With the element at x 130 and border.left -5, and
        // the parent at 100 with pad.left -10, it is 125 - 90 = 35 device pixels. Without another
        // element as layout parent nothing is added to the default point.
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
        // The content counts only where it is larger than the visible part: content 300 wide in a
        // client width of 400 gives 400, content 900 wide gives 900. An element without scroll
        // metrics reports its client box.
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
    // px holds device pixels up to here, and this one conversion uses the resolution of the
    // metric's axis: 150 at 144 pixels per inch reads as 100.
    return number(ctx, to_dips(v, px, horizontal));
  });
}

// Scrolls the element to the position (device pixels); true when the position changed.
bool scroll_element_to(JSContext* ctx, element* el, gool::point to, bool smooth) {
  html::view* v = view_of(ctx);
  if (!v) return false;
  // An element already at the target starts no scroll, and the answer is false even for a smooth
  // request.
  if (to == el->scroll_position()) return false;
  gool::point before = el->scroll_position();
  el->scroll_to(v, to, smooth ? 1 : 0, false);
  // A glide may not have moved the position yet when scroll_to returns, so a smooth request counts
  // as a change. A direct one is judged by comparing the position before and after.
  return el->scroll_position() != before || smooth;
}

JSValue set_scroll_coordinate(JSContext* ctx, JSValueConst this_val, JSValueConst val, int which) {
  double d = 0;
  // The conversion can run script through valueOf, so it is done before the element is unwrapped
  // and its position read.
  if (JS_ToFloat64(ctx, &d, val) < 0) return JS_EXCEPTION;
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    measured(ctx, el);
    gool::point p = el->scroll_position();
    // The assigned value is in DIPs, as the getter gives it, and loses its fraction in device
    // pixels: 50.3 at 192 pixels per inch is 100.6 and becomes 100. The other axis keeps its
    // present position.
    int32_t px = int32_t(to_device(view_of(ctx), d, which == scroll_left));
    if (which == scroll_left) p.x = px; else p.y = px;
    scroll_element_to(ctx, el, p, false);
    return JS_UNDEFINED;
  });
}

// A value that is no object reads as having no options, and an undefined property counts as
// absent; both give def with given false. A null property is present and converts to 0. Failures
// are thrown as om::js_error, so calls belong inside a member body, not in a native's bare code.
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

// Absence is judged as in int_option, but without a given flag: a missing option can't be told
// from one equal to def.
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
    // The numbers here are device pixels, unlike those of scrollLeft and scrollTop: at 192 pixels
    // per inch, a scrollTo(0, 100) that reaches its target reads back as scrollTop 50. An option
    // left out keeps the present coordinate, and the form with plain numbers does not glide.
    if (JS_IsObject(a)) {
      to.x = int_option(ctx, a, "left", now.x);
      to.y = int_option(ctx, a, "top", now.y);
      smooth = text_option(ctx, a, "behavior", "") == "smooth";
    } else {
      int32_t x = now.x, y = now.y;
      // The count is checked rather than the value: a missing argument keeps the coordinate, while
      // an explicit undefined converts to 0.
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
    // A boolean true or an object with block "start" asks for the top; false, no argument and
    // other block words leave to_top false.
    if (JS_IsBool(a)) {
      to_top = JS_ToBool(ctx, a) > 0;
    } else if (JS_IsObject(a)) {
      smooth = text_option(ctx, a, "behavior", "") == "smooth";
      to_top = text_option(ctx, a, "block", "") == "start";
    }
    v->update_now(false);
    // The container is looked up after the update, so that it fits the current layout. An element
    // without one is scrolled by its document.
    element* container = el->scroll_container(v, false);
    if (!container) container = el->get_document();
    // The view's modes: 2 moves at once, 3 glides (0 would leave it to the element's scroll manner,
    // which glides by default).
    return JS_NewBool(ctx, container && container->scroll_into_view(v, el, to_top, smooth ? 3 : 2));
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
    // Both rectangles are the same border box, box in the view's frame and own in the element's,
    // so their difference is the element's origin in the view. With box.left 110 and own.left -10
    // the origin is 120, and x 5 at 96 pixels per inch tests the view at 125.
    gool::rect own = el->border_box(v, 0);
    gool::point at(int32_t(to_device(v, x, true)) + box.left - own.left, int32_t(to_device(v, y, false)) + box.top - own.top);
    element* hit = v->hit_test(at);
    // The hit test covers the whole view and may find an element lying over this one; the answer
    // is null unless the hit is this element or inside it.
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
    // No node, an undefined position or a detached node gives null, so that no Range is made on a
    // place outside the tree.
    if (!pos.node || pos.pos == html::UNDEFINED_POS || !pos.node->is_attached()) return JS_NULL;
    tool::handle<range> r(new range());
    r->start = pos;
    // Both ends on one bookmark make a collapsed range: a caret place, with nothing selected.
    r->end = pos;
    return wrap_range(ctx, r);
  });
}

JSValue request_paint(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    // Without a view nothing is invalidated, and the answer is true all the same.
    if (html::view* v = view_of(ctx)) el->invalidate_area(v);
    return JS_TRUE;
  });
}

// ---- popups ------------------------------------------------------------------------------------------

// The element a VNode builds for a popup of the owner: kept by the owner's document among its
// elements outside the tree, its parent link on the owner.
tool::handle<element> build_out_of_tree(JSContext* ctx, element* owner, JSValueConst vnode) {
  update_scope scope(view_of(ctx), owner);
  vnode_builder b(ctx, vnode, owner);
  tool::handle<element> built = b.build(false);
  auto* doc = static_cast<html::document*>(owner->get_document());
  // An element that already has a parent is returned as it is; overwriting its links would leave
  // that parent with a child pointing elsewhere.
  if (!built || !doc || built->parent_ptr()) return built;
  built->parent = owner;
  // The links go one way: built points to the owner, but is not added to the owner's children.
  // That is why the document has to adopt it, as no parent holds it.
  built->layout_parent = owner;
  doc->adopt_detached(built);
  return built;
}


// The common end of the three popup members. The update comes first so that the popup is placed
// against current boxes. at is null when the anchor decides the place; without a host view nothing
// is shown and the answer is false.
bool show(JSContext* ctx, element* popup, element* anchor, uint32_t placement, const gool::point* at) {
  html::host_view* v = host_of(ctx);
  if (!v) return false;
  v->update_now(false);
  return v->show_popup(popup, anchor, 2, placement, at, 1);
}

JSValue popup(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    element* owner = this_element(ctx, this_val);
    JSValueConst what = arg(argc, argv, 0);
    JSValueConst options = arg(argc, argv, 1);
    tool::handle<element> el;
    struct owned {
      JSContext* ctx;
      JSValue v = JS_UNDEFINED;
      // Runs also when reading an option throws. Undefined carries no reference, so freeing it is
      // harmless when no attributes were fetched.
      ~owned() { JS_FreeValue(ctx, v); }
    } props{ctx};  // a VNode's attributes serve as options when none are given
    if (is_vnode(ctx, what)) {
      el = build_out_of_tree(ctx, owner, what);
      if (!el) return JS_NULL;
      // Slot 1 of the VNode holds its attributes. An options object given by the caller replaces
      // them as a whole; the two are not merged.
      if (!JS_IsObject(options)) options = props.v = JS_GetPropertyUint32(ctx, what, 1);
    } else {
      el = unwrap_any_element(ctx, what);
    }
    if (!el || el->is_document()) throw om::type_error("expecting element to popup");
    int32_t anchor_at = int_option(ctx, options, "anchorAt", 1);
    int32_t popup_at = int_option(ctx, options, "popupAt", 7);
    bool has_x = false, has_y = false;
    int32_t x = int_option(ctx, options, "x", 0, &has_x), y = int_option(ctx, options, "y", 0, &has_y);
    // A point needs both coordinates: x alone leaves the popup placed by its anchor. The point is
    // handed on as given, without a conversion from DIPs.
    if (has_x && has_y) {
      gool::point at(x, y);
      show(ctx, el.ptr(), owner, 0xFFFF0000u | uint32_t(popup_at & 0xFFFF), &at);
    } else {
      // The placement word has popup_at in its high half and anchor_at in its low half: the
      // defaults 7 and 1 give 0x00070001. For a point the high half is 0xFFFF and popup_at moves
      // to the low half, so the default is 0xFFFF0007.
      show(ctx, el.ptr(), owner, (uint32_t(popup_at) << 16) | uint32_t(anchor_at & 0xFFFF), nullptr);
    }
    return wrap_node(ctx, el.ptr());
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
    // The document is passed as the anchor, with the same form of word that popup uses for a
    // point. x and y are not converted from DIPs.
    return JS_NewBool(ctx, show(ctx, el, xcontext(ctx).document(), 0xFFFF0000u | uint32_t(position & 0xFFFF), &at));
  });
}

JSValue popup_for(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  // The default word is popup position 7 over anchor position 1, the same as the defaults of
  // popup. A popup_position of 0 leaves placement as it stands.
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

// A number option: absent or undefined gives the default; `given` tells whether it was there.
double number_option(JSContext* ctx, JSValueConst obj, const char* name, double def, bool* given = nullptr) {
  if (given) *given = false;
  // There is no object check as in int_option: take_off has made it before it calls.
  JSValue v = JS_GetPropertyStr(ctx, obj, name);
  if (JS_IsException(v)) throw om::js_error();
  double out = def;
  if (JS_IsNumber(v)) {
    JS_ToFloat64(ctx, &out, v);
    if (given) *given = true;
  } else if (!JS_IsUndefined(v)) {
    bool failed = JS_ToFloat64(ctx, &out, v) < 0;
    JS_FreeValue(ctx, v);
    if (failed) throw om::js_error();
    return out;
  }
  JS_FreeValue(ctx, v);
  return out;
}

// takeOff(options): the element leaves the flow to be shown on its own at a point; without
// options (or a parent) it goes back to its place.
JSValue take_off(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    html::host_view* v = host_of(ctx);
    JSValueConst options = arg(argc, argv, 0);
    if (!v) return JS_TRUE;
    if (!JS_IsObject(options) || !el->parent_element()) {
      v->restore_element(el);
      return JS_TRUE;
    }
    double x = number_option(ctx, options, "x", 0), y = number_option(ctx, options, "y", 0);
    bool has_w = false, has_h = false;
    double w = number_option(ctx, options, "width", 0, &has_w), h = number_option(ctx, options, "height", 0, &has_h);
    tool::string relative = text_option(ctx, options, "relativeTo", "");
    tool::string window = text_option(ctx, options, "window", "");
    int32_t alignment = int_option(ctx, options, "alignment", 7);
    v->update_now(false);
    // This point stands when relativeTo is missing or none of the words below: x and y are then
    // used unconverted.
    gool::point at{int32_t(x), int32_t(y)};
    // Adds the converted offset to an origin already in device pixels: x 10 at 192 pixels per inch
    // from an origin of 40 gives 60.
    auto device = [&](gool::point origin) {
      return gool::point(int32_t(to_device(v, x, true)) + origin.x, int32_t(to_device(v, y, false)) + origin.y);
    };
    if (relative == "screen") {
      gool::point o = v->native_window() ? v->native_window()->client_origin() : gool::point();
      // Screen coordinates are not converted either; taking away the origin of the client area
      // makes them relative to it: x 500 with that origin at 320 gives 180.
      at = gool::point(int32_t(x) - o.x, int32_t(y) - o.y);
    } else if (relative == "document") {
      element* d = el->get_document();
      at = device(d ? d->border_box(v, 4).origin() : gool::point());
    } else if (relative == "window") {
      at = device(gool::point());
    } else if (relative == "parent") {
      at = device(el->parent_element()->border_box(v, 4).origin());
    }
    // A missing or unknown window word gives kind 1.
    int kind = window == "attached" ? 2 : window == "detached" ? 3 : window == "popup" ? 4 : 1;
    gool::size size(int32_t(to_device(v, w, true)), int32_t(to_device(v, h, false)));
    // The size is passed only when both width and height count as given; otherwise the call gets
    // null rather than a size with a zero side.
    v->take_off_element(el, at, has_w && has_h ? &size : nullptr, kind, alignment);
    return JS_TRUE;
  });
}

// ---- step animations --------------------------------------------------------------------------------

// The script context of the element's document, held while it is used; null when it has none.
tool::handle<context> context_of(element* el) {
  auto* d = static_cast<html::document*>(el ? el->get_document() : nullptr);
  return tool::handle<context>(d ? static_cast<context*>(d->script.ptr()) : nullptr);
}

// A script function kept by a native object; released through the runtime, which outlives the
// views and their elements.
struct kept_function : tool::resource {
  // Takes a reference of its own, so the caller still frees the one it holds. The runtime is
  // stored for the release because the context may be gone when the last handle goes.
  kept_function(JSContext* ctx, JSValueConst f) : rt(JS_GetRuntime(ctx)), fn(JS_DupValue(ctx, f)) {}
  ~kept_function() override { JS_FreeValueRT(rt, fn); }
  // Calls it in the element's context with one argument (a number, or a boolean for an ending);
  // the answer's truth, false on an exception (reported). `this` is the element for a step.
  bool call(element* el, bool is_step, double arg) {
    // Set before the context check, so an ending that could not reach script still counts as told
    // and animate does not report it again.
    called = true;
    tool::handle<context> cx = context_of(el);
    if (!cx || !cx->ctx()) return false;
    JSContext* ctx = cx->ctx();
    JSValue self = is_step ? wrap_node(ctx, el) : JS_UNDEFINED;
    // A number or a boolean carries no reference, so a is not freed, unlike self and r.
    JSValue a = is_step ? JS_NewFloat64(ctx, arg) : JS_NewBool(ctx, arg != 0);
    JSValue r = JS_Call(ctx, fn, self, 1, &a);
    JS_FreeValue(ctx, self);
    bool answer = false;
    if (JS_IsException(r))
      report_exception(ctx);
    else
      answer = JS_ToBool(ctx, r) > 0;
    JS_FreeValue(ctx, r);
    // The call may have queued promise reactions, which QuickJS runs only when its pending jobs
    // are executed; hence the request after a call into script.
    request_job_pump(ctx);
    return answer;
  }
  // Calls it as the change of an effect transition: the element as `this`, no arguments, the
  // answer ignored.
  bool call_change(element* el) {
    tool::handle<context> cx = context_of(el);
    // The result is true on each path, with no context or after a reported exception too, so a
    // failing change does not pass a refusal to the effect worker.
    if (!cx || !cx->ctx()) return true;
    JSContext* ctx = cx->ctx();
    JSValue self = wrap_node(ctx, el);
    JSValue r = JS_Call(ctx, fn, self, 0, nullptr);
    JS_FreeValue(ctx, self);
    if (JS_IsException(r)) report_exception(ctx);
    JS_FreeValue(ctx, r);
    request_job_pump(ctx);
    return true;
  }
  JSRuntime* rt;
  JSValue fn;
  bool called = false;
};

// The step of a script animator: the script function with the element as `this`.
class script_step : public html::animation_callback {
 public:
  explicit script_step(tool::handle<kept_function> f) : f_(std::move(f)) {}
  // A step that returns undefined or throws passes false to the animator, since the script's
  // answer is taken by its truth.
  bool call(html::view*, element* el, double progress) override { return f_->call(el, true, progress); }

 private:
  tool::handle<kept_function> f_;
};

// The effect an effect transition names: none when the curve or the effect name is unknown or the
// duration is 0 or -2 (then the element's own declared effect, if any, plays); 200 ms when no
// duration is given.
tool::handle<html::animated_effect> effect_of_options(const tool::string& ease, const tool::string& name,
                                                     int32_t duration) {
  int32_t code = 0;
  html::ease::easing easing = html::ease::easing_from_name(tool::utf8_to_ustring(ease())());
  if (!easing.func || duration == 0 || duration == -2 || !html::effect_code(name(), code)) return nullptr;
  tool::handle<html::animated_effect> e(new html::animated_effect());
  e->effect = code;
  e->item.easing = easing;
  // The -1 that animate uses for a missing duration lands here and becomes 200, as does any
  // negative value but -2, which was turned away above; 350 stays 350.
  e->item.duration = duration < 0 ? 200 : duration;
  return e;
}

int32_t direction_of(const tool::string& word) {
  if (word == "rollback-forward") return html::effect_animator::FORWARD_REVERSED;
  if (word == "backward") return html::effect_animator::BACKWARD;
  if (word == "rollback-backward") return html::effect_animator::BACKWARD_REVERSED;
  // An unknown word plays forward, like "forward" itself.
  return html::effect_animator::FORWARD;
}

// Tells the ending function (or the promise's resolve) whether an animation ran.
void report_ending(JSContext* ctx, JSValueConst ending, bool ran) {
  // Used for endings that no animation reports. It calls in the context of the calling script,
  // since the element may have no document to take one from, and does not set the called flag.
  JSValue flag = JS_NewBool(ctx, ran);
  JSValue r = JS_Call(ctx, ending, JS_UNDEFINED, 1, &flag);
  if (JS_IsException(r)) report_exception(ctx);
  JS_FreeValue(ctx, r);
  request_job_pump(ctx);
}

JSValue animate(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    JSValueConst step = arg(argc, argv, 0);
    // Without a step function nothing is started and the result is undefined, not a promise.
    if (!JS_IsFunction(ctx, step)) return JS_UNDEFINED;
    JSValueConst options = arg(argc, argv, 1);
    JSValueConst given_ending = arg(argc, argv, 2);
    JSValue result = JS_UNDEFINED, ending = JS_UNDEFINED;
    // A given ending function is called and animate returns undefined; otherwise the resolve
    // function of a new promise takes its place, so the code below handles one kind of ending. The
    // reject function is released at once, as nothing here rejects the promise.
    if (JS_IsFunction(ctx, given_ending)) {
      ending = JS_DupValue(ctx, given_ending);
    } else {
      JSValue funcs[2];
      result = JS_NewPromiseCapability(ctx, funcs);
      if (JS_IsException(result)) throw om::js_error();
      ending = funcs[0];
      JS_FreeValue(ctx, funcs[1]);
    }
    tool::handle<kept_function> end(new kept_function(ctx, ending));
    // end holds its own reference by now, so the local one is dropped.
    JS_FreeValue(ctx, ending);
    int32_t duration = int_option(ctx, options, "duration", -1);
    int32_t fps = int_option(ctx, options, "FPS", 0);
    tool::string ease = text_option(ctx, options, "ease", "linear");
    tool::string effect = text_option(ctx, options, "effect", "");
    html::host_view* v = host_of(ctx);
    // The options choose the kind of animation: an effect name, or no options object at all, makes
    // step the single change of an effect transition; an object without an effect makes it a
    // function called with progress.
    if (effect.length() || !JS_IsObject(options)) {
      // An effect transition: the first argument changes the element between the two pictures.
      tool::handle<html::animated_effect> given = effect_of_options(ease, effect, duration);
      tool::handle<kept_function> change(new kept_function(ctx, step));
      tool::handle<html::effect_animator> run;
      if (v && in_document(el)) {
        run = html::create_effect_worker(
            el, v, [change](html::view*, element* e) { return change->call_change(e); }, given.ptr(),
            direction_of(text_option(ctx, options, "direction", "forward")));
      } else {
        // Nothing can be animated here, but the change itself should still happen, so step is
        // called directly and the ending is then told false.
        JSValue r = JS_Call(ctx, step, this_val, 0, nullptr);
        if (JS_IsException(r)) report_exception(ctx);
        JS_FreeValue(ctx, r);
      }
      if (run) {
        // The captured handle keeps the script function alive as long as the handler exists. The 1
        // reaches the script as true: the transition ran.
        run->end_handlers.push([end](html::view*, element* e, html::animation*) { end->call(e, false, 1); });
      } else if (!end->called) {
        report_ending(ctx, end->fn, false);
      }
      return result;
    }
    // Unlike on the effect path, step is not called here at all; only the ending is told.
    if (!v || !in_document(el)) {
      report_ending(ctx, end->fn, false);
      return result;
    }
    tool::handle<html::script_animator> a(new html::script_animator());
    // Linear progress keeps its double precision: no easing function runs for it.
    tool::ustring ease_name = tool::utf8_to_ustring(ease());
    a->easing = ease == "linear" ? html::ease::easing() : html::ease::easing_from_name(ease_name());
    // A missing duration is passed on as -1; the 200 ms default belongs to effect transitions
    // alone.
    a->duration = duration;
    a->frame_interval = html::script_animator::interval_for_fps(fps);
    a->callback = new script_step(new kept_function(ctx, step));
    a->end_handlers.push([end](html::view*, element* e, html::animation*) { end->call(e, false, 1); });
    // A refused start tells the ending nothing ran; one that ended at its first step told it.
    if (!v->start_animation(el, a.ptr(), nullptr, nullptr) && !end->called) report_ending(ctx, end->fn, false);
    return result;
  });
}

// The last number of a magic entry reaches get_metric and set_scroll_coordinate as which, so it
// must be the metric of that name. Only the two scroll positions have a setter. In the function
// entries the number is the length scripts see, and argv is filled up to it.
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
    function_entry("takeOff", 1, take_off),
    function_entry("animate", 3, animate),
};

}  // namespace

// proto is borrowed. QuickJS may create the listed functions on first use from pointers into the
// table, so motion_members needs static storage.
void define_element_motion(JSContext* ctx, JSValueConst proto) {
  JS_SetPropertyFunctionList(ctx, proto, motion_members, int(std::size(motion_members)));
}

}  // namespace qjs
