/*
 * Moves the selected blocks one level in or out, each time as one undoable step. The can_ checks
 * and the operations collect their blocks the same way: nearest blocks for indenting, the visited
 * elements themselves for unindenting. The tree changes then run inside indent_step, which pushes
 * the finished action or undoes a half-done one when a tool::error is thrown. A running
 * composition is ended before the blocks are collected, so the selection is read after that.
 */
#include "editing/indent_ops.h"
#include "dom/element.h"
#include "dom/tag_table.h"
#include "editing/list_ops.h"
#include "editing/richtext_ctl.h"
#include "editing/selection_walks.h"
#include "editing/structure_changes.h"
#include "layout/selection_ctx.h"
#include "view/host_view.h"

namespace html::behavior {

namespace {

// A dl is not among them, because the item being moved is an li.
bool is_sublist_tag(uint32_t t) { return t == TAG_UL || t == TAG_OL || t == TAG_MENU || t == TAG_DIR; }

// The blocks of the selection: for indenting the nearest block of each visited element, for
// unindenting the element itself; outermost only. False with an invalid end or while a cell
// selection is made.
bool collect_indent_blocks(view* v, richtext_ctl& ed, bool nearest, tool::array<tool::handle<element>>& out) {
  bookmark s = ed.anchor(), e = ed.caret();
  selection_ctx* sel = ed.selection_context();
  if (!s.valid() || !e.valid()) return false;
  if (sel && sel->update_type(v) == SELECTION_CELLS && sel->selection_table) return false;
  // The anchor lies after the caret when the user selected backwards, while the walk below takes
  // its start first.
  if (is_after(s, e)) std::swap(s, e);
  element* root = ed.root();
  walk_range_blocks(v, ed, s, e, [&](element* el, bool& skip) {
    element* b = nearest ? nearest_block(v, el) : el;
    if (b && b != root && b->is_descendant_of(root, false)) out.push(tool::handle<element>(b));
    skip = true;
    return false;
  });
  // Several visited elements can share one nearest block; without this the block would be moved
  // once for each of them.
  keep_outermost(out);
  return true;
}

// An item with no li right before it stays where it is. With items A, B, C and the last two
// selected, B opens a sublist in A; C then finds A before it, ending in that sublist, and lands
// behind B.
void indent_item(view* v, richtext_ctl& ed, action& a, element* b) {
  element* p = b->previous_element_sibling();
  if (!p || p->tag != TAG_LI) return;
  element* last = p->last_element_child();
  tool::handle<element> hold(b);
  // Read before the deletion, which takes the item away from its parent.
  uint32_t list_tag = b->parent_ptr()->tag;
  do_delete_node(v, ed, a, b);
  tool::handle<element> target;
  if (last && is_sublist_tag(last->tag)) {
    target = last;
  } else {
    target = new element(list_tag);
    do_insert_node(v, ed, a, p, p->children.length(), target);
  }
  do_insert_node(v, ed, a, target, target->children.length(), hold);
}

// A lone block without block children simply turns into the quotation. A blockquote, a block
// holding other blocks, or one of several selected blocks is wrapped instead and keeps its own
// tag.
void indent_block(view* v, richtext_ctl& ed, action& a, element* b, bool only) {
  bool text_block = true;
  for (const tool::handle<node>& c : b->children)
    if (element* x = as_element(c); x && is_block_like(v, x)) text_block = false;
  if (text_block && b->tag != TAG_BLOCKQUOTE && only) {
    do_morph_element(v, ed, a, b, TAG_BLOCKQUOTE);
    return;
  }
  tool::handle<element> q(new element(TAG_BLOCKQUOTE));
  tool::handle<element> parent(b->parent_ptr());
  // Keeps the block alive while it is out of the tree.
  tool::handle<element> hold(b);
  int k = b->index;
  do_delete_node(v, ed, a, b);
  do_insert_node(v, ed, a, parent, k, q);
  do_insert_node(v, ed, a, q, 0, hold);
}

template <typename Body>
bool indent_step(view* v, richtext_ctl& ed, const char16_t* name, Body body) {
  tool::handle<action> own(new range_action(ed, tool::ustring(name)));
  try {
    body(*own);
  } catch (const tool::error&) {
    own->undo(v, ed);
    return false;
  }
  ed.push_undo_action(v, own);
  if (v) v->update_now(false);
  return true;
}

}  // namespace

// Narrower than indent itself, which also takes dt elements and other blocks.
bool can_indent(view* v, richtext_ctl& ed) {
  tool::array<tool::handle<element>> blocks;
  if (!collect_indent_blocks(v, ed, true, blocks) || blocks.is_empty()) return false;
  for (const tool::handle<element>& b : blocks)
    if (b->tag != TAG_LI || b->element_index() == 0) return false;
  return true;
}

bool can_unindent(view* v, richtext_ctl& ed) {
  tool::array<tool::handle<element>> blocks;
  if (!collect_indent_blocks(v, ed, false, blocks) || blocks.is_empty()) return false;
  element* c = ed.block_of_node(v, blocks[0]);
  // Refuses the container itself and its direct children: there must be an element in between to
  // be lifted out of.
  for (const tool::handle<element>& x : blocks)
    if (x.ptr() == c || x->parent_ptr() == c || ed.block_of_node(v, x) != c) return false;
  return true;
}

bool indent(view* v, richtext_ctl& ed) {
  ed.end_composition(v);
  tool::array<tool::handle<element>> blocks;
  if (!collect_indent_blocks(v, ed, true, blocks) || blocks.is_empty()) return false;
  bool only = blocks.length() == 1;
  return indent_step(v, ed, u"indent", [&](action& a) {
    for (const tool::handle<element>& b : blocks) {
      if (b->tag == TAG_LI)
        indent_item(v, ed, a, b);
      else if (b->tag == TAG_DT)
        do_morph_element(v, ed, a, b, TAG_DD);
      else if (b->tag != TAG_DD)
        indent_block(v, ed, a, b, only);
    }
  });
}

bool unindent(view* v, richtext_ctl& ed) {
  ed.end_composition(v);
  tool::array<tool::handle<element>> blocks;
  if (!collect_indent_blocks(v, ed, false, blocks) || blocks.is_empty()) return false;
  if (blocks[0]->parent_ptr() == ed.block_of_node(v, blocks[0])) return false;
  return indent_step(v, ed, u"unindent", [&](action& a) {
    // Runs from last to first, so the earlier blocks are still in place when a later one is
    // lifted.
    for (int k = blocks.length(); k-- > 0;) lift_block(v, ed, a, blocks[k]);
  });
}

}  // namespace html::behavior
