/*
 * Turns the selected blocks into list items and takes items out of their lists. Both operations
 * collect elements with a selection walk, reduce them to the outermost ones and change the tree
 * through a single action. That action is the open transaction's if there is one, else a new
 * range_action that is pushed at the end. The handle to the new action doubles as the sign of who
 * is responsible for undoing after an error.
 */
#include "editing/list_ops.h"
#include "dom/element.h"
#include "dom/tag_table.h"
#include "editing/richtext_ctl.h"
#include "editing/selection_walks.h"
#include "editing/structure_changes.h"
#include "view/host_view.h"

namespace html::behavior {

namespace {

bool is_item_tag(uint32_t t) { return t == TAG_LI || t == TAG_DD || t == TAG_DT; }

// The item tag a block takes in a list of the tag at element index k.
uint32_t item_tag_for(uint32_t list_tag, int k) {
  // In a dl the tags alternate by position: index 0 gives dt, 1 gives dd, 2 gives dt again.
  if (list_tag != TAG_DL) return TAG_LI;
  return k % 2 == 0 ? TAG_DT : TAG_DD;
}

bool is_item_of(const element* el, uint32_t list_tag) {
  const element* p = el->parent_ptr();
  if (!p || p->tag != list_tag) return false;
  return list_tag == TAG_DL ? (el->tag == TAG_DD || el->tag == TAG_DT) : el->tag == TAG_LI;
}

// The open transaction's action, else a new step of the name (kept in OWN).
action* list_action(richtext_ctl& ed, const char16_t* name, tool::handle<action>& own) {
  // OWN stays empty here, which tells the callers neither to push the step nor to undo it.
  if (ed.open_transaction) return ed.open_transaction;
  own = new range_action(ed, tool::ustring(name));
  return own;
}

void finish_list_step(view* v, richtext_ctl& ed, tool::handle<action>& own) {
  if (own) ed.push_undo_action(v, own);
  if (v) v->update_now(false);
}

}  // namespace

void keep_outermost(tool::array<tool::handle<element>>& blocks) {
  // Each entry is compared with earlier ones only, so a container has to come before its contents,
  // as it does in walk order. Going backwards keeps the indexes still to be visited valid after a
  // removal.
  for (int k = blocks.length(); k-- > 1;)
    for (int j = 0; j < k; ++j)
      if (blocks[k]->is_descendant_of(blocks[j], true)) {
        blocks.remove(k);
        break;
      }
}

tool::wchars list_item_selector(uint32_t list_tag) {
  switch (list_tag) {
    case TAG_UL:
      return tool::wchars(u"ul>li");
    case TAG_OL:
      return tool::wchars(u"ol>li");
    case TAG_DL:
      return tool::wchars(u"dl>dd,dl>dt");
    case TAG_DIR:
      return tool::wchars(u"dir>li");
    case TAG_MENU:
      return tool::wchars(u"menu>li");
    default:
      return tool::wchars();
  }
}

bool apply_list(view* v, richtext_ctl& ed, uint32_t list_tag, const attribute_list& attributes) {
  element* root = ed.root();
  if (!root) return false;
  ed.end_composition(v);
  tool::array<tool::handle<element>> blocks, cells;
  walk_selection_elements(v, ed, [&](element* el, bool& skip) {
    element* b = nearest_block(v, el);
    if (!b || !b->is_descendant_of(root, true)) return false;
    int32_t type = tag::type(int(b->tag));
    // Text straight in the root is taken like a cell's: its content is wrapped first.
    if (b == root || type == 7) {
      // Several visited elements may lead to the same cell, which must be wrapped just once.
      if (cells.index_of(tool::handle<element>(b)) < 0) cells.push(tool::handle<element>(b));
      skip = true;
    } else if (type == 2 || type == 4) {
      blocks.push(tool::handle<element>(b));
      skip = true;
    }
    return false;
  });
  keep_outermost(blocks);
  if (blocks.is_empty() && cells.is_empty()) return false;
  tool::handle<action> own;
  action* a = list_action(ed, u"apply list", own);
  try {
    // Cells count only when no ordinary block was found. Their whole content goes into one new
    // paragraph, or an empty paragraph is added to an empty cell, and that paragraph becomes the
    // block to list.
    if (blocks.is_empty()) {
      for (const tool::handle<element>& cell : cells) {
        tool::handle<element> p(new element(TAG_P));
        if (cell->children.length())
          do_wrap_nodes(v, *a, cell, 0, cell->children.length(), p);
        else
          do_insert_node(v, ed, *a, cell, 0, p);
        blocks.push(p);
      }
    }
    // Items leave their present list first, so that they do not carry its nesting into the new
    // one. An item directly in the root has nothing to leave.
    for (int k = blocks.length(); k-- > 0;)
      if (is_item_tag(blocks[k]->tag) && blocks[k]->parent_ptr() && blocks[k]->parent_ptr() != root)
        lift_block(v, ed, *a, blocks[k]);
    element* first = blocks[0];
    element* last = blocks.last();
    tool::handle<element> list;
    int at = 0;
    // A matching list before the blocks wins over one after them. Joining one with three children
    // starts at index 3, while joining the following list starts at 0 and so puts the blocks ahead
    // of its items.
    if (element* before = first->previous_element_sibling(); before && before->tag == list_tag) {
      list = before;
      at = before->children.length();
    } else if (element* after = last->next_element_sibling(); after && after->tag == list_tag) {
      list = after;
    } else {
      list = new element(list_tag);
      list->attributes = attributes;
      element* holder = first->previous_element_sibling();
      // An li that still has an element before it gets the new list at the end of that element, as
      // a sublist; otherwise the list takes the place of the first block.
      if (first->tag == TAG_LI && holder)
        do_insert_node(v, ed, *a, holder, holder->children.length(), list);
      else
        do_insert_node(v, ed, *a, first->parent_ptr(), first->index, list);
    }
    for (int i = 0; i < blocks.length(); ++i) {
      tool::handle<element> b = blocks[i];
      do_delete_node(v, ed, *a, b);
      int index = at + i;
      // The length is read after the block was taken out, so the index cannot point past the end.
      if (index > list->children.length()) index = list->children.length();
      do_insert_node(v, ed, *a, list, index, b);
      // The tag depends on the position among the elements, which is known only once the block is
      // in the list. Two blocks joining a dl that holds a dt and a dd become dt at 2 and dd at 3.
      uint32_t item = item_tag_for(list_tag, b->element_index());
      if (b->tag != item) do_morph_element(v, ed, *a, b, item);
    }
  } catch (const tool::error&) {
    // The changes belong to the open transaction here, so the error goes on to the code that
    // opened it.
    if (!own) throw;
    own->undo(v, ed);
    return false;
  }
  finish_list_step(v, ed, own);
  return true;
}

bool remove_list(view* v, richtext_ctl& ed, uint32_t list_tag) {
  // An empty selector means the tag names no list kind.
  if (list_item_selector(list_tag).length == 0) return false;
  ed.end_composition(v);
  tool::array<tool::handle<element>> items;
  walk_selection_elements(v, ed, [&](element* el, bool& skip) {
    if (is_item_of(el, list_tag)) {
      items.push(tool::handle<element>(el));
      skip = true;
    }
    return false;
  });
  keep_outermost(items);
  if (items.is_empty()) return false;
  tool::handle<action> own;
  action* a = list_action(ed, u"remove list", own);
  try {
    for (int k = items.length(); k-- > 0;) lift_block(v, ed, *a, items[k]);
  } catch (const tool::error&) {
    if (!own) throw;
    own->undo(v, ed);
    return false;
  }
  finish_list_step(v, ed, own);
  return true;
}

}  // namespace html::behavior
