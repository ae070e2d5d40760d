/*
 * Ties native DOM nodes to their script objects in both directions. Wrapping looks first in the
 * node's script_object slot and otherwise makes an object that holds an external reference on the
 * node, filling the slot so that later calls give the same object. Unwrapping reads the opaque
 * pointer back out of the script object and takes the no_native marker as no node. The slot's
 * wrapper_ref holds a counted reference to the object, which its destructor or forget gives back
 * once. The finalizer empties the slot if it still refers to the dying object, then gives back the
 * external reference.
 */
#include <mutex>
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "view/host_view.h"
#include "xdomjs/context.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/element_companions.h"

namespace qjs {

// These classes share one finalizer, which finds out the class of an object by trying the class
// ids in turn.
script_class node_class{"Node", &finalize_node_wrapper};
script_class text_class{"Text", &finalize_node_wrapper};
script_class comment_class{"Comment", &finalize_node_wrapper};

// ---- the slot's reference ----------------------------------------------------------------------

wrapper_ref::wrapper_ref(context* owner, JSValueConst obj)
    : owner_(owner), obj_(JS_DupValue(owner->ctx(), obj)), identity_(JS_VALUE_GET_PTR(obj)) {
  // The count taken on obj above belongs to this wrapper_ref. identity_ keeps the bare pointer
  // apart, so that the object can still be recognised after obj_ has become undefined.
  owner_->attach(this);
}

// After forget the owner is null and nothing is left to give back, so the destructor returns at
// once.
wrapper_ref::~wrapper_ref() {
  if (!owner_) return;
  owner_->detach(this);
  JSValue o = obj_;
  // obj_ is cleared before the free because JS_FreeValue can run finalizers, and one that looks at
  // this slot then finds undefined instead of an object on its way out.
  obj_ = JS_UNDEFINED;
  JS_FreeValue(owner_->ctx(), o);
}

// Drops the script reference while this wrapper_ref itself stays in the node's slot. slot_object
// takes the undefined value as an empty slot, and a second call does nothing.
void wrapper_ref::forget() {
  if (!owner_) return;
  // Read before owner_ is cleared, since the free at the end still needs the context.
  JSContext* c = owner_->ctx();
  owner_ = nullptr;
  JSValue o = obj_;
  obj_ = JS_UNDEFINED;
  JS_FreeValue(c, o);
}

namespace {

// Placeholders behind the prototypes themselves, so that a console listing a prototype reads its
// members instead of failing.
class node_proto_native : public html::comment {
 public:
  node_proto_native() : html::comment(tool::wchars()) {}
  tool::string debug_text() const override { return tool::string("Node(prototype of)"); }
};
class text_proto_native : public html::text {
 public:
  text_proto_native() : html::text(tool::wchars()) {}
  tool::string debug_text() const override { return tool::string("Text(prototype of)"); }
};
// class_text looks for this type and prints its debug_text instead of building a string from tag,
// id and classes.
class element_proto_native : public html::element {
 public:
  element_proto_native() : html::element(0) {}
  tool::string debug_text() const override { return tool::string("Element(prototype of)"); }
};

// Made on first need and kept (with one reference of their own) until process exit.
template <typename T>
T* placeholder() {
  // The function-local static gives one instance for each T, shared by the callers in the process
  // whatever their context.
  static T* p = [] {
    T* made = new T();
    made->add_ref();
    return made;
  }();
  return p;
}

// Stands behind the Document prototype as the placeholders do behind the others.
html::document* blank_document() {
  static html::document* d = [] {
    auto* made = new html::document(tool::chars("about:blank"), html::TAG_HTML);
    made->add_ref();
    return made;
  }();
  return d;
}

// Compares pointers, so it is true for the prototype object itself and false for objects that
// inherit from it. A zero class id means there is no prototype to ask for yet.
bool is_class_proto(JSContext* ctx, JSValueConst v, const script_class& c) {
  if (!JS_IsObject(v) || !c.id) return false;
  JSValue proto = JS_GetClassProto(ctx, c.id);
  bool same = JS_VALUE_GET_PTR(proto) == JS_VALUE_GET_PTR(v);
  JS_FreeValue(ctx, proto);
  return same;
}

// Null covers three cases: the class has no id yet, the object is of another class, or it carries
// the no_native marker.
html::node* opaque_node(JSValueConst v, const script_class& c) {
  void* p = c.id ? JS_GetOpaque(v, c.id) : nullptr;
  return p == no_native ? nullptr : static_cast<html::node*>(p);
}

bool is_unloaded(const html::node* n) {
  const html::element* e = html::as_element(n);
  return e && (e->flags & html::element_flags::UNBOUND);
}

// A document is left out even when it bears the SYNTHETIC flag, so it does not count as an
// uncached element.
bool is_engine_made(const html::node* n) {
  const html::element* e = html::as_element(n);
  return e && !e->is_document() && (e->flags & html::element_flags::SYNTHETIC);
}

// A new object of the class carrying the native with an external reference.
}  // namespace

// Builds the object for a `new` call. The prototype is read from new_target, so a script subclass
// gets its own. With the marker as its opaque the object has no node, yet is_element_class_object
// still knows it as an element object, which picks the text "Element was deleted".
JSValue new_native_less(JSContext* ctx, JSValueConst new_target, const script_class& c) {
  JSValue proto = JS_GetPropertyStr(ctx, new_target, "prototype");
  if (JS_IsException(proto)) return proto;
  JSValue obj = JS_NewObjectProtoClass(ctx, proto, c.id);
  JS_FreeValue(ctx, proto);
  if (!JS_IsException(obj)) JS_SetOpaque(obj, no_native);
  return obj;
}

namespace {

JSValue new_wrapper(JSContext* ctx, const script_class& c, html::node* n) {
  JSValue obj = JS_NewObjectClass(ctx, int(c.id));
  if (JS_IsException(obj)) return obj;
  // Paired with ext_release in the finalizer. It comes after the exception check, so a failed
  // allocation leaves the node's count as it was.
  n->ext_add_ref();
  JS_SetOpaque(obj, n);
  return obj;
}

// The slot's object when it holds a live one (a new reference).
bool slot_object(JSContext* ctx, html::node* n, JSValue& out) {
  auto* w = static_cast<wrapper_ref*>(n->script_object.ptr());
  // An undefined object means that forget has run: the slot counts as empty and the caller makes a
  // new wrapper.
  if (!w || JS_IsUndefined(w->object())) return false;
  out = JS_DupValue(ctx, w->object());
  return true;
}

// Returns the object it was given in every case. An exception is not put in the slot, and without
// a context the wrapper stays uncached. The slot takes a count of its own, so the caller's
// reference is untouched.
JSValue cache(JSContext* ctx, html::node* n, JSValue obj) {
  context* c = context::of(ctx);
  if (c && !JS_IsException(obj)) n->script_object = new wrapper_ref(c, obj);
  return obj;
}

// A document is an element by type as well, so it is tested before is_element.
const script_class& class_of(html::node* n) {
  if (n->is_document()) return document_class;
  if (n->is_element()) return element_class;
  if (n->is_comment()) return comment_class;
  if (n->is_text()) return text_class;
  return node_class;
}

}  // namespace

void finalize_node_wrapper(JSRuntime*, JSValue val) {
  html::node* n = nullptr;
  for (const script_class* c : {&element_class, &document_class, &text_class, &comment_class, &node_class})
    if ((n = opaque_node(val, *c))) break;
  // Objects from new_native_less end here: they took no external reference, so none is given back.
  if (!n) return;
  // A newer wrapper may sit in the slot by now: only this very object's reference is emptied.
  if (auto* w = static_cast<wrapper_ref*>(n->script_object.ptr()); w && w->identity() == JS_VALUE_GET_PTR(val))
    n->script_object.release();
  // Last, because this may be the node's final reference and the slot above has to be read while
  // the node exists.
  n->ext_release();
}

// Looks without making anything. On true the caller owns a new reference in out; on false out is
// untouched.
bool cached_wrapper(html::node* n, JSValue& out, JSContext* ctx) { return n && slot_object(ctx, n, out); }

JSValue wrap_node(JSContext* ctx, html::node* n) {
  if (!n) return JS_NULL;
  if (n->is_document()) return wrap_document(ctx, static_cast<html::document*>(n));
  if (!n->is_element()) return wrap_dom_node(ctx, n);
  auto* el = static_cast<html::element*>(n);
  JSValue obj;
  if (slot_object(ctx, n, obj)) return obj;
  // These wrappers do not go into the slot, so two calls for the same element can give two
  // distinct objects.
  if (is_engine_made(n)) return new_wrapper(ctx, element_class, n);
  // Tested after the slot, so an unbound element that already has a wrapper still gives it; one
  // without gives null.
  if (is_unloaded(n)) return JS_NULL;
  obj = cache(ctx, n, new_wrapper(ctx, element_class, n));
  // Computing the style attaches the element's controls. It runs after the slot is filled, so code
  // that wraps this element meanwhile finds the same object.
  if (html::view* v = xcontext(ctx).view()) el->used_style_for(v);
  return obj;
}

// Unlike wrap_node, this neither turns unbound elements into null nor computes a style, and for an
// engine-made element it does not look in the slot.
JSValue wrap_dom_node(JSContext* ctx, html::node* n) {
  if (!n) return JS_NULL;
  if (n->is_element() && is_engine_made(n)) return new_wrapper(ctx, element_class, n);
  JSValue obj;
  if (slot_object(ctx, n, obj)) return obj;
  return cache(ctx, n, new_wrapper(ctx, class_of(n), n));
}

JSValue wrap_document(JSContext* ctx, html::document* doc) {
  if (!doc) return JS_NULL;
  JSValue obj;
  if (slot_object(ctx, doc, obj)) return obj;
  // An existing wrapper wins over the load state. An unloaded document without one gives
  // undefined, where no document gives null.
  if (doc->load_state == html::DOC_UNLOADED) return JS_UNDEFINED;
  return cache(ctx, doc, new_wrapper(ctx, document_class, doc));
}

// ---- unwrapping --------------------------------------------------------------------------------

html::node* get_node_native(JSContext* ctx, JSValueConst v) {
  if (!JS_IsObject(v)) return nullptr;
  // An object with the no_native marker passes through all the classes here and, not being a
  // prototype, ends in the null at the bottom.
  for (const script_class* c : {&element_class, &text_class, &document_class, &comment_class, &node_class})
    if (html::node* n = opaque_node(v, *c)) return n;
  if (is_class_proto(ctx, v, node_class)) return placeholder<node_proto_native>();
  if (is_class_proto(ctx, v, text_class)) return placeholder<text_proto_native>();
  if (is_class_proto(ctx, v, element_class)) return placeholder<element_proto_native>();
  if (is_class_proto(ctx, v, document_class)) return blank_document();
  return nullptr;
}

// Accepts more than element and document wrappers: state, style and list objects stand for the
// element that companion_of finds for them.
html::element* unwrap_any_element(JSContext* ctx, JSValueConst v) {
  if (!JS_IsObject(v)) return nullptr;
  if (auto* n = opaque_node(v, element_class)) return static_cast<html::element*>(n);
  if (auto* n = opaque_node(v, document_class)) return static_cast<html::element*>(n);
  for (const script_class* c : {&state_class, &style_class, &node_list_class, &element_list_class})
    if (html::element* e = companion_of(v, *c)) return e;
  if (is_class_proto(ctx, v, element_class)) return placeholder<element_proto_native>();
  if (is_class_proto(ctx, v, document_class)) return blank_document();
  return nullptr;
}

// Tests the raw opaque, so the no_native marker counts as true. unwrap_element asks this after
// unwrapping has failed, to tell an element object without its element from a value of another
// kind.
bool is_element_class_object(JSContext*, JSValueConst v) {
  if (!JS_IsObject(v)) return false;
  for (const script_class* c : {&element_class, &document_class, &state_class, &style_class, &node_list_class,
                                &element_list_class})
    if (c->id && JS_GetOpaque(v, c->id)) return true;
  return false;
}

// Null is an accepted argument and gives a null pointer, so callers must check for it; undefined
// throws.
html::element* unwrap_element(JSContext* ctx, JSValueConst v) {
  if (JS_IsNull(v)) return nullptr;
  if (html::element* e = unwrap_any_element(ctx, v)) return e;
  throw om::type_error(is_element_class_object(ctx, v) ? "Element was deleted" : "Element expected");
}

// Undefined passes here as null does, unlike in unwrap_element. A number or string throws.
html::node* unwrap_node(JSContext* ctx, JSValueConst v) {
  if (JS_IsNull(v) || JS_IsUndefined(v)) return nullptr;
  if (html::node* n = get_node_native(ctx, v)) return n;
  throw om::type_error("Node was deleted");
}

// Does not throw: null, plain values and ordinary elements give nullptr.
html::document* unwrap_document(JSContext* ctx, JSValueConst v) {
  html::element* e = unwrap_any_element(ctx, v);
  return e && e->is_document() ? static_cast<html::document*>(e) : nullptr;
}

// The result is not null, because the null receiver is refused here and unwrap_element throws for
// the rest. The members rely on this and use the pointer unchecked.
html::element* this_element(JSContext* ctx, JSValueConst this_val) {
  if (JS_IsNull(this_val)) throw om::type_error("Element expected");
  return unwrap_element(ctx, this_val);
}

html::node* this_node(JSContext* ctx, JSValueConst this_val) {
  html::node* n = JS_IsObject(this_val) ? get_node_native(ctx, this_val) : nullptr;
  if (!n) throw om::type_error("Node was deleted");
  return n;
}

JSValue wrap_any(JSContext* ctx, html::node* n) {
  if (!n) return JS_NULL;
  return n->is_element() ? wrap_node(ctx, n) : wrap_dom_node(ctx, n);
}

// A div with the id "main" and the classes "a b" gives Element(div#main.a.b). Nodes other than
// elements give their debug_text, and no node gives an empty string.
tool::string class_text(const html::node* n) {
  if (!n) return tool::string();
  const html::element* e = html::as_element(n);
  if (!e || dynamic_cast<const element_proto_native*>(n)) return n->debug_text();
  tool::string out("Element(");
  out += n->tag_name().to_lower();
  tool::ustring id = e->attributes.find(html::ATTR_ID);
  if (!id.is_empty()) {
    out += '#';
    out += tool::ustring_to_utf8(id());
  }
  for (tool::wchars piece : e->attributes.class_names()) {
    out += '.';
    out += tool::ustring_to_utf8(piece);
  }
  out += ')';
  return out;
}

}  // namespace qjs
