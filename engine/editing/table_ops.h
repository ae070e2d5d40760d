// Table editing in the rich-text editor, cell by cell: merging a rectangle of cells into one,
// splitting spanning cells into single ones, inserting a row or a column beside the current one,
// and deleting rows, columns, a rectangle of cells or the whole table. Each is one undo step (or
// part of an open script transaction), works on the grid the table layout computes with its
// rowspans and colspans, and leaves every slot of the grid covered once. A table whose structure
// does not hold what a step needs (a missing row or cell) leaves the document as it was.
#pragma once

namespace html {

class view;
class element;

namespace behavior {

class richtext_ctl;

// The cell selection spans more than one slot.
bool selection_spans_cells(view* v, richtext_ctl& ed);
// The one cell the operations work on without such a selection: the cell of a one-slot cell
// selection, or the cell that holds both the caret and the anchor; null when there is none.
element* current_table_cell(view* v, richtext_ctl& ed);
// The cell's rowspan or colspan is above 1.
bool table_cell_spans(const element* cell);

// The cell selection when it spans several cells; else nothing happens (false).
bool merge_table_cells(view* v, richtext_ctl& ed);
// Splits the spanning cells of the cell selection, or the caret's cell.
bool split_table_cells(view* v, richtext_ctl& ed);
// A new row (column) before or after the selection's rows (columns) or the caret's cell.
bool insert_table_row(view* v, richtext_ctl& ed, bool after);
bool insert_table_column(view* v, richtext_ctl& ed, bool after);
// The selection's rows (columns) across the whole table, or the caret cell's row (column).
bool delete_table_rows(view* v, richtext_ctl& ed);
bool delete_table_columns(view* v, richtext_ctl& ed);
// Delete with a cell selection: whole rows or columns go, the whole grid takes the table with it,
// any other rectangle is merged. False when there is no cell selection.
bool delete_table_cell_range(view* v, richtext_ctl& ed);

}  // namespace behavior
}  // namespace html
