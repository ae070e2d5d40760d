/*
 * Changes the document tree in steps that can be undone. Each do_ function makes its change and
 * adds a record to the action, and the record's undo and redo later reverse or repeat it. Records
 * keep the nodes they touched, not copies, so that later records naming the same nodes still find
 * them in the tree. Their child indexes hold only for the tree as it stood at that step, which is
 * why records must be undone in reverse order and redone in the original one. Insertions and
 * deletions also tell the editing context which child positions appeared or went.
 */
#include "editing/structure_changes.h"
#include "base/symbol_table.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/istream.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "dom/ports/view.h"
#include "editing/editing_ctx.h"
#include "editing/editing_events.h"

namespace html::behavior {

namespace {

text* as_text_node(node* n) { return n && n->is_text() ? static_cast<text*>(n) : nullptr; }

// Splits a text or an element; null when nothing was made.
tool::handle<node> split_any(view* v, node* n, int offset, bool force) {
  if (text* t = as_text_node(n)) return tool::handle<node>(t->split(v, offset, force).ptr());
  if (element* e = as_element(n)) return tool::handle<node>(e->split(v, offset, force).ptr());
  return nullptr;
}

// Takes the next sibling into the node: characters for a text, children for an element.
void join_with_next(view* v, node* n) {
  if (text* t = as_text_node(n)) {
    t->merge_next(v);
    return;
  }
  element* e = as_element(n);
  require(e != nullptr, "nn && nn->is_element()");
  e->merge_next(v);
}

// Out of the tree for good (the view is told) or for a move elsewhere (the node keeps its state).
void detach_removal(view* v, node* n) { n->detach(1, v); }
void detach_move(node* n) { n->detach(0, nullptr); }

// The highest offset a split can use, in the same unit as the offset: children for an element,
// characters for a text.
int child_count(const node* n) {
  if (const element* e = as_element(n)) return e->children.length();
  return int(n->chars().length);
}

}  // namespace

// ---- split ---------------------------------------------------------------------------------------

tool::handle<node> do_split_node(view* v, action& a, node* n, int offset, bool force) {
  if (!n) return nullptr;
  // A split that makes nothing leaves no record, so the action holds no empty step.
  tool::handle<node> right = split_any(v, n, offset, force);
  if (!right) return nullptr;
  tool::handle<split_node> rec(new split_node());
  rec->node = n;
  rec->offset = offset;
  rec->right = right;
  a.add(rec);
  return right;
}

void split_node::undo(view* v, editing_ctx&) {
  // This relies on the right part being the next sibling, which holds once later records have been
  // undone. The record keeps the right node for redo to fill again.
  join_with_next(v, node);
  if (element* p = node->parent_ptr()) queue_changed(v, p);
}

// The same split again, into the same right part.
void split_node::redo(view* v, editing_ctx&) {
  element* p = node->parent_ptr();
  require(p != nullptr, "pn->parent");
  if (text* t = as_text_node(node)) {
    text* r = as_text_node(right);
    require(r != nullptr, "nn && nn->is_text()");
    // The offset is clamped to the text. The right node takes its characters before the left is
    // cut: "hello" at 2 gives "llo" to the right, then leaves "he".
    size_t at = size_t(offset) < t->characters.length() ? size_t(offset) : t->characters.length();
    r->characters = tool::ustring(t->characters(at));
    r->char_marks.clear();
    // The mark list can be shorter than the text, so it is divided only when it reaches beyond the
    // cut; otherwise the right part has no marks.
    if (t->char_marks.length() > int(at)) {
      r->char_marks = t->char_marks(int(at), t->char_marks.length());
      t->char_marks.size(int(at));
    }
    t->characters = tool::ustring(t->characters(0, at));
  } else {
    element* e = as_element(node);
    element* r = as_element(right);
    require(e && r, "nn && nn->is_element()");
    int at = offset < e->children.length() ? offset : e->children.length();
    // The children are copied into a list first, because detaching them changes the list they come
    // from.
    tool::array<tool::handle<html::node>> moved(e->children(at, e->children.length()));
    for (int i = moved.length(); i-- > 0;) detach_move(moved[i]);
    r->append_children(moved(), nullptr);
    if (v) e->drop_layout(v);
  }
  p->insert_child(node->index + 1, right, v);
  queue_changed(v, p);
}

// Climbs from the position to the ancestor, splitting each node on the way where the position
// falls inside it; the ancestor itself is not split. For "abcd" in a paragraph, cut at 2 with the
// paragraph's parent as ancestor, the text splits first, then the paragraph between the two texts,
// and the position ends up in the parent. The result is the right part made last, or null when no
// level was split.
tool::handle<node> split_up_to_ancestor(view* v, editing_ctx& ctx, action& a, bookmark& pos, element* ancestor,
                                        int mode, bool& split_made, bookmark& tracked, bool force) {
  (void)ctx;
  tool::handle<node> highest;
  bool first_level = true;
  while (pos.node && pos.node != ancestor) {
    tool::handle<node> n = pos.node;
    element* p = n->parent_ptr();
    require(p != nullptr, "p");
    int i = pos.index() + int(pos.after);
    // Force applies at the lowest level only; the levels above split just where the split itself
    // makes a part.
    tool::handle<node> right = do_split_node(v, a, n, i, force && first_level);
    first_level = false;
    if (right) {
      // The tracked position follows the characters or children that moved: tracked at 5 with a
      // cut at 3 becomes 2 in the right part.
      if (tracked.node == n && tracked.index() + int(tracked.after) >= i)
        tracked = bookmark(right, tracked.index() + int(tracked.after) - i, false);
      else if (tracked.node == p && mode == 0)
        tracked.pos = tracked.index() + 1;
      // Both forms name the gap between the halves: mode 1 ties the position to the left part, any
      // other mode to the right part.
      pos = mode == 1 ? bookmark(p, n->index, true) : bookmark(p, right->index, false);
      split_made = true;
      highest = right;
    } else if (i <= 0) {
      // Without a split the position steps out to the side it touched: before the node when at its
      // start, after it when at its end. In the remaining case the mode picks the side.
      pos = bookmark(p, n->index, false);
    } else if (i >= child_count(n)) {
      pos = bookmark(p, n->index, true);
    } else {
      pos = bookmark(p, n->index, mode == 1);
    }
  }
  return highest;
}

tool::handle<element> split_element_at_position(view* v, editing_ctx& ctx, action& a, bookmark& pos, element* el,
                                                bool& split_made, bookmark& tracked) {
  require(el && el->parent_ptr(), "pn && pn->is_element()");
  // Passing the parent as the ancestor makes the element itself the last level reached. The
  // position has to lead to an element being split off, or the check below fails.
  tool::handle<node> right = split_up_to_ancestor(v, ctx, a, pos, el->parent_ptr(), 0, split_made, tracked, false);
  require(right && right->is_element(), "pn && pn->is_element()");
  return tool::handle<element>(static_cast<element*>(right.ptr()));
}

// ---- wrap and unwrap -----------------------------------------------------------------------------

namespace {

void move_into_wrapper(view* v, element* parent, int first, int end, element* wrapper) {
  // The range is copied before detaching, and the wrapper is filled before it enters the tree, at
  // the index its first child had. With children a, b, c, d and the range 1 to 3, the parent ends
  // as a, wrapper, d.
  tool::array<tool::handle<node>> moved(parent->children(first, end));
  for (int i = moved.length(); i-- > 0;) detach_move(moved[i]);
  wrapper->append_children(moved(), nullptr);
  parent->insert_child(first, wrapper, v);
  queue_changed(v, wrapper);
  queue_changed(v, parent);
}

}  // namespace

element* do_wrap_nodes(view* v, action& a, element* parent, int first, int end, element* wrapper) {
  require(parent != nullptr && wrapper != nullptr, "pel");
  // The range is clamped before it is recorded, so redo works with the bounds really used. A range
  // that is empty after clamping is refused.
  if (first < 0) first = 0;
  if (end > parent->children.length()) end = parent->children.length();
  require(first < end, "r");
  tool::handle<wrap_nodes> rec(new wrap_nodes());
  rec->first = first;
  rec->end = end;
  rec->parent = parent;
  rec->wrapper = wrapper;
  parent->drop_layout(v);
  move_into_wrapper(v, parent, first, end, wrapper);
  a.add(rec);
  return wrapper;
}

element* make_wrapper_and_wrap(view* v, action& a, element* parent, int first, int end, uint32_t tag,
                               const attribute_list& attributes) {
  tool::handle<element> wrapper(new element(tag));
  wrapper->attributes = attributes;
  return do_wrap_nodes(v, a, parent, first, end, wrapper);
}

void wrap_nodes::undo(view* v, editing_ctx&) {
  // The list is copied from the wrapper before anything is detached. Taking the wrapper out first
  // frees index "first" for its children to return to.
  tool::array<tool::handle<node>> kids(wrapper->children);
  detach_move(wrapper);
  for (int i = kids.length(); i-- > 0;) detach_move(kids[i]);
  parent->insert_children(first, kids(), v);
  queue_changed(v, parent);
}

// Undo leaves the wrapper empty, so the same node can be filled again.
void wrap_nodes::redo(view* v, editing_ctx&) { move_into_wrapper(v, parent, first, end, wrapper); }

namespace {
void apply_unwrap(view* v, unwrap_element* rec) {
  // The children leave the element before it is removed, then take its place starting at its old
  // index. The first run and redo share this function, so both give the same tree.
  for (int i = rec->children.length(); i-- > 0;) detach_move(rec->children[i]);
  detach_removal(nullptr, rec->el);
  rec->parent->insert_children(rec->index, rec->children(), nullptr);
  queue_changed(v, rec->parent);
}
}  // namespace

node_range do_unwrap_element(view* v, action& a, element* el) {
  element* parent = el ? el->parent_ptr() : nullptr;
  require(parent != nullptr, "pn->parent");
  tool::handle<unwrap_element> rec(new unwrap_element());
  rec->index = el->index < 0 ? 0 : el->index;
  rec->parent = parent;
  rec->el = el;
  // The child list must be saved before apply_unwrap, which empties the element.
  rec->children = el->children;
  apply_unwrap(v, rec);
  a.add(rec);
  node_range out;
  // An element without children leaves the returned range as it was constructed.
  if (rec->children.length()) {
    out.start = rec->children[0]->start_position();
    out.end = rec->children.last()->end_position();
  }
  return out;
}

void unwrap_element::redo(view* v, editing_ctx&) { apply_unwrap(v, this); }

void unwrap_element::undo(view* v, editing_ctx&) {
  // Reverses the unwrap: the children leave the parent, the empty element returns to its index,
  // and the children go back into it in the saved order.
  for (int i = 0; i < children.length(); ++i) detach_move(children[i]);
  parent->insert_child(index, el, nullptr);
  el->append_children(children(), nullptr);
  queue_changed(v, parent);
}

// ---- morph ---------------------------------------------------------------------------------------

bool do_morph_element(view* v, editing_ctx& ctx, action& a, element* el, uint32_t new_tag) {
  require(el != nullptr, "el");
  tool::handle<morph_element> rec(new morph_element());
  rec->el = el;
  rec->old_tag = int32_t(el->tag);
  rec->new_tag = int32_t(new_tag);
  el->tag = new_tag;
  // The tag record is added before the moves below, so undoing in reverse order brings the block
  // children back first and restores the tag last.
  a.add(rec);
  if (v) {
    v->refresh(el);
    el->request_restyle(v);
  }
  if (new_tag == TAG_P) {
    // A paragraph holds phrasing content only: block children move out, right after it, keeping
    // their order.
    element* parent = el->parent_ptr();
    require(parent != nullptr, "pn->parent");
    tool::array<tool::handle<element>> blocks;
    // Blocks are collected first and moved afterwards, because moving them changes the child list
    // being walked.
    for (const tool::handle<node>& c : el->children) {
      element* ce = as_element(c.ptr());
      if (!ce) continue;
      int32_t display = tag::type(int(ce->tag));
      if (display != 1 && display != 3 && display != 8) blocks.push(tool::handle<element>(ce));
    }
    // The index grows with each move, which keeps the blocks in order: from a paragraph at 2, they
    // go to 3, 4 and so on. Delete and insert record themselves, so each move can be undone.
    int at = el->index + 1;
    for (const tool::handle<element>& b : blocks) {
      do_delete_node(v, ctx, a, b);
      do_insert_node(v, ctx, a, parent, at++, b);
    }
  }
  post_editing_event(v, el, el, CONTENT_CHANGE_EVENT, 4);
  queue_changed(v, el);
  return true;
}

namespace {
// Only the tag changes here; block children that left a paragraph are handled by their own delete
// and insert records.
void set_tag_and_tell(view* v, element* el, int32_t tag) {
  el->tag = uint32_t(tag);
  if (v) el->request_restyle(v);
  post_editing_event(v, el, el, CONTENT_CHANGE_EVENT, 4);
  queue_changed(v, el);
}
}  // namespace

void morph_element::undo(view* v, editing_ctx&) { set_tag_and_tell(v, el, old_tag); }
void morph_element::redo(view* v, editing_ctx&) { set_tag_and_tell(v, el, new_tag); }

// ---- attributes ----------------------------------------------------------------------------------

namespace {

// Must run before the attribute is changed, as it captures the old value and its place in the
// list. had_old_value tells an attribute that was missing from one that was empty.
tool::handle<change_attr> make_attr_record(element* el, tool::chars name) {
  require(el != nullptr, "el");
  tool::handle<change_attr> rec(new change_attr());
  rec->el = el;
  rec->name = tool::string(name);
  uint32_t sym = tool::intern_symbol(rec->name.c_str());
  rec->had_old_value = el->attributes.get(sym, rec->old_value);
  rec->old_index = el->attributes.index_of(sym);
  return rec;
}

void put_attribute(view* v, element* el, const tool::string& name, bool set, const tool::ustring& value) {
  uint32_t sym = tool::intern_symbol(name.c_str());
  // With "set" false the value is ignored and the attribute removed; this lets undo and redo each
  // make one call for both cases.
  if (set)
    el->set_attribute(sym, value, v);
  else
    el->remove_attribute(sym, v);
  queue_changed(v, el);
}

}  // namespace

bool do_set_attribute(view* v, action& a, element* el, tool::chars name, const tool::ustring& value) {
  tool::handle<change_attr> rec = make_attr_record(el, name);
  rec->is_set = true;
  rec->new_value = value;
  put_attribute(v, el, rec->name, true, value);
  a.add(rec);
  return true;
}

bool do_remove_attribute(view* v, action& a, element* el, tool::chars name) {
  // A step is recorded even when the attribute was not there; had_old_value is then false and undo
  // leaves it absent.
  tool::handle<change_attr> rec = make_attr_record(el, name);
  rec->is_set = false;
  put_attribute(v, el, rec->name, false, tool::ustring());
  a.add(rec);
  return true;
}

void change_attr::undo(view* v, editing_ctx&) {
  put_attribute(v, el, name, had_old_value, old_value);
  // A value set again goes to the end of the list: it moves back to where it stood.
  int now = el->attributes.index_of(tool::intern_symbol(name.c_str()));
  // Removing b from a, b, c and setting it again gives a, c, b: it now stands at 2 but belongs at
  // 1, so it is moved back. An attribute whose value was merely replaced in place needs no move.
  if (had_old_value && now >= 0 && old_index >= 0 && old_index < now) {
    html::attribute_list::entry moved = el->attributes.entries.remove(now);
    el->attributes.entries.insert(old_index, moved);
    // The entries were edited directly, so the stored hash is cleared; attribute_lists_equal
    // treats 0 as no hash and compares the contents.
    el->attributes.hash = 0;
  }
}
void change_attr::redo(view* v, editing_ctx&) { put_attribute(v, el, name, is_set, new_value); }

bool attribute_lists_equal(const attribute_list& a, const attribute_list& b) {
  // Hashes can only prove a difference, and only when both are present; equal hashes still lead to
  // a full comparison.
  if (a.hash && b.hash && a.hash != b.hash) return false;
  return !differs(a, b);
}

// ---- insertion -----------------------------------------------------------------------------------

bool do_insert_node(view* v, editing_ctx& ctx, action& a, element* parent, int index, node* n) {
  require(parent != nullptr && n != nullptr, "pel");
  tool::handle<insert_node> rec(new insert_node());
  rec->parent = parent;
  rec->index = index;
  rec->node = n;
  // The first insertion runs through redo, so doing and repeating the step cannot drift apart.
  rec->redo(v, ctx);
  a.add(rec);
  return true;
}

void insert_node::redo(view* v, editing_ctx& ctx) {
  parent->insert_child(index, node, v);
  ctx.inserted(parent, index, 1);
  queue_changed(v, parent);
}

void insert_node::undo(view* v, editing_ctx& ctx) {
  ctx.removed(parent, index, 1);
  detach_removal(v, node);
  queue_changed(v, parent);
}

insert_nodes* record_inserted_nodes(view* v, editing_ctx& ctx, action& a, element* parent, int index,
                                    tool::slice<tool::handle<node>> nodes) {
  require(parent != nullptr, "pel");
  tool::handle<insert_nodes> rec(new insert_nodes());
  rec->parent = parent;
  rec->index = index;
  // The nodes must already be in the tree at this index: this only records them and tells the
  // context. insert_html_fragment needs that, since the parser does the inserting itself.
  rec->nodes = nodes;
  ctx.inserted(parent, index, int(nodes.length));
  queue_changed(v, parent);
  a.add(rec);
  return rec;
}

insert_nodes* do_insert_nodes(view* v, editing_ctx& ctx, action& a, element* parent, int index,
                              tool::slice<tool::handle<node>> nodes) {
  require(parent != nullptr, "pel");
  parent->insert_children(index, nodes, v);
  return record_inserted_nodes(v, ctx, a, parent, index, nodes);
}

void insert_nodes::redo(view* v, editing_ctx& ctx) {
  parent->insert_children(index, nodes(), v);
  ctx.inserted(parent, index, nodes.length());
  queue_changed(v, parent);
}

void insert_nodes::undo(view* v, editing_ctx& ctx) {
  // The context gets the whole run as one removal, while the nodes are detached one by one from
  // the last to the first.
  ctx.removed(parent, index, nodes.length());
  for (int i = nodes.length(); i-- > 0;) detach_removal(v, nodes[i]);
  queue_changed(v, parent);
}

// Parses the markup straight into the element at the position, then works out what arrived so that
// it can be undone. The position must be in an element, not in a text.
tool::array<tool::handle<node>> insert_html_fragment(view* v, editing_ctx& ctx, action& a, bookmark& pos,
                                                     tool::chars base_url, tool::bytes utf8) {
  element* el = as_element(pos.node);
  require(el != nullptr, "at.node->is_element()");
  tool::array<tool::handle<node>> made;
  element* doc = el->get_document();
  auto* host = dynamic_cast<markup::document_host*>(doc);
  if (!doc || !host) return made;
  int before = el->children.length();
  int i = pos.index() + int(pos.after);
  if (i > before) i = before;
  istream in(utf8, base_url);
  tool::handle<element> target(el);
  insert_html(v, in, doc, host, target, INSERT_AT_INDEX, i);
  // The new nodes are found by counting: 3 children before, 5 after and an insertion at 1 mean
  // children 1 and 2 are new. When nothing was gained, nothing is recorded and the position stays
  // as it was.
  int gained = el->children.length() - before;
  if (gained <= 0) return made;
  made = el->children(i, i + gained);
  record_inserted_nodes(v, ctx, a, el, i, made());
  node* last = made.last();
  pos = last->is_text() ? last->end_position() : bookmark(last, 0, false);
  // Follows the last children downwards so that the position ends behind the last inserted text.
  // If the path ends in a childless element or another kind of node, the position set above stays.
  for (node* c = last; c;) {
    if (c->is_text()) {
      pos = c->end_position();
      break;
    }
    element* ce = as_element(c);
    if (!ce || ce->children.is_empty()) break;
    c = ce->children.last();
  }
  return made;
}

// ---- deletion ------------------------------------------------------------------------------------

bookmark do_delete_node(view* v, editing_ctx& ctx, action& a, node* n) {
  element* parent = n ? n->parent_ptr() : nullptr;
  require(parent != nullptr, "pn->parent");
  tool::handle<delete_node> rec(new delete_node());
  rec->node = n;
  rec->parent = parent;
  // The index has to be read before the node is detached.
  rec->index = n->index;
  detach_removal(v, n);
  ctx.removed(parent, rec->index, 1);
  queue_changed(v, parent);
  a.add(rec);
  // After the removal, k is the index of the sibling that followed the node, and k - 1 that of the
  // one before it.
  int k = rec->index, count = parent->children.length();
  if (k > 0 && k < count - 1 && parent->children[k - 1]->is_text() && parent->children[k]->is_text()) {
    text* left = static_cast<text*>(parent->children[k - 1].ptr());
    // The right text is kept in the record before the merge. Joining "ab" and "cd" gives a join
    // offset of 2, which is both the returned position and the place where undo cuts.
    rec->joined = static_cast<text*>(parent->children[k].ptr());
    rec->join_offset = left->merge_next(v);
    return bookmark(left, rec->join_offset, false);
  }
  // Without a join, a place inside a text is preferred: the end of the previous text when the last
  // child went, the start of the next when the first did. Otherwise the result is the gap in the
  // parent.
  if (k > 0 && k == count && parent->children[k - 1]->is_text()) return parent->children[k - 1]->end_position();
  if (k == 0 && count > 0 && parent->children[0]->is_text()) return parent->children[0]->start_position();
  return bookmark(parent, k, false);
}

// A join is undone by cutting the joined characters off again and putting back the very text node
// they came from, so that older changes that hold it find it in the tree.
void delete_node::undo(view* v, editing_ctx& ctx) {
  if (join_offset != UNDEFINED_POS) {
    text* left = as_text_node(parent->children[index - 1]);
    require(left != nullptr && joined, "nn && nn->is_text()");
    size_t cut = size_t(join_offset);
    // Marks may end before the join, so they are shortened only when they reach past it.
    if (left->char_marks.length() > join_offset) left->char_marks.size(join_offset);
    left->characters = tool::ustring(left->characters(0, cut));
    // The joined text goes in at the index first; inserting the deleted node at the same index
    // then pushes it right, which restores the order left text, node, joined text.
    parent->insert_child(index, joined, v);
  }
  parent->insert_child(index, node, v);
  ctx.inserted(parent, index, 1);
  queue_changed(v, parent);
}

void delete_node::redo(view* v, editing_ctx& ctx) {
  detach_removal(v, node);
  ctx.removed(parent, index, 1);
  // The texts are merged again only if the first run merged them; with the node gone, the left
  // text stands at index - 1 as before.
  if (join_offset != UNDEFINED_POS) {
    text* left = as_text_node(parent->children[index - 1]);
    require(left != nullptr, "nn && nn->is_text()");
    left->merge_next(v);
  }
  queue_changed(v, parent);
}

bookmark do_delete_nodes_range(view* v, editing_ctx& ctx, action& a, element* parent, int first, int end) {
  require(parent != nullptr, "pel");
  if (first < 0) first = 0;
  if (end > parent->children.length()) end = parent->children.length();
  require(first < end, "r");
  tool::handle<delete_nodes_range> rec(new delete_nodes_range());
  rec->parent = parent;
  // The nodes are saved before redo removes them, and the clamped bounds are what redo uses.
  // Unlike do_delete_node, this joins no texts across the gap.
  rec->nodes = parent->children(first, end);
  rec->first = first;
  rec->end = end;
  rec->redo(v, ctx);
  a.add(rec);
  return bookmark(parent, first, false);
}

void delete_nodes_range::redo(view* v, editing_ctx& ctx) {
  // Each removal shifts the rest down, so the child at "first" is taken every time: for 1 to 3,
  // index 1 is removed twice.
  for (int i = first; i < end; ++i) detach_removal(v, parent->children[first]);
  ctx.removed(parent, first, end - first);
  queue_changed(v, parent);
}

void delete_nodes_range::undo(view* v, editing_ctx& ctx) {
  // The saved list is in document order, so one insertion at "first" restores the run.
  parent->insert_children(first, nodes(), v);
  ctx.inserted(parent, first, nodes.length());
  queue_changed(v, parent);
}

}  // namespace html::behavior
