// Element.State: the bits of an element's state word and the layout queries that need its boxes
// (geometry in device-independent pixels, occlusion by scrolling ancestors, content sizes).
#include <cmath>
#include <cstring>
#include "dom/element_state.h"
#include "dom/ports/control.h"
#include "dom/ports/style.h"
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

element* state_element(JSContext* ctx, JSValueConst this_val) {
  if (element* el = companion_of(this_val, state_class)) return el;
  if (JS_IsObject(this_val) && state_class.id && JS_GetOpaque(this_val, state_class.id))
    throw om::type_error("Element was deleted");
  return this_element(ctx, this_val);
}

JSValue get_bit(JSContext* ctx, JSValueConst this_val, int bit) {
  return member(ctx, [&] { return JS_NewBool(ctx, (state_element(ctx, this_val)->state >> bit) & 1); });
}

JSValue set_bit(JSContext* ctx, JSValueConst this_val, JSValueConst val, int bit) {
  bool on = JS_ToBool(ctx, val) > 0;
  return member(ctx, [&] {
    change_state(ctx, state_element(ctx, this_val), html::state_bits::bit(bit), on);
    return JS_UNDEFINED;
  });
}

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

JSValue get_false(JSContext* ctx, JSValueConst this_val, int) {
  return member(ctx, [&] {
    state_element(ctx, this_val);
    return JS_FALSE;
  });
}

JSValue get_content_editable(JSContext* ctx, JSValueConst this_val, int) {
  return member(ctx, [&] {
    html::element_state s = state_element(ctx, this_val)->state;
    return JS_NewBool(ctx, (s & sb::CONTENT_EDITABLE) && !(s & sb::CONTENT_NON_EDITABLE));
  });
}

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

const char* flow_name(int kind) {
  static const char* const names[] = {"default", "vertical", "horizontal", "horizontal-wrap", "vertical-wrap",
                                      "grid", "", "table", "table-fixed", "stack", "text", "table-row",
                                      "table-body", "columns", "null", "image", "svg", "svg-child"};
  return kind >= 0 && kind < int(std::size(names)) ? names[kind] : "";
}

JSValue get_flow(JSContext* ctx, JSValueConst this_val, int) {
  return member(ctx, [&] {
    element* el = state_element(ctx, this_val);
    html::view* v = xcontext(ctx).view();
    int kind = v && el->get_document() ? el->ensure_layout(v) : el->flow_kind();
    return new_string(ctx, tool::chars(flow_name(kind)));
  });
}

tool::string text_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
  return i < argc && !JS_IsUndefined(argv[i]) ? value_to_string(ctx, argv[i]) : tool::string();
}

JSValue box(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  tool::string part = text_arg(ctx, argc, argv, 0), which = text_arg(ctx, argc, argv, 1),
               relative = text_arg(ctx, argc, argv, 2);
  int as_ppx = argc > 3 && !JS_IsUndefined(argv[3]) ? JS_ToBool(ctx, argv[3]) : -1;
  return member(ctx, [&] {
    box_query q{part.c_str(), which.c_str(), relative.c_str(), as_ppx};
    tool::array<double> numbers = box_geometry(xcontext(ctx).view(), state_element(ctx, this_val), q);
    if (numbers.length() == 1) return JS_NewFloat64(ctx, numbers[0]);
    JSValue out = JS_NewArray(ctx);
    for (int i = 0; i < numbers.length(); ++i) JS_SetPropertyUint32(ctx, out, uint32_t(i), JS_NewFloat64(ctx, numbers[i]));
    return out;
  });
}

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

JSValue dips_in(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  int32_t px = 0;
  if (JS_ToInt32(ctx, &px, arg(argc, argv, 0)) < 0) return JS_EXCEPTION;
  return member(ctx, [&] {
    state_element(ctx, this_val);
    return JS_NewFloat64(ctx, to_dips(xcontext(ctx).view(), px, true));
  });
}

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

JSValue construct_state(JSContext* ctx, JSValueConst new_target, int, JSValueConst*, int) {
  return construct_companion(ctx, new_target, state_class);
}

#define FLAG(name, bit) magic_accessor(name, get_bit, set_bit, bit)
#define READ_FLAG(name, bit) magic_accessor(name, get_bit, nullptr, bit)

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
    magic_accessor("flow", get_flow, nullptr, 0),
    function_entry("box", 4, box),
    magic_accessor("value", get_value, set_value, 0),
    function_entry("contentWidths", 0, content_widths),
    function_entry("dipsIn", 2, dips_in),
    magic_accessor("hidden", get_visible, nullptr, 0),
    function_entry("capture", 1, capture),
    magic_accessor("visible", get_visible, nullptr, 1),
};

#undef FLAG
#undef READ_FLAG

}  // namespace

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
