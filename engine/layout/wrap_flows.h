// The wrapping flows. The horizontal wrap (flow "horizontal-wrap", "h-flow") fills rows left to
// right and starts a new row when the next child does not fit the width; inside a row it is a
// small horizontal flow (collapsed gaps, widths shared by weight), and the rows share the box
// height so that rows of flexible children grow. The vertical wrap (flow "vertical-wrap",
// "v-flow") fills columns top to bottom and starts a new column when the next child does not fit
// the height; columns run from the left, or from the right edge under rtl. "clear" forces a new
// row or column in both. Their layout data keeps the rows (columns) they made, which the row and
// column queries answer from.
#pragma once
#include "layout/block_layout.h"

namespace html {

// A row of the horizontal wrap or a column of the vertical wrap: the indices of its first and last
// layout child (inclusive; an empty record holds 0 and -1) and, for rows, its place and heights.
struct wrap_line {
  int32_t first = 0;
  int32_t last = -1;
  int32_t y = 0;
  int32_t height = 0;
  int32_t natural_height = 0;
  int32_t max_height = int32_t(0x80000000);
  int32_t baseline = int32_t(0x80000000);
  int32_t height_weight = int32_t(0x80000000);
};

class wrap_layout_data : public block_layout_data {
 public:
  HALVIR_TYPE_TOKEN(wrap_layout_data, block_layout_data)
  void drop(view* v) override;

  // Rows of the horizontal wrap, columns of the vertical wrap.
  tool::array<wrap_line> lines;
  // The widest min-content and max-content outer width among the items (horizontal wrap).
  int32_t uniform_min_width = int32_t(0x80000000);
  int32_t uniform_max_width = int32_t(0x80000000);
  // The client size and the height the columns were last formed for (vertical wrap): every pass
  // forms them, and without this a nest of wraps would form the inner ones again at every level.
  gool::size formed_client{-1, -1};
  int32_t formed_height = -1;
};

class horizontal_wrap_class : public block_class {
 public:
  int flow_kind() const override { return 3; }
  const char* name() const override { return "block_horizontal_wrap"; }
  int32_t layout_width(view* v, element* el, int32_t width) const override;
  int32_t layout_height(view* v, element* el, int32_t height) const override;
  void calc_intrinsic_widths(view* v, element* el) const override;
  bool children_ordered_vertically() const override { return false; }

  int32_t row_count(view* v, element* el) const override;
  int32_t column_count(view* v, element* el) const override;
  void row_elements(view* v, element* el, int32_t row, tool::array<tool::handle<element>>& out) const override;
  void column_elements(view* v, element* el, int32_t column,
                       tool::array<tool::handle<element>>& out) const override;
  bool row_extent(view* v, element* el, int32_t row, int32_t& top, int32_t& bottom) const override;
  bool column_extent(view* v, element* el, int32_t column, int32_t& left, int32_t& right) const override;
  bool row_at(view* v, element* el, int32_t y, int32_t& row) const override;
  element* element_at(view* v, element* el, int32_t row, int32_t column) const override;

  static const horizontal_wrap_class* instance();
};

class vertical_wrap_class : public block_class {
 public:
  int flow_kind() const override { return 4; }
  const char* name() const override { return "block_vertical_wrap"; }
  int32_t layout_width(view* v, element* el, int32_t width) const override;
  int32_t layout_height(view* v, element* el, int32_t height) const override;
  void calc_intrinsic_widths(view* v, element* el) const override;
  bool children_ordered_vertically() const override { return false; }

  int32_t row_count(view* v, element* el) const override;
  int32_t column_count(view* v, element* el) const override;
  void row_elements(view* v, element* el, int32_t row, tool::array<tool::handle<element>>& out) const override;
  void column_elements(view* v, element* el, int32_t column,
                       tool::array<tool::handle<element>>& out) const override;
  bool row_extent(view* v, element* el, int32_t row, int32_t& top, int32_t& bottom) const override;
  bool column_extent(view* v, element* el, int32_t column, int32_t& left, int32_t& right) const override;
  element* element_at(view* v, element* el, int32_t row, int32_t column) const override;

  static const vertical_wrap_class* instance();
};

}  // namespace html
