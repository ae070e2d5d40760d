// Element members over attributes and identity, child navigation through the receiving element,
// lookup by selector, class and name, the boolean state setters and focus.
#include "base/symbol_table.h"
#include "dom/attribute_names.h"
#include "dom/element_state.h"
#include "dom/ports/control.h"
#include "dom/tag_table.h"
#include "style/selectors/selector_query.h"
#include "style/values/property_readers.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/element_attributes.h"
#include "xdomjs/element_companions.h"
#include "xdomjs/function_list.h"

namespace qjs {

using html::element;

uint32_t attribute_symbol_to_write(JSContext* ctx, JSValueConst name) {
  tool::string text = value_to_string(ctx, name);
  return tool::intern_symbol(text.c_str());
}

// Attributes are stored by symbol, so a name that was never interned cannot be on an element.
// Callers take symbol_table::unknown as an absent attribute: null from getAttribute, false from
// hasAttribute and removeAttribute.
uint32_t attribute_symbol_to_read(JSContext* ctx, JSValueConst name) {
  tool::string text = value_to_string(ctx, name);
  return tool::find_symbol(text.c_str());
}

// The first control in the chain that answers decides, and those after it are not asked. The
// fallback fills out as well, so the result is true on every path.
bool element_value(JSContext* ctx, element* el, tool::value& out) {
  html::view* v = xcontext(ctx).view();
  for (tool::handle<html::ctl> c = el->behaviors; c;) {
    if (c->get_value(v, el, out)) return true;
    // The link is copied before c is overwritten, since that assignment may drop the last
    // reference to the control holding the link.
    tool::handle<html::ctl> next = c->next;
    c = next;
  }
  if (el->tag == html::TAG_INPUT) {
    out = tool::value(el->attributes.find(html::ATTR_VALUE));
  } else {
    out = tool::value(el->text_content());
  }
  return true;
}

// There is no fallback as in element_value: when no control takes the value, neither the attribute
// nor the text is changed here.
bool set_element_value(JSContext* ctx, element* el, const tool::value& val) {
  html::view* v = xcontext(ctx).view();
  for (tool::handle<html::ctl> c = el->behaviors; c;) {
    if (c->set_value(v, el, val)) return true;
    tool::handle<html::ctl> next = c->next;
    c = next;
  }
  return false;
}

namespace {

html::view* view_of(JSContext* ctx) { return xcontext(ctx).view(); }

// Does nothing without a view or for an element outside a document.
void make_layout_current(JSContext* ctx, element* el) {
  if (html::view* v = view_of(ctx); v && el->get_document()) v->update_now(false);
}

template <uint32_t Attr>
JSValue get_attribute_text(JSContext* ctx, JSValueConst this_val) {
  // Reads through find and so has no null answer for a missing attribute; getAttribute is the
  // member that tells a missing one apart.
  return member(ctx, [&] { return new_string_from_wide(ctx, this_element(ctx, this_val)->attributes.find(Attr)()); });
}

template <uint32_t Attr>
JSValue set_attribute_text(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  // The conversion comes before the element is looked up, so no element pointer is held while it
  // runs.
  tool::ustring text = value_to_wstring(ctx, val);
  return member(ctx, [&] {
    this_element(ctx, this_val)->set_attribute(Attr, text, view_of(ctx));
    return JS_UNDEFINED;
  });
}

JSValue get_src(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    html::element* doc = el->get_document();
    // An element outside a document has its address resolved against an empty base.
    tool::string base = doc ? static_cast<html::document*>(doc)->document_url() : tool::string();
    return new_string(ctx, html::element_attribute_url(el->attributes, base(), html::ATTR_SRC)());
  });
}

JSValue set_src(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  tool::ustring text = value_to_wstring(ctx, val);
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    // The layout is brought up to date while the old source is still in place.
    make_layout_current(ctx, el);
    // Removing first means that even assigning the text the attribute already has goes through a
    // removal and a new set.
    el->remove_attribute(html::ATTR_SRC, view_of(ctx));
    el->set_attribute(html::ATTR_SRC, text, view_of(ctx));
    return JS_UNDEFINED;
  });
}

JSValue get_tag_name(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    int tag = int(this_element(ctx, this_val)->tag);
    tool::string name = html::tag::name(tag);
    name.to_upper();
    return new_string(ctx, name());
  });
}

JSValue get_value(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    tool::value out;
    // The result needs no test, since element_value returns true on each path with out filled.
    element_value(ctx, this_element(ctx, this_val), out);
    return value_to_script(ctx, out);
  });
}

JSValue set_value(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    // The bits change before the value is offered, so a control's set_value already sees them, and
    // they change even if no control takes the value. For example 0x9 becomes 0xD by the OR and
    // then 0x5 by the mask.
    el->flags2 = (el->flags2 | 0x4u) & ~0x8u;
    set_element_value(ctx, el, script_to_value(ctx, val));
    return JS_UNDEFINED;
  });
}

JSValue get_attribute(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  uint32_t sym = attribute_symbol_to_read(ctx, arg(argc, argv, 0));
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    tool::ustring value;
    // The unknown test comes first, so the attribute list is not searched with a symbol that
    // stands for no name.
    if (sym == tool::symbol_table::unknown || !el->attributes.get(sym, value)) return JS_NULL;
    return new_string_from_wide(ctx, value());
  });
}

JSValue get_attribute_names(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    // The names keep the order of the element's attribute list. JS_SetPropertyUint32 takes over
    // each string it is given, so nothing is freed in the loop.
    JSValue out = JS_NewArray(ctx);
    for (int i = 0; i < el->attributes.size(); ++i)
      JS_SetPropertyUint32(ctx, out, uint32_t(i), new_string(ctx, html::attribute_name(el->attributes.at(i).name)()));
    return out;
  });
}

JSValue set_attribute(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  tool::ustring value = value_to_wstring(ctx, arg(argc, argv, 1));
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    // The name is interned only after the receiver has been accepted, so a call on a wrong object
    // adds nothing to the symbol table. If no symbol can be had, the answer is false and the
    // element is left alone.
    uint32_t sym = attribute_symbol_to_write(ctx, arg(argc, argv, 0));
    if (sym == tool::symbol_table::unknown) return JS_FALSE;
    make_layout_current(ctx, el);
    el->set_attribute(sym, value, view_of(ctx));
    return JS_TRUE;
  });
}

JSValue remove_attribute(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  uint32_t sym = attribute_symbol_to_read(ctx, arg(argc, argv, 0));
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    // False covers both a name that was never interned and an attribute the element did not
    // remove.
    return JS_NewBool(ctx, sym != tool::symbol_table::unknown && el->remove_attribute(sym, view_of(ctx)));
  });
}

JSValue has_attribute(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  uint32_t sym = attribute_symbol_to_read(ctx, arg(argc, argv, 0));
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    return JS_NewBool(ctx, sym != tool::symbol_table::unknown && el->attributes.exist(sym));
  });
}

// ---- children of the receiving element ----------------------------------------------------------

JSValue get_first_element_child(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    // Children are counted and found under mutation_target, which may be another element than the
    // receiver, or null. With no target the child members give null and the count is 0.
    element* target = this_element(ctx, this_val)->mutation_target();
    return target ? wrap_node(ctx, target->first_element_child()) : JS_NULL;
  });
}

JSValue get_last_element_child(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    element* target = this_element(ctx, this_val)->mutation_target();
    return target ? wrap_node(ctx, target->last_element_child()) : JS_NULL;
  });
}

JSValue get_child_element_count(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    element* target = this_element(ctx, this_val)->mutation_target();
    return JS_NewInt32(ctx, target ? target->element_child_count() : 0);
  });
}

JSValue child_element(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  int32_t n = 0;
  // A failed conversion returns before the receiver is looked at, leaving the exception pending
  // for the script.
  if (JS_ToInt32(ctx, &n, arg(argc, argv, 0)) < 0) return JS_EXCEPTION;
  return member(ctx, [&] {
    element* target = this_element(ctx, this_val)->mutation_target();
    // The index is zero-based as nth_element_child takes it, after truncation to an integer: 2.7
    // asks for child 2. A negative index such as -1 gives null without a search.
    return target && n >= 0 ? wrap_node(ctx, target->nth_element_child(n)) : JS_NULL;
  });
}

// ---- lookup ----------------------------------------------------------------------------------------

tool::ustring text_arg(JSContext* ctx, int argc, JSValueConst* argv) {
  // A missing argument becomes an empty string, which the lookups below take as a selector that
  // matches nothing.
  return argc > 0 ? value_to_wstring(ctx, argv[0]) : tool::ustring();
}

// The nearest of the element and its parents (DOM parents, or the event-routing parents with
// `ui`), stopping before the document, that matches.
element* closest_of(JSContext* ctx, element* el, tool::wchars sel, bool ui) {
  element* doc = el->get_document();
  // An empty selector, or an element that is not in its document, gives null instead of an error.
  if (!doc || !sel.length || !in_document(el)) return nullptr;
  html::view* v = view_of(ctx);
  // The walk starts at the element itself, so one that matches is its own closest. For a span in a
  // div and the selector "div", the span is tried, then the div, which is returned. The document
  // ends the walk untried, even for a selector that would match it.
  for (element* e = el; e && e != doc; e = ui ? e->ui_parent(v) : e->parent_element())
    if (html::closest_element(doc, e, sel, 1)) return e;
  return nullptr;
}

JSValue closest(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  tool::ustring sel = text_arg(ctx, argc, argv);
  // The string lives in the enclosing function, so the character view made by sel() stays valid
  // during the walk.
  return member(ctx, [&] { return wrap_node(ctx, closest_of(ctx, this_element(ctx, this_val), sel(), false)); });
}

JSValue closest_ui(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  tool::ustring sel = text_arg(ctx, argc, argv);
  return member(ctx, [&] { return wrap_node(ctx, closest_of(ctx, this_element(ctx, this_val), sel(), true)); });
}

JSValue matches(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  tool::ustring sel = text_arg(ctx, argc, argv);
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    element* doc = el->get_document();
    // The match must be the element itself: a result that is some other element counts as false.
    // The document never matches, in keeping with closest.
    return JS_NewBool(ctx, doc && sel.length() && el != doc && in_document(el) &&
                               html::closest_element(doc, el, sel(), 1) == el);
  });
}

// Each space-separated piece of the argument made into one compound selector.
template <bool ByName>
JSValue elements_by(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  tool::ustring names = text_arg(ctx, argc, argv);
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    tool::ustring sel;
    tool::wchars rest = names();
    // Cuts one piece at each space. For the class names "a  b" with two spaces, the first turn
    // adds ".a" and leaves " b", the second finds a piece of length 0 and adds nothing, and the
    // third adds ".b". The selector is ".a.b", so an element needs both classes.
    while (rest.length) {
      size_t at = 0;
      while (at < rest.length && rest.start[at] != u' ') ++at;
      if (at) {
        tool::wchars piece(rest.start, at);
        sel += ByName ? tool::ustring(u"[name='") + tool::ustring(piece) + tool::ustring(u"']")
                      : tool::ustring(u".") + tool::ustring(piece);
      }
      // Steps over the space as well. When no space was found the rest becomes empty, which ends
      // the loop.
      rest = at < rest.length ? tool::wchars(rest.start + at + 1, rest.length - at - 1) : tool::wchars();
    }
    tool::array<tool::handle<element>> found;
    // An argument that is empty or only spaces leaves no selector: the query is skipped and the
    // script gets an empty array.
    if (sel.length()) html::select_all_elements(found, view_of(ctx), el, sel());
    JSValue out = JS_NewArray(ctx);
    // The array holds handles, so the found elements stay alive while wrap_node computes styles
    // for earlier ones.
    for (int i = 0; i < found.length(); ++i) JS_SetPropertyUint32(ctx, out, uint32_t(i), wrap_node(ctx, found[i]));
    return out;
  });
}

JSValue focus(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    html::view* v = view_of(ctx);
    // Without a view or a document there is nothing to focus in, which is reported as false rather
    // than thrown.
    if (!v || !el->get_document()) return JS_FALSE;
    make_layout_current(ctx, el);
    v->set_focus(el);
    // The answer is read back from the view, so true means that this very element has the focus
    // after the request.
    return JS_NewBool(ctx, v->focus_element() == el);
  });
}

template <html::element_state Bit>
JSValue set_state_flag(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  // JS_ToBool can give -1 for an exception; the comparison makes that false.
  bool on = JS_ToBool(ctx, val) > 0;
  return member(ctx, [&] {
    change_state(ctx, this_element(ctx, this_val), Bit, on);
    return JS_UNDEFINED;
  });
}

}  // namespace

// The templates are in the unnamed namespace; these plain functions make their instances usable
// from other sources.
JSValue element_get_name(JSContext* ctx, JSValueConst this_val) { return get_attribute_text<html::ATTR_NAME>(ctx, this_val); }
JSValue element_set_name(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  return set_attribute_text<html::ATTR_NAME>(ctx, this_val, val);
}
JSValue element_get_class_name(JSContext* ctx, JSValueConst this_val) {
  return get_attribute_text<html::ATTR_CLASS>(ctx, this_val);
}
JSValue element_set_class_name(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  return set_attribute_text<html::ATTR_CLASS>(ctx, this_val, val);
}

// Several names share one function: $p is closest, $is is matches, elementState is state and
// elementStyle is style. $o differs from $p only in following the event-routing parents. A null
// setter makes the property read-only.
const JSCFunctionListEntry element_attribute_members[] = {
    accessor("name", element_get_name, element_set_name),
    accessor("className", element_get_class_name, element_set_class_name),
    accessor("src", get_src, set_src),
    accessor("tagName", get_tag_name, nullptr),
    accessor("value", get_value, set_value),
    function_entry("getAttribute", 1, get_attribute),
    function_entry("getAttributeNames", 0, get_attribute_names),
    function_entry("setAttribute", 2, set_attribute),
    function_entry("removeAttribute", 1, remove_attribute),
    function_entry("hasAttribute", 1, has_attribute),
    accessor("firstElementChild", get_first_element_child, nullptr),
    accessor("lastElementChild", get_last_element_child, nullptr),
    accessor("childElementCount", get_child_element_count, nullptr),
    function_entry("childElement", 1, child_element),
    accessor("childNodes", element_get_child_nodes, nullptr),
    accessor("children", element_get_children, nullptr),
    accessor("attributes", element_get_attributes, nullptr),
    accessor("state", element_get_state, nullptr),
    accessor("elementState", element_get_state, nullptr),
    accessor("classList", element_get_class_list, nullptr),
    accessor("selection", element_get_selection, nullptr),
    accessor("style", element_get_style, nullptr),
    accessor("elementStyle", element_get_style, nullptr),
    function_entry("closest", 1, closest),
    function_entry("$p", 1, closest),
    function_entry("$o", 1, closest_ui),
    function_entry("matches", 1, matches),
    function_entry("$is", 1, matches),
    function_entry("getElementsByClassName", 1, elements_by<false>),
    function_entry("getElementsByName", 1, elements_by<true>),
    function_entry("focus", 0, focus),
};
// Counted here because the header declares the array without its size, so other sources cannot
// take std::size of it.
const int element_attribute_member_count = int(std::size(element_attribute_members));

// The three setters pair with the get_state_bit getters in the Element member table, which must
// name the same bits.
JSValue element_set_disabled(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  return set_state_flag<html::state_bits::DISABLED>(ctx, this_val, val);
}
JSValue element_set_readonly(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  return set_state_flag<html::state_bits::READ_ONLY>(ctx, this_val, val);
}
JSValue element_set_checked(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  return set_state_flag<html::state_bits::CHECKED>(ctx, this_val, val);
}

}  // namespace qjs
