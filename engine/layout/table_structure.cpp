// Table structure: the classes and their records, how a table takes its children, how a body
// builds its grid of slots from its rows and their cells, and the queries on that grid.
#include "layout/table_structure.h"
#include <algorithm>
#include <climits>
#include "base/debug_output.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "layout/layout_chooser.h"
#include "style/cascade/style.h"

namespace html {

const table_class* table_class::instance() {
  static const table_class c;
  return &c;
}
const table_fixed_class* table_fixed_class::instance() {
  static const table_fixed_class c;
  return &c;
}
const table_body_class* table_body_class::instance() {
  static const table_body_class c;
  return &c;
}
const table_row_class* table_row_class::instance() {
  static const table_row_class c;
  return &c;
}

element* covered_slot_marker() {
  static element* marker = [] {
    // Only the address of this element counts: slots under a span hold it, and readers compare
    // against it. The extra reference keeps handles made from it from bringing its count to zero.
    element* e = new element(0);
    e->add_ref();  // kept until the process ends
    return e;
  }();
  return marker;
}

table_layout_data* table_data_of(element* el) {
  return el ? tool::type_cast<table_layout_data>(el->layout.ptr()) : nullptr;
}

table_body_layout_data* table_body_data_of(element* el) {
  return el ? tool::type_cast<table_body_layout_data>(el->layout.ptr()) : nullptr;
}

bool is_table_element(const element* el) {
  int k = el ? el->flow_kind() : 0;
  return k == 7 || k == 8;
}

bool is_table_body_element(const element* el) { return el && el->flow_kind() == 12; }

element* table_of_body(element* body) {
  element* p = body ? body->layout_parent_ptr() : nullptr;
  return is_table_element(p) ? p : nullptr;
}

bool is_fixed_layout(element* body) {
  element* t = table_of_body(body);
  // A table found here implies that body is not null. THEAD and TFOOT of such a table still take
  // the automatic passes.
  return t && t->flow_kind() == 8 && body->tag == TAG_TBODY;
}

bool row_is_skipped(view* v, const table_row& row) {
  // A record without a row exists where a rowspan reached ahead of the rows added so far; it is
  // tested first because there is no style to read.
  if (!row.el) return true;
  const style& s = style_of(v, row.el);
  return !displayed(s) || s.visibility == VISIBILITY_COLLAPSE || position_of(s) >= POSITION_ABSOLUTE;
}

// ---- records -------------------------------------------------------------------------------------

table_layout_data::table_layout_data() : columns(new table_columns) {}

void table_layout_data::drop(view* v) {
  // The bodies' grids refer to the shared columns: they are built again with them.
  for (int i = layout_children.length(); i-- > 0;)
    if (element* c = layout_children[i]) c->drop_layout(v);
  // The list is emptied in place, not replaced: bodies hold a reference to the same object and see
  // the change.
  columns->list.clear();
  child_inset_left = child_inset_right = 0;
  block_layout_data::drop(v);
}

int32_t table_layout_data::reset_intrinsic() {
  block_layout_data::reset_intrinsic();
  for (table_column& c : columns->list) c.min = c.max = c.share = 0;
  for (int i = 0; i < layout_children.length(); ++i)
    if (element* c = layout_children[i]) c->reset_intrinsic_size();
  return UNDEFINED_SIZE;
}

void table_body_layout_data::drop(view* v) {
  for (int i = int(rows.size()); i-- > 0;)
    if (element* r = rows[size_t(i)].el) r->restore_parent();
  rows.clear();
  // The -1 makes the next body_add_row count the expected rows afresh. The column list is left
  // alone, since other bodies of the table may still use it.
  expected_rows = -1;
  block_layout_data::drop(v);
}

void table_body_layout_data::adopt(view* v, element* body, element* child) { body_add_row(v, body, child); }

const table_slot& table_body_layout_data::slot(int32_t r, int32_t c) const {
  // Positions outside the grid answer a blank slot, and so do columns past the end of a shorter
  // row. A reference into the grid holds only until rows or columns are added.
  static const table_slot blank;
  if (r < 0 || r >= row_count() || c < 0) return blank;
  const table_row& row = rows[size_t(r)];
  return size_t(c) < row.slots.size() ? row.slots[size_t(c)] : blank;
}

element* table_body_layout_data::cell_at(int32_t r, int32_t c) const {
  element* e = slot(r, c).el;
  return e == covered_slot_marker() ? nullptr : e;
}

namespace {

element* find_next(const tool::array<tool::handle<element>>& list, const element* child, int step) {
  for (int i = 0; i < list.length(); ++i)
    if (list[i] == child) return list[i + step];
  return nullptr;
}

}  // namespace

element* table_row_layout_data::next_layout_sibling(const element* child) const {
  return find_next(layout_children, child, 1);
}

element* table_row_layout_data::previous_layout_sibling(const element* child) const {
  return find_next(layout_children, child, -1);
}

block_layout_data* make_table_layout_data(view*, element* el, int kind) {
  switch (kind) {
    case 7:
    case 8:
      return new table_layout_data();
    case 11:
      return new table_row_layout_data();
    default: {
      auto* body = new table_body_layout_data();
      // The nearest table above supplies the column list, so its bodies share one and their
      // columns line up. The layout parent must therefore be set before the record is made.
      for (element* p = el->layout_parent_ptr(); p && !body->columns; p = p->layout_parent_ptr())
        if (table_layout_data* t = table_data_of(p)) body->columns = t->columns;
      // A body outside a table works on a list of its own.
      if (!body->columns) body->columns = new table_columns;
      return body;
    }
  }
}

// ---- building the grid ---------------------------------------------------------------------------

int32_t cell_span_attribute(const element* cell, uint32_t attribute) {
  tool::ustring text;
  if (!cell || !cell->attributes.get(attribute, text)) return 1;
  tool::wchars t = text();
  // Leading blanks and one sign are passed, then digits are read up to the first other character:
  // " +4" gives 4 and "3px" gives 3, while "-2", "0" and text without digits give 1.
  size_t i = 0;
  while (i < t.length && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
  bool negative = i < t.length && t[i] == '-';
  if (i < t.length && (t[i] == '-' || t[i] == '+')) ++i;
  int64_t n = 0;
  size_t digits = 0;
  // Capping at every digit keeps the product within 64 bits however many digits follow, since
  // INT32_MAX * 10 + 9 still fits.
  for (; i < t.length && t[i] >= '0' && t[i] <= '9'; ++i, ++digits) n = std::min<int64_t>(n * 10 + (t[i] - '0'), INT32_MAX);
  if (digits == 0 || negative || n < 1) return 1;
  // A cell spans no more columns than HTML lets it; how far it reaches down the body is bounded
  // by the body's rows.
  return attribute == ATTR_COLSPAN ? int32_t(std::min<int64_t>(n, 1000)) : int32_t(n);
}

namespace {

void place_cell_in_grid(table_body_layout_data& b, int32_t r, int32_t c, element* cell, int32_t rowspan,
                        int32_t colspan) {
  cell->layout_index = c;
  int32_t end = c + colspan;
  // The column list is shared by the table's bodies, but only this body's rows are widened here.
  // Rows of the others can stay shorter than the list, so slot() and column_elements compare with
  // the row's own length.
  if (b.column_count() < end) {
    b.columns->list.resize(size_t(end));
    for (table_row& row : b.rows) row.slots.resize(size_t(end));
  }
  // Rows reached by the rowspan are made ahead without an element; body_add_row fills them in
  // order, and body_children_complete removes those left empty at the end.
  while (b.row_count() < r + rowspan) {
    b.rows.emplace_back();
    b.rows.back().slots.resize(size_t(b.column_count()));
  }
  element* marker = covered_slot_marker();
  // The whole rectangle is marked first and its starting slot overwritten after. A cell at row 1,
  // column 2 with both spans 2 sits in (1,2), has markers in (1,3), (2,2) and (2,3), and records
  // rows 1 to 2 and columns 2 to 3.
  if (rowspan > 1 || colspan > 1)
    for (int32_t i = r; i < r + rowspan; ++i)
      for (int32_t j = c; j < end; ++j) b.rows[size_t(i)].slots[size_t(j)].el = marker;
  table_slot& s = b.rows[size_t(r)].slots[size_t(c)];
  s.el = cell;
  s.first_column = c;
  s.last_column = end - 1;
  s.first_row = r;
  s.last_row = r + rowspan - 1;
}

// The row's cells, as layout children of the row: the cells that start in its record.
void set_row_cells(table_body_layout_data& b, int32_t k) {
  element* row = b.rows[size_t(k)].el;
  auto* rd = row ? tool::type_cast<table_row_layout_data>(row->layout.ptr()) : nullptr;
  if (!rd) return;
  rd->layout_children.clear();
  const std::vector<table_slot>& slots = b.rows[size_t(k)].slots;
  for (size_t j = 0; j < slots.size(); ++j) {
    element* cell = slots[j].el;
    if (!cell || cell == covered_slot_marker()) continue;
    rd->layout_children.push(tool::handle<element>(cell));
    cell->layout_parent = row;
  }
}

void make_row_class(view* v, element* row) {
  make_layout_class(v, row, 11);
  // A row counts as measured from the start, because its size is not worked out from its own
  // content but written by the body's height pass through place_row.
  row->flags |= element_flags::MEASURED | element_flags::LAYOUT_VALID;
  row->layout->measured = 1;
}

void body_children_complete(table_body_layout_data& b) {
  while (!b.rows.empty() && !b.rows.back().el) b.rows.pop_back();
  // Taken after the empty records at the end are gone, so spans are cut to rows that exist. If the
  // parent has 5 element children but only 3 became rows, a rowspan of 5 in row 1 was limited to
  // last_row 4 and is now cut to 2.
  int32_t last = b.row_count() - 1;
  for (table_row& row : b.rows)
    for (table_slot& s : row.slots)
      if (s.el && s.el != covered_slot_marker()) s.last_row = std::max(std::min(s.last_row, last), s.first_row);
  for (int32_t k = 0; k < b.row_count(); ++k) set_row_cells(b, k);
}

// The style of an anonymous body made outside a document: the table's spacing, borders model and
// direction, the full width of the table.
void style_anonymous_body(view* v, element* table, element* body) {
  if (!is_null_style(body->used_style_for(v))) return;
  tool::handle<style> s = new_private_style(nullptr);
  const style& ts = style_of(v, table);
  s->display = DISPLAY_ROW_GROUP;
  s->width = length_triple::of(tool::flex, 1000);
  s->border_spacing_x = ts.border_spacing_x;
  s->border_spacing_y = ts.border_spacing_y;
  s->border_collapse = ts.border_collapse;
  s->direction = ts.direction;
  body->used_style = s.ptr();
  body->computed_style = s.ptr();
}

}  // namespace

void body_add_row(view* v, element* body, element* row) {
  table_body_layout_data* b = table_body_data_of(body);
  if (!b || !row) return;
  row->used_style_for(v);
  // The record after the last one that has a row: it may have been made ahead by a rowspan.
  int32_t k = 0;
  for (int32_t i = b->row_count(); i-- > 0;)
    if (b->rows[size_t(i)].el) {
      k = i + 1;
      break;
    }
  if (k >= b->row_count()) b->rows.emplace_back();
  table_row& rec = b->rows[size_t(k)];
  // A record made ahead keeps the markers put there by spans from above, so this row's cells go
  // around them.
  rec.slots.resize(size_t(b->column_count()));
  rec.el = row;
  // A row that sits directly in the table keeps the table as its parent and gets the body only as
  // layout parent; table_cell_position tells the two cases apart by this.
  if (!row->parent_ptr()) row->parent = body;
  row->layout_parent = body;
  row->layout_index = k;
  b->layout_children.push(tool::handle<element>(row));
  make_row_class(v, row);
  // Counted once per build from all element children of the row's parent, so it can exceed the
  // number of rows; body_children_complete cuts the spans that turn out too long.
  if (b->expected_rows < 0) {
    element* p = row->parent_ptr();
    b->expected_rows = p ? p->element_child_count() : 1;
  }
  for (int i = 0; i < row->children.length(); ++i) {
    element* cell = as_element(row->children[i]);
    if (!cell) continue;
    // The attribute's value is cut below: at row index 3 with 5 expected rows and no more made
    // ahead, a rowspan of 10 becomes 5 - 3 = 2.
    int32_t rowspan = cell_span_attribute(cell, ATTR_ROWSPAN);
    int32_t colspan = cell_span_attribute(cell, ATTR_COLSPAN);
    // A rowspan reaches no further than the rows the body has, or the rows spans made already.
    rowspan = std::max(1, std::min(rowspan, std::max(b->expected_rows, b->row_count()) - k));
    // Fetched again for every cell, because place_cell_in_grid may grow rows and slots and leave
    // an older reference dangling. With every slot taken, c ends one past the last and the grid
    // gains a column.
    const std::vector<table_slot>& slots = b->rows[size_t(k)].slots;
    int32_t c = 0;
    while (size_t(c) < slots.size() && slots[size_t(c)].el) ++c;
    place_cell_in_grid(*b, k, c, cell, rowspan, colspan);
  }
  b->reset_intrinsic();
}

void table_insert_child(view* v, element* table, element* child, int index) {
  table_layout_data* t = table_data_of(table);
  if (!t || !child) return;
  tool::array<tool::handle<element>>& kids = t->layout_children;
  if (index >= 0 && index < kids.length())
    kids.insert(index, tool::handle<element>(child));
  else
    kids.push(tool::handle<element>(child));
  if (!child->parent_ptr()) child->parent = table;
  child->layout_parent = table;
  for (int i = 0; i < kids.length(); ++i) kids[i]->layout_index = i;
  child->used_style_for(v);
  // Comes after the parent links, since a body's new record looks up through them for the table's
  // column list.
  child->ensure_layout(v);
  t->reset_intrinsic();
}

void table_layout_data::adopt(view* v, element* table, element* child) {
  if (!table || !child) return;
  child->used_style_for(v);
  const style& cs = style_of(v, child);
  int32_t kind = kw_or(cs.flow, 0);
  if (cs.display == DISPLAY_ROW_GROUP || kind == 12) {
    int index = INT_MAX;
    if (child->tag == TAG_TBODY) {
      // After the last child that is not a TFOOT: before the footers at the end.
      for (int i = layout_children.length(); i-- > 0;)
        if (layout_children[i]->tag != TAG_TFOOT) {
          index = i + 1;
          break;
        }
    } else if (child->tag != TAG_THEAD && child->tag != TAG_TFOOT) {
      return;  // a row group of another tag is left out
    }
    table_insert_child(v, table, child, index);
  } else if (cs.display == DISPLAY_TABLE_ROW || kind == 11) {
    // Consecutive rows without a row group end up in one body: the first makes a TBODY, and the
    // following ones find it as the last child.
    element* body = layout_children.length() ? layout_children.last().ptr() : nullptr;
    if (!is_table_body_element(body)) {
      tool::handle<element> made = element::make_synthetic(TAG_TBODY);
      made->parent = table;
      made->layout_parent = table;
      style_anonymous_body(v, table, made);
      make_layout_class(v, made, 12);
      made->flags |= element_flags::MEASURED | element_flags::LAYOUT_VALID;
      made->layout->measured = 1;
      table_insert_child(v, table, made, INT_MAX);
      body = made;
    }
    body_add_row(v, body, child);
    // body_add_row resets the body's own figures only; the new cells also bear on the shared
    // columns, so those and the other bodies are reset too.
    reset_intrinsic();
  } else {
    table_insert_child(v, table, child, INT_MAX);
    if (child->tag != TAG_CAPTION) {
      int id = int(child->tag);
      tool::string name = tag::name(id);
      debug_printf(0, 1, "<%s> element is not expected in <table>\n", name.c_str());
    }
  }
}

void measure_table_row(view* v, element* row) {
  make_row_class(v, row);
  table_body_layout_data* b = table_body_data_of(row->layout_parent_ptr());
  // The index is checked against the grid before use, as the row may no longer sit at that record.
  // When it does, the row's child list is filled again from the slots.
  int32_t k = row->layout_index;
  if (b && k >= 0 && k < b->row_count() && b->rows[size_t(k)].el == row) set_row_cells(*b, k);
}

void table_children_complete(view*, element* el) {
  if (table_body_layout_data* b = table_body_data_of(el)) {
    body_children_complete(*b);
  } else if (table_layout_data* t = table_data_of(el)) {
    // Rows that sit directly in the table went to bodies the table made (or to a body before them).
    for (int i = 0; i < t->layout_children.length(); ++i)
      if (table_body_layout_data* tb = table_body_data_of(t->layout_children[i])) body_children_complete(*tb);
  }
}

// ---- queries -----------------------------------------------------------------------------------

bool table_dimensions(element* body, int32_t& rows, int32_t& columns) {
  table_body_layout_data* b = table_body_data_of(body);
  // An element that is not a body reports 0 rows and 0 columns, and the answer is true even then.
  rows = b ? b->row_count() : 0;
  columns = b ? b->column_count() : 0;
  return true;
}

element* table_cell_at(element* body, int32_t row, int32_t column) {
  table_body_layout_data* b = table_body_data_of(body);
  return b ? b->cell_at(row, column) : nullptr;
}

bool table_cell_position(element* body, element* el, int32_t& first_row, int32_t& last_row, int32_t& first_column,
                         int32_t& last_column) {
  table_body_layout_data* b = table_body_data_of(body);
  if (!b || !el) return false;
  element* cell = nullptr;
  // The climb keeps the last cell found below the body, so for an element inside a nested table
  // the outer cell is taken, not the nested one.
  for (element* e = el; e && e != body; e = e->parent_ptr())
    if (e->is_table_cell()) cell = e;
  if (!cell) return false;
  element* row = cell->layout_parent_ptr();
  // Rows that sit directly in the table belong to a body the table made, not to this one.
  if (!row || row->parent_ptr() != body) return false;
  int32_t i = row->layout_index, j = cell->layout_index;
  // Both indexes are compared with the grid; when either no longer matches, the answer is false
  // and the outputs are left as they were.
  if (i < 0 || i >= b->row_count() || b->rows[size_t(i)].el != row) return false;
  const table_slot& s = b->slot(i, j);
  if (s.el != cell) return false;
  first_row = s.first_row;
  last_row = s.last_row;
  first_column = s.first_column;
  last_column = s.last_column;
  return true;
}

bool table_cell_covering(element* body, int32_t row, int32_t column, element*& cell, int32_t& first_row,
                         int32_t& last_row, int32_t& first_column, int32_t& last_column) {
  table_body_layout_data* b = table_body_data_of(body);
  if (!b) return false;
  // A cell starts at or above, and at or left of, any slot it covers, so the search runs back from
  // the asked position. For slot (2,3) under a cell starting at (1,2) with both spans 2, row 2
  // yields nothing, then (1,2) passes the range test. Positions past the grid fail that test.
  for (int32_t r = std::min(row, b->row_count() - 1); r >= 0; --r)
    for (int32_t c = std::min(column, b->column_count() - 1); c >= 0; --c) {
      element* e = b->cell_at(r, c);
      if (!e) continue;
      const table_slot& s = b->slot(r, c);
      if (s.first_row <= row && row <= s.last_row && s.first_column <= column && column <= s.last_column) {
        cell = e;
        first_row = s.first_row;
        last_row = s.last_row;
        first_column = s.first_column;
        last_column = s.last_column;
        return true;
      }
    }
  return false;
}

int32_t table_body_class::row_count(view*, element* el) const {
  table_body_layout_data* b = table_body_data_of(el);
  return b ? b->row_count() : 0;
}

int32_t table_body_class::column_count(view*, element* el) const {
  table_body_layout_data* b = table_body_data_of(el);
  return b ? b->column_count() : 0;
}

void table_body_class::row_elements(view*, element* el, int32_t row, tool::array<tool::handle<element>>& out) const {
  table_body_layout_data* b = table_body_data_of(el);
  if (!b || row < 0 || row >= b->row_count()) return;
  // A spanning cell is listed only in the row where it starts, since its other slots hold the
  // marker; an empty slot still adds a null entry.
  for (const table_slot& s : b->rows[size_t(row)].slots)
    if (s.el != covered_slot_marker()) out.push(s.el);
}

void table_body_class::column_elements(view*, element* el, int32_t column,
                                       tool::array<tool::handle<element>>& out) const {
  table_body_layout_data* b = table_body_data_of(el);
  if (!b || column < 0 || column >= b->column_count()) return;
  for (const table_row& r : b->rows) {
    if (size_t(column) >= r.slots.size()) continue;
    const table_slot& s = r.slots[size_t(column)];
    if (s.el != covered_slot_marker()) out.push(s.el);
  }
}

bool table_body_class::row_extent(view*, element* el, int32_t row, int32_t& start, int32_t& end) const {
  table_body_layout_data* b = table_body_data_of(el);
  if (!b || row < 0 || row >= b->row_count()) return false;
  const table_row& r = b->rows[size_t(row)];
  start = r.y;
  // The end is inclusive: y 20 and height 30 give 20 to 49, and a height of 0 puts the end before
  // the start. The overhang of spanning cells, kept in painted_height, does not count.
  end = r.y + r.height - 1;
  return true;
}

bool table_body_class::column_extent(view*, element* el, int32_t column, int32_t& start, int32_t& end) const {
  table_body_layout_data* b = table_body_data_of(el);
  if (!b || column < 0 || column >= b->column_count()) return false;
  const table_column& c = b->columns->list[size_t(column)];
  start = c.x;
  end = c.x + c.width - 1;
  return true;
}

bool table_body_class::column_at(view*, element* el, int32_t x, int32_t& column) const {
  table_body_layout_data* b = table_body_data_of(el);
  if (!b) return false;
  for (int32_t i = 0; i < b->column_count(); ++i) {
    const table_column& c = b->columns->list[size_t(i)];
    // Takes the first column in the list whose end lies past x, so spacing counts to the column
    // after it: with columns of 50 at 0 and 54, x 52 gives 1. An x before the first column gives
    // 0.
    if (int64_t(c.x) + c.width > x) {
      column = i;
      return true;
    }
  }
  return false;
}

element* table_body_class::element_at(view*, element* el, int32_t row, int32_t column) const {
  return table_cell_at(el, row, column);
}

// ---- rows ---------------------------------------------------------------------------------------

int32_t table_row_class::layout_width(view*, element* el, int32_t width) const {
  // The width is stored, not worked out: the body sizes its rows, and the height answered is the
  // one already in the record.
  el->layout->width = std::max(width, 0);
  return val(el->layout->height);
}

int32_t table_row_class::layout_height(view*, element* el, int32_t height) const {
  el->layout->height = std::max(height, 0);
  return el->layout->width;
}

void table_row_class::calc_intrinsic_widths(view*, element* el) const {
  layout_data& d = *el->layout;
  // The width the row already has stands as both bounds, as in place_row; its cells are not asked.
  d.min_width = d.max_width = std::max(d.width, 0);
}

}  // namespace html
