// The horizontal flow (flow "horizontal"): the layout children side by side in one row, left to
// right (right to left under direction rtl), never wrapping. The row's width is shared among the
// children's margins, borders, paddings and widths through one flex_list: fixed lengths keep their
// size, "*" lengths share what is left by weight, and a child whose width is not set at all is a
// flexible item of weight 10* that stops at its max-content width. Adjacent margins collapse into
// one gap. Across, each child is fitted into the row height on its own, aligned top, middle,
// bottom or on the row's common baseline.
#pragma once
#include "layout/block_layout.h"

namespace html {

class horizontal_class : public block_class {
 public:
  int flow_kind() const override { return 2; }
  const char* name() const override { return "block_horizontal"; }
  int32_t layout_width(view* v, element* el, int32_t width) const override;
  int32_t layout_height(view* v, element* el, int32_t height) const override;
  void calc_intrinsic_widths(view* v, element* el) const override;
  bool children_ordered_vertically() const override { return false; }

  // One row; column i is layout child i.
  int32_t row_count(view* v, element* el) const override;
  int32_t column_count(view* v, element* el) const override;
  void row_elements(view* v, element* el, int32_t row, tool::array<tool::handle<element>>& out) const override;
  void column_elements(view* v, element* el, int32_t column,
                       tool::array<tool::handle<element>>& out) const override;
  bool row_extent(view* v, element* el, int32_t row, int32_t& top, int32_t& bottom) const override;
  bool column_extent(view* v, element* el, int32_t column, int32_t& left, int32_t& right) const override;
  bool row_at(view* v, element* el, int32_t y, int32_t& row) const override;
  bool column_at(view* v, element* el, int32_t x, int32_t& column) const override;
  element* element_at(view* v, element* el, int32_t row, int32_t column) const override;

  static const horizontal_class* instance();
};

}  // namespace html
