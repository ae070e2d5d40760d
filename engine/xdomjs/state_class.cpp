// Element.State: the bits of an element's state word and the layout queries that need its boxes
// (geometry in device-independent pixels, occlusion by scrolling ancestors, content sizes).
#include <algorithm>
#include <cmath>
#include <cstring>
#include "dom/element_state.h"
#include "dom/ports/control.h"
#include "dom/ports/style.h"
#include "dom/ports/view.h"
#include "style/values/length_text.h"
#include "style/values/pixels.h"
#include "view/host_view.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/element_attributes.h"
#include "xdomjs/element_companions.h"
#include "xdomjs/element_geometry.h"
#include "xdomjs/function_list.h"

namespace qjs {

script_class state_class{"ElementState", &finalize_companion<state_class>};

namespace {

using html::element;
namespace sb = html::state_bits;

// Serves both an ElementState object and an element used directly as `this`. A state object that
// still has an opaque but no longer yields an element has outlived it and throws; any other value
// is left to this_element to judge.
element* state_element(JSContext* ctx, JSValueConst this_val) {
  if (element* el = companion_of(this_val, state_class)) return el;
  if (JS_IsObject(this_val) && state_class.id && JS_GetOpaque(this_val, state_class.id))
    throw om::type_error("Element was deleted");
  return this_element(ctx, this_val);
}

// `bit` is the number from the member table. The whole state word is shifted, since bits go past
// 32: "ownsfocus" is bit 56.
JSValue get_bit(JSContext* ctx, JSValueConst this_val, int bit) {
  return member(ctx, [&] { return JS_NewBool(ctx, (state_element(ctx, this_val)->state >> bit) & 1); });
}

// Reads take the bit straight from the word, but writes go through change_state. A conversion that
// fails counts as off.
JSValue set_bit(JSContext* ctx, JSValueConst this_val, JSValueConst val, int bit) {
  bool on = JS_ToBool(ctx, val) > 0;
  return member(ctx, [&] {
    change_state(ctx, state_element(ctx, this_val), html::state_bits::bit(bit), on);
    return JS_UNDEFINED;
  });
}

// Focus belongs to the view, so a write asks the view to move it and leaves the state bit alone;
// switching off passes null. Without a view nothing happens.
JSValue set_focus(JSContext* ctx, JSValueConst this_val, JSValueConst val, int) {
  bool on = JS_ToBool(ctx, val) > 0;
  return member(ctx, [&] {
    element* el = state_element(ctx, this_val);
    if (html::view* v = xcontext(ctx).view()) v->set_focus(on ? el : nullptr);
    return JS_UNDEFINED;
  });
}

JSValue get_occluded(JSContext* ctx, JSValueConst this_val, int) {
  return member(ctx, [&] { return JS_NewInt32(ctx, occlusion(xcontext(ctx).view(), state_element(ctx, this_val))); });
}

// The element is looked up only for its check, so that a wrong `this` or a deleted element throws
// here as in the other members.
JSValue get_false(JSContext* ctx, JSValueConst this_val, int) {
  return member(ctx, [&] {
    state_element(ctx, this_val);
    return JS_FALSE;
  });
}

// Two bits decide, and the non-editable one wins when both are set.
JSValue get_content_editable(JSContext* ctx, JSValueConst this_val, int) {
  return member(ctx, [&] {
    html::element_state s = state_element(ctx, this_val)->state;
    return JS_NewBool(ctx, (s & sb::CONTENT_EDITABLE) && !(s & sb::CONTENT_NON_EDITABLE));
  });
}

// Serves "visible" with 1 and "hidden" with 0. An element without a view or a document counts as
// not visible, so there "hidden" is true and "visible" false.
JSValue get_visible(JSContext* ctx, JSValueConst this_val, int want_visible) {
  return member(ctx, [&] {
    element* el = state_element(ctx, this_val);
    html::view* v = xcontext(ctx).view();
    bool visible = v && el->get_document() && el->is_visible(v);
    return JS_NewBool(ctx, visible == bool(want_visible));
  });
}

JSValue get_value(JSContext* ctx, JSValueConst this_val, int) {
  return member(ctx, [&] {
    tool::value out;
    element_value(ctx, state_element(ctx, this_val), out);
    return value_to_script(ctx, out);
  });
}

JSValue set_value(JSContext* ctx, JSValueConst this_val, JSValueConst val, int) {
  return member(ctx, [&] {
    element* el = state_element(ctx, this_val);
    set_element_value(ctx, el, script_to_value(ctx, val));
    return JS_UNDEFINED;
  });
}

// Indexed by the number of the flow kind, so the order is fixed and the empty seventh name must
// stay to keep the later ones in place. Numbers outside the table give an empty text.
const char* flow_name(int kind) {
  static const char* const names[] = {"default", "vertical", "horizontal", "horizontal-wrap", "vertical-wrap",
                                      "grid", "", "table", "table-fixed", "stack", "text", "table-row",
                                      "table-body", "columns", "null", "image", "svg", "svg-child"};
  return kind >= 0 && kind < int(std::size(names)) ? names[kind] : "";
}

// With a view and a document the layout is brought up to date first, and that call itself reports
// the kind; otherwise the kind the element holds is used.
JSValue get_flow(JSContext* ctx, JSValueConst this_val, int) {
  return member(ctx, [&] {
    element* el = state_element(ctx, this_val);
    html::view* v = xcontext(ctx).view();
    int kind = v && el->get_document() ? el->ensure_layout(v) : el->flow_kind();
    return new_string(ctx, tool::chars(flow_name(kind)));
  });
}

// An undefined argument counts as missing, so a script can skip one and still pass those after it.
tool::string text_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
  return i < argc && !JS_IsUndefined(argv[i]) ? value_to_string(ctx, argv[i]) : tool::string();
}

JSValue box(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  tool::string part = text_arg(ctx, argc, argv, 0), which = text_arg(ctx, argc, argv, 1),
               relative = text_arg(ctx, argc, argv, 2);
  // Three states: -1 when the argument is missing, else 0 or 1, so that box_geometry can tell "not
  // said" from false.
  int as_ppx = argc > 3 && !JS_IsUndefined(argv[3]) ? JS_ToBool(ctx, argv[3]) : -1;
  return member(ctx, [&] {
    // The query holds bare pointers into the three strings above, which therefore have to live
    // until box_geometry returns.
    box_query q{part.c_str(), which.c_str(), relative.c_str(), as_ppx};
    tool::array<double> numbers = box_geometry(xcontext(ctx).view(), state_element(ctx, this_val), q);
    // A single number is returned as such, any other count as an array, an empty one included.
    if (numbers.length() == 1) return JS_NewFloat64(ctx, numbers[0]);
    JSValue out = JS_NewArray(ctx);
    for (int i = 0; i < numbers.length(); ++i) JS_SetPropertyUint32(ctx, out, uint32_t(i), JS_NewFloat64(ctx, numbers[i]));
    return out;
  });
}

// Gives [minimum, maximum] in device-independent pixels, or [0, 0] without a view or a document,
// so scripts can index the result either way.
JSValue content_widths(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    element* el = state_element(ctx, this_val);
    html::view* v = xcontext(ctx).view();
    double lo = 0, hi = 0;
    if (v && el->get_document()) {
      el->ensure_layout(v);
      lo = to_dips(v, el->min_content_width(v), true);
      hi = to_dips(v, el->max_content_width(v), true);
    }
    JSValue out = JS_NewArray(ctx);
    JS_SetPropertyUint32(ctx, out, 0, JS_NewFloat64(ctx, lo));
    JS_SetPropertyUint32(ctx, out, 1, JS_NewFloat64(ctx, hi));
    return out;
  });
}

// The element is checked but does not affect the number: the horizontal scale of the view alone
// decides.
JSValue dips_in(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  int32_t px = 0;
  if (JS_ToInt32(ctx, &px, arg(argc, argv, 0)) < 0) return JS_EXCEPTION;
  return member(ctx, [&] {
    state_element(ctx, this_val);
    return JS_NewFloat64(ctx, to_dips(xcontext(ctx).view(), px, true));
  });
}

// Only the boolean true or the text "strict" takes the capture; a truthy value such as 1 does not.
// Everything else releases it, and only when this element is the holder, so one element cannot
// drop the capture of another.
JSValue capture(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    element* el = state_element(ctx, this_val);
    html::view* v = xcontext(ctx).view();
    JSValueConst mode = arg(argc, argv, 0);
    bool take = JS_IsBool(mode) && JS_ToBool(ctx, mode) > 0;
    bool strict = JS_IsString(mode) && value_to_string(ctx, mode) == "strict";
    if (v && (take || strict)) {
      set_capture(v, el, strict);
    } else if (v && v->captured_element() == el) {
      v->release_capture();
    }
    return JS_TRUE;
  });
}

// Reconciliation mode: 1 never patch the children, 2 always, 0 (and 3) as the first control says.
JSValue get_reconciliation(JSContext* ctx, JSValueConst this_val, int) {
  return member(ctx, [&] {
    element* el = state_element(ctx, this_val);
    uint32_t mode = (el->flags2 & html::element_flags::RECONCILIATION_MASK) >> html::element_flags::RECONCILIATION_SHIFT;
    if (mode == 1) return JS_FALSE;
    // Without a control there is nobody to ask, so modes 0 and 3 answer true as mode 2 does.
    if (mode == 2 || !el->behaviors) return JS_TRUE;
    return JS_NewBool(ctx, el->behaviors->reconciliation_target(el) != nullptr);
  });
}

JSValue set_reconciliation(JSContext* ctx, JSValueConst this_val, JSValueConst val, int) {
  // Undefined returns the choice to the first control (0), a true value forces patching (2), a
  // false one forbids it (1). The write below replaces just the masked bits and keeps the other
  // flags.
  uint32_t mode = JS_IsUndefined(val) ? 0 : JS_ToBool(ctx, val) > 0 ? 2 : 1;
  return member(ctx, [&] {
    element* el = state_element(ctx, this_val);
    el->flags2 = (el->flags2 & ~html::element_flags::RECONCILIATION_MASK) | (mode << html::element_flags::RECONCILIATION_SHIFT);
    return JS_TRUE;
  });
}

// The origin of the element's own frame in the view, before transforms.
gool::point frame_origin(html::view* v, element* el) {
  // The same box is measured in both frames and the corners subtracted, so a box that does not
  // start at 0 in its own frame still gives the right origin: 130 in the view and 5 in its own
  // frame give 125.
  gool::rect in_view = el->border_box(v, 4), own = el->border_box(v, 0);
  return {in_view.left - own.left, in_view.top - own.top};
}

// A point of the view into the element's frame through the transforms of the element and of its
// ancestors (to_local), or the way back.
gool::point map_point(html::view* v, element* el, gool::point p, bool to_local) {
  // The chain runs outwards: entry 0 is the element, the last one its outermost ancestor below the
  // document.
  tool::array<element*> chain;
  for (element* e = el; e && !e->is_document(); e = e->parent_element()) chain.push(e);
  if (to_local) {
    gool::point outer_origin;
    // Inwards, from the outermost ancestor: shift by the distance between the two frames, then
    // undo the transform. Without transforms, origins of 100 for the parent and 130 for the
    // element take x = 150 to 50 and then to 20.
    for (int i = chain.length(); i-- > 0;) {
      gool::point o = frame_origin(v, chain[i]);
      p = chain[i]->untransform_point(v, {p.x - (o.x - outer_origin.x), p.y - (o.y - outer_origin.y)});
      outer_origin = o;
    }
    return p;
  }
  // The exact reverse: transform first, then shift, from the element outwards. The numbers above
  // go from 20 by 30 to 50 and by 100 to 150. The outermost entry has no frame around it, so its
  // shift is its full origin.
  for (int i = 0; i < chain.length(); ++i) {
    gool::point o = frame_origin(v, chain[i]);
    gool::point outer_origin = i + 1 < chain.length() ? frame_origin(v, chain[i + 1]) : gool::point();
    p = chain[i]->transform_point(v, p);
    p = {p.x + o.x - outer_origin.x, p.y + o.y - outer_origin.y};
  }
  return p;
}

// Takes and gives device-independent pixels but maps whole device pixels, so the point is rounded
// on the way in. Without a view or a document the mapping is skipped and the rounded point comes
// back.
JSValue map_window_point(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int to_local) {
  double x = 0, y = 0;
  if ((argc > 0 && JS_ToFloat64(ctx, &x, argv[0]) < 0) || (argc > 1 && JS_ToFloat64(ctx, &y, argv[1]) < 0))
    return JS_EXCEPTION;
  return member(ctx, [&] {
    element* el = state_element(ctx, this_val);
    html::view* v = xcontext(ctx).view();
    gool::point p(int32_t(std::lround(to_device(v, x, true))), int32_t(std::lround(to_device(v, y, false))));
    if (v && el->get_document()) {
      // Pending changes are applied and the layout is made current before any frame is measured,
      // otherwise the origins could belong to an older state of the document.
      v->update_now(false);
      el->ensure_layout(v);
      p = map_point(v, el, p, to_local != 0);
    }
    JSValue out = JS_NewArray(ctx);
    JS_SetPropertyUint32(ctx, out, 0, JS_NewFloat64(ctx, to_dips(v, p.x, true)));
    JS_SetPropertyUint32(ctx, out, 1, JS_NewFloat64(ctx, to_dips(v, p.y, false)));
    return out;
  });
}

// The content height for a width in DIPs; the current width when none (or +Infinity) is given.
JSValue content_height(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValueConst w = arg(argc, argv, 0);
  double width = 0;
  // A value that is no number, NaN and +Infinity all mean the current width. -Infinity does not:
  // it goes on as a width and is clamped to 0 below.
  bool current = !JS_IsNumber(w);
  if (!current && JS_ToFloat64(ctx, &width, w) < 0) return JS_EXCEPTION;
  if (!current && (std::isnan(width) || (std::isinf(width) && width > 0))) current = true;
  return member(ctx, [&] {
    element* el = state_element(ctx, this_val);
    html::view* v = xcontext(ctx).view();
    if (!v || !el->get_document()) return JS_NewInt32(ctx, 0);
    v->update_now(false);
    el->ensure_layout(v);
    int32_t height = 0;
    if (current) {
      height = el->max_content_height(v);
    } else {
      // Clamped before the cast, because casting a double beyond the int32_t range is undefined:
      // -20 becomes 0 and huge widths stop at ten million.
      int32_t px = int32_t(std::clamp(to_device(v, width, true), 0.0, 1e7));
      // A trial layout: the height for the asked width is noted, then the former width is laid out
      // again so that the contents fit it. The full size is put back last, since set_width may
      // have changed it.
      gool::size kept = el->box_size();
      height = el->set_width(v, px);
      el->set_width(v, kept.x);
      el->set_box_size(kept);
    }
    return JS_NewFloat64(ctx, to_dips(v, height, false));
  });
}

// A length text in device pixels of the element: against its width on the "horizontal" axis,
// against its height on any other.
JSValue pixels_in(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  tool::ustring text = value_to_wstring(ctx, arg(argc, argv, 0));
  tool::string axis = text_arg(ctx, argc, argv, 1);
  return member(ctx, [&] {
    element* el = state_element(ctx, this_val);
    // A text that is no length gives undefined rather than 0, so scripts can tell it from a real
    // zero.
    html::length_triple l;
    html::parse_length(l, text(), html::as_pixels);
    if (l.is_undefined()) return JS_UNDEFINED;
    html::view* v = xcontext(ctx).view();
    gool::size s;
    if (v && el->get_document()) {
      v->update_now(false);
      el->ensure_layout(v);
      s = el->box_size();
    }
    html::element_context ec(v, el);
    html::pixels px(ec, l, {s.x, s.y});
    return JS_NewFloat64(ctx, axis == "horizontal" ? px.width_px() : px.height_px());
  });
}

// Elements (this one, its children and grandchildren) that scroll and hold many children are
// measured later, on a timer of the view.
JSValue request_delayed_measure(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    element* el = state_element(ctx, this_val);
    // Timers are a matter of host_view. With any other view `v` stays null and nothing is
    // scheduled.
    auto* hv = dynamic_cast<html::host_view*>(xcontext(ctx).view());
    html::view* v = hv;
    int scheduled = 0;
    // Schedules one element at most once: the pending flag stops a second timer while the first is
    // outstanding. It takes an overflow value of at least 2 on either axis and at least nine child
    // elements; text nodes do not count.
    auto consider = [&](element* e) {
      if (!v || (e->flags2 & html::element_flags::DELAYED_MEASURE_PENDING)) return;
      html::style_port* s = e->used_style_for(v);
      if (!s || std::max(s->get_overflow_x(), s->get_overflow_y()) < 2) return;
      int kids = 0;
      for (const tool::handle<html::node>& c : e->children)
        if (c->is_element()) ++kids;
      if (kids < 9) return;
      e->flags2 |= html::element_flags::DELAYED_MEASURE_PENDING;
      hv->set_timer(e, 20, html::DELAYED_MEASURE_TIMER, html::CONTROL_TIMER);
      ++scheduled;
    };
    consider(el);
    for (const tool::handle<html::node>& c : el->children) {
      if (element* child = html::as_element(c.ptr())) {
        consider(child);
        for (const tool::handle<html::node>& g : child->children)
          if (element* grandchild = html::as_element(g.ptr())) consider(grandchild);
      }
    }
    // Nothing newly scheduled, which includes elements whose timer was already pending: the
    // element is restyled now instead.
    if (!scheduled && v && el->get_document()) el->restyle(v);
    return JS_NewBool(ctx, scheduled > 0);
  });
}

JSValue construct_state(JSContext* ctx, JSValueConst new_target, int, JSValueConst*, int) {
  return construct_companion(ctx, new_target, state_class);
}

// The bit number travels as the magic number of the accessor, so one getter and one setter serve
// all plain flags. READ_FLAG has no setter.
#define FLAG(name, bit) magic_accessor(name, get_bit, set_bit, bit)
#define READ_FLAG(name, bit) magic_accessor(name, get_bit, nullptr, bit)

// The numbers must match the bits of the state word. "focus" reads its bit like the others but is
// written through set_focus. "reactive" is a second name for "reconciliation", and the two map
// functions differ only in their direction number.
const JSCFunctionListEntry state_members[] = {
    string_entry("[Symbol.toStringTag]", "ElementState"),
    FLAG("link", 0),
    FLAG("hover", 1),
    FLAG("active", 2),
    magic_accessor("focus", get_bit, set_focus, 3),
    READ_FLAG("ownsfocus", 56),
    FLAG("visited", 4),
    FLAG("current", 5),
    FLAG("checked", 6),
    FLAG("unchecked", 31),
    FLAG("selected", 35),
    FLAG("disabled", 7),
    FLAG("readonly", 8),
    FLAG("expanded", 9),
    FLAG("collapsed", 10),
    FLAG("incomplete", 11),
    FLAG("invalid", 32),
    READ_FLAG("animating", 12),
    FLAG("focusable", 13),
    FLAG("anchor", 14),
    FLAG("synthetic", 15),
    READ_FLAG("ownspopup", 16),
    FLAG("tabfocus", 17),
    READ_FLAG("empty", 18),
    FLAG("busy", 19),
    FLAG("dragover", 20),
    FLAG("droptarget", 21),
    FLAG("moving", 22),
    FLAG("copying", 23),
    FLAG("dragsource", 24),
    FLAG("pressed", 26),
    FLAG("popup", 27),
    FLAG("ready", 30),
    READ_FLAG("isltr", 28),
    READ_FLAG("isrtl", 29),
    magic_accessor("occluded", get_occluded, nullptr, 0),
    magic_accessor("windowroot", get_false, nullptr, 0),
    magic_accessor("contenteditable", get_content_editable, nullptr, 0),
    magic_accessor("reconciliation", get_reconciliation, set_reconciliation, 0),
    magic_accessor("reactive", get_reconciliation, set_reconciliation, 0),
    magic_accessor("flow", get_flow, nullptr, 0),
    function_entry("box", 4, box),
    function_entry("mapWindowToLocal", 2, map_window_point, 1),
    function_entry("mapLocalToWindow", 2, map_window_point, 0),
    magic_accessor("value", get_value, set_value, 0),
    function_entry("contentWidths", 0, content_widths),
    function_entry("contentHeight", 1, content_height),
    function_entry("pixelsIn", 2, pixels_in),
    function_entry("dipsIn", 2, dips_in),
    magic_accessor("hidden", get_visible, nullptr, 0),
    function_entry("capture", 1, capture),
    function_entry("requestDelayedMeasure", 1, request_delayed_measure),
    magic_accessor("visible", get_visible, nullptr, 1),
};

#undef FLAG
#undef READ_FLAG

}  // namespace

// An element outside a document has no state object; scripts get null and have to test for it.
JSValue element_get_state(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    return in_document(el) ? new_companion(ctx, state_class, el) : JS_NULL;
  });
}

void define_state_class(JSContext* ctx, JSValueConst global) {
  define_companion_class(ctx, state_class, "State", state_members, int(std::size(state_members)), construct_state, 0,
                         global);
}

}  // namespace qjs
