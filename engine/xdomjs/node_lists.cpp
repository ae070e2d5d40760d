// Lists and iterators over nodes: NodeList (child nodes), ElementList (element children),
// Element.AttributeList (attributes, also by name), the Iterator objects of native iterators, and
// NodeIterator, a filtered walk below a root with the NodeFilter constants.
#include "base/symbol_table.h"
#include "dom/attribute_names.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/element_attributes.h"
#include "xdomjs/element_companions.h"
#include "xdomjs/function_list.h"
#include "xdomjs/node_lists.h"

namespace qjs {

namespace {

// Gives scripts live views of an element's child nodes, element children and attributes, plus
// native iterators over them and a filtered walk below a root. The element getters near the end
// create list objects tied to an element; the property hooks and members read that element on each
// access, so a list keeps no copy of its contents. Iterators are reference-counted native objects
// stored as the opaque pointer of a script object, whose finalizer releases them. Member functions
// run their bodies inside member() and throw om errors there when the native side is gone.
// define_list_classes sets up the classes and NodeFilter for a context.
int node_list_get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop);
int element_list_get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop);
int attributes_get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop);
int attributes_has_property(JSContext* ctx, JSValueConst obj, JSAtom prop);
int attributes_define_property(JSContext* ctx, JSValueConst obj, JSAtom prop, JSValueConst val, JSValueConst getter,
                               JSValueConst setter, int flags);
int attributes_delete_property(JSContext* ctx, JSValueConst obj, JSAtom prop);

// Hooks are given by position, and only the own-property lookup is set. No hook lists names, so
// Object.keys on such a list yields no indices even though list[0] works.
JSClassExoticMethods node_list_exotic = {&node_list_get_own_property, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr};
JSClassExoticMethods element_list_exotic = {&element_list_get_own_property, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr};
// Lookup, delete, define and presence tests are hooked. There is no set hook, so an assignment
// such as attributes.title = "x" arrives at the define hook.
JSClassExoticMethods attributes_exotic = {&attributes_get_own_property, nullptr, &attributes_delete_property,
                                          &attributes_define_property, &attributes_has_property, nullptr, nullptr};

void finalize_iterator(JSRuntime* rt, JSValue val);
void finalize_node_iterator(JSRuntime* rt, JSValue val);
void mark_node_iterator(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark);

}  // namespace

script_class node_list_class{"NodeList", &finalize_companion<node_list_class>, &node_list_exotic};
script_class element_list_class{"ElementList", &finalize_companion<element_list_class>, &element_list_exotic};
script_class attribute_list_class{"AttributeList", &finalize_companion<attribute_list_class>, &attributes_exotic};
script_class iterator_class{"Iterator", &finalize_iterator};
// The last entry is the mark hook for the garbage collector. It is needed because a node_iterator
// holds script values; list_iterator holds none, so iterator_class goes without it.
script_class node_iterator_class{"NodeIterator", &finalize_node_iterator, nullptr, &mark_node_iterator};

namespace {

using html::element;
using html::node;

// ---- result objects ------------------------------------------------------------------------------

// {value} or {done: true}, by ordinary assignment.
JSValue step_result(JSContext* ctx, JSValue value, bool done) {
  JSValue out = JS_NewObject(ctx);
  // The done branch does not consume value, so callers that pass done hand in something that needs
  // no freeing, JS_UNDEFINED. The other branch gives the reference to the new object.
  if (done) {
    JS_SetPropertyStr(ctx, out, "done", JS_TRUE);
  } else {
    JS_SetPropertyStr(ctx, out, "value", value);
  }
  return out;
}

// Builds a plain object with no link back to the element: a script that writes to its value
// property changes that object, not the attribute.
JSValue attribute_pair(JSContext* ctx, tool::chars name, tool::wchars value) {
  JSValue out = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, out, "name", new_string(ctx, name));
  JS_SetPropertyStr(ctx, out, "value", new_string_from_wide(ctx, value));
  return out;
}

// ---- value iterators of the lists ----------------------------------------------------------------

class list_iterator : public iterator {
 public:
  enum kind { child_nodes, element_children, attributes };
  list_iterator(element* el, kind k) : el_(el), kind_(k) {}
  JSValue next(JSContext* ctx) override {
    // position_ starts at -1, so the first call looks at entry 0. It stops growing at INT32_MAX,
    // so repeated calls past the end cannot overflow it.
    if (position_ < INT32_MAX) ++position_;
    // The count is read afresh on each call, so changes made during a loop take effect. Removing
    // an earlier entry shifts the rest down: after b of [a, b, c] was returned from position 1,
    // removing a leaves [b, c], and the next call finds position 2 past the end.
    int32_t count = kind_ == child_nodes ? el_->children.length()
                    : kind_ == element_children ? el_->element_child_count()
                                                : el_->attributes.size();
    if (position_ >= count) return step_result(ctx, JS_UNDEFINED, true);
    switch (kind_) {
      case child_nodes:
        return step_result(ctx, wrap_any(ctx, el_->children[position_]), false);
      case element_children:
        return step_result(ctx, wrap_node(ctx, el_->nth_element_child(position_)), false);
      default: {
        const html::attribute_list::entry& e = el_->attributes.at(position_);
        return step_result(ctx, attribute_pair(ctx, html::attribute_name(e.name)(), e.value()), false);
      }
    }
  }

 private:
  // Keeps the element alive for as long as the iterator exists, even when script has dropped the
  // list itself.
  tool::handle<element> el_;
  kind kind_;
  int32_t position_ = -1;
};

// ---- the walk of a node iterator ------------------------------------------------------------------

class node_iterator : public iterator {
 public:
  // acceptNode is read once, here, so replacing the method on the filter later does not affect a
  // walk already created. A getter that throws is reported and leaves accept_ undefined, which
  // lets through whatever the mask shows. The filter is kept too, as the this value of the calls.
  node_iterator(JSContext* ctx, node* root, int32_t mask, JSValueConst filter)
      : root_(root), mask_(mask), rt_(JS_GetRuntime(ctx)), filter_(JS_DupValue(ctx, filter)) {
    accept_ = JS_IsObject(filter) ? JS_GetPropertyStr(ctx, filter, "acceptNode") : JS_UNDEFINED;
    if (JS_IsException(accept_)) {
      report_exception(ctx);
      accept_ = JS_UNDEFINED;
    }
  }
  // This can run from a finalizer, which is given no context, so the values are freed through the
  // stored runtime.
  ~node_iterator() override {
    JS_FreeValueRT(rt_, filter_);
    JS_FreeValueRT(rt_, accept_);
  }

  // Answers the common iterator interface. The script method next of a NodeIterator does not come
  // through here; node_iterator_next calls step itself.
  JSValue next(JSContext* ctx) override {
    node* n = step(ctx, true);
    return n ? step_result(ctx, wrap_any(ctx, n), false) : step_result(ctx, JS_UNDEFINED, true);
  }

  // One filtered step; null when the walk ended.
  node* step(JSContext* ctx, bool forward) {
    // Stored in a field because advance and sibling read the direction from there.
    forward_ = forward;
    while (node* n = advance()) {
      // Set before the mask and the filter are consulted, so it names the last node visited, even
      // one that was not returned, and it keeps that node when the walk ends.
      reference_ = n;
      int type = n->node_type();
      // Bit type - 1 of the mask decides whether a node is shown: type 3 needs bit 2, which
      // SHOW_TEXT (4) sets. The range test comes first so that the shift stays between 0 and 31. A
      // node hidden by the mask is passed without asking the filter, but the walk still goes into
      // its children.
      if (type < 1 || type > 32 || !((uint32_t(mask_) >> (type - 1)) & 1)) continue;
      if (accepts(ctx, n)) return n;
    }
    return nullptr;
  }

  // The collector cannot see references held by native code, so both values have to be reported to
  // it here.
  void mark(JSRuntime* rt, JS_MarkFunc* mark_func) {
    JS_MarkValue(rt, filter_, mark_func);
    JS_MarkValue(rt, accept_, mark_func);
  }

  tool::handle<node> root_;
  tool::handle<node> reference_;
  int32_t mask_;
  JSRuntime* rt_;
  JSValue filter_;
  JSValue accept_;

 private:
  // A node that is not an element, or an element without children, gives null. Going backward, the
  // last child is the one entered first.
  static node* first_child(node* n, bool forward) {
    element* e = html::as_element(n);
    if (!e || !e->children.length()) return nullptr;
    return forward ? e->children[0].ptr() : e->children.last().ptr();
  }

  // The position is looked up anew in the parent's child list, so no stored index goes stale when
  // script changes the tree between steps. Going backward from i = 0 makes j -1 and the result
  // null.
  node* sibling(node* n) const {
    element* p = n->parent_ptr();
    if (!p) return nullptr;
    int i = p->children.index_of(tool::handle<node>(n));
    if (i < 0) return nullptr;
    int j = forward_ ? i + 1 : i - 1;
    return j >= 0 && j < p->children.length() ? p->children[j].ptr() : nullptr;
  }

  // Past the node's subtree: its next sibling, else that of its nearest ancestor below the root.
  node* past(node* n) const {
    // Climbs until a node has a sibling in the walking direction. The loop stops at the root
    // before looking at the root's own siblings, which keeps the walk inside. For a detached node
    // the parent is null and the climb ends there.
    for (node* at = n; at && at != root_.ptr(); at = at->parent_ptr())
      if (node* s = sibling(at)) return s;
    return nullptr;
  }

  // Moves current_ one node on, children first and then past the subtree. For a root with children
  // A and B, where A holds a1, forward steps give A, a1, B and then null: a1 has neither child nor
  // sibling, so past climbs to A and finds B. The root itself is not visited.
  node* advance() {
    node* n = nullptr;
    if (!started_ || !current_) {
      n = root_ ? first_child(root_, forward_) : nullptr;
    } else if (skip_children_) {
      // accepts sets this flag after the node has been reached, so it takes effect on the
      // following step and for that step only.
      skip_children_ = false;
      n = past(current_);
    } else {
      n = first_child(current_, forward_);
      if (!n) n = past(current_);
    }
    // A node taken out of the tree below the root ends the walk.
    if (n && root_ && !root_->contains(n)) n = nullptr;
    // A null result also clears started_, so a step taken after the end begins again at the root's
    // first child, or at its last child going backward.
    current_ = n;
    started_ = n != nullptr;
    skip_children_ = false;
    return n;
  }

  bool accepts(JSContext* ctx, node* n) {
    // Without a callable acceptNode the mask alone decides.
    if (!JS_IsFunction(ctx, accept_)) return true;
    JSValue arg = wrap_any(ctx, n);
    // Script code runs here and may change the tree. The next advance therefore works from
    // current_ and the tree as it then is, not from a prepared list of nodes.
    JSValue r = JS_Call(ctx, accept_, filter_, 1, &arg);
    JS_FreeValue(ctx, arg);
    // QuickJS queues promise jobs without running them, so the pump is requested after each filter
    // call.
    request_job_pump(ctx);
    int32_t verdict = 0;
    // A throw in the filter, or in converting its result to a number, is reported and counts as
    // not accepted. The loop in step then goes on to the next node, so the script that asked for a
    // node does not get the exception.
    if (JS_IsException(r) || JS_ToInt32(ctx, &verdict, r) < 0) {
      JS_FreeValue(ctx, r);
      report_exception(ctx);
      return false;
    }
    JS_FreeValue(ctx, r);
    if (verdict == 3) skip_children_ = true;
    // Nothing but 1 accepts: a filter that returns true converts to 1 and passes the node, one
    // that returns nothing converts to 0 and does not.
    return verdict == 1;
  }

  tool::handle<node> current_;
  bool started_ = false;
  bool skip_children_ = false;
  bool forward_ = true;
};

// JS_GetOpaque compares the class id, so an object of another class gives null. The later casts to
// node_iterator depend on this, and on new_iterator_object being given only node_iterator objects
// for node_iterator_class.
iterator* native_iterator(JSValueConst v, const script_class& c) {
  return c.id && JS_IsObject(v) ? static_cast<iterator*>(JS_GetOpaque(v, c.id)) : nullptr;
}

// Gives back the reference that new_iterator_object added. An object whose pointer was never set
// has nothing to release.
void finalize_iterator(JSRuntime*, JSValue val) {
  if (iterator* it = native_iterator(val, iterator_class)) it->release();
}

void finalize_node_iterator(JSRuntime*, JSValue val) {
  if (iterator* it = native_iterator(val, node_iterator_class)) it->release();
}

void mark_node_iterator(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark) {
  if (iterator* it = native_iterator(val, node_iterator_class)) static_cast<node_iterator*>(it)->mark(rt, mark);
}

// The class must be registered before an object of it can be made. The reference is added only
// once the object exists, so a failed creation leaves the count untouched; after that it belongs
// to the script object until its finalizer runs.
JSValue new_iterator_object(JSContext* ctx, script_class& c, iterator* it) {
  register_class(JS_GetRuntime(ctx), c);
  JSValue obj = JS_NewObjectClass(ctx, int(c.id));
  if (JS_IsException(obj)) throw om::js_error();
  it->add_ref();
  JS_SetOpaque(obj, it);
  return obj;
}

// ---- index access ----------------------------------------------------------------------------------

// The property as an array index (canonical decimal text below 2^32 - 1); false for other names.
bool index_of_atom(JSContext* ctx, JSAtom prop, uint32_t& index) {
  const char* name = JS_AtomToCString(ctx, prop);
  if (!name) {
    // A failed conversion leaves an exception pending. It is dropped, so the lookup treats the
    // property as an ordinary name.
    JS_FreeValue(ctx, JS_GetException(ctx));
    return false;
  }
  uint64_t n = 0;
  size_t len = 0;
  // The empty name and leading zeros fail here: "0" is an index, "01" is an ordinary name.
  bool ok = name[0] != 0 && !(name[0] == '0' && name[1] != 0);
  for (; ok && name[len]; ++len) {
    // At most ten digits get through, so n cannot overflow 64 bits. 4294967294 is the largest
    // index accepted; 4294967295 also has ten digits but fails the limit after the loop.
    ok = name[len] >= '0' && name[len] <= '9' && len < 10;
    n = n * 10 + uint64_t(name[len] - '0');
  }
  JS_FreeCString(ctx, name);
  ok = ok && n < 0xFFFFFFFFull;
  index = uint32_t(n);
  return ok;
}

// Takes over value: it goes into the descriptor, or is freed when QuickJS only asks whether the
// property exists and passes no descriptor.
int data_property(JSPropertyDescriptor* desc, JSValue value, JSContext* ctx) {
  if (desc) {
    desc->flags = JS_PROP_WRITABLE | JS_PROP_ENUMERABLE | JS_PROP_CONFIGURABLE;
    desc->value = value;
    desc->getter = JS_UNDEFINED;
    desc->setter = JS_UNDEFINED;
  } else {
    JS_FreeValue(ctx, value);
  }
  return TRUE;
}

// The index is compared as unsigned before the cast to int, so 4294967294 fails the bounds test
// instead of turning negative. FALSE lets the lookup go on, as it must for names such as length
// and item.
int node_list_get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop) {
  element* el = companion_of(obj, node_list_class);
  uint32_t i = 0;
  if (!el || !index_of_atom(ctx, prop, i) || i >= uint32_t(el->children.length())) return FALSE;
  return data_property(desc, wrap_any(ctx, el->children[int(i)]), ctx);
}

// Indices count element children only: with a text node followed by a div, index 0 is the div.
int element_list_get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop) {
  element* el = companion_of(obj, element_list_class);
  uint32_t i = 0;
  if (!el || !index_of_atom(ctx, prop, i) || i >= uint32_t(el->element_child_count())) return FALSE;
  return data_property(desc, wrap_node(ctx, el->nth_element_child(int(i))), ctx);
}

// The attribute symbol of a property name, looked up without adding it; unknown for a name that
// no attribute was ever given.
uint32_t attribute_of_atom(JSContext* ctx, JSAtom prop) {
  const char* name = JS_AtomToCString(ctx, prop);
  if (!name) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return tool::symbol_table::unknown;
  }
  uint32_t sym = tool::find_symbol(name);
  JS_FreeCString(ctx, name);
  return sym;
}

int attributes_get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop) {
  element* el = companion_of(obj, attribute_list_class);
  if (!el) return FALSE;
  uint32_t sym = attribute_of_atom(ctx, prop);
  tool::ustring value;
  if (sym == tool::symbol_table::unknown || !el->attributes.get(sym, value)) return FALSE;
  return data_property(desc, new_string_from_wide(ctx, value()), ctx);
}

int attributes_has_property(JSContext* ctx, JSValueConst obj, JSAtom prop) {
  element* el = companion_of(obj, attribute_list_class);
  uint32_t sym = el ? attribute_of_atom(ctx, prop) : tool::symbol_table::unknown;
  // sym can differ from unknown only when el was found, so el is not null where it is used.
  return sym != tool::symbol_table::unknown && el->attributes.exist(sym);
}

int attributes_define_property(JSContext* ctx, JSValueConst obj, JSAtom prop, JSValueConst val, JSValueConst,
                               JSValueConst, int) {
  element* el = companion_of(obj, attribute_list_class);
  // With no element behind the list the write is ignored, and TRUE tells QuickJS it succeeded, so
  // script gets no exception.
  if (!el) return TRUE;
  html::view* v = xcontext(ctx).view();
  // Assigning undefined removes the attribute instead of storing text. A name without a symbol has
  // nothing to remove.
  if (JS_IsUndefined(val)) {
    uint32_t sym = attribute_of_atom(ctx, prop);
    if (sym != tool::symbol_table::unknown) el->remove_attribute(sym, v);
    return TRUE;
  }
  const char* name = JS_AtomToCString(ctx, prop);
  if (!name) return -1;
  // This is the one place here that adds a name to the symbol table, since the attribute may be
  // new. Reading and removing only look it up.
  uint32_t sym = tool::intern_symbol(name);
  JS_FreeCString(ctx, name);
  if (sym != tool::symbol_table::unknown) el->set_attribute(sym, value_to_wstring(ctx, val), v);
  return TRUE;
}

// Answers TRUE also when there was nothing to remove, as a script's delete does for a missing
// property.
int attributes_delete_property(JSContext* ctx, JSValueConst obj, JSAtom prop) {
  element* el = companion_of(obj, attribute_list_class);
  uint32_t sym = el ? attribute_of_atom(ctx, prop) : tool::symbol_table::unknown;
  if (sym != tool::symbol_table::unknown) el->remove_attribute(sym, xcontext(ctx).view());
  return TRUE;
}

// ---- members ---------------------------------------------------------------------------------------

element* list_element(JSContext* ctx, JSValueConst this_val, const char* deleted) {
  element* el = JS_IsObject(this_val) ? unwrap_any_element(ctx, this_val) : nullptr;
  if (!el) throw om::type_error(deleted);
  return el;
}

JSValue node_list_length(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] { return JS_NewInt32(ctx, list_element(ctx, this_val, "NodeList was deleted")->children.length()); });
}

JSValue node_list_item(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  int32_t i = 0;
  // The conversion can run script through valueOf, so it comes before the element and its length
  // are read. Without an argument the index is 0.
  if (argc > 0 && JS_ToInt32(ctx, &i, argv[0]) < 0) return JS_EXCEPTION;
  return member(ctx, [&] {
    element* el = list_element(ctx, this_val, "NodeList was deleted");
    return i >= 0 && i < el->children.length() ? wrap_any(ctx, el->children[i]) : JS_NULL;
  });
}

// One function per list kind, fixed at compile time, so that each can stand in its own member
// table under [Symbol.iterator].
template <list_iterator::kind Kind>
JSValue list_values(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    element* el = Kind == list_iterator::attributes ? companion_element(this_val, attribute_list_class)
                  : list_element(ctx, this_val, Kind == list_iterator::child_nodes ? "NodeList was deleted"
                                                                                     : "ElementList was deleted");
    // The handle holds the new iterator while its script object is made and frees it if that
    // throws. Afterwards the object's own reference keeps it.
    tool::handle<iterator> it(new list_iterator(el, Kind));
    return wrap_iterator(ctx, it);
  });
}

JSValue element_list_length(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    return JS_NewInt32(ctx, list_element(ctx, this_val, "ElementList was deleted")->element_child_count());
  });
}

JSValue element_list_item(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  int32_t i = 0;
  if (argc > 0 && JS_ToInt32(ctx, &i, argv[0]) < 0) return JS_EXCEPTION;
  return member(ctx, [&] {
    element* el = list_element(ctx, this_val, "ElementList was deleted");
    // The unsigned comparison covers both ends: -1 becomes 4294967295 and fails like an index past
    // the end.
    return uint32_t(i) < uint32_t(el->element_child_count()) ? wrap_node(ctx, el->nth_element_child(i)) : JS_NULL;
  });
}

JSValue attributes_length(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] { return JS_NewInt32(ctx, companion_element(this_val, attribute_list_class)->attributes.size()); });
}

JSValue attributes_item(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  int32_t i = 0;
  if (argc > 0 && JS_ToInt32(ctx, &i, argv[0]) < 0) return JS_EXCEPTION;
  return member(ctx, [&] {
    element* el = companion_element(this_val, attribute_list_class);
    if (uint32_t(i) >= uint32_t(el->attributes.size())) return JS_NULL;
    const html::attribute_list::entry& e = el->attributes.at(i);
    return attribute_pair(ctx, html::attribute_name(e.name)(), e.value());
  });
}

// An attribute that is not set gives null. The pair carries the name as the script passed it,
// whereas item takes it from the attribute entry.
JSValue attributes_named_item(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  tool::string name = argc > 0 ? value_to_string(ctx, argv[0]) : tool::string();
  return member(ctx, [&] {
    element* el = companion_element(this_val, attribute_list_class);
    uint32_t sym = tool::find_symbol(name.c_str());
    tool::ustring value;
    if (sym == tool::symbol_table::unknown || !el->attributes.get(sym, value)) return JS_NULL;
    return attribute_pair(ctx, name(), value());
  });
}

JSValue iterator_next(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    iterator* it = native_iterator(this_val, iterator_class);
    if (!it) throw om::type_error("Iterator was deleted");
    // Holds the iterator during the call, in case the script object that owns it is collected
    // while the result is being built.
    tool::handle<iterator> hold(it);
    return it->next(ctx);
  });
}

node_iterator* this_node_iterator(JSValueConst this_val) {
  iterator* it = native_iterator(this_val, node_iterator_class);
  if (!it) throw om::type_error("NodeIterator was deleted");
  return static_cast<node_iterator*>(it);
}

// Differs from step_result in defining the property with flags 0, which makes it read-only and not
// enumerable. A missing done reads as undefined, which for...of takes as not finished.
JSValue node_iterator_next(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    tool::handle<node_iterator> it(this_node_iterator(this_val));
    node* n = it->step(ctx, true);
    JSValue out = JS_NewObject(ctx);
    if (n) {
      JS_DefinePropertyValueStr(ctx, out, "value", wrap_any(ctx, n), 0);
    } else {
      JS_DefinePropertyValueStr(ctx, out, "done", JS_TRUE, 0);
    }
    return out;
  });
}

// nextNode and previousNode move the same cursor as next, so mixed calls each go on from where the
// last one stopped.
template <bool Forward>
JSValue node_iterator_step(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    tool::handle<node_iterator> it(this_node_iterator(this_val));
    return wrap_any(ctx, it->step(ctx, Forward));
  });
}

// The caller of a getter owns the value it receives, so the filter is duplicated and the iterator
// keeps its own reference.
JSValue node_iterator_filter(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] { return JS_DupValue(ctx, this_node_iterator(this_val)->filter_); });
}
// Yields the stored mask, so an iterator created with -1 shows 268435455 here.
JSValue node_iterator_mask(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] { return JS_NewInt32(ctx, this_node_iterator(this_val)->mask_); });
}
JSValue node_iterator_reference(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] { return wrap_any(ctx, this_node_iterator(this_val)->reference_); });
}
JSValue node_iterator_root(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] { return wrap_any(ctx, this_node_iterator(this_val)->root_); });
}
// Makes another script object over the same native walk, not a copy: for...of continues from the
// current position and moves the original's cursor too.
JSValue node_iterator_self(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] { return new_iterator_object(ctx, node_iterator_class, this_node_iterator(this_val)); });
}

// Serves as constructor for each of the classes here, whose instances are made by native code. It
// only adapts the signature to refuse_construction.
JSValue refuse(JSContext* ctx, JSValueConst, int, JSValueConst*, int) { return refuse_construction(ctx, JS_UNDEFINED, 0, nullptr); }

const JSCFunctionListEntry node_list_members[] = {
    string_entry("[Symbol.toStringTag]", "NodeList"),
    accessor("length", node_list_length, nullptr),
    function_entry("item", 1, node_list_item),
    function_entry("[Symbol.iterator]", 0, list_values<list_iterator::child_nodes>),
};

const JSCFunctionListEntry element_list_members[] = {
    string_entry("[Symbol.toStringTag]", "ElementList"),
    accessor("length", element_list_length, nullptr),
    function_entry("item", 1, element_list_item),
    function_entry("[Symbol.iterator]", 0, list_values<list_iterator::element_children>),
};

const JSCFunctionListEntry attribute_list_members[] = {
    string_entry("[Symbol.toStringTag]", "Element.AttributeList"),
    accessor("length", attributes_length, nullptr),
    function_entry("item", 1, attributes_item),
    function_entry("getNamedItem", 1, attributes_named_item),
    function_entry("[Symbol.iterator]", 0, list_values<list_iterator::attributes>),
};

const JSCFunctionListEntry iterator_members[] = {
    string_entry("[Symbol.toStringTag]", "Iterator"),
    function_entry("next", 0, iterator_next),
};

const JSCFunctionListEntry node_iterator_members[] = {
    string_entry("[Symbol.toStringTag]", "NodeIterator"),
    function_entry("next", 0, node_iterator_next),
    function_entry("nextNode", 0, node_iterator_step<true>),
    function_entry("previousNode", 0, node_iterator_step<false>),
    accessor("filter", node_iterator_filter, nullptr),
    accessor("mask", node_iterator_mask, nullptr),
    accessor("referenceNode", node_iterator_reference, nullptr),
    accessor("root", node_iterator_root, nullptr),
    function_entry("[Symbol.iterator]", 0, node_iterator_self),
};

void define_node_filter(JSContext* ctx, JSValueConst global) {
  static const struct {
    const char* name;
    int32_t value;
  } constants[] = {{"SHOW_ALL", -1},          {"SHOW_ATTRIBUTE", 2},
                   {"SHOW_TEXT", 4},          {"SHOW_ENTITY_REFERENCE", 8},
                   {"SHOW_ENTITY", 32},       {"SHOW_PROCESSING_INSTRUCTION", 64},
                   {"SHOW_COMMENT", 128},     {"SHOW_DOCUMENT", 256},
                   {"SHOW_DOCUMENT_TYPE", 512}, {"SHOW_DOCUMENT_FRAGMENT", 1024},
                   {"SHOW_NOTATION", 2048},   {"FILTER_ACCEPT", 1},
                   {"FILTER_REJECT", 2},      {"FILTER_SKIP", 3}};
  JSValue filter = JS_NewObject(ctx);
  // Only the enumerable flag is given, so scripts cannot overwrite the constants, while NodeFilter
  // itself can be replaced or deleted on the global object.
  for (const auto& c : constants) JS_DefinePropertyValueStr(ctx, filter, c.name, JS_NewInt32(ctx, c.value), JS_PROP_ENUMERABLE);
  JS_DefinePropertyValueStr(ctx, global, "NodeFilter", filter, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
}

}  // namespace

JSValue wrap_iterator(JSContext* ctx, iterator* it) { return new_iterator_object(ctx, iterator_class, it); }

// A mask of -1 becomes one with the low 28 bits set, so node types 1 to 28 pass the test in step.
JSValue new_node_iterator(JSContext* ctx, html::node* root, int32_t mask, JSValueConst filter) {
  tool::handle<iterator> it(new node_iterator(ctx, root, mask == -1 ? 0x0FFFFFFF : mask, filter));
  return new_iterator_object(ctx, node_iterator_class, it);
}

// The list is tied to what mutation_target() returns, not to the element directly. When that is
// null, script gets null instead of a list.
JSValue element_get_child_nodes(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    element* target = this_element(ctx, this_val)->mutation_target();
    return target ? new_companion(ctx, node_list_class, target) : JS_NULL;
  });
}

JSValue element_get_children(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    element* target = this_element(ctx, this_val)->mutation_target();
    return target ? new_companion(ctx, element_list_class, target) : JS_NULL;
  });
}

// Works on the element itself, without mutation_target(), and so has no null case of its own.
JSValue element_get_attributes(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] { return new_companion(ctx, attribute_list_class, this_element(ctx, this_val)); });
}

void define_list_classes(JSContext* ctx, JSValueConst global) {
  // The flags leave out enumerable, so the class names do not turn up in a for...in over the
  // global object.
  define_dom_class(ctx, node_list_class, node_list_members, int(std::size(node_list_members)), refuse, 0, 0, global,
                   JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  define_dom_class(ctx, element_list_class, element_list_members, int(std::size(element_list_members)), refuse, 0, 0,
                   global, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  define_companion_class(ctx, attribute_list_class, "AttributeList", attribute_list_members,
                         int(std::size(attribute_list_members)), refuse, 0, global);
  // Iterator and NodeIterator are reached only through their objects.
  JSValue hidden = JS_NewObject(ctx);
  define_dom_class(ctx, iterator_class, iterator_members, int(std::size(iterator_members)), refuse, 0, 0, hidden, 0);
  define_dom_class(ctx, node_iterator_class, node_iterator_members, int(std::size(node_iterator_members)), refuse, 0,
                   0, hidden, 0);
  JS_FreeValue(ctx, hidden);
  define_node_filter(ctx, global);
}

}  // namespace qjs
