/*
 * Edits tables inside a rich text editor: merges, splits, deletes and inserts cells, rows and
 * columns. A command first turns the selection into an inclusive rectangle of grid slots, then
 * hands it with a callback to table_step, which supplies the undo action and settles the
 * selection. The callbacks change the tree through the recording do_ routines and find cells by
 * grid slot, so a cell with spans answers for several slots. Where lookups follow a split, the
 * grid is laid out again first. Broken structure is reported by a failing require, which unwinds
 * to table_step.
 */
#include "editing/table_ops.h"
#include <cstdio>
#include <functional>
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "editing/range_ops.h"
#include "editing/richtext_ctl.h"
#include "editing/structure_changes.h"
#include "layout/selection_ctx.h"
#include "layout/table_structure.h"
#include "view/host_view.h"
#include "view/update_queue.h"

namespace html::behavior {

namespace {

// Also keeps the parsing in span_of within int32_t: at most 20000 enters the multiplication, so
// the largest result is 200009.
constexpr int32_t MAX_TABLE_SPAN = 20000;

// The rows and columns an operation works on, in the grid of one row group.
struct table_scope {
  // The element whose element children are the grid's rows.
  tool::handle<element> body;
  // Zero-based and inclusive at both ends: r0 = 1, r1 = 2 means two rows.
  int32_t r0 = 0, r1 = 0, c0 = 0, c1 = 0;
  bool several = false;  // a cell selection of more than one slot
};

// The cell that occupies a slot, with the inclusive rectangle it covers. The pointer owns nothing,
// so code that takes the cell out of the tree must hold a handle to it first.
struct covering_cell {
  element* cell = nullptr;
  int32_t r0 = 0, r1 = 0, c0 = 0, c1 = 0;
};

// A failed lookup gives a null cell; the rectangle means nothing then, so callers test the cell
// first.
covering_cell cell_covering(element* body, int32_t r, int32_t c) {
  covering_cell out;
  if (!table_cell_covering(body, r, c, out.cell, out.r0, out.r1, out.c0, out.c1)) out.cell = nullptr;
  return out;
}

// Reads the leading digits and clamps the result to 1..MAX_TABLE_SPAN. A missing attribute, "0"
// and "abc" give 1, "3x" gives 3, and "99999" gives 20000.
int32_t span_of(const element* cell, uint32_t attribute) {
  tool::ustring t;
  if (!cell->attributes.get(attribute, t)) return 1;
  int32_t n = 0;
  for (char16_t ch : t()) {
    if (ch < u'0' || ch > u'9') break;
    n = n * 10 + int32_t(ch - u'0');
    if (n > MAX_TABLE_SPAN) break;
  }
  return n < 1 ? 1 : n > MAX_TABLE_SPAN ? MAX_TABLE_SPAN : n;
}

tool::chars span_name(uint32_t attribute) {
  return attribute == ATTR_ROWSPAN ? tool::chars("rowspan") : tool::chars("colspan");
}

// Writes the number as decimal text through do_set_attribute, so that the change is recorded. A
// value of 1 is written too; reduce_span is the one that removes the attribute instead.
void set_span(view* v, action& a, element* cell, uint32_t attribute, int32_t n) {
  char digits[16];
  int len = std::snprintf(digits, sizeof digits, "%d", int(n));
  char16_t wide[16];
  for (int i = 0; i < len; ++i) wide[i] = char16_t(digits[i]);
  do_set_attribute(v, a, cell, span_name(attribute), tool::ustring(tool::wchars(wide, size_t(len))));
}

// Takes n from the span; 1 removes the attribute.
void reduce_span(view* v, action& a, element* cell, uint32_t attribute, int32_t n) {
  // Taking 2 from a span of 3 leaves 1, so the attribute goes; taking 1 from 4 writes 3. Nothing
  // left would mean that the whole cell lies in the deleted range, and such cells are deleted, not
  // shortened.
  int32_t left = span_of(cell, attribute) - n;
  require(left > 0, "n > 0");
  if (left == 1)
    do_remove_attribute(v, a, cell, span_name(attribute));
  else
    set_span(v, a, cell, attribute, left);
}

// Null for a negative index; callers check the result before they use the row.
element* grid_row(element* body, int32_t i) { return i >= 0 ? body->nth_element_child(i) : nullptr; }

// Where a cell of column j goes in row i: after the last cell that starts in that row before j.
int insertion_index(element* body, int32_t i, int32_t j) {
  // The result is an index among the row's child nodes, not a column number. If a cell at child
  // index 0 covers columns 0 and 1, column 2 gives 1. With no cell before j it stays 0.
  int at = 0;
  for (int32_t c = 0; c < j; ++c)
    if (element* x = table_cell_at(body, i, c)) at = x->index + 1;
  return at;
}

// Drops the layout of the body and its parent and, when there is a view, updates at once instead
// of leaving the request queued, because the callers go on to query the grid or caret positions.
void relayout_grid(view* v, element* body) {
  body->drop_layout(v);
  if (element* t = body->parent_ptr()) t->drop_layout(v);
  if (v) {
    v->queue_element_update(body->parent_ptr() ? body->parent_ptr() : body, UPDATE_RELAYOUT);
    v->update_now(false);
  }
}

// An empty grid counts as failure, so after success rows - 1 and columns - 1 are usable indexes.
bool grid_size(element* body, int32_t& rows, int32_t& columns) {
  return table_dimensions(body, rows, columns) && rows > 0 && columns > 0;
}

// What the operation works on (null body: no usable cell).
table_scope choose_cells(view* v, richtext_ctl& ed) {
  table_scope out;
  selection_ctx* s = ed.selection_context();
  if (selection_spans_cells(v, ed)) {
    out.body = s->selection_table;
    out.r0 = s->first_row, out.r1 = s->last_row, out.c0 = s->first_column, out.c1 = s->last_column;
    out.several = true;
    return out;
  }
  // Without a selection of several slots the scope is the current cell's full rectangle: a cell
  // with rowspan 2 starting in row 1 gives r0 = 1, r1 = 2. Commands that want just its first row
  // or column narrow this themselves.
  element* cell = current_table_cell(v, ed);
  if (!cell) return out;
  element* row = cell->parent_ptr();
  element* body = row ? row->parent_ptr() : nullptr;
  require(body != nullptr, "table_body");
  if (v) v->update_now(false);
  int32_t r0, r1, c0, c1;
  // The body is still null here, which callers take as nothing to do.
  if (!table_cell_position(body, cell, r0, r1, c0, c1)) return out;
  out.body = body;
  out.r0 = r0, out.r1 = r1, out.c0 = c0, out.c1 = c1;
  return out;
}

// The action frame of every table operation: the body records into the open transaction's action
// or a step of its own; a broken structure rolls the own step back. The body answers the new
// selection (an empty caret leaves the selection alone).
bool table_step(view* v, richtext_ctl& ed, const char16_t* name, const table_scope& scope,
                const std::function<position_pair(action&)>& body) {
  // Both refusals come before an action is created, so they leave no undo step behind.
  if (!scope.body) return false;
  int32_t rows = 0, columns = 0;
  if (!grid_size(scope.body, rows, columns)) return false;
  tool::handle<action> own;
  // With an open transaction, own stays null: the changes join that action, and neither the
  // rollback nor the push below applies.
  action* a = ed.open_transaction.ptr();
  if (!a) {
    own = new range_action(ed, tool::ustring(name));
    a = own;
  }
  tool::handle<element> hold(scope.body);
  position_pair result;
  if (own) {
    try {
      result = body(*a);
    } catch (const tool::error&) {
      own->undo(v, ed);
      if (v) v->update_now(false);
      return false;
    }
  } else {
    // Not caught here: the open action may hold earlier changes, so the error passes on to the
    // caller.
    result = body(*a);
  }
  if (v) v->update_now(false);
  element* root = ed.root();
  if (result.end.valid()) {
    ed.set_selection(v, result.end, result.start);
  } else {
    // The selection may have gone with the removed cells.
    selection_ctx* s = ed.selection_context();
    // A position is gone when its node is set but it is no longer valid or lies outside the
    // editing root. One without a node was empty already and does not count.
    auto gone = [root](const bookmark& b) { return b.node && !(b.valid() && lies_in(b.node, root)); };
    if (s && (gone(s->caret) || gone(s->anchor) || s->selected_cells.length())) ed.set_selection(v, bookmark(), bookmark());
  }
  bool changed = !a->is_empty();
  if (own) ed.push_undo_action(v, own);
  return changed;
}

// ---- the bodies -------------------------------------------------------------------------------

// Splits a spanning cell into single cells: the new ones are empty, TD unless they stand in the
// grid's first row or column, where they take the cell's own tag.
void split_one_cell(view* v, richtext_ctl& ed, action& a, element* body, const covering_cell& x) {
  // For a cell over rows 0-1 and columns 1-2, row 0 gets one new cell after the original, and row
  // 1 gets two after whatever starts before column 1. The original keeps its content and the top
  // left slot.
  for (int32_t i = x.r0; i <= x.r1; ++i) {
    element* row = grid_row(body, i);
    int at = -1;
    for (int32_t j = x.c0; j <= x.c1; ++j) {
      if (i == x.r0 && j == x.c0) continue;
      require(row != nullptr, "row");
      // Looked up once per row and then counted up, so the new cells follow one another without
      // the grid having to know them yet.
      if (at < 0) at = insertion_index(body, i, j);
      uint32_t tag = (i == 0 || j == 0) ? x.cell->tag : uint32_t(TAG_TD);
      tool::handle<element> fresh(new element(tag));
      do_insert_node(v, ed, a, row, at++, fresh);
    }
  }
  if (x.cell->attributes.exist(ATTR_COLSPAN)) do_remove_attribute(v, a, x.cell, tool::chars("colspan"));
  if (x.cell->attributes.exist(ATTR_ROWSPAN)) do_remove_attribute(v, a, x.cell, tool::chars("rowspan"));
}

// Tests whether two inclusive rectangles share a slot. Mere neighbours do not: columns 0-1 and 2-3
// fail because 1 >= 2 is false.
bool meets(const covering_cell& x, const table_scope& s) {
  return x.r1 >= s.r0 && x.r0 <= s.r1 && x.c1 >= s.c0 && x.c0 <= s.c1;
}

// Makes the rectangle exact by splitting cells that cross its edge, moves the contents of its
// cells into the top left one in reading order, deletes the emptied cells and sets the spans.
position_pair merge_rectangle(view* v, richtext_ctl& ed, action& a, const table_scope& s) {
  element* body = s.body;
  int32_t rows = 0, columns = 0;
  require(grid_size(body, rows, columns), "cell");
  tool::array<tool::handle<element>> cells;
  // Scans the whole grid backwards, so a crossing cell is met at its bottom right slot, even
  // outside the rectangle, and split before any of its slots is collected. Inserting at the front
  // turns the backward scan into reading order.
  for (int32_t i = rows - 1; i >= 0; --i)
    for (int32_t j = columns - 1; j >= 0; --j) {
      covering_cell x = cell_covering(body, i, j);
      require(x.cell != nullptr, "cell");
      if (!meets(x, s)) continue;
      if (x.r0 < s.r0 || x.r1 > s.r1 || x.c0 < s.c0 || x.c1 > s.c1) {
        split_one_cell(v, ed, a, body, x);
        relayout_grid(v, body);
      }
      if (i < s.r0 || i > s.r1 || j < s.c0 || j > s.c1) continue;
      if (element* top_left = table_cell_at(body, i, j)) cells.insert(0, tool::handle<element>(top_left));
    }
  require(cells.length() > 0, "cell");
  element* t = cells[0];
  for (int k = 1; k < cells.length(); ++k) {
    element* x = cells[k];
    // The handles keep the children alive between their removal here and their insertion into the
    // target cell.
    tool::array<tool::handle<node>> kids = x->children(0, x->children.length());
    if (kids.length()) {
      do_delete_nodes_range(v, ed, a, x, 0, kids.length());
      do_insert_nodes(v, ed, a, t, t->children.length(), kids());
    }
    do_delete_node(v, ed, a, x);
  }
  // Rows 0-1 and columns 1-3 give colspan 3 and rowspan 2.
  set_span(v, a, t, ATTR_COLSPAN, s.c1 - s.c0 + 1);
  set_span(v, a, t, ATTR_ROWSPAN, s.r1 - s.r0 + 1);
  relayout_grid(v, body);
  return position_pair{t->first_caret_position(v), t->last_caret_position(v)};
}

// Cells that start above the range are shortened in place, cells that reach below it are shortened
// and moved to the row after it, and the rest go with their rows.
position_pair delete_rows_of(view* v, richtext_ctl& ed, action& a, element* body, int32_t r0, int32_t r1) {
  int32_t rows = 0, columns = 0;
  require(grid_size(body, rows, columns), "cell");
  tool::array<element*> seen;
  tool::array<tool::handle<element>> row_elements;
  for (int32_t i = r0; i <= r1; ++i) {
    element* row = grid_row(body, i);
    require(row != nullptr, "row");
    row_elements.push(tool::handle<element>(row));
  }
  for (int32_t i = rows - 1; i >= 0; --i)
    for (int32_t j = columns - 1; j >= 0; --j) {
      covering_cell x = cell_covering(body, i, j);
      require(x.cell != nullptr, "cell");
      // A spanning cell turns up at several slots; seen makes sure its span is reduced once.
      if (x.r1 < r0 || x.r0 > r1 || seen.index_of(x.cell) >= 0) continue;
      seen.push(x.cell);
      // Rows shared by the cell and the range. A cell over rows 1-4 with rows 2-3 deleted gives 3
      // - 2 + 1 = 2, so its rowspan falls from 4 to 2.
      int32_t covered = (x.r1 < r1 ? x.r1 : r1) - (x.r0 > r0 ? x.r0 : r0) + 1;
      if (x.r0 < r0) {
        reduce_span(v, a, x.cell, ATTR_ROWSPAN, covered);
      } else if (x.r1 > r1) {
        element* next = grid_row(body, r1 + 1);
        require(next != nullptr, "nextrow");
        reduce_span(v, a, x.cell, ATTR_ROWSPAN, covered);
        int at = insertion_index(body, r1 + 1, x.c0);
        // The same element is put back, content included; the handle keeps it alive while it is
        // out of the tree.
        tool::handle<element> moved(x.cell);
        do_delete_node(v, ed, a, moved);
        do_insert_node(v, ed, a, next, at, moved);
      }
    }
  // Rows go last, because a row takes along the cells still in it and the surviving ones must have
  // moved out.
  for (int k = row_elements.length(); k-- > 0;) do_delete_node(v, ed, a, row_elements[k]);
  relayout_grid(v, body);
  return position_pair{};
}

// The column counterpart of delete_rows_of. Columns have no element to remove, so cells wholly
// inside the range are deleted one by one.
position_pair delete_columns_of(view* v, richtext_ctl& ed, action& a, element* body, int32_t c0, int32_t c1) {
  int32_t rows = 0, columns = 0;
  require(grid_size(body, rows, columns), "cell");
  tool::array<element*> seen;
  tool::array<tool::handle<element>> doomed;
  for (int32_t i = rows - 1; i >= 0; --i)
    for (int32_t j = columns - 1; j >= 0; --j) {
      covering_cell x = cell_covering(body, i, j);
      require(x.cell != nullptr, "cell");
      if (x.c1 < c0 || x.c0 > c1 || seen.index_of(x.cell) >= 0) continue;
      seen.push(x.cell);
      // A cell over columns 1-3 with columns 1-2 deleted shares 2 - 1 + 1 = 2 of them, so its
      // colspan of 3 becomes 1 and the attribute goes.
      int32_t covered = (x.c1 < c1 ? x.c1 : c1) - (x.c0 > c0 ? x.c0 : c0) + 1;
      if (x.c0 < c0) {
        reduce_span(v, a, x.cell, ATTR_COLSPAN, covered);
      } else if (x.c1 > c1) {
        element* row = grid_row(body, x.r0);
        require(row != nullptr, "therow");
        reduce_span(v, a, x.cell, ATTR_COLSPAN, covered);
        tool::handle<element> moved(x.cell);
        do_delete_node(v, ed, a, moved);
        // In front of the cells that start after the deleted columns.
        int at = 0;
        // The moved cell and cells of other rows are passed over, since their index is no place in
        // this row.
        for (int32_t c = 0; c <= c1; ++c)
          if (element* y = table_cell_at(body, x.r0, c); y && y != moved.ptr() && y->parent_ptr() == row)
            at = y->index + 1;
        do_insert_node(v, ed, a, row, at, moved);
      } else {
        // Deletion waits until the scan is over, so the scan's lookups and child indexes still
        // count these cells.
        doomed.push(tool::handle<element>(x.cell));
      }
    }
  for (const tool::handle<element>& d : doomed) do_delete_node(v, ed, a, d);
  relayout_grid(v, body);
  return position_pair{};
}

// In a 3 by 3 grid, row 1 across columns 0-2 deletes a row and column 1 across rows 0-2 deletes a
// column. Rows 0-1 with columns 0-1 fill neither direction, so those cells are merged and their
// contents kept.
position_pair delete_cell_range(view* v, richtext_ctl& ed, action& a, const table_scope& s, bool merge) {
  int32_t rows = 0, columns = 0;
  require(grid_size(s.body, rows, columns), "cell");
  bool all_rows = s.r0 == 0 && s.r1 >= rows - 1, all_columns = s.c0 == 0 && s.c1 >= columns - 1;
  if (all_rows && all_columns) {
    // Takes the body itself when its parent is not a table element.
    element* table = s.body->parent_ptr() && s.body->parent_ptr()->tag == TAG_TABLE ? s.body->parent_ptr() : s.body.ptr();
    do_delete_node(v, ed, a, table);
    return position_pair{};
  }
  if (merge || (!all_rows && !all_columns)) return merge_rectangle(v, ed, a, s);
  if (all_columns) return delete_rows_of(v, ed, a, s.body, s.r0, s.r1);
  return delete_columns_of(v, ed, a, s.body, s.c0, s.c1);
}

}  // namespace

bool selection_spans_cells(view* v, richtext_ctl& ed) {
  selection_ctx* s = ed.selection_context();
  return s && selection_has_valid_end(*s) && s->update_type(v) == SELECTION_CELLS && s->selection_table &&
         s->selected_cells.length() &&
         (s->last_row > s->first_row || s->last_column > s->first_column);
}

// A cell selection answers with the cell at its first row and column, otherwise the cell around
// the caret. Null when the anchor is in another cell, or when the cell is not inside the editing
// root, as when the editor itself sits in a cell of an outer table.
element* current_table_cell(view* v, richtext_ctl& ed) {
  selection_ctx* s = ed.selection_context();
  if (!s || !selection_has_valid_end(*s)) return nullptr;
  element* cell = nullptr;
  if (s->update_type(v) == SELECTION_CELLS && s->selection_table && s->selected_cells.length()) {
    cell = table_cell_at(s->selection_table, s->first_row, s->first_column);
  } else {
    element* own = container_of(s->caret);
    cell = own ? own->table_cell_of() : nullptr;
    if (cell && s->anchor.valid()) {
      element* other = container_of(s->anchor);
      if (!other || other->table_cell_of() != cell) cell = nullptr;
    }
  }
  return cell && cell->is_descendant_of(ed.root(), false) ? cell : nullptr;
}

bool table_cell_spans(const element* cell) {
  return cell && (span_of(cell, ATTR_ROWSPAN) > 1 || span_of(cell, ATTR_COLSPAN) > 1);
}

bool merge_table_cells(view* v, richtext_ctl& ed) {
  table_scope s = choose_cells(v, ed);
  if (!s.several) return false;
  return table_step(v, ed, u"delete cell range", s, [&](action& a) { return delete_cell_range(v, ed, a, s, true); });
}

bool delete_table_cell_range(view* v, richtext_ctl& ed) {
  table_scope s = choose_cells(v, ed);
  if (!s.several) return false;
  return table_step(v, ed, u"delete cell range", s, [&](action& a) { return delete_cell_range(v, ed, a, s, false); });
}

bool delete_table_rows(view* v, richtext_ctl& ed) {
  table_scope s = choose_cells(v, ed);
  if (!s.body) return false;
  int32_t rows = 0, columns = 0;
  if (!grid_size(s.body, rows, columns)) return false;
  // From a single cell just its first row goes: with rowspan 2, the cell is shortened and moves
  // down to the next row.
  if (!s.several) s.r1 = s.r0;
  // Widened to full width so that delete_cell_range sees whole rows; if these are also all the
  // rows, it removes the table.
  s.c0 = 0, s.c1 = columns - 1;
  return table_step(v, ed, u"delete cell range", s, [&](action& a) { return delete_cell_range(v, ed, a, s, false); });
}

bool delete_table_columns(view* v, richtext_ctl& ed) {
  table_scope s = choose_cells(v, ed);
  if (!s.body) return false;
  int32_t rows = 0, columns = 0;
  if (!grid_size(s.body, rows, columns)) return false;
  // As for rows: a single cell with a colspan loses just its first column.
  if (!s.several) s.c1 = s.c0;
  s.r0 = 0, s.r1 = rows - 1;
  return table_step(v, ed, u"delete cell range", s, [&](action& a) { return delete_cell_range(v, ed, a, s, false); });
}

bool split_table_cells(view* v, richtext_ctl& ed) {
  table_scope s = choose_cells(v, ed);
  if (!s.body) return false;
  if (!s.several) s.r1 = s.r0, s.c1 = s.c0;
  return table_step(v, ed, u"split cells", s, [&](action& a) {
    // Going backwards, the new cells of a split land on slots already visited. The scan acts on a
    // cell at its top left slot, so one that starts outside the scope stays whole.
    for (int32_t i = s.r1; i >= s.r0; --i)
      for (int32_t j = s.c1; j >= s.c0; --j) {
        covering_cell x = cell_covering(s.body, i, j);
        require(x.cell != nullptr, "cell");
        if (x.r0 != i || x.c0 != j || (x.r0 == x.r1 && x.c0 == x.c1)) continue;
        split_one_cell(v, ed, a, s.body, x);
        relayout_grid(v, s.body);
      }
    return position_pair{};
  });
}

bool insert_table_column(view* v, richtext_ctl& ed, bool after) {
  table_scope s = choose_cells(v, ed);
  if (!s.body) return false;
  // The index the new column will have. For a cell over columns 1-2, after gives 3 and before
  // gives 1.
  int32_t k = after ? s.c1 + 1 : s.c0;
  return table_step(v, ed, u"insert cells", s, [&](action& a) {
    int32_t rows = 0, columns = 0;
    require(grid_size(s.body, rows, columns), "cell");
    tool::handle<element> top, bottom;
    for (int32_t i = rows - 1; i >= 0; --i) {
      covering_cell x = cell_covering(s.body, i, k < columns ? k : columns - 1);
      require(x.cell != nullptr, "cell");
      // Past the right edge no cell covers the new column. The last column's cell lends its tag,
      // and the rectangle is faked as a single slot so that the tests below lead to insertion.
      if (k >= columns) x.r0 = x.r1 = i, x.c0 = x.c1 = k;
      if (x.r0 < i) continue;
      // The new column runs through this cell, so it is widened: over columns 1-3 with k = 2,
      // colspan 3 becomes 4.
      if (x.c0 < k) {
        set_span(v, a, x.cell, ATTR_COLSPAN, span_of(x.cell, ATTR_COLSPAN) + 1);
        continue;
      }
      element* row = grid_row(s.body, i);
      require(row != nullptr, "row");
      tool::handle<element> fresh(new element(x.cell->tag));
      do_insert_node(v, ed, a, row, insertion_index(s.body, i, k), fresh);
      // Rows are visited from the bottom up, so the first new cell is the bottom one and the last
      // the top one.
      if (!bottom) bottom = fresh;
      top = fresh;
    }
    relayout_grid(v, s.body);
    if (!top) return position_pair{};
    return position_pair{top->last_caret_position(v), bottom->first_caret_position(v)};
  });
}

bool insert_table_row(view* v, richtext_ctl& ed, bool after) {
  table_scope s = choose_cells(v, ed);
  if (!s.body) return false;
  int32_t k = after ? s.r1 + 1 : s.r0;
  return table_step(v, ed, u"insert cells", s, [&](action& a) {
    int32_t rows = 0, columns = 0;
    require(grid_size(s.body, rows, columns), "cell");
    // Built outside the tree, so its cells need no records of their own; inserting the finished
    // row is one change that undo takes back whole.
    tool::handle<element> row(new element(TAG_TR));
    tool::array<element*> raised;
    for (int32_t j = 0; j < columns; ++j) {
      covering_cell x = cell_covering(s.body, k < rows ? k : rows - 1, j);
      require(x.cell != nullptr, "cell");
      if (k >= rows) x.r0 = x.r1 = k, x.c0 = x.c1 = j;
      // The new row runs through this cell, which grows instead. Over rows 0-2 and columns 0-1
      // with k = 1, column 0 raises rowspan from 3 to 4 and column 1 finds the cell in raised.
      if (x.r0 < k) {
        if (raised.index_of(x.cell) < 0) {
          raised.push(x.cell);
          set_span(v, a, x.cell, ATTR_ROWSPAN, span_of(x.cell, ATTR_ROWSPAN) + 1);
        }
        continue;
      }
      row->append_child(new element(x.cell->tag), nullptr);
    }
    element* before = k < rows ? grid_row(s.body, k) : nullptr;
    do_insert_node(v, ed, a, s.body, before ? before->index : s.body->children.length(), row);
    relayout_grid(v, s.body);
    element* first = row->first_element_child();
    element* last = row->last_element_child();
    // Cells from above cover the whole new row, so it has none of its own and there is nothing to
    // select.
    if (!first) return position_pair{};
    return position_pair{first->last_caret_position(v), last->first_caret_position(v)};
  });
}

}  // namespace html::behavior
