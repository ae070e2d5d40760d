// The script face of document nodes: how a native node gets its one cached script object (the
// wrapper in its script slot), how long each keeps the other, how a member finds its native, and
// the classes Node, Text, Comment, Element and Document registered in every context.
//
// A filled slot holds one reference to the wrapper; the wrapper holds one external reference on
// its native, given back by the class finalizer. The slot is emptied when the node is unloaded,
// cut loose from a dying parent or destroyed; the wrapper then lives as long as scripts hold it
// and still works on its native.
//
// Areas: dom_wrappers.cpp (wrapping and unwrapping), node_class.cpp (Node, Text, Comment),
// element_class.cpp (Element: the member table and the exotic handlers), element_tree.cpp (tree
// changes and markup), element_events.cpp (subscriptions, sending and posting events),
// document_class.cpp (Document and the factories of new nodes).
#pragma once
#include "base/string.h"
#include "dom/document.h"
#include "dom/element.h"
#include "quickjs.h"
#include "xdomjs/om_error.h"
#include "xdomjs/script_class.h"

namespace qjs {

class context;

// The node classes; their ids are shared by every context of the process.
extern script_class node_class;
extern script_class text_class;
extern script_class comment_class;
extern script_class element_class;
extern script_class document_class;
// The exotic handlers Element and Document share.
extern JSClassExoticMethods element_exotic_methods;

// The slot content of a node: one script object, held for the native by its script context.
class wrapper_ref : public html::script_ref {
 public:
  wrapper_ref(context* owner, JSValueConst obj);
  ~wrapper_ref() override;
  // The object (not duplicated); undefined once its context went.
  JSValueConst object() const { return obj_; }
  // The object's identity, kept when the context lets go of it.
  const void* identity() const { return identity_; }
  // The context goes: the object is let go of, the slot keeps an empty reference.
  void forget();

  wrapper_ref* next = nullptr;
  wrapper_ref* prev = nullptr;

 private:
  context* owner_;
  JSValue obj_;
  const void* identity_;
};

// ---- wrapping ----------------------------------------------------------------------------------
// Each answers a new reference; no node gives null.
// An element's cached wrapper (a document's Document wrapper); null for an unloaded element. An
// engine-made element gets a new wrapper on every call, not cached.
JSValue wrap_node(JSContext* ctx, html::node* n);
// A wrapper of the node's own class (Document, Element, Text or Comment), cached in its slot.
JSValue wrap_dom_node(JSContext* ctx, html::node* n);
// The Document wrapper; null without a document, undefined for an unloaded one.
JSValue wrap_document(JSContext* ctx, html::document* doc);
// The node's cached wrapper, without making one; false when the slot is empty.
bool cached_wrapper(html::node* n, JSValue& out, JSContext* ctx);

// ---- unwrapping --------------------------------------------------------------------------------
// The native of a Node, Element, Document, Text or Comment wrapper (the prototype of Node gives
// its placeholder); null otherwise. No reference is added.
html::node* get_node_native(JSContext* ctx, JSValueConst v);
// The element of an Element or Document wrapper (the prototype of Element gives its placeholder);
// null otherwise.
html::element* unwrap_any_element(JSContext* ctx, JSValueConst v);
// unwrap_any_element, or null for null; otherwise throws "Element was deleted" for an object of
// the element classes and "Element expected" for anything else.
html::element* unwrap_element(JSContext* ctx, JSValueConst v);
// Null and undefined give none; anything else must name a native or "Node was deleted" is thrown.
html::node* unwrap_node(JSContext* ctx, JSValueConst v);
// The document behind a Document wrapper (the prototype of Document gives an "about:blank" one).
html::document* unwrap_document(JSContext* ctx, JSValueConst v);
// An object of one of the element-carrying classes.
bool is_element_class_object(JSContext* ctx, JSValueConst v);

// "Text", "Comment", or "Element(" tag, "#" id, "." each class name ")".
tool::string class_text(const html::node* n);

// ---- members -----------------------------------------------------------------------------------
// The element behind `this` of an Element member; throws as unwrap_element does, and refuses
// null with "Element expected".
html::element* this_element(JSContext* ctx, JSValueConst this_val);
// The native of `this` of a Node member; throws "Node was deleted".
html::node* this_node(JSContext* ctx, JSValueConst this_val);
// The wrapper made for a native by a member: a node through wrap_dom_node, an element through
// wrap_node.
JSValue wrap_any(JSContext* ctx, html::node* n);

// Registration in a new context: Node, Comment, Text, Element, Document, Event and the global
// `document`.
void define_dom_classes(JSContext* ctx, JSValueConst global);
void define_node_classes(JSContext* ctx, JSValueConst global);
void define_element_class(JSContext* ctx, JSValueConst global);
void define_document_class(JSContext* ctx, JSValueConst global);
void define_event_class(JSContext* ctx, JSValueConst global);
void define_asset_class(JSContext* ctx, JSValueConst global);

// The opaque of an object of a native class that has no native (made by a script constructor).
inline char no_native_tag;
inline void* const no_native = &no_native_tag;
// What the constructors of the node classes make: an object of the class with the prototype of
// new.target and no native.
JSValue new_native_less(JSContext* ctx, JSValueConst new_target, const script_class& c);

// The finalizer of the node classes: empties the slot only while it holds this very object.
void finalize_node_wrapper(JSRuntime* rt, JSValue val);

}  // namespace qjs
