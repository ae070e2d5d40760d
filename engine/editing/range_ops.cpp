#include "editing/range_ops.h"
#include <cwctype>
#include "dom/bookmark.h"
#include "dom/ports/view.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "editing/editing_ctx.h"
#include "editing/structure_changes.h"
#include "editing/text_changes.h"

namespace html::behavior {

element* container_of(const bookmark& pos) {
  if (!pos.node) return nullptr;
  if (element* e = as_element(pos.node)) return e;
  return pos.node->parent_ptr();
}

bookmark fold_after(const bookmark& pos) {
  if (!pos.valid() || !pos.after) return pos;
  int i = pos.index() + 1;
  if (pos.node->is_text()) {
    int n = int(pos.node->chars().length);
    if (i > n) i = n;
  }
  return bookmark(pos.node, i, false);
}

element* text_block_of(view* v, node* n) {
  if (!n) return nullptr;
  if (element* tb = n->parent_text_block()) return tb;
  return nearest_block(v, n);
}

bookmark first_text_position(node* n) {
  for (node* c = n; c;) {
    if (c->is_text()) return bookmark(c, 0, false);
    element* e = as_element(c);
    if (!e || e->children.is_empty()) break;
    c = e->children[0];
  }
  return n ? n->start_position() : bookmark();
}

bookmark last_text_position(node* n) {
  for (node* c = n; c;) {
    if (c->is_text()) return c->end_position();
    element* e = as_element(c);
    if (!e || e->children.is_empty()) break;
    c = e->children.last();
  }
  return n ? n->end_position() : bookmark();
}

bool is_empty_element(const element* el) {
  for (const tool::handle<node>& c : el->children) {
    if (c->is_comment()) continue;
    if (c->is_text()) {
      for (char16_t ch : c->chars())
        if (!std::iswspace(wint_t(ch))) return false;
      continue;
    }
    const element* e = as_element(c.ptr());
    if (e && e->tag == TAG_BR) continue;
    return false;
  }
  return true;
}

bool is_list_tag(uint32_t tag) { return tag == TAG_UL || tag == TAG_OL || tag == TAG_MENU || tag == TAG_DIR; }

bool has_block_container_tag(const element* el) {
  if (!el) return false;
  switch (el->tag) {
    case TAG_DIV: case TAG_TD: case TAG_TH: case TAG_BLOCKQUOTE: case TAG_CAPTION: case TAG_ADDRESS:
    case TAG_FIELDSET: case TAG_LEGEND: case TAG_DD: case TAG_DT: case TAG_LI:
      return true;
    default:
      return false;
  }
}

// ---- split and wrap ------------------------------------------------------------------------------

element* split_range_to_base(view* v, editing_ctx& x, action& a, bookmark& s, bookmark& e, bool raise) {
  s = fold_after(s);
  e = fold_after(e);
  if (s.valid() && e.valid() && is_after(s, e)) std::swap(s, e);
  element* bs = x.block_at_position(v, s);
  element* be = x.block_at_position(v, e);
  require(bs == be && be, "(root_s == root_e) && root_e");
  element* cs = container_of(s);
  element* ce = container_of(e);
  element* base = as_element(common_ancestor(cs, ce));
  require(base != nullptr, "base->belongs_to(root_s, true)");
  if (raise && cs == ce && cs == base && base != bs && base->parent_ptr()) base = base->parent_ptr();
  require(base->is_descendant_of(bs, true), "base->belongs_to(root_s, true)");
  bool made = false;
  bookmark none;
  split_up_to_ancestor(v, x, a, e, base, 1, made, none, false);
  split_up_to_ancestor(v, x, a, s, base, 0, made, e, false);
  return base;
}

bool wrap_range(view* v, editing_ctx& x, action& a, bookmark& s, bookmark& e, uint32_t tag,
                const attribute_list& attributes, element* ready) {
  element* base = split_range_to_base(v, x, a, s, e, false);
  if (!as_element(s.node) || s.node != base || e.node != base || s.after || !e.after) return false;
  if (v) v->refresh(x.root());
  e = fold_after(e);
  int first = s.index(), end = e.index();
  if (first >= end) return false;
  element* wrapper = ready ? do_wrap_nodes(v, a, base, first, end, ready)
                           : make_wrapper_and_wrap(v, a, base, first, end, tag, attributes);
  if (v) v->update_now(false);
  s = first_text_position(wrapper);
  e = last_text_position(wrapper);
  return true;
}

// ---- merge ---------------------------------------------------------------------------------------

bookmark merge_at_seam(view* v, editing_ctx& x, action& a, element* p, int k, bool prefer_next) {
  int count = p->children.length();
  tool::handle<node> l = k >= 1 && k <= count ? p->children[k - 1] : tool::handle<node>();
  tool::handle<node> r = k >= 0 && k < count ? p->children[k] : tool::handle<node>();
  if (l && r) {
    if (l->is_text() && r->is_text()) {
      bookmark at = l->end_position();
      bookmark seam = at;
      tool::ustring more(r->chars());
      if (more.length()) do_insert_text(v, x, a, at, more());
      do_delete_node(v, x, a, r);
      return seam;
    }
    element* le = as_element(l);
    element* re = as_element(r);
    if (le && re && !le->is_atomic() && le->tag == re->tag && attribute_lists_equal(le->attributes, re->attributes)) {
      int t = le->children.length();
      tool::array<tool::handle<node>> moved(re->children);
      if (moved.length()) {
        do_delete_nodes_range(v, x, a, re, 0, moved.length());
        do_insert_nodes(v, x, a, le, t, moved());
      }
      do_delete_node(v, x, a, re);
      return merge_at_seam(v, x, a, le, t, prefer_next);
    }
    return prefer_next ? first_text_position(r) : last_text_position(l);
  }
  if (l) return last_text_position(l);
  if (r) return first_text_position(r);
  return p->start_position();
}

// ---- deletion ------------------------------------------------------------------------------------

void delete_covered_nodes(view* v, editing_ctx& x, action& a, element* c, const bookmark& s, const bookmark& e) {
  tool::array<tool::handle<node>> covered;
  tool::array<node*> stack;
  for (int i = c->children.length(); i-- > 0;) stack.push(c->children[i]);
  while (stack.length()) {
    node* n = stack.pop();
    if (n != s.node.ptr() && n != e.node.ptr() && is_after(n->start_position(), s) && is_before(n->end_position(), e)) {
      covered.push(tool::handle<node>(n));
    }
    if (element* el = as_element(n))
      for (int i = el->children.length(); i-- > 0;) stack.push(el->children[i]);
  }
  for (const tool::handle<node>& n : covered)
    if (n->parent_ptr()) do_delete_node(v, x, a, n);
}

bookmark delete_node_upwards(view* v, editing_ctx& x, action& a, node* n) {
  tool::handle<element> p(n->parent_ptr());
  require(p != nullptr, "pn->parent");
  if (n->is_text() && p->children.length() == 1 && is_block_like(v, p))
    return do_delete_text_range(v, x, a, static_cast<text*>(n), 0, -1);
  bookmark w = do_delete_node(v, x, a, n);
  while (p && has_no_content(p) && !is_block_like(v, p) && p != x.root()) {
    tool::handle<element> g(p->parent_ptr());
    if (!g) break;
    w = do_delete_node(v, x, a, p);
    if (g == x.block_at_position(v, w)) break;
    p = g;
  }
  return w;
}

void delete_emptied_chain(view* v, editing_ctx& x, action& a, element* n) {
  tool::handle<element> cur(n);
  while (cur && cur != x.root() && is_empty_element(cur)) {
    tool::handle<element> up(cur->parent_ptr());
    if (!up) break;
    do_delete_node(v, x, a, cur);
    cur = up;
  }
}

}  // namespace html::behavior
