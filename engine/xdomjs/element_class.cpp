// Element: the central class of the DOM binding. Its prototype carries the member table (each
// later part's members join at their place in it); three exotic handlers give wrappers the
// properties of their elements' controls, mark elements whose wrappers get size and visibility
// handlers, and answer the `in` test of "on" + event names.
#include <cstring>
#include "dom/attribute_names.h"
#include "dom/element_state.h"
#include "dom/tag_table.h"
#include "style/selectors/selector_query.h"
#include "view/event_names.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/element_attributes.h"
#include "xdomjs/element_companions.h"
#include "xdomjs/element_painters.h"
#include "xdomjs/element_members.h"
#include "xdomjs/element_motion.h"
#include "xdomjs/function_list.h"
#include "xdomjs/object_proxy.h"
#include "xdomjs/vnode.h"
#include "xdomjs/vnode_builder.h"
#include "xdomjs/vnode_components.h"
#include "xdomjs/vnode_patch.h"

namespace qjs {

namespace {

using html::element;

// ---- exotic handlers ---------------------------------------------------------------------------

// The element's controls as properties: a control's own script object answers the lookup, else a
// control whose script class bears the name gives a new Asset of itself.
int get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop) {
  // FALSE tells the engine that there is no such own property, and the lookup goes on to the
  // prototype. An object without an element, such as one made by `new Element()`, ends here.
  element* el = unwrap_any_element(ctx, obj);
  if (!el) return FALSE;
  // Controls are attached as styles are computed: the style first, then the chain.
  if (html::view* v = xcontext(ctx).view(); v && el->get_document()) el->used_style_for(v);
  // Has to follow the style computation, which may be what fills the chain.
  if (!el->behaviors) return FALSE;
  // The atom is turned into text at most once, and only when a control with a named script class
  // is met. The loop is left by break, not return, so that the text is freed below.
  const char* name = nullptr;
  int answer = FALSE;
  for (tool::handle<html::ctl> c = el->behaviors; c;) {
    tool::value own;
    // The first control with a script object of its own ends the search, even when that object is
    // no longer alive or lacks the property. Controls after it are not asked.
    if (c->get_script_object(own)) {
      auto* proxy = dynamic_cast<object_proxy*>(own.get_object());
      answer = proxy && proxy->alive() ? JS_GetOwnProperty(ctx, desc, proxy->object(), prop) : FALSE;
      break;
    }
    if (const hom_class_record* rec = c->script_class(); rec && rec->name) {
      if (!name) name = JS_AtomToCString(ctx, prop);
      if (name && std::strcmp(name, rec->name) == 0) {
        // desc is null when the engine only asks whether the property exists; no Asset is made
        // then.
        if (desc) {
          desc->flags = JS_PROP_WRITABLE | JS_PROP_ENUMERABLE | JS_PROP_CONFIGURABLE;
          // The reference passes to the engine with the descriptor, so it is not freed here.
          desc->value = wrap_asset(ctx, c->asset());
          desc->getter = JS_UNDEFINED;
          desc->setter = JS_UNDEFINED;
        }
        answer = TRUE;
        break;
      }
    }
    // Copied before c changes, as the control that holds the link may go away with the assignment.
    tool::handle<html::ctl> next = c->next;
    c = next;
  }
  if (name) JS_FreeCString(ctx, name);
  return answer;
}

int define_own_property(JSContext* ctx, JSValueConst obj, JSAtom prop, JSValueConst, JSValueConst, JSValueConst,
                        int) {
  // A wrapper without an element sets no flag, but the definition still goes ahead.
  if (element* el = unwrap_any_element(ctx, obj)) {
    const runtime_atoms& atoms = runtime_of(ctx)->atoms();
    // The handler sets these flags and does not clear them, whatever value is being defined: an
    // element stays marked even if the property is later given null.
    if (prop == atoms.onsizechange) el->flags2 |= html::element_flags::SCRIPT_SIZE_NOTICE;
    if (prop == atoms.onvisibilitychange) el->flags2 |= html::element_flags::SCRIPT_VISIBILITY_NOTICE;
  }
  // The handler only takes note; the definition itself is left to the engine's ordinary path.
  return JS_EXOTIC_NOT_HANDLED;
}

// "on" + an event name of the table (the rest compared without case) is in every element.
int has_property(JSContext* ctx, JSValueConst, JSAtom prop) {
  const char* name = JS_AtomToCString(ctx, prop);
  if (!name) {
    // The pending exception is taken and freed, so that a failed conversion does not surface in
    // script that merely used `in`.
    JS_FreeValue(ctx, JS_GetException(ctx));
    return JS_EXOTIC_NOT_HANDLED;
  }
  // At most 63 bytes are looked at, which leaves at most 61 after "on" and so fits the buffer of
  // 64. A longer name is cut, not refused.
  size_t n = strnlen(name, 63);
  bool found = false;
  // A bare "on" is not enough. For "onclick" n is 7, and the five characters of "click" go to the
  // event table.
  if (n > 2 && name[0] == 'o' && name[1] == 'n') {
    char16_t rest[64];
    // Bytes are widened one by one, with no UTF-8 decoding. The step through uint8_t keeps a byte
    // above 0x7F from being sign-extended into a wrong character.
    for (size_t i = 2; i < n; ++i) rest[i - 2] = char16_t(uint8_t(name[i]));
    found = html::find_event_name(tool::wchars(rest, n - 2)) != nullptr;
  }
  JS_FreeCString(ctx, name);
  // A name outside the table is not denied: the engine goes on to look for it among the own and
  // inherited properties.
  return found ? TRUE : JS_EXOTIC_NOT_HANDLED;
}

}  // namespace

// The entries go by position, and null leaves an operation to the engine's ordinary handling. As
// there is no handler for listing names, a control's property can be read from the wrapper but
// does not show up in Object.keys.
JSClassExoticMethods element_exotic_methods = {
    &get_own_property, nullptr, nullptr, &define_own_property, &has_property, nullptr, nullptr,
};

// Stands outside the unnamed namespace because the wrapping code refers to it, both to make
// wrappers and to recognise them.
script_class element_class{"Element", &finalize_node_wrapper, &element_exotic_methods};

namespace {

// ---- members of the class itself ---------------------------------------------------------------

JSValue get_tag_text(JSContext* ctx, JSValueConst this_val) {
  // Serves Symbol.toStringTag, so Object.prototype.toString on a div with the id "main" gives
  // [object Element(div#main)].
  return member(ctx, [&] { return new_string(ctx, class_text(this_element(ctx, this_val))()); });
}

JSValue get_tag(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    int tag = int(this_element(ctx, this_val)->tag);
    return new_string(ctx, html::tag::name(tag)());
  });
}

JSValue get_id(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    return new_string_from_wide(ctx, el->attributes.find(html::ATTR_ID)());
  });
}

JSValue set_id(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  // Converted before the element is looked up, so that no element pointer is held during the
  // conversion.
  tool::ustring text = value_to_wstring(ctx, val);
  return member(ctx, [&] {
    this_element(ctx, this_val)->set_attribute(html::ATTR_ID, text, xcontext(ctx).view());
    return JS_UNDEFINED;
  });
}

JSValue get_element_index(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] { return JS_NewInt32(ctx, this_element(ctx, this_val)->element_index()); });
}

JSValue get_next_element(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    // An element without a parent has no siblings, and the sibling search is not started for it.
    // The same holds for the previous sibling.
    return el->parent_ptr() ? wrap_node(ctx, el->next_element_sibling()) : JS_NULL;
  });
}

JSValue get_previous_element(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    return el->parent_ptr() ? wrap_node(ctx, el->previous_element_sibling()) : JS_NULL;
  });
}

tool::ustring selector_arg(JSContext* ctx, int argc, JSValueConst* argv) {
  return argc > 0 ? value_to_wstring(ctx, argv[0]) : tool::ustring();
}

JSValue element_query_selector(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::ustring sel = selector_arg(ctx, argc, argv);
    element* el = this_element(ctx, this_val);
    // An empty or missing selector gives null. The receiver was checked before this, so a wrong
    // one throws even then.
    if (!sel.length()) return JS_NULL;
    return wrap_node(ctx, html::select_first_element(xcontext(ctx).view(), el, sel(), false, false));
  });
}

JSValue element_query_selector_all(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::ustring sel = selector_arg(ctx, argc, argv);
    element* el = this_element(ctx, this_val);
    tool::array<tool::handle<element>> found;
    // With no selector the script gets an empty array, not null. getElementsByTagName is bound to
    // this function too, since a plain tag name is already a selector.
    if (sel.length()) html::select_all_elements(found, xcontext(ctx).view(), el, sel());
    JSValue out = JS_NewArray(ctx);
    for (int i = 0; i < found.length(); ++i) JS_SetPropertyUint32(ctx, out, uint32_t(i), wrap_node(ctx, found[i]));
    return out;
  });
}

JSValue has_attributes(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] { return JS_NewBool(ctx, this_element(ctx, this_val)->attributes.size() > 0); });
}

// One instance per state bit, reading the element's state word at the time of the call. The
// setters go through change_state instead of writing the word.
template <uint64_t Bit>
JSValue get_state_bit(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] { return JS_NewBool(ctx, (this_element(ctx, this_val)->state & Bit) != 0); });
}

JSValue get_painter(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    // Called for its check alone: a wrong receiver throws instead of getting null.
    this_element(ctx, this_val);
    return JS_NULL;
  });
}

// A painter set on the wrapper becomes an own property of that name, which hides the getter.
template <int Which>
JSValue set_painter(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    set_layer_painter_flag(ctx, el, Which, val);
    if (html::view* v = xcontext(ctx).view()) el->invalidate_area(v);
    const runtime_atoms& a = runtime_of(ctx)->atoms();
    // Which is the index into this array, so its order must agree with the set_painter<0> to
    // set_painter<3> entries of the member table: background, content, foreground, outline.
    JSAtom names[] = {a.paint_background, a.paint_content, a.paint_foreground, a.paint_outline};
    // Defined rather than assigned, because an assignment would find the accessor on the prototype
    // and call this setter again. JS_DefinePropertyValue takes over the value it gets, hence the
    // duplicate of the borrowed val.
    if (JS_DefinePropertyValue(ctx, this_val, names[Which], JS_DupValue(ctx, val),
                               JS_PROP_C_W_E) < 0)
      throw om::js_error();
    return JS_UNDEFINED;
  });
}

// `new Element()` gives an object without an element, and members that look up their receiver
// throw "Element was deleted" on it. Element.create is the way to a working element from script.
JSValue construct_element(JSContext* ctx, JSValueConst new_target, int, JSValueConst*, int) {
  return new_native_less(ctx, new_target, element_class);
}

// Element.create(tag name): a new element kept by the context's holding fragment.
JSValue element_create(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    if (argc > 0 && is_vnode(ctx, argv[0])) {
      // A fragment makes no element of its own: nothing is built.
      html::document* d = xcontext(ctx).document();
      if (is_fragment_vnode(ctx, argv[0])) return JS_NULL;
      vnode_builder b(ctx, argv[0], d);
      tool::handle<element> made = b.build(false);
      if (!made) return JS_NULL;
      if (context* c = context::of(ctx)) c->adopt_element(made);
      return wrap_node(ctx, made);
    }
    // Anything that is neither a vnode nor a string gives null instead of an error.
    if (argc < 1 || !JS_IsString(argv[0])) return JS_NULL;
    tool::string name = value_to_string(ctx, argv[0]);
    int tag = html::tag::symbol(name, true);
    // A negative symbol, meaning that the table gave none for the name, becomes tag 0, so an
    // element is still made.
    tool::handle<element> el(new element(uint32_t(tag < 0 ? 0 : tag)));
    if (context* c = context::of(ctx)) c->adopt_element(el);
    // The handle keeps the new element alive until the wrapper has taken its external reference,
    // even when there is no context to adopt it.
    return wrap_node(ctx, el);
  });
}

using html::state_bits::CHECKED;
using html::state_bits::DISABLED;
using html::state_bits::READ_ONLY;

// In the order of the class's member table; members of later parts join at their places.
const JSCFunctionListEntry element_members[] = {
    accessor("[Symbol.toStringTag]", get_tag_text, nullptr),
    accessor("id", get_id, set_id),
    accessor("tag", get_tag, nullptr),
    accessor("innerHTML", element_get_inner_html, element_set_inner_html),
    accessor("outerHTML", element_get_outer_html, element_set_outer_html),
    accessor("innerText", element_get_inner_text, element_set_inner_text),
    accessor("elementIndex", get_element_index, nullptr),
    accessor("nextElementSibling", get_next_element, nullptr),
    accessor("previousElementSibling", get_previous_element, nullptr),
    function_entry("appendChild", 1, element_append_child),
    function_entry("insertBefore", 2, element_insert_before),
    function_entry("insertAfter", 2, element_insert_after),
    function_entry("swapWith", 1, element_swap_with),
    function_entry("removeChild", 1, element_remove_child),
    function_entry("replaceChild", 2, element_replace_child),
    function_entry("addEventListener", 3, element_add_event_listener),
    function_entry("removeEventListener", 3, element_remove_event_listener),
    function_entry("dispatchEvent", 2, element_dispatch_event),
    function_entry("postEvent", 1, element_post_event),
    function_entry("insertAdjacentHTML", 2, element_insert_adjacent_html),
    function_entry("querySelector", 1, element_query_selector),
    function_entry("querySelectorAll", 1, element_query_selector_all),
    function_entry("getElementsByTagName", 1, element_query_selector_all),
    function_entry("hasAttributes", 0, has_attributes),
    accessor("disabled", get_state_bit<DISABLED>, element_set_disabled),
    accessor("readonly", get_state_bit<READ_ONLY>, element_set_readonly),
    accessor("checked", get_state_bit<CHECKED>, element_set_checked),
    function_entry("click", 0, element_click),
    function_entry("$", 1, element_query_selector),
    function_entry("$$", 1, element_query_selector_all),
    function_entry("xcall", 2, element_xcall),
    function_entry("post", 2, element_post),
    function_entry("on", 3, element_on),
    function_entry("off", 1, element_off),
    function_entry("queryCommand", 2, element_query_command),
    function_entry("execCommand", 2, element_exec_command),
    function_entry("onGlobalEvent", 2, element_on_global_event),
    function_entry("offGlobalEvent", 1, element_off_global_event),
    function_entry("timer", 2, element_timer),
    function_entry("clear", 0, element_clear),
    function_entry("content", 1, element_content),
    function_entry("prepend", 1, element_prepend),
    function_entry("append", 1, element_append),
    function_entry("patch", 2, element_patch),
    function_entry("componentUpdate", 1, element_component_update),
    accessor("paintBackground", get_painter, set_painter<0>),
    accessor("paintContent", get_painter, set_painter<1>),
    accessor("paintForeground", get_painter, set_painter<2>),
    accessor("paintOutline", get_painter, set_painter<3>),
};

// Set on the constructor and not on the prototype, so create is called on Element itself.
const JSCFunctionListEntry element_statics[] = {
    function_entry("create", 1, element_create),
};

}  // namespace

void define_element_class(JSContext* ctx, JSValueConst global) {
  // Node's class id is passed for the parent, so node_class must have its id before this runs.
  JSValue ctor = define_dom_class(ctx, element_class, element_members, int(std::size(element_members)),
                                  construct_element, 0, node_class.id, global, JS_PROP_CONFIGURABLE);
  // Without a constructor nothing further is defined, the companion classes at the end included.
  if (!JS_IsObject(ctor)) return;
  JS_SetPropertyFunctionList(ctx, ctor, element_statics, int(std::size(element_statics)));
  // A counted reference, held while the attribute and motion members are added to the same
  // prototype that carries the first table, and freed after that.
  JSValue proto = JS_GetClassProto(ctx, element_class.id);
  JS_SetPropertyFunctionList(ctx, proto, element_attribute_members, element_attribute_member_count);
  define_element_motion(ctx, proto);
  JS_FreeValue(ctx, proto);
  // The classes of the objects that elements hand out, such as state, classList, style and
  // selection, are set up together with Element.
  define_state_class(ctx, global);
  define_class_list_class(ctx, global);
  define_style_class(ctx, global);
  define_list_classes(ctx, global);
  define_selection_class(ctx, global);
}

}  // namespace qjs
