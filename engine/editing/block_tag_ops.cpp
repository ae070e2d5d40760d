/*
 * Changes the block structure around a selection in three ways: retagging blocks, putting them
 * into an element of a tag, and turning such elements back into paragraphs. Each operation first
 * ends a running composition and collects its target blocks in a walk over the range, then edits
 * the tree through recorded changes. The collecting is finished before the first edit, so the walk
 * never runs over a tree that is being changed. The edits share one step that undoes or records
 * them as a unit.
 */
#include "editing/block_tag_ops.h"
#include "dom/element.h"
#include "dom/tag_table.h"
#include "editing/list_ops.h"
#include "editing/range_ops.h"
#include "editing/richtext_ctl.h"
#include "editing/selection_walks.h"
#include "editing/structure_changes.h"
#include "view/host_view.h"

namespace html::behavior {

bool holds_inline_content(view* v, element* b) {
  if (b->layout && b->layout->flow) return b->is_text_block();
  for (const tool::handle<node>& c : b->children)
    if (element* e = as_element(c); e && is_block_like(v, e)) return false;
  return true;
}

namespace {

// Puts a new element of the tag between the element and all its children.
void wrap_all_children(view* v, richtext_ctl& ed, action& a, element* b, uint32_t tag) {
  // The handles keep the children alive while they are out of the tree between the removal and the
  // second insertion.
  tool::array<tool::handle<node>> kids = b->children(0, b->children.length());
  if (kids.length()) do_delete_nodes_range(v, ed, a, b, 0, kids.length());
  tool::handle<element> w(new element(tag));
  do_insert_node(v, ed, a, b, 0, w);
  if (kids.length()) do_insert_nodes(v, ed, a, w, 0, kids());
}

// OWN is set only when the caller made the action itself. Then an error undoes the changes and
// gives false, and success puts the action on the undo stack. With a null OWN the changes belong
// to a transaction opened elsewhere, so the error is passed on and its owner decides.
template <typename Body>
bool run_block_step(view* v, richtext_ctl& ed, action* a, tool::handle<action>& own, Body body) {
  try {
    body(*a);
  } catch (const tool::error&) {
    if (!own) throw;
    own->undo(v, ed);
    return false;
  }
  if (own) ed.push_undo_action(v, own);
  if (v) v->update_now(false);
  return true;
}

}  // namespace

bool morph_block(view* v, richtext_ctl& ed, bookmark s, bookmark e, uint32_t tag, bool execute) {
  ed.end_composition(v);
  element* root = ed.root();
  tool::array<tool::handle<element>> blocks;
  walk_range_blocks(v, ed, s, e, [&](element* el, bool& skip) {
    element* b = nearest_block(v, el);
    if (!b || !b->is_descendant_of(root, true) || !holds_inline_content(v, b)) return false;
    skip = true;
    // Several elements of the range can resolve to the same nearest block; the lookup keeps it
    // from being changed twice.
    if (b->tag != tag && blocks.index_of(tool::handle<element>(b)) < 0) blocks.push(tool::handle<element>(b));
    return false;
  });
  // Text straight in the root: the walk meets no block of its own.
  if (blocks.is_empty() && s.valid() && nearest_block(v, s.node) == root && root->tag != tag &&
      holds_inline_content(v, root))
    blocks.push(tool::handle<element>(root));
  if (!execute) return blocks.length() > 0;
  if (blocks.is_empty()) return true;
  tool::handle<action> own;
  action* a = ed.open_transaction;
  if (!a) a = own = new range_action(ed, tool::ustring(u"morph block"));
  return run_block_step(v, ed, a, own, [&](action& act) {
    for (int k = blocks.length(); k-- > 0;) {
      element* b = blocks[k];
      // A block that is its own container, such as a cell, keeps its tag: a TD holding "abc"
      // morphed to H1 becomes a TD with an H1 around "abc".
      if (ed.block_of_node(v, b) == b)
        wrap_all_children(v, ed, act, b, tag);
      else
        do_morph_element(v, ed, act, b, tag);
    }
  });
}

bool apply_block(view* v, richtext_ctl& ed, bookmark s, bookmark e, uint32_t tag) {
  ed.end_composition(v);
  element* cs = ed.block_at_position(v, s);
  if (!cs || cs != ed.block_at_position(v, e)) return false;
  if (s.valid() && e.valid() && is_after(s, e)) std::swap(s, e);
  // The range starts in text that lies directly in the container, so there is no block to move and
  // the range itself is wrapped.
  if (s.valid() && nearest_block(v, s.node) == cs) {
    tool::handle<action> own(new range_action(ed, tool::ustring(u"wrap block")));
    tool::handle<element> w(new element(tag));
    bool wrapped = false;
    try {
      wrapped = wrap_range(v, ed, *own, s, e, tag, attribute_list(), w);
    } catch (const tool::error&) {
      wrapped = false;
    }
    // A false result and an error are treated alike: whatever was already changed is undone.
    if (!wrapped) {
      own->undo(v, ed);
      return false;
    }
    ed.push_undo_action(v, own);
    if (v) v->update_now(false);
    ed.set_selection(v, e, s);
    return true;
  }
  tool::array<tool::handle<element>> blocks;
  walk_range_blocks(v, ed, s, e, [&](element* el, bool& skip) {
    element* b = nearest_block(v, el);
    if (b && b != cs && b->is_descendant_of(cs, false)) {
      blocks.push(tool::handle<element>(b));
      skip = true;
    }
    return false;
  });
  keep_outermost(blocks);
  if (blocks.is_empty()) return false;
  tool::handle<action> own(new range_action(ed, tool::ustring(u"apply block")));
  bool only = blocks.length() == 1;
  return run_block_step(v, ed, own, own, [&](action& a) {
    for (const tool::handle<element>& b : blocks) {
      element* before = b->previous_element_sibling();
      // Joins B to a neighbour of the tag. With P1, P2 and P3 going into a BLOCKQUOTE, P1 gets a
      // new one, and P2 and then P3 find it as their previous sibling and are appended to it.
      if (before && before->tag == tag) {
        do_delete_node(v, ed, a, b);
        do_insert_node(v, ed, a, before, before->children.length(), b);
      } else if (only && b->tag != tag && holds_inline_content(v, b)) {
        do_morph_element(v, ed, a, b, tag);
      } else {
        tool::handle<element> w(new element(tag));
        tool::handle<element> parent(b->parent_ptr());
        require(parent != nullptr, "pn");
        int k = b->index;
        do_delete_node(v, ed, a, b);
        do_insert_node(v, ed, a, parent, k, w);
        do_insert_node(v, ed, a, w, 0, b);
      }
    }
  });
}

bool reset_block(view* v, richtext_ctl& ed, bookmark s, bookmark e, uint32_t tag) {
  ed.end_composition(v);
  if (s.valid() && e.valid() && is_after(s, e)) std::swap(s, e);
  tool::array<tool::handle<element>> found;
  walk_range_blocks(v, ed, s, e, [&](element* el, bool&) {
    element* stop = ed.block_of_node(v, el);
    // Climbs to the nearest element of the tag but stops below the container, so a cell or the
    // root is never turned into a paragraph.
    for (element* x = el; x && x != stop; x = x->parent_ptr())
      if (x->tag == tag) {
        found.push(tool::handle<element>(x));
        break;
      }
    return false;
  });
  keep_outermost(found);
  if (found.is_empty()) return false;
  tool::handle<action> own(new range_action(ed, tool::ustring(u"reset block")));
  return run_block_step(v, ed, own, own, [&](action& a) {
    for (int k = found.length(); k-- > 0;) lift_block_as(v, ed, a, found[k], tag);
  });
}

}  // namespace html::behavior
