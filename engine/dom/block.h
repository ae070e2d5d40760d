// html::block: the flow container. It lays out a list of layout children that may include
// elements that are not its DOM children (adopted boxes); the layout classes derive from it.
#pragma once
#include "dom/element.h"

namespace html {

class block : public element {
 public:
  HALVIR_TYPE_TOKEN(block, element)
  using layout_data = block_layout_data;

  explicit block(uint32_t tag_id);

  bool is_block() const override { return true; }
  // The before box, the layout children in order, then the after box.
  bool for_each_layout_child(const element_visitor& fn) const override;
  bool for_each_layout_child_backward(const element_visitor& fn) const override;

  block_layout_data* block_layout() const { return tool::type_cast<block_layout_data>(layout.ptr()); }
};

// A block whose children flow top to bottom; documents are such blocks.
class block_vertical : public block {
 public:
  HALVIR_TYPE_TOKEN(block_vertical, block)
  using block::block;

  int flow_kind() const override { return 1; }
};

}  // namespace html
