// Tables: four layout classes. A table (flow kind 7, or 8 with the "fixedlayout" attribute) is a
// vertical flow of its row groups (bodies), captions and other children. A body (kind 12) keeps a
// grid of slots, rows by columns, built from its rows and their cells with their "rowspan" and
// "colspan"; all bodies of one table share the table's column list, so their columns line up. A
// row (kind 11) is sized and placed by its body; its cells are its layout children, placed in the
// row's box.
//
// The slot where a cell starts holds the cell and the ranges it covers; every other slot of the
// cell holds the covered-slot marker; a slot nobody fills is empty.
//
// Areas: table_structure.cpp (the classes, building the grid, the grid queries), table_columns.cpp
// (column sizing, the table's insets, spacing), table_rows.cpp (the body's passes: row sizing and
// placement), table_cells.cpp (what the passes ask of one cell, and finding the cell at a point).
#pragma once
#include <cstdint>
#include <functional>
#include <vector>
#include "layout/block_layout.h"
#include "layout/layout_style.h"

namespace html {

struct table_column {
  int32_t min = 0;    // largest min-content need of its single cells, grown by spans
  int32_t max = 0;    // likewise for max-content
  int32_t share = 0;  // largest claim on free width: a flex weight, or whole percent x 10
  int32_t width = 0;  // distributed width
  int32_t x = 0;      // left edge in the body's content box
};

// The column list of a table, shared by its bodies.
class table_columns : public tool::resource {
 public:
  std::vector<table_column> list;
};

class table_layout_data : public block_layout_data {
 public:
  HALVIR_TYPE_TOKEN(table_layout_data, block_layout_data)

  table_layout_data();
  // The children's layouts are dropped too (their grids refer to the columns), the columns emptied.
  void drop(view* v) override;
  // The intrinsic sizes of the table and its children undefined, the columns' needs zeroed.
  int32_t reset_intrinsic() override;
  // Places a child as a table does: row groups by their tag, rows into bodies, anything else as a
  // plain child (with a warning unless it is a CAPTION).
  void adopt(view* v, element* table, element* child) override;

  tool::handle<table_columns> columns;
  int32_t child_inset_left = 0, child_inset_right = 0;  // largest among the layout children
};

struct table_slot {
  tool::handle<element> el;  // the cell where it starts, the covered marker, or none
  int32_t first_column = 0, last_column = -1;
  int32_t first_row = 0, last_row = -1;
};

struct table_row {
  int32_t min = 0, preferred = 0, flex = 0;  // what the row's cells need in height
  int32_t height = 0;                        // distributed height
  int32_t y = 0;                             // top in the body's box
  tool::handle<element> el;                  // none for a row only a rowspan made
  int32_t painted_height = 0;                // height with the cells that start in the row
  bool laid_out = false;
  std::vector<table_slot> slots;  // one per column
};

class table_body_layout_data : public block_layout_data {
 public:
  HALVIR_TYPE_TOKEN(table_body_layout_data, block_layout_data)

  void drop(view* v) override;
  // Every layout child of a body is one of its rows.
  void adopt(view* v, element* body, element* child) override;

  int32_t column_count() const { return columns ? int32_t(columns->list.size()) : 0; }
  int32_t row_count() const { return int32_t(rows.size()); }
  // Slot (r, c), or a blank shared slot outside the grid.
  const table_slot& slot(int32_t r, int32_t c) const;
  // The cell that starts at (r, c), else null.
  element* cell_at(int32_t r, int32_t c) const;

  tool::handle<table_columns> columns;
  std::vector<table_row> rows;
  int32_t expected_rows = -1;  // rows the body will hold; bounds how far a rowspan reaches
};

// A row's cells are its layout children in column order; their layout index is their first column.
class table_row_layout_data : public block_layout_data {
 public:
  HALVIR_TYPE_TOKEN(table_row_layout_data, block_layout_data)

  element* next_layout_sibling(const element* child) const override;
  element* previous_layout_sibling(const element* child) const override;
};

class table_class : public block_vertical_class {
 public:
  int flow_kind() const override { return 7; }
  const char* name() const override { return "block_table"; }
  void calc_intrinsic_widths(view* v, element* el) const override;  // table_columns.cpp
  void start_width_pass(view* v, element* el, int32_t width) const override;

  static const table_class* instance();
};

class table_fixed_class : public table_class {
 public:
  int flow_kind() const override { return 8; }
  const char* name() const override { return "block_table_fixed"; }

  static const table_fixed_class* instance();
};

class table_body_class : public block_class {
 public:
  int flow_kind() const override { return 12; }
  const char* name() const override { return "block_table_body"; }
  int32_t layout_width(view* v, element* el, int32_t width) const override;     // table_rows.cpp
  int32_t layout_height(view* v, element* el, int32_t height) const override;   // table_rows.cpp
  void calc_intrinsic_widths(view* v, element* el) const override;             // table_columns.cpp

  int32_t row_count(view* v, element* el) const override;
  int32_t column_count(view* v, element* el) const override;
  void row_elements(view* v, element* el, int32_t row, tool::array<tool::handle<element>>& out) const override;
  void column_elements(view* v, element* el, int32_t column, tool::array<tool::handle<element>>& out) const override;
  bool row_extent(view* v, element* el, int32_t row, int32_t& start, int32_t& end) const override;
  bool column_extent(view* v, element* el, int32_t column, int32_t& start, int32_t& end) const override;
  bool row_at(view* v, element* el, int32_t y, int32_t& row) const override;     // table_cells.cpp
  bool column_at(view* v, element* el, int32_t x, int32_t& column) const override;
  element* element_at(view* v, element* el, int32_t row, int32_t column) const override;

  static const table_body_class* instance();
};

// Rows are laid out by their bodies: their own passes keep the box they were given.
class table_row_class : public block_class {
 public:
  int flow_kind() const override { return 11; }
  const char* name() const override { return "block_table_row"; }
  int32_t layout_width(view* v, element* el, int32_t width) const override;
  int32_t layout_height(view* v, element* el, int32_t height) const override;
  void calc_intrinsic_widths(view* v, element* el) const override;

  static const table_row_class* instance();
};

// ---- structure (table_structure.cpp) -----------------------------------------------------------

// The placeholder every covered slot holds: one element of tag 0 for the whole process.
element* covered_slot_marker();
table_layout_data* table_data_of(element* el);
table_body_layout_data* table_body_data_of(element* el);
bool is_table_element(const element* el);  // flow kind 7 or 8
bool is_table_body_element(const element* el);
// The table a body belongs to (its layout parent when that is a table), else null.
element* table_of_body(element* body);
// A body of a fixed-layout table (only a TBODY lays out as one).
bool is_fixed_layout(element* body);
// A row that takes no part in layout: no element, not displayed, collapsed or positioned.
bool row_is_skipped(view* v, const table_row& row);

// The layout data of a new table, body or row; a body finds its table's columns.
block_layout_data* make_table_layout_data(view* v, element* el, int kind);
// Measuring a row that sits in a table or a body: its class, and its cells from the body's grid.
void measure_table_row(view* v, element* row);
// After measure handed over the last child: a body drops the rows that rowspans made past its
// last row and cuts its cells to the rows that remain; a table does so for each of its bodies.
void table_children_complete(view* v, element* el);
// Takes a row into the body's grid.
void body_add_row(view* v, element* body, element* row);
// Inserts a child into the table's layout children at the index (appends past the end).
void table_insert_child(view* v, element* table, element* child, int index);

// Grid queries on a body.
bool table_dimensions(element* body, int32_t& rows, int32_t& columns);
// The cell that starts in the slot; null for an empty or covered slot or one outside the grid.
element* table_cell_at(element* body, int32_t row, int32_t column);
// The ranges of the cell that contains the element (a cell of this body or something inside one).
bool table_cell_position(element* body, element* el, int32_t& first_row, int32_t& last_row,
                         int32_t& first_column, int32_t& last_column);
// The cell covering a slot with its ranges: the cell there, else the nearest one up and to the
// left whose ranges contain the slot; false when none does.
bool table_cell_covering(element* body, int32_t row, int32_t column, element*& cell, int32_t& first_row,
                         int32_t& last_row, int32_t& first_column, int32_t& last_column);
// "rowspan" and "colspan" as the grid reads them: a decimal integer, 1 when absent or unreadable;
// a colspan is kept to 1..1000, a rowspan to 1 and more.
int32_t cell_span_attribute(const element* cell, uint32_t attribute);

// ---- columns and spacing (table_columns.cpp) ----------------------------------------------------

// border-spacing-x (-y) of the element in pixels; 0 with collapsed borders.
int32_t table_spacing_x(view* v, element* el);
int32_t table_spacing_y(view* v, element* el);
bool borders_collapse(view* v, element* el);
// A cell's claim on free room from its width (height): a flex weight, or whole percent x 10.
int32_t length_share(const length_triple& l);
// Gives the table's columns their widths and positions for the width of its width pass.
void distribute_columns(view* v, element* table, int32_t width);
// With collapsed borders a table's outer paddings become minus half its borders; run after the
// insets of an axis are resolved.
void adjust_table_insets(view* v, element* el, bool horizontal);

// What a spanning cell needs of the columns (rows) it spans: min, max (preferred) and share (flex).
struct span_needs {
  int32_t min = 0, max = 0, share = 0;
};
// The same three needs of one column or row, where they are kept.
struct track_needs {
  int32_t* min;
  int32_t* max;
  int32_t* share;
};
// Spreads over tracks first..last what a spanning cell needs beyond their sums: the min in
// proportion to each track's min + max, the max in proportion to its max, the share in proportion
// to its max against the maxima's sum from before. Each track in turn takes weight x rest / total
// (integer division, so some may stay unspread) while rest and total last.
void spread_span_needs(int32_t first, int32_t last, const span_needs& need, const std::function<track_needs(int32_t)>& at);

// ---- rows (table_rows.cpp) ----------------------------------------------------------------------

// The gap between two rows of a fixed-layout body: their margins collapsed, at least the spacing
// when both are given.
int32_t table_rows_gap(view* v, element* body, element* upper, element* lower, int32_t spacing);

// ---- cells and hit testing (table_cells.cpp) ----------------------------------------------------

// What a body's passes do to one cell (any element in a row counts as one). Cells lay out as blocks;
// other elements are fitted into their slot.
int32_t horizontal_cell_extent(view* v, element* cell, bool collapsed);
int32_t vertical_cell_extent(view* v, element* cell, bool collapsed);
void set_cell_width(view* v, element* cell, int32_t width, bool collapsed);
void set_cell_height(view* v, element* cell, int32_t height, bool collapsed);
void set_cell_box_height(view* v, element* cell, int32_t height, bool collapsed);
// Puts the cell's box at the origin of its slot (in the body's box).
void place_cell(view* v, element* cell, gool::point origin, bool collapsed);

// The first row that reaches down to y (body coordinates): a binary search; 0 when none.
int32_t table_first_visible_row(const table_body_layout_data& body, int32_t y);
// Tests a cell: its box origin and the point in the body's content coordinates; answers what was
// hit, or null.
using table_cell_hit = std::function<element*(element* cell, gool::point cell_origin, gool::point p)>;
// The cell (or, in exact mode, the row) under a point of the body's content. Exact mode tests the
// cells as they are; tolerant mode grows every cell's border box by the spacing and tests the
// point clamped into the first cell that then holds it, so that points between cells reach one.
element* table_body_hit_test(view* v, element* body, gool::point p, bool exact, const table_cell_hit& hit);
// Where a cell's box sits in the body's content coordinates.
gool::point cell_origin_in_body(element* cell);

}  // namespace html
