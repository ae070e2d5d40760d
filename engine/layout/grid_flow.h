// The grid flow (flow kind 5): every layout child goes into a rectangular cell of one or more
// columns and rows, and the column widths and row heights are solved per axis by two track sets.
//
// The cells come from the flow value: the keyword "grid" places children by their left, right, top
// and bottom numbers (or a new row each); row(...) is a row template whose arguments say which tags
// each column takes; grid(...) and two or more quoted strings name the cells of a grid template,
// and a child takes the cell its `float` names, else the cell numbered by its element index + 1.
#pragma once
#include <cstdint>
#include <vector>
#include "layout/block_layout.h"
#include "layout/track_set.h"

namespace html {

struct grid_cell {
  element* el = nullptr;  // not owning: the layout children hold it; null for an unclaimed cell
  int32_t first_column = 0, last_column = -1;
  int32_t first_row = 0, last_row = -1;
  tool::value name;  // the template token that made the cell; undefined for children's cells
  int32_t x = 0, y = 0;  // the child's box inside the cell's slot
};

struct row_baseline {
  int32_t ascent = 0, descent = 0;
};

class grid_layout_data : public block_layout_data {
 public:
  HALVIR_TYPE_TOKEN(grid_layout_data, block_layout_data)

  void drop(view* v) override;

  track_set columns;
  track_set rows;
  std::vector<row_baseline> row_baselines;  // by row, for rows with baseline-aligned cells
  std::vector<grid_cell> cells;
};

class block_grid_class : public block_class {
 public:
  int flow_kind() const override { return 5; }
  const char* name() const override { return "block_grid"; }
  int32_t layout_width(view* v, element* el, int32_t width) const override;
  int32_t layout_height(view* v, element* el, int32_t height) const override;
  void calc_intrinsic_widths(view* v, element* el) const override;

  int32_t row_count(view* v, element* el) const override;
  int32_t column_count(view* v, element* el) const override;
  void row_elements(view* v, element* el, int32_t row, tool::array<tool::handle<element>>& out) const override;
  void column_elements(view* v, element* el, int32_t column, tool::array<tool::handle<element>>& out) const override;
  bool row_extent(view* v, element* el, int32_t row, int32_t& start, int32_t& end) const override;
  bool column_extent(view* v, element* el, int32_t column, int32_t& start, int32_t& end) const override;
  bool row_at(view* v, element* el, int32_t y, int32_t& row) const override;
  bool column_at(view* v, element* el, int32_t x, int32_t& column) const override;
  element* element_at(view* v, element* el, int32_t row, int32_t column) const override;

  static const block_grid_class* instance();
};

grid_layout_data* grid_data_of(element* el);
// Builds the cells of the grid from its flow value and its layout children; the track sets get
// their record counts and lose what was recorded.
void build_grid_cells(view* v, element* el);

}  // namespace html
