#include "dom/block.h"

namespace html {

block::block(uint32_t tag_id) : element(tag_id) { layout = new block_layout_data(); }

// The list is read by index and each box held while it is offered, so a visit may change it.
bool block::for_each_layout_child(const element_visitor& fn) const {
  if (element* b = before_element())
    if (fn(b)) return true;
  if (block_layout_data* bl = block_layout())
    for (int i = 0; i < bl->layout_children.length(); ++i) {
      tool::handle<element> box(bl->layout_children[i]);
      if (box && fn(box)) return true;
    }
  if (element* a = after_element())
    if (fn(a)) return true;
  return false;
}

bool block::for_each_layout_child_backward(const element_visitor& fn) const {
  if (element* a = after_element())
    if (fn(a)) return true;
  if (block_layout_data* bl = block_layout())
    for (int i = bl->layout_children.length(); i-- > 0;) {
      tool::handle<element> box(bl->layout_children[i]);
      if (box && fn(box)) return true;
    }
  if (element* b = before_element())
    if (fn(b)) return true;
  return false;
}

}  // namespace html
