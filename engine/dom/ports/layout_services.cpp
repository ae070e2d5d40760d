/*
 * Stores the installed layout services and answers the block flow's row and column queries. Each
 * query reads the element's layout children afresh: child i is row i, and column 0 holds them all.
 * An element whose layout data is not block data has no rows.
 */
#include "dom/ports/layout_services.h"
#include <algorithm>
#include "dom/element.h"

namespace html {

namespace {
layout_services* installed_layout = nullptr;

const tool::array<tool::handle<element>>* kids_of(element* el) {
  auto* bl = tool::type_cast<block_layout_data>(el->layout.ptr());
  return bl ? &bl->layout_children : nullptr;
}

// Takes an index of any value and gives null outside the children, so the row queries pass theirs
// on unchecked.
element* kid(element* el, int32_t i) {
  const auto* kids = kids_of(el);
  return kids && i >= 0 && i < kids->length() ? (*kids)[i].ptr() : nullptr;
}
}  // namespace

void install_layout_services(layout_services* s) { installed_layout = s; }
layout_services* installed_layout_services() { return installed_layout; }

// ---- the block flow's rows and columns: a row per child, one column ------------------------------

int32_t layout_class::row_count(view*, element* el) const {
  const auto* kids = kids_of(el);
  return kids ? kids->length() : 0;
}

int32_t layout_class::column_count(view* v, element* el) const { return row_count(v, el) ? 1 : 0; }

void layout_class::row_elements(view*, element* el, int32_t row, tool::array<tool::handle<element>>& out) const {
  if (element* c = kid(el, row)) out.push(tool::handle<element>(c));
}

void layout_class::column_elements(view*, element* el, int32_t column,
                                   tool::array<tool::handle<element>>& out) const {
  if (column != 0) return;
  if (const auto* kids = kids_of(el))
    for (int i = 0; i < kids->length(); ++i) out.push((*kids)[i]);
}

bool layout_class::row_extent(view* v, element* el, int32_t row, int32_t& top, int32_t& bottom) const {
  element* c = kid(el, row);
  if (!c) return false;
  gool::rect m = c->margin_box(v, 1);
  top = m.top;
  bottom = m.bottom;
  return true;
}

bool layout_class::column_extent(view*, element* el, int32_t column, int32_t& left, int32_t& right) const {
  if (column != 0) return false;
  const layout_data& d = *el->layout;
  left = 0;
  // The larger of width and minimum: width 100 with min_width 120 gives 120, while an undefined
  // minimum counts as 0 and gives 100.
  right = std::max(d.width, d.min_width == UNDEFINED_SIZE ? 0 : d.min_width);
  return true;
}

bool layout_class::row_at(view* v, element* el, int32_t y, int32_t& row) const {
  const auto* kids = kids_of(el);
  for (int i = 0; kids && i < kids->length(); ++i) {
    gool::rect m = (*kids)[i]->margin_box(v, 1);
    // The bottom edge is exclusive: with margin boxes 0 to 20 and 25 to 40, y 19 is row 0, y 20 to
    // 24 hits no row, and y 25 is row 1.
    if (y >= m.top && y < m.bottom) {
      row = i;
      return true;
    }
  }
  return false;
}

bool layout_class::column_at(view* v, element* el, int32_t, int32_t& column) const {
  if (!row_count(v, el)) return false;
  column = 0;
  return true;
}

element* layout_class::element_at(view*, element* el, int32_t row, int32_t column) const {
  // A negative column is taken as column 0.
  return column <= 0 ? kid(el, row) : nullptr;
}

}  // namespace html
