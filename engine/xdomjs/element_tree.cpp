// The Element members that change or read an element's children and markup. Most of them work on
// the receiving element: the one the element's first control names (a drop-down select names its
// list of options), or the element itself. Refusals come before the first change.
#include "base/utf.h"
#include "dom/markup/html_ostream.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "view/host_view.h"
#include "view/html_text.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/element_members.h"
#include "xdomjs/vnode.h"
#include "xdomjs/vnode_builder.h"

namespace qjs {

namespace {

using html::element;
using html::node;

// Resolves the receiver before anything is changed. A null mutation target means the element
// refuses changes, and the throw leaves its children as they were.
element* receiving_element(element* el) {
  element* target = el->mutation_target();
  if (!target) throw om::error("operation disabled");
  return target;
}

// A node cannot go under itself or one of its descendants: that would make a cycle.
void check_not_ancestor(const node* n, const element* parent) {
  for (const element* e = parent; e; e = e->parent_ptr())
    if (static_cast<const node*>(e) == n) throw om::type_error("a node cannot be inserted into itself or its descendant");
}

// Every node a fragment stands for is checked.
void check_insertable(const node* n, const element* parent) {
  if (n->is_fragment()) {
    for (const tool::handle<node>& c : n->fragment_children()) check_not_ancestor(c, parent);
    return;
  }
  check_not_ancestor(n, parent);
}

// Turns a null from unwrap_node into a type error, so callers can use the result without a test of
// their own.
node* required_node(JSContext* ctx, int argc, JSValueConst* argv, int i) {
  node* n = unwrap_node(ctx, arg(argc, argv, i));
  if (!n) throw om::type_error("Node was deleted");
  return n;
}

html::view* tree_view_of(JSContext* ctx) { return xcontext(ctx).view(); }

tool::string base_url(JSContext* ctx) {
  html::document* d = xcontext(ctx).document();
  return d ? d->document_url() : tool::string();
}

// Markup into or around the element (the modes of insert_html).
void load_markup(JSContext* ctx, element* el, tool::wchars markup, int mode, int32_t index = int32_t(0x80000000)) {
  // The loader gets a pointer into this local string, so the string has to stay in scope until the
  // call returns. Only the INSERT_AT_INDEX calls pass an index of their own; the other modes leave
  // the default.
  tool::string bytes = tool::ustring_to_utf8(markup);
  html::load_html_into(tree_view_of(ctx), el,
                       tool::bytes(reinterpret_cast<const uint8_t*>(bytes.c_str()), size_t(bytes.length())), mode,
                       base_url(ctx), index);
}

void set_text_children(JSContext* ctx, element* el, tool::wchars text) {
  html::view* v = tree_view_of(ctx);
  if (v) v->refresh(el);
  // Offers the text to each behavior in chain order. The first one that returns true has taken it,
  // and the element's own children are then not touched here; set_text_content runs only when all
  // of them decline.
  for (tool::handle<html::ctl> c = el->behaviors; c;) {
    if (c->set_text(v, el, text)) return;
    // The next link is held before c is reassigned, because letting go of c may destroy the
    // control that owns the link.
    tool::handle<html::ctl> next = c->next;
    c = next;
  }
  el->set_text_content(text, v);
}

// The script nodes of an array, in order; other items are skipped.
tool::array<tool::handle<node>> nodes_of_array(JSContext* ctx, JSValueConst a, element* parent) {
  // Collects the whole list before the caller changes the tree. put_content removes old children
  // only after this returns, so an item that fails its check leaves them in place. The handles
  // also keep alive a node that is itself one of those old children.
  tool::array<tool::handle<node>> out;
  int64_t n = 0;
  JSValue len = JS_GetPropertyStr(ctx, a, "length");
  if (JS_IsException(len) || JS_ToInt64(ctx, &n, len) < 0) {
    JS_FreeValue(ctx, len);
    throw om::js_error();
  }
  for (int64_t i = 0; i < n; ++i) {
    JSValue item = JS_GetPropertyUint32(ctx, a, uint32_t(i));
    if (JS_IsException(item)) throw om::js_error();
    if (is_vnode(ctx, item)) {
      vnode_builder b(ctx, item, parent);
      JS_FreeValue(ctx, item);
      if (tool::handle<element> made = b.build(false)) out.push(tool::handle<node>(made.ptr()));
      continue;
    }
    if (node* nd = JS_IsObject(item) ? get_node_native(ctx, item) : nullptr) {
      check_insertable(nd, parent);
      out.push(tool::handle<node>(nd));
    }
    JS_FreeValue(ctx, item);
  }
  return out;
}

// Pushes the element as the view's update scope for a batch of changes.

enum class place { replace, end, start };

// Tries the value as a markup string (replace only), then as a vnode, an array, a single node and
// at last as text. The last step differs by place: content(5) sets the plain text "5", while
// append("<b>x</b>") reaches the same step and is parsed as markup.
bool put_content(JSContext* ctx, element* el, JSValueConst value, place where) {
  html::view* v = tree_view_of(ctx);
  if (where == place::replace && JS_IsString(value)) {
    load_markup(ctx, el, value_to_wstring(ctx, value)(), html::INSERT_CONTENT);
    return true;
  }
  if (is_vnode(ctx, value)) {
    update_scope scope(v, el);
    if (where == place::replace) el->remove_all_children(v);
    vnode_builder b(ctx, value, el);
    // A builder that yields no element adds nothing. With replace the old children have been
    // removed by then, so the element stays empty.
    if (tool::handle<element> made = b.build(where == place::start)) {
      if (where == place::start)
        el->insert_child(0, made, v);
      else
        el->append_child(made, v);
    }
    return true;
  }
  if (JS_IsArray(ctx, value) > 0) {
    tool::array<tool::handle<node>> nodes = nodes_of_array(ctx, value, el);
    update_scope scope(v, el);
    if (where == place::replace) el->remove_all_children(v);
    if (where == place::start)
      el->insert_children(0, nodes(), v);
    else
      el->append_children(nodes(), v);
    return true;
  }
  if (node* n = JS_IsObject(value) ? get_node_native(ctx, value) : nullptr) {
    check_insertable(n, el);
    // The node may be a child of el already, and remove_all_children could then drop the last
    // reference to it before it is inserted again. The ancestor check comes first so that a
    // refusal costs no children.
    tool::handle<node> hold(n);
    if (where == place::replace) el->remove_all_children(v);
    if (where == place::start)
      el->insert_child(0, n, v);
    else
      el->append_child(n, v);
    return true;
  }
  tool::ustring text = value_to_wstring(ctx, value);
  if (where == place::replace)
    set_text_children(ctx, el, text());
  else if (where == place::end)
    load_markup(ctx, el, text(), html::INSERT_APPEND);
  else
    load_markup(ctx, el, text(), html::INSERT_AT_INDEX, 0);
  return true;
}

// Trusts the parent pointer only when the stored index also leads back to the same node. The range
// tests must stay ahead of the array access, since an outdated index could point past the end.
bool is_child_of(const node* n, const element* parent) {
  return n && n->parent_ptr() == parent && n->is_attached() && n->index >= 0 && n->index < parent->children.length() &&
         parent->children[n->index].ptr() == n;
}

// Shared by insertion before (offset 0) and after (offset 1) a reference node. With the reference
// at index 2, they insert at 2 and at 3. A missing reference, or one that is not a child of the
// receiver, makes it an append instead of an error.
JSValue insert_near(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int offset) {
  return member(ctx, [&] {
    element* el = receiving_element(this_element(ctx, this_val));
    node* n = required_node(ctx, argc, argv, 0);
    node* ref = unwrap_node(ctx, arg(argc, argv, 1));
    check_insertable(n, el);
    tool::handle<node> hold(n);
    html::view* v = tree_view_of(ctx);
    if (ref && is_child_of(ref, el)) {
      int at = ref->index + offset;
      // A node coming from another parent leaves it first. That does not shift the children of el,
      // so the position counted from the reference still holds.
      if (n->parent_ptr() && n->is_attached() && n->parent_ptr() != el) n->detach(0, v);
      el->insert_child(at, n, v);
    } else {
      el->append_child(n, v);
    }
    return wrap_any(ctx, n);
  });
}

bool is_cell(const element* e) { return e->tag == html::TAG_TD || e->tag == html::TAG_TH; }

}  // namespace

JSValue element_append_child(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    element* el = receiving_element(this_element(ctx, this_val));
    node* n = required_node(ctx, argc, argv, 0);
    check_insertable(n, el);
    el->append_child(n, tree_view_of(ctx));
    // Answers true, not the inserted node as insert_near does.
    return JS_TRUE;
  });
}

JSValue element_insert_before(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return insert_near(ctx, this_val, argc, argv, 0);
}

JSValue element_insert_after(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return insert_near(ctx, this_val, argc, argv, 1);
}

JSValue element_remove_child(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    element* el = receiving_element(this_element(ctx, this_val));
    node* n = unwrap_node(ctx, arg(argc, argv, 0));
    if (!n || n->parent_ptr() != el) throw om::type_error("node is not a child of the element");
    // Detaching may drop the tree's reference, so the handle keeps the node alive until the call
    // is done.
    tool::handle<node> hold(n);
    n->detach(1, tree_view_of(ctx));
    return JS_UNDEFINED;
  });
}

JSValue element_replace_child(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    element* el = receiving_element(this_element(ctx, this_val));
    node* fresh = required_node(ctx, argc, argv, 0);
    node* old = unwrap_node(ctx, arg(argc, argv, 1));
    if (!old || !is_child_of(fresh, el) || !is_child_of(old, el)) return JS_NULL;
    if (fresh == old) return wrap_any(ctx, old);
    // The old node leaves the tree in replace_child but is wrapped afterwards, so it must be held
    // until then.
    tool::handle<node> hold_old(old), hold_new(fresh);
    el->replace_child(old, fresh, tree_view_of(ctx));
    return wrap_any(ctx, old);
  });
}

JSValue element_swap_with(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::handle<element> a(this_element(ctx, this_val));
    // No argument gives false. An argument that is not an element, or is the element itself, gives
    // true with nothing moved.
    if (argc < 1) return JS_FALSE;
    tool::handle<element> b(unwrap_element(ctx, argv[0]));
    if (!b || b == a) return JS_TRUE;
    // A table row swaps only with a row and a cell only with a cell: td with th passes, tr with
    // div throws. Neither element may contain the other, as each would have to go under its own
    // descendant.
    bool rows = a->tag == html::TAG_TR || b->tag == html::TAG_TR;
    if ((rows && a->tag != b->tag) || is_cell(a) != is_cell(b) || a->is_inside(b, false) || b->is_inside(a, false))
      throw om::type_error("swapWith: incompatible locations");
    tool::handle<element> pa(a->parent_ptr()), pb(b->parent_ptr());
    // Checked before either element moves, so a refusal leaves both where they were.
    if (!pa || !pb || !a->is_attached() || !b->is_attached()) throw om::type_error("swapWith: incompatible locations");
    int ia = a->index, ib = b->index;
    html::view* v = tree_view_of(ctx);
    if (pa == pb) {
      int first = ia < ib ? ia : ib, second = ia < ib ? ib : ia;
      element* early = ia < ib ? a.ptr() : b.ptr();
      element* late = ia < ib ? b.ptr() : a.ptr();
      pa->insert_child(first, late, v);
      pa->insert_child(second, early, v);
    } else {
      // The indexes were read before either detach. Each parent loses one child and gains one at
      // the same index, so siblings keep their places: with a at 2 in pa and b at 0 in pb, b lands
      // at 2 in pa and a at 0 in pb.
      a->detach(0, v);
      b->detach(0, v);
      pb->insert_child(ib, a, v);
      pa->insert_child(ia, b, v);
    }
    return JS_TRUE;
  });
}

JSValue element_clear(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    element* el = receiving_element(this_element(ctx, this_val));
    el->remove_all_children(tree_view_of(ctx));
    return JS_TRUE;
  });
}

namespace {
// content, append and prepend: the argument's nodes go to one place in the element.
template <place where>
JSValue put_member(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    element* el = receiving_element(this_element(ctx, this_val));
    return JS_NewBool(ctx, put_content(ctx, el, arg(argc, argv, 0), where));
  });
}
}  // namespace

JSValue element_content(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return put_member<place::replace>(ctx, this_val, argc, argv);
}
JSValue element_append(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return put_member<place::end>(ctx, this_val, argc, argv);
}
JSValue element_prepend(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return put_member<place::start>(ctx, this_val, argc, argv);
}

JSValue element_insert_adjacent_html(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    // The positions count from the receiver, so for a control that names another target
    // "beforebegin" means before that target, not before the element the script called.
    element* el = receiving_element(this_element(ctx, this_val));
    tool::ustring where = argc > 0 ? value_to_wstring(ctx, argv[0]) : tool::ustring();
    tool::ustring markup = argc > 1 ? value_to_wstring(ctx, argv[1]) : tool::ustring();
    // Empty or missing markup gives false whatever the position says. Position words are compared
    // in lower case, and "beforeend" has no branch of its own: it shares the append with every
    // unknown word.
    if (!markup.length()) return JS_FALSE;
    tool::string w = tool::ustring_to_utf8(where()).to_lower();
    if (w == "beforebegin")
      load_markup(ctx, el, markup(), html::INSERT_BEFORE);
    else if (w == "afterbegin")
      load_markup(ctx, el, markup(), html::INSERT_AT_INDEX, 0);
    else if (w == "afterend")
      load_markup(ctx, el, markup(), html::INSERT_AFTER);
    else
      load_markup(ctx, el, markup(), html::INSERT_APPEND);
    return JS_TRUE;
  });
}

namespace {

// The element's markup: its children only, or the element itself with them.
JSValue markup_of(JSContext* ctx, JSValueConst this_val, bool outer) {
  return member(ctx, [&] {
    html::ostream_w os;
    // Reads the element itself and not its receiver, although the inner markup setter writes to
    // the receiver. For a control with a separate target the two can differ.
    element* el = this_element(ctx, this_val);
    if (outer)
      el->emit(os, nullptr);
    else
      el->emit_content(os, nullptr);
    return new_string_from_wide(ctx, os.output());
  });
}

}  // namespace

JSValue element_get_inner_html(JSContext* ctx, JSValueConst this_val) { return markup_of(ctx, this_val, false); }

JSValue element_set_inner_html(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  tool::ustring markup = value_to_wstring(ctx, val);
  return member(ctx, [&] {
    element* el = receiving_element(this_element(ctx, this_val));
    load_markup(ctx, el, markup(), html::INSERT_CONTENT);
    return JS_UNDEFINED;
  });
}

JSValue element_get_outer_html(JSContext* ctx, JSValueConst this_val) { return markup_of(ctx, this_val, true); }

JSValue element_set_outer_html(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  tool::ustring markup = value_to_wstring(ctx, val);
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    // Works on the element itself, because it is the one being replaced. Without a parent there is
    // no place to put the new markup, so the assignment does nothing and raises no error.
    if (el->parent_ptr()) load_markup(ctx, el, markup(), html::INSERT_REPLACE);
    return JS_UNDEFINED;
  });
}

JSValue element_get_inner_text(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    html::view* v = tree_view_of(ctx);
    tool::ustring text;
    // Behaviors are asked first, in the order set_text_children offers them text, so a control can
    // answer with its own value. The first that returns true decides, even if its text is empty.
    for (tool::handle<html::ctl> c = el->behaviors; c;) {
      if (c->get_text(v, el, text)) return new_string_from_wide(ctx, text());
      tool::handle<html::ctl> next = c->next;
      c = next;
    }
    // With a single text child its characters are used directly, without collecting the text of
    // the whole subtree.
    if (el->children.length() == 1 && el->children[0]->is_text())
      return new_string_from_wide(ctx, el->children[0]->chars());
    // The string text_content() returns lives only to the end of this expression, so the view into
    // it must be used here and not stored.
    return new_string_from_wide(ctx, el->children.length() ? el->text_content()() : tool::wchars());
  });
}

JSValue element_set_inner_text(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  tool::ustring text = value_to_wstring(ctx, val);
  return member(ctx, [&] {
    element* el = receiving_element(this_element(ctx, this_val));
    // Goes through the behaviors or set_text_content and never through the markup loader.
    set_text_children(ctx, el, text());
    return JS_UNDEFINED;
  });
}

}  // namespace qjs
