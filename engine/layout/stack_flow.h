// The stack flow (flow "stack"): the layout children lie on top of one another, each fitted on its
// own into the whole width and height of the container with its own margins, alignment and flex
// lengths ("*" margins centre it). The container is as wide as its widest child and as tall as its
// tallest. Before the height pass, painting and hit testing, the children are put in stacking
// order: by z-index, then by their place among the layout children, so that painting goes from
// the bottom child up and hit testing from the top child down.
#pragma once
#include "layout/block_layout.h"

namespace html {

// The stack's record: its layout children are kept in stacking order, and each child's
// layout_index stays its place in document order, which the sibling walks follow.
class stack_layout_data : public block_layout_data {
 public:
  HALVIR_TYPE_TOKEN(stack_layout_data, block_layout_data)
  void drop(view* v) override;
  void adopt(view* v, element* block, element* child) override;
  element* next_layout_sibling(const element* child) const override;
  element* previous_layout_sibling(const element* child) const override;

  // The layout children in document order.
  tool::array<tool::handle<element>> document_order;
};

// Whether a child with z-index za at document place ia is stacked below one with zb at ib: the
// pair compared, so that no z-index and no number of children can spill into the other.
inline bool stacked_below(int32_t za, int32_t ia, int32_t zb, int32_t ib) {
  return za != zb ? za < zb : ia < ib;
}

class stack_class : public block_class {
 public:
  int flow_kind() const override { return 9; }
  const char* name() const override { return "block_stack"; }
  int32_t layout_width(view* v, element* el, int32_t width) const override;
  int32_t layout_height(view* v, element* el, int32_t height) const override;
  void calc_intrinsic_widths(view* v, element* el) const override;
  void order_children(view* v, element* el) const override;
  bool children_ordered_vertically() const override { return false; }

  static const stack_class* instance();
};

}  // namespace html
