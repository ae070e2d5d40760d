// The element's row and column view: the layout class in charge answers.
#include "dom/element.h"

namespace html {

namespace {

// Null when the element has no layout yet or its layout has no flow; each caller below turns that
// into 0, false, null or an untouched output.
const layout_class* cells_class(const element* el) { return el->layout ? el->layout->flow : nullptr; }

}  // namespace

int32_t element::row_count(view* v) {
  const layout_class* c = cells_class(this);
  return c ? c->row_count(v, this) : 0;
}

int32_t element::column_count(view* v) {
  const layout_class* c = cells_class(this);
  return c ? c->column_count(v, this) : 0;
}

// With no layout class the array is left as it came in, so a caller that reuses one must clear it
// first.
void element::row_elements(view* v, int32_t row, tool::array<tool::handle<element>>& out) {
  if (const layout_class* c = cells_class(this)) c->row_elements(v, this, row, out);
}

void element::column_elements(view* v, int32_t column, tool::array<tool::handle<element>>& out) {
  if (const layout_class* c = cells_class(this)) c->column_elements(v, this, column, out);
}

// Without a layout class the result is false and start and end are not written, so test the result
// before reading them.
bool element::row_extent(view* v, int32_t row, int32_t& start, int32_t& end) {
  const layout_class* c = cells_class(this);
  return c && c->row_extent(v, this, row, start, end);
}

bool element::column_extent(view* v, int32_t column, int32_t& start, int32_t& end) {
  const layout_class* c = cells_class(this);
  return c && c->column_extent(v, this, column, start, end);
}

bool element::row_at(view* v, int32_t y, int32_t& row) {
  const layout_class* c = cells_class(this);
  return c && c->row_at(v, this, y, row);
}

bool element::column_at(view* v, int32_t x, int32_t& column) {
  const layout_class* c = cells_class(this);
  return c && c->column_at(v, this, x, column);
}

element* element::cell_element(view* v, int32_t row, int32_t column) {
  const layout_class* c = cells_class(this);
  return c ? c->cell_element(v, this, row, column) : nullptr;
}

// Scans row by row, so a cell answering for several positions is reported at its lowest row, then
// its lowest column there. A cell at (1,2) and (2,2) gives row 1, column 2. On false, row and
// column keep their old values.
bool element::find_cell(view* v, const element* cell, int32_t& row, int32_t& column) {
  if (!cell) return false;
  int32_t rows = row_count(v), columns = column_count(v);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c)
      if (cell_element(v, r, c) == cell) {
        row = r;
        column = c;
        return true;
      }
  return false;
}

}  // namespace html
