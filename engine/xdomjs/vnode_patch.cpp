/*
 * Makes an existing element match a VNode while keeping the nodes it can. patch_element picks the
 * target and opens an update scope; morph_element resolves components through render_vnode, then
 * hands the children to morph_children. That walks children and flattened kids side by side and
 * calls morph_element again for pairs that belong together, judged by tag or recorded factory plus
 * key. Nodes without a counterpart are built by vnode_builder or detached, and script errors of
 * components leave through send_component_error.
 */
#include "xdomjs/vnode_patch.h"
#include <vector>
#include "dom/attribute_names.h"
#include "dom/element_state.h"
#include "dom/tag_table.h"
#include "view/host_view.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/vnode.h"
#include "xdomjs/vnode_builder.h"
#include "xdomjs/vnode_components.h"

namespace qjs {

using html::element;
using html::node;

namespace {

// Owns one reference and frees it at the end of the scope, so only a new or duplicated reference
// may be put in.
struct patch_held {
  JSContext* ctx;
  JSValue v;
  ~patch_held() { JS_FreeValue(ctx, v); }
};

// For other tags the value is no part of the identity: two inputs that differ only in value still
// match.
bool keys_value(uint32_t tag) { return tag == html::TAG_OPTION || tag == html::TAG_BUTTON; }

// The first of "id", "key", "value" (options and buttons), "name" of a props object that gives a
// non-empty text.
tool::ustring key_of_props(JSContext* ctx, JSValueConst props, uint32_t tag) {
  if (!JS_IsObject(props)) return tool::ustring();
  const runtime_atoms& a = runtime_of(ctx)->atoms();
  // The order must stay the same as in identity_key, because the two results are compared. {id:
  // "", key: "k7", name: "n"} gives "k7": an empty text is passed over, not taken as the key.
  for (JSAtom name : {a.id, a.key, a.value, a.name}) {
    if (name == a.value && !keys_value(tag)) continue;
    patch_held v{ctx, JS_GetProperty(ctx, props, name)};
    if (JS_IsException(v.v)) throw om::js_error();
    if (JS_IsUndefined(v.v)) continue;
    tool::ustring text = value_to_wstring(ctx, v.v);
    if (text.length()) return text;
  }
  return tool::ustring();
}

tool::ustring vnode_key(JSContext* ctx, JSValueConst vnode) {
  patch_held props{ctx, vnode_item(ctx, vnode, 1)};
  if (!JS_IsObject(props.v)) return tool::ustring();
  return key_of_props(ctx, props.v, vnode_tag_id(ctx, vnode));
}

// Reads the attributes as they are now, which suits elements built from a string tag. Elements
// made by a component are compared through recorded_key, since their attributes may come from what
// the component rendered.
tool::ustring identity_key(const element* el) {
  for (uint32_t name : {uint32_t(html::ATTR_ID), uint32_t(html::ATTR_KEY), uint32_t(html::ATTR_VALUE),
                        uint32_t(html::ATTR_NAME)}) {
    if (name == html::ATTR_VALUE && !keys_value(el->tag)) continue;
    tool::ustring v = el->attributes.find(name);
    if (v.length()) return v;
  }
  return tool::ustring();
}

// What the element's script object recorded when a build made it (new reference; undefined when
// it has none).
JSValue recorded(JSContext* ctx, node* n, JSAtom which) {
  element* el = html::as_element(n);
  patch_held self{ctx, JS_UNDEFINED};
  // Text nodes and elements without a script object have no record, so made_by is false for them
  // and a component kid cannot match them.
  if (!el || !cached_wrapper(el, self.v, ctx)) return JS_UNDEFINED;
  JSValue v = JS_GetProperty(ctx, self.v, which);
  if (JS_IsException(v)) throw om::js_error();
  return v;
}

tool::ustring recorded_key(JSContext* ctx, element* el) {
  patch_held props{ctx, recorded(ctx, el, runtime_of(ctx)->atoms().symbol_props)};
  return key_of_props(ctx, props.v, el->tag);
}

bool same_identity(JSValueConst a, JSValueConst b) {
  // Objects only: two strings are never the same here, even with equal text, which is why made_by
  // compares string tags separately.
  return JS_VALUE_GET_TAG(a) == JS_VALUE_GET_TAG(b) && JS_IsObject(a) && JS_VALUE_GET_PTR(a) == JS_VALUE_GET_PTR(b);
}

// The element's recorded factory is the very tag value (a string tag compares by text).
bool made_by(JSContext* ctx, node* n, JSValueConst tag) {
  patch_held factory{ctx, recorded(ctx, n, runtime_of(ctx)->atoms().symbol_factory)};
  if (JS_IsUndefined(factory.v)) return false;
  if (JS_IsString(factory.v) && JS_IsString(tag)) return value_to_string(ctx, factory.v) == value_to_string(ctx, tag);
  return same_identity(factory.v, tag);
}

// What a flattened kid is matched by, worked out once: the walk compares one kid with many children.
class kid_facts {
 public:
  // The kid is borrowed, not duplicated, so the kid list must outlive these facts.
  kid_facts(JSContext* ctx, JSValueConst kid) : ctx_(ctx), kid_(kid) {}
  // Whether the kid and an existing child stand for the same thing.
  bool matches(node* n) {
    if (!known_) learn();
    // A kid that is not a VNode matches only a text node with exactly its text. A changed text is
    // dealt with later in morph_children, after the search for a better partner.
    if (!vnode_) return n->is_text() && n->chars() == tool::wchars(text_());
    element* el = html::as_element(n);
    if (!el) return false;
    if (string_tag_) return el->tag == tag_id_ && key_ == identity_key(el);
    patch_held tag{ctx_, vnode_item(ctx_, kid_, 0)};
    return made_by(ctx_, el, tag.v) && key_ == recorded_key(ctx_, el);
  }

 private:
  void learn() {
    known_ = true;
    vnode_ = is_vnode(ctx_, kid_);
    if (!vnode_) {
      text_ = value_to_wstring(ctx_, kid_);
      return;
    }
    patch_held tag{ctx_, vnode_item(ctx_, kid_, 0)};
    string_tag_ = JS_IsString(tag.v);
    tag_id_ = vnode_tag_id(ctx_, kid_);
    patch_held props{ctx_, vnode_item(ctx_, kid_, 1)};
    // Needs tag_id_ from above, as the tag decides whether "value" may serve as the key.
    key_ = key_of_props(ctx_, props.v, tag_id_);
  }

  JSContext* ctx_;
  JSValueConst kid_;
  bool known_ = false, vnode_ = false, string_tag_ = false;
  uint32_t tag_id_ = 0;
  tool::ustring key_, text_;
};

tool::handle<node> create_node(JSContext* ctx, JSValueConst value, element* parent, int depth) {
  if (is_vnode(ctx, value)) {
    vnode_builder b(ctx, value, parent, depth + 1);
    return tool::handle<node>(b.build(false).ptr());
  }
  // A value that is neither a VNode nor a string becomes an empty text node.
  return tool::handle<node>(new html::text(JS_IsString(value) ? value_to_wstring(ctx, value) : tool::ustring()));
}

void update_node(JSContext* ctx, const morph_options& o, node* n, JSValueConst value) {
  html::view* v = xcontext(ctx).view();
  if (element* el = html::as_element(n)) {
    // Without a VNode there are no props to apply, and the element keeps its attributes.
    if (!is_vnode(ctx, value)) return;
    vnode_builder b(ctx, value, nullptr);
    b.apply_props(el);
    return;
  }
  if (!n->is_text()) return;
  tool::ustring text = JS_IsString(value) ? value_to_wstring(ctx, value) : tool::ustring();
  // An equal text returns early, so the node is not touched and may_change_text is not asked.
  if (n->chars() == tool::wchars(text())) return;
  auto* t = static_cast<html::text*>(n);
  if (o.may_change_text(t, text())) t->set_chars(text(), v);
}

int reconciliation_mode(const element* el) {
  return int((el->flags2 & html::element_flags::RECONCILIATION_MASK) >> html::element_flags::RECONCILIATION_SHIFT);
}

// The element whose children a patch may change: none when its content belongs to someone else.
element* reconciled(element* el) {
  // Mode 1 shuts out patches of the children altogether. In mode 0 the answer of the behaviors is
  // final, and null means hands off. In other modes a different target is still followed, but null
  // falls back to the element itself.
  int mode = reconciliation_mode(el);
  if (mode == 1) return nullptr;
  if (el->behaviors) {
    element* target = el->behaviors->reconciliation_target(el);
    if (target && target != el) return target;
    if (mode == 0) return target;
  }
  return el;
}

// The JSValue of an exception as the error event carries it: {message, stack}.
tool::value error_data(JSContext* ctx, JSValueConst ex) {
  patch_held obj{ctx, JS_NewObject(ctx)};
  const runtime_atoms& a = runtime_of(ctx)->atoms();
  for (JSAtom name : {a.message, a.stack}) {
    patch_held part{ctx, JS_IsObject(ex) ? JS_GetProperty(ctx, ex, name) : JS_UNDEFINED};
    // A getter on the thrown object may throw too. That second exception is cleared, so it does
    // not stay pending while the first one is being described.
    if (JS_IsException(part.v)) JS_FreeValue(ctx, JS_GetException(ctx));
    // Script may throw anything: for a thrown string "boom" there is no message property, so the
    // value itself is converted and the message is "boom".
    JSValue text = JS_IsUndefined(part.v) && name == a.message ? JS_ToString(ctx, ex) : JS_ToString(ctx, part.v);
    if (JS_IsException(text)) {
      JS_FreeValue(ctx, JS_GetException(ctx));
      text = JS_NewString(ctx, "");
    }
    JS_SetProperty(ctx, obj.v, name, text);
  }
  return script_to_value(ctx, obj.v);
}

}  // namespace

tool::handle<node> morph_element(JSContext* ctx, const morph_options& o, node* n, JSValueConst value, int depth) {
  if (depth > max_vnode_depth) throw_too_deep();
  if (!n) return create_node(ctx, value, nullptr, depth);
  // Component code called below may remove the node from the tree; the handle keeps it alive until
  // the return.
  tool::handle<node> hold(n);
  html::view* v = xcontext(ctx).view();
  patch_held resolved{ctx, JS_DupValue(ctx, value)};
  if (is_vnode(ctx, value)) {
    // Offering the current element as the holder lets render_vnode find the class instance on it
    // and reuse or replace that.
    tool::handle<element> holder(html::as_element(n));
    JS_FreeValue(ctx, resolved.v);
    resolved.v = render_vnode(ctx, value, holder, n->parent_element(), depth);
    if (JS_IsUndefined(resolved.v) || JS_IsUninitialized(resolved.v)) return nullptr;
  }
  if (is_vnode(ctx, resolved.v) && n->is_element()) {
    element* el = static_cast<element*>(n);
    update_scope s(v, el);
    // Children come before props, so a prop that acts on the content meets the new children.
    morph_children(ctx, o, resolved.v, el, depth + 1);
    update_node(ctx, o, el, resolved.v);
    return hold;
  }
  // Reached for text nodes and for values that did not resolve to a VNode. The scope is the
  // parent, as a text node is not an element itself.
  update_scope s(v, n->parent_element());
  update_node(ctx, o, n, resolved.v);
  return hold;
}

void morph_children(JSContext* ctx, const morph_options& o, JSValueConst vnode, element* el, int depth) {
  if (!el || !is_vnode(ctx, vnode)) return;
  // From here on `el` may be another element, the one the behaviors named for their content.
  el = reconciled(el);
  if (!el) return;
  tool::handle<element> hold(el);
  html::view* v = xcontext(ctx).view();
  kid_list kids(ctx);
  flatten_kids(ctx, vnode, el, kids, depth);
  std::vector<kid_facts> facts;
  facts.reserve(kids.size());
  // One entry per kid at the same index, so facts[w] and kids[w] belong together.
  for (size_t k = 0; k < kids.size(); ++k) facts.emplace_back(ctx, kids[k]);
  size_t w = 0;
  int ci = 0;
  // Children before `ci` are settled and kids before `w` are used up. With children a, b, c and
  // kids c, a (by key): c is found further on and moved to the front, giving c, a, b; then a
  // matches in place, and b is left over and detached.
  while (true) {
    node* c = ci < el->children.length() ? el->children[ci].ptr() : nullptr;
    bool has_w = w < kids.size();
    if (!c && !has_w) break;
    if (!has_w) {  // a surplus child
      tool::handle<node> gone(c);
      c->detach(1, v);
      // Stepping over a child that stayed is what lets the loop end; otherwise it would meet the
      // same child again and again.
      if (ci < el->children.length() && el->children[ci].ptr() == c) ++ci;  // a detach that refused
      continue;
    }
    JSValueConst kid = kids[w];
    if (!c) {  // a surplus kid
      if (tool::handle<node> made = create_node(ctx, kid, el, depth)) {
        el->append_child(made, v);
        ++ci;
      }
      ++w;
      continue;
    }
    tool::handle<node> hold_c(c);
    if (facts[w].matches(c)) {
      if (is_vnode(ctx, kid)) {
        tool::handle<node> r = morph_element(ctx, o, c, kid, depth);
        // The parent is checked again because component code run by the morph may have moved or
        // removed the child.
        if (r && r != hold_c && c->parent_ptr() == el) el->replace_child(c, r, v);
      }
      ++w;
      ++ci;
      continue;
    }
    int later = -1;
    // The child at `ci` has just failed to match, so the search starts behind it. The first match
    // wins, which settles duplicate keys by position.
    for (int j = ci + 1; j < el->children.length() && later < 0; ++j)
      if (facts[w].matches(el->children[j])) later = j;
    if (later >= 0) {  // the kid's child sits further on: it moves here
      tool::handle<node> found(el->children[later]);
      tool::handle<node> r = morph_element(ctx, o, found, kid, depth);
      // When the morph yields nothing, the found child is moved as it is instead of being lost.
      if (!r) r = found;
      if (r != found && found->parent_ptr() == el) found->detach(1, v);
      el->insert_child(ci, r, v);
      ++w;
      ++ci;
      continue;
    }
    bool c_wanted_later = false;
    // With child b and kids a, b, the new a is inserted in front and b is compared again with the
    // next kid. Without this look ahead b would be replaced by a and then built anew.
    for (size_t k = w + 1; k < kids.size() && !c_wanted_later; ++k) c_wanted_later = facts[k].matches(c);
    if (c_wanted_later) {  // a new kid goes before the child
      if (tool::handle<node> made = create_node(ctx, kid, el, depth)) {
        el->insert_child(ci, made, v);
        ++ci;
      }
      ++w;
      continue;
    }
    // Neither has a counterpart: a text takes the kid's text in place, an unkeyed child of the same
    // making is morphed in place, else the kid's node takes the child's place.
    if (!is_vnode(ctx, kid) && c->is_text()) {
      // The kid "new" over the text "old" keeps the node and changes only its characters.
      morph_element(ctx, o, c, kid, depth);
      ++w;
      ++ci;
      continue;
    }
    if (is_vnode(ctx, kid) && c->is_element() && !vnode_key(ctx, kid).length() &&
        !identity_key(static_cast<element*>(c)).length()) {
      patch_held tag{ctx, vnode_item(ctx, kid, 0)};
      patch_held factory{ctx, recorded(ctx, c, runtime_of(ctx)->atoms().symbol_factory)};
      // Only elements made by a component get here, as same_identity refuses strings. The factory
      // is the same yet matches() failed, so the recorded key was not empty while the kid has
      // none; the element and its instance are kept all the same.
      if (!JS_IsUndefined(factory.v) && (same_identity(factory.v, tag.v))) {
        tool::handle<node> r = morph_element(ctx, o, c, kid, depth);
        if (r && r != hold_c && c->parent_ptr() == el) el->replace_child(c, r, v);
        ++w;
        ++ci;
        continue;
      }
    }
    if (tool::handle<node> made = create_node(ctx, kid, el, depth)) {
      // The child may have left the element while component code ran during the build, hence the
      // test.
      if (c->parent_ptr() == el) el->replace_child(c, made, v);
      ++w;
      ++ci;
    } else {
      c->detach(1, v);
    }
  }
}

tool::handle<element> patch_element(JSContext* ctx, element* el, JSValueConst vnode_in, uint8_t option) {
  tool::handle<element> hold(el);
  // Behaviors may redirect the patch to an inner element, or refuse it by giving no target.
  element* target = el->behaviors ? el->mutation_target() : el;
  if (!target) throw om::type_error("operation disabled");
  morph_options o;
  // 255 and 0 are treated alike here; only 1 restricts the patch to the children.
  o.children_only = option == 1;
  patch_held vnode{ctx, JS_DupValue(ctx, vnode_in)};
  // The props the element's maker gave it win over those its own render gives.
  if (is_vnode(ctx, vnode.v)) {
    patch_held outer{ctx, recorded(ctx, el, runtime_of(ctx)->atoms().symbol_props)};
    if (JS_IsObject(outer.v)) {
      // Wraps the recorded props as slot 1 of a VNode, the place where merge_outer_props looks for
      // the component's props.
      patch_held maker{ctx, make_fragment(ctx, JS_NULL)};
      JS_SetPropertyUint32(ctx, maker.v, 1, JS_DupValue(ctx, outer.v));
      patch_held props{ctx, vnode_item(ctx, vnode.v, 1)};
      // The merge writes in place, so it works on a copy and the props object given by the caller
      // keeps its values.
      patch_held merged{ctx, JS_NewObjectProto(ctx, JS_NULL)};
      own_keys keys(ctx, props.v);
      for (uint32_t i = 0; i < keys.size(); ++i) {
        JSValue x = JS_GetProperty(ctx, props.v, keys[i]);
        if (JS_IsException(x) || JS_SetProperty(ctx, merged.v, keys[i], x) < 0) throw om::js_error();
      }
      patch_held mine{ctx, make_fragment(ctx, JS_NULL)};
      JS_SetPropertyUint32(ctx, mine.v, 1, JS_DupValue(ctx, merged.v));
      // If the component was made with class "wide" and now renders class "card", the element
      // keeps "card wide". When the recorded props hold none of the merged names, the VNode keeps
      // its own props object.
      if (merge_outer_props(ctx, mine.v, maker.v)) JS_SetPropertyUint32(ctx, vnode.v, 1, JS_DupValue(ctx, merged.v));
    }
  }
  html::view* v = xcontext(ctx).view();
  try {
    update_scope s(v, target);
    if (o.children_only) {
      morph_children(ctx, o, vnode.v, target);
      return tool::handle<element>(target);
    }
    tool::handle<node> r = morph_element(ctx, o, target, vnode.v);
    return tool::handle<element>(html::as_element(r.ptr()));
  } catch (const om::js_error&) {
    // Unwinding has closed the update scope by now, so handlers run outside it. The event goes to
    // the element the caller named, not to its mutation target.
    send_component_error(ctx, el);
    return nullptr;
  }
}

void send_component_error(JSContext* ctx, element* el) {
  // Fetching the exception also clears it from the context, which must happen before error_data
  // calls into script again.
  JSValue ex = JS_GetException(ctx);
  tool::value data = error_data(ctx, ex);
  bool handled = false;
  // Without a host view nobody can handle the event, so the exception is reported directly.
  if (auto* hv = dynamic_cast<html::host_view*>(xcontext(ctx).view())) {
    tool::handle<html::event_behavior> e(new html::event_behavior(el, el, COMPONENT_ERROR, 0));
    e->data = data;
    handled = hv->send_event(e);
  }
  if (!handled)
    report_exception(ctx, ex);
  else
    JS_FreeValue(ctx, ex);
}

JSValue element_patch(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    uint8_t option = patch_whole;
    // An absent or undefined argument leaves 255; any other value is reduced to 1 or 0 by its
    // truth.
    if (argc > 1 && !JS_IsUndefined(argv[1]) && !JS_IsUninitialized(argv[1])) option = JS_ToBool(ctx, argv[1]) > 0 ? 1 : 0;
    patch_held vnode{ctx, JS_DupValue(ctx, arg(argc, argv, 0))};
    // A plain array is a list of kids without an element of its own. It is wrapped in a fragment
    // and patches the children only, whatever the second argument says.
    if (!is_vnode(ctx, vnode.v) && JS_IsArray(ctx, vnode.v) > 0) {
      JSValue frag = make_fragment(ctx, vnode.v);
      JS_FreeValue(ctx, vnode.v);
      vnode.v = frag;
      option = 1;
    }
    tool::handle<element> r = patch_element(ctx, el, vnode.v, option);
    return r ? wrap_node(ctx, r) : JS_NULL;
  });
}

}  // namespace qjs
