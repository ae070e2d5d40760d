// The companion objects an element hands to scripts (state, class list, style, attribute list,
// child lists, selection): each holds one external reference on its element, released by its
// finalizer, and none is cached by the element except the class list (kept on the wrapper).
#pragma once
#include "dom/element.h"
#include "quickjs.h"
#include "xdomjs/script_class.h"

namespace qjs {

extern script_class state_class;
extern script_class class_list_class;
extern script_class style_class;
extern script_class node_list_class;
extern script_class element_list_class;
extern script_class attribute_list_class;

// A new object of the class holding the element (one reference); null for no element.
JSValue new_companion(JSContext* ctx, script_class& c, html::element* el);
// The element of an object of the class; none for another object or one made by a constructor.
html::element* companion_of(JSValueConst v, const script_class& c);
// companion_of, or "Element was deleted" thrown.
html::element* companion_element(JSValueConst v, const script_class& c);
// The finalizer of the companion classes.
template <script_class& C>
void finalize_companion(JSRuntime*, JSValue val) {
  if (html::element* el = companion_of(val, C)) el->ext_release();
}
// What the constructors of the companion classes make: an object with no element.
JSValue construct_companion(JSContext* ctx, JSValueConst new_target, script_class& c);
// Defines a companion class whose constructor hangs on the global Element as `name`.
void define_companion_class(JSContext* ctx, script_class& c, const char* name, const JSCFunctionListEntry* members,
                            int count, JSCFunctionMagic* ctor, int magic, JSValueConst global);

// Registration (element_class.cpp calls them after Element).
void define_state_class(JSContext* ctx, JSValueConst global);
void define_class_list_class(JSContext* ctx, JSValueConst global);
void define_style_class(JSContext* ctx, JSValueConst global);
void define_list_classes(JSContext* ctx, JSValueConst global);
void define_selection_class(JSContext* ctx, JSValueConst global);

// Members of Element that live with their companions, for the element's member table.
JSValue element_get_state(JSContext* ctx, JSValueConst this_val);
JSValue element_get_class_list(JSContext* ctx, JSValueConst this_val);
JSValue element_get_style(JSContext* ctx, JSValueConst this_val);
JSValue element_get_child_nodes(JSContext* ctx, JSValueConst this_val);
JSValue element_get_children(JSContext* ctx, JSValueConst this_val);
JSValue element_get_attributes(JSContext* ctx, JSValueConst this_val);
JSValue element_get_selection(JSContext* ctx, JSValueConst this_val);
// Whether the element is in the tree of a document (an element made by script and not inserted
// yet, or one taken out, is not).
bool in_document(html::element* el);
// Sets (truthy) or clears a state bit with the calling view's reactions; the element setters of
// disabled, readonly and checked, shared with Element.State.
void change_state(JSContext* ctx, html::element* el, html::element_state bits, bool on);

}  // namespace qjs
