// html::behavior::editing_ctx: what the editing operations and the undo records ask of the control
// they edit for — the edited root, the block around a node or position, the selection ends and
// caret movement — and the two notices of inserted and removed content.
#pragma once
#include <cstdint>
#include "dom/element.h"
#include "dom/node.h"
#include "graphics/geom.h"

namespace html {

class view;

namespace behavior {

class editing_ctx {
 public:
  virtual ~editing_ctx() = default;
  // The element whose content is edited; positions kept as paths are relative to it.
  virtual element* root() = 0;
  // The nearest block container of the node when it lies inside the root, else the root; null for
  // a null node.
  virtual element* block_of_node(view* v, node* n);
  // The same for the owning element of a valid position; the root otherwise.
  virtual element* block_at_position(view* v, const bookmark& pos);
  virtual bool set_selection(view* v, const bookmark& caret, const bookmark& anchor) = 0;
  // Moves the position inside the root by a move code; false (the position kept) when it could
  // not move or would leave the root.
  virtual bool advance(view* v, bookmark& pos, uint32_t code, gool::point p);
  virtual bookmark caret() = 0;
  virtual bookmark anchor() = 0;
  // Content came into or left a container.
  virtual void inserted(node* /*container*/, int /*index*/, int /*count*/) {}
  virtual void removed(node* /*container*/, int /*index*/, int /*count*/) {}
};

// The node is the element or lies under it by the tree's own parent links (not the layout's, which
// a node taken out without a view may still carry).
bool lies_in(const node* n, const element* root);

// The element is laid out as a block container (block, list item, table, table cell); an element
// not styled yet answers from its tag's default display.
bool is_block_like(view* v, element* el);
// The nearest ancestor-or-self element of the node that is a block container, else the topmost
// element reached.
element* nearest_block(view* v, node* n);

}  // namespace behavior
}  // namespace html
