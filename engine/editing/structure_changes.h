// The atomic changes of the node structure and the attributes of an edited document: splitting a
// node, wrapping children into a new element, unwrapping an element, changing an element's tag,
// setting and removing attributes, inserting and removing nodes. Each creation routine applies the
// change at once and adds its record as the newest change of the action; the records hold strong
// handles to every node they touch (also the removed ones), so undo and redo put the very same
// node objects back. They rely on the undo stack's order: at undo the document is as the change
// left it, at redo as the change found it. Broken preconditions throw tool::exception.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/string.h"
#include "dom/attribute_list.h"
#include "dom/element.h"
#include "dom/node.h"
#include "dom/text.h"
#include "editing/undo_action.h"

namespace html {

class view;

namespace behavior {

class split_node : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;
  int32_t offset = 0;
  tool::handle<html::node> node;
  // The part the split made: redo puts this very node back, so that the later changes of the
  // action, which hold it, find it in the tree.
  tool::handle<html::node> right;
};

class wrap_nodes : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;
  int32_t first = 0, end = 0;
  tool::handle<element> parent;
  tool::handle<element> wrapper;
};

class unwrap_element : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;
  int32_t index = 0;
  tool::handle<element> parent;
  tool::handle<html::element> el;
  tool::array<tool::handle<html::node>> children;
};

class morph_element : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;
  tool::handle<html::element> el;
  int32_t old_tag = -1;
  int32_t new_tag = -1;
};

class change_attr : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;
  tool::handle<html::element> el;
  tool::string name;
  tool::ustring new_value;
  tool::ustring old_value;
  bool is_set = false;
  bool had_old_value = false;
  int32_t old_index = -1;  // where the old value stood in the list, so that undo puts it back there
};

class insert_node : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;
  tool::handle<element> parent;
  int32_t index = 0;
  tool::handle<html::node> node;
};

class insert_nodes : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;
  tool::handle<element> parent;
  int32_t index = 0;
  tool::array<tool::handle<html::node>> nodes;
};

class delete_node : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;
  tool::handle<html::node> node;
  tool::handle<element> parent;
  int32_t index = 0;
  int32_t join_offset = UNDEFINED_POS;  // no join was made
  tool::handle<text> joined;             // the text node whose characters the join took in
};

class delete_nodes_range : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;
  tool::handle<element> parent;
  tool::array<tool::handle<html::node>> nodes;
  int32_t first = 0, end = 0;
};

// Two positions, the start first.
struct node_range {
  bookmark start, end;
};

// ---- creation routines ---------------------------------------------------------------------------

// The new right part, or null when nothing was split (no record then).
tool::handle<node> do_split_node(view* v, action& a, node* n, int offset, bool force);
element* do_wrap_nodes(view* v, action& a, element* parent, int first, int end, element* wrapper);
element* make_wrapper_and_wrap(view* v, action& a, element* parent, int first, int end, uint32_t tag,
                               const attribute_list& attributes);
// The range the former children occupy: the first caret position inside the first, the last inside
// the last (both empty when the element had no children).
node_range do_unwrap_element(view* v, action& a, element* el);
bool do_morph_element(view* v, editing_ctx& ctx, action& a, element* el, uint32_t new_tag);
bool do_set_attribute(view* v, action& a, element* el, tool::chars name, const tool::ustring& value);
bool do_remove_attribute(view* v, action& a, element* el, tool::chars name);
bool do_insert_node(view* v, editing_ctx& ctx, action& a, element* parent, int index, node* n);
insert_nodes* do_insert_nodes(view* v, editing_ctx& ctx, action& a, element* parent, int index,
                              tool::slice<tool::handle<node>> nodes);
// The nodes are in place already: only the record is made.
insert_nodes* record_inserted_nodes(view* v, editing_ctx& ctx, action& a, element* parent, int index,
                                    tool::slice<tool::handle<node>> nodes);
// The position where the node was (joining the texts that met there).
bookmark do_delete_node(view* v, editing_ctx& ctx, action& a, node* n);
bookmark do_delete_nodes_range(view* v, editing_ctx& ctx, action& a, element* parent, int first, int end);

// ---- routines used with the changes ---------------------------------------------------------------

// Splits the tree at the position level by level until it lies directly in the ancestor. Mode 0
// leaves the position before the right part, mode 1 after the left part. The tracked position
// follows the splits. The right part made at the highest level, or null.
tool::handle<node> split_up_to_ancestor(view* v, editing_ctx& ctx, action& a, bookmark& pos, element* ancestor,
                                        int mode, bool& split_made, bookmark& tracked, bool force);
// Splits up to the element's parent (mode 0); throws when no element was made.
tool::handle<element> split_element_at_position(view* v, editing_ctx& ctx, action& a, bookmark& pos, element* el,
                                                bool& split_made, bookmark& tracked);
// Parses UTF-8 markup into the position's element at the position and records the new children;
// the position moves to the end of the last of them. Empty when the markup made nothing.
tool::array<tool::handle<node>> insert_html_fragment(view* v, editing_ctx& ctx, action& a, bookmark& pos,
                                                     tool::chars base_url, tool::bytes utf8);
// Same attribute names and values in the same order.
bool attribute_lists_equal(const attribute_list& a, const attribute_list& b);

}  // namespace behavior
}  // namespace html
