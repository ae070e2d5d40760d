// The element's side of layout: the pass protocol (ensure_layout, set_width, set_height) and the
// sizing operations, which the layout subsystem answers through its installed services.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include "dom/element.h"

namespace html {

namespace {

// May be null when no layout subsystem is installed, so callers test it and fall back to a neutral
// answer.
layout_services* services() { return installed_layout_services(); }

// The borders and paddings box-sizing counts inside the box, on one axis.
int32_t inner_box_insets(const layout_data& d, bool horizontal) {
  // Sides 0 and 2 form the horizontal pair, 1 and 3 the vertical one, in both inset arrays.
  int a = horizontal ? 0 : 1, b = horizontal ? 2 : 3;
  return d.insets_a[a] + d.insets_a[b] + d.insets_b[a] + d.insets_b[b];
}

int32_t sat_add(int32_t a, int32_t b) {
  // The 64-bit sum cannot wrap. It is then held between 0 and INT32_MAX - 1, so -5 + 3 gives 0 and
  // INT32_MAX + 10 gives 2147483646.
  int64_t s = int64_t(a) + b;
  return int32_t(std::min<int64_t>(std::max<int64_t>(s, 0), INT32_MAX - 1));
}

// Elements that scroll (or hide their overflow) may defer their sizing.
bool may_defer(element* el, view* v) {
  style_port* st = el->used_style_for(v);
  if (!st) return false;
  int32_t ox = st->get_overflow_x(), oy = st->get_overflow_y();
  // An unset overflow counts as 0, so one axis with a value above 0 is enough.
  int32_t m = std::max(is_set(ox) ? ox : 0, is_set(oy) ? oy : 0);
  return m > 0;
}

}  // namespace

int element::ensure_layout(view* v) {
  if (flags & element_flags::NO_LAYOUT) return 0;
  // While the element is being measured, a nested call gets the flow kind as it stands and does
  // not start a second measure.
  if (flags & element_flags::MEASURING) return flow_kind();
  used_style_for(v);
  // The element's flags and the record's own mark must all agree. A record that was replaced or
  // reset is therefore measured again even if the flags still look valid.
  if (!(flags & element_flags::MEASURED) || !layout->measured || !(flags & element_flags::LAYOUT_VALID)) {
    assert((!view_paint_scope::active() || !get_document()) && "a view's paint found an element layout has not measured");
    // The old layout goes before measuring starts, and the flags are set only after it, so they
    // describe the new record.
    drop_layout(nullptr);
    measure(v);
    flags |= element_flags::MEASURED | element_flags::LAYOUT_VALID;
  }
  return flow_kind();
}

void element::measure(view* v) {
  if (layout_services* s = services()) s->measure(v, this);
}

int32_t element::layout_width(view* v, int32_t width) {
  // The handle keeps this record alive through the layout call, even if the element is given
  // another one meanwhile.
  tool::handle<layout_data> hold(layout);
  int32_t h = 0;  // a plain element lays nothing out and keeps its box
  if (const layout_class* c = layout->flow) h = c->layout_width(v, this, width);
  // A control that sizes its element (an editor's "rows") gives the content height; the content
  // itself keeps its own extent for scrolling.
  int32_t ch;
  if (layout->flow && behaviors && control_intrinsic_height(v, ch)) {
    // The control reports content height, so the insets are added to get the box. A content height
    // of 60 with insets of 4 + 4 and 1 + 1 gives 70, and equal minimum and maximum then pin the
    // height there. A negative answer counts as 0.
    h = sat_add(std::max(ch, 0), inner_box_insets(*layout, false));
    layout->min_height = layout->max_height = h;
  }
  return h;
}

// The mirror of layout_width: it takes a height and answers with a width. Without a layout class
// the width is left as it was.
int32_t element::layout_height(view* v, int32_t height) {
  tool::handle<layout_data> hold(layout);
  if (const layout_class* c = layout->flow) return c->layout_height(v, this, height);
  return layout->width;
}

void element::calc_intrinsic_widths(view* v) {
  tool::handle<layout_data> hold(layout);
  if (const layout_class* c = layout->flow) c->calc_intrinsic_widths(v, this);
  // A control that sizes its element (an editor's "cols" or "size") gives both content widths.
  int32_t cw;
  // Runs after the layout class so that the control's width replaces the limits computed from the
  // content.
  if (layout->flow && behaviors && control_intrinsic_width(v, cw))
    layout->min_width = layout->max_width = sat_add(std::max(cw, 0), inner_box_insets(*layout, true));
}

// Takes the new width and returns the resulting height. A deferred element only records the width
// and returns the height it already has, with no layout pass.
int32_t element::set_width(view* v, int32_t width) {
  if (flags & element_flags::SIZING_DEFERRED) {
    layout->width = width;
    return layout->height;
  }
  // The first call on an element that may defer sets SIZING_DEFERRED. From then on set_width and
  // set_height both take their short path until the flag is cleared.
  if ((flags & element_flags::DEFERRED_SIZING) && may_defer(this, v)) {
    layout->width = width;
    flags |= element_flags::SIZING_DEFERRED;
    return layout->height;
  }
  // layout_width picks its layout class from the record, so the element has to be measured first.
  ensure_layout(v);
  return layout_width(v, width);
}

// Call it after set_width: it does not ensure the layout itself and works on the record as it
// finds it.
int32_t element::set_height(view* v, int32_t height) {
  if (flags & element_flags::SIZING_DEFERRED) {
    layout->height = height;
    return layout->width;
  }
  int32_t w = layout_height(v, height);
  update_scrollbars(v);
  // Positioned children are placed once the height is laid out and the scrollbars are updated,
  // because both can change the space they are placed in.
  if (layout_services* s = services()) s->place_positioned_children(v, this);
  // The view hears of a size only when it differs from the last one reported. The new size is
  // stored before the view is called, so a nested set_height with the same box does not report it
  // twice.
  if (layout && (layout->box_width != layout->reported_width || layout->box_height != layout->reported_height)) {
    layout->reported_width = layout->box_width;
    layout->reported_height = layout->box_height;
    // The generated boxes are placed again for the new size.
    flags2 &= ~element_flags::LAYOUT_PENDING;
    if (v) v->element_size_changed(this);
  }
  return w;
}

int32_t element::used_width(view* v, int32_t available) {
  layout_services* s = services();
  return s ? s->used_width(v, this, available) : 0;
}

int32_t element::used_height(view* v, int32_t available) {
  layout_services* s = services();
  return s ? s->used_height(v, this, available) : 0;
}

int32_t element::min_width(view* v, int32_t base) {
  layout_services* s = services();
  return s ? s->min_width(v, this, base) : 0;
}

int32_t element::max_width(view* v, int32_t base) {
  layout_services* s = services();
  // Without services there is no upper limit to give, so the answer is UNDEFINED_SIZE. A 0 here
  // would read as a maximum of nothing.
  return s ? s->max_width(v, this, base) : UNDEFINED_SIZE;
}

int32_t element::min_height(view* v, int32_t base) {
  layout_services* s = services();
  return s ? s->min_height(v, this, base) : 0;
}

int32_t element::max_height(view* v, int32_t base) {
  layout_services* s = services();
  return s ? s->max_height(v, this, base) : UNDEFINED_SIZE;
}

int32_t element::preferred_height(view* v, int32_t base) {
  layout_services* s = services();
  return s ? s->preferred_height(v, this, base) : 0;
}

int32_t element::preferred_width(view* v, int32_t base) {
  layout_services* s = services();
  return s ? s->preferred_width(v, this, base) : 0;
}

inset_limits element::resolve_horizontal_insets(view* v, layout_size base) {
  if (layout_services* s = services()) return s->resolve_horizontal_insets(v, this, base);
  inset_limits none;
  // Each entry is marked undefined, so that a caller does not take a missing answer for an inset
  // of 0.
  for (int32_t& x : none.v) x = UNDEFINED_SIZE;
  return none;
}

inset_limits element::resolve_vertical_insets(view* v, layout_size base) {
  if (layout_services* s = services()) return s->resolve_vertical_insets(v, this, base);
  inset_limits none;
  for (int32_t& x : none.v) x = UNDEFINED_SIZE;
  return none;
}

void element::fit_into(view* v, layout_size available, layout_size limit) {
  if (layout_services* s = services()) s->fit_into(v, this, available, limit);
}

void element::align_content_vertically(view* v) {
  if (layout_services* s = services()) s->align_content_vertically(v, this);
}

void element::align_content_horizontally(view* v, int32_t inner_height) {
  if (layout_services* s = services()) s->align_content_horizontally(v, this, inner_height);
}

bool element::has_fixed_size() {
  layout_services* s = services();
  return s && s->has_fixed_size(this);
}

int32_t element::dimension(view* v, used_dimension which, bool flag) {
  layout_services* s = services();
  return s ? s->dimension(v, this, which, flag) : 0;
}

void element::set_box_position(gool::point p) {
  // The default record is shared by elements that have no layout of their own. Writing to it would
  // move all of them, so the call is dropped.
  if (layout == layout_data::default_instance()) return;
  layout->x = p.x;
  layout->y = p.y;
}

// Writes the size straight into the record and starts no layout pass. Use set_width and set_height
// when the content has to follow.
void element::set_box_size(gool::size s) {
  if (layout == layout_data::default_instance()) return;
  layout->width = s.x;
  layout->height = s.y;
}

}  // namespace html

namespace html {

// ---- rows and columns ----------------------------------------------------------------------------

int32_t element::row_count(view* v) {
  // Rows and columns exist only where a layout class has taken the element. The queries in this
  // group answer 0, null, false or an empty list without one.
  const layout_class* c = layout->flow;
  return c ? c->row_count(v, this) : 0;
}

int32_t element::column_count(view* v) {
  const layout_class* c = layout->flow;
  return c ? c->column_count(v, this) : 0;
}

tool::array<tool::handle<element>> element::row_elements(view* v, int32_t row) {
  tool::array<tool::handle<element>> out;
  if (const layout_class* c = layout->flow) c->row_elements(v, this, row, out);
  return out;
}

tool::array<tool::handle<element>> element::column_elements(view* v, int32_t column) {
  tool::array<tool::handle<element>> out;
  if (const layout_class* c = layout->flow) c->column_elements(v, this, column, out);
  return out;
}

bool element::row_extent(view* v, int32_t row, int32_t& top, int32_t& bottom) {
  const layout_class* c = layout->flow;
  return c && c->row_extent(v, this, row, top, bottom);
}

bool element::column_extent(view* v, int32_t column, int32_t& left, int32_t& right) {
  const layout_class* c = layout->flow;
  return c && c->column_extent(v, this, column, left, right);
}

// When there is no layout class the result is false and row keeps the caller's value, so test the
// result before using it.
bool element::row_at(view* v, int32_t y, int32_t& row) {
  const layout_class* c = layout->flow;
  return c && c->row_at(v, this, y, row);
}

bool element::column_at(view* v, int32_t x, int32_t& column) {
  const layout_class* c = layout->flow;
  return c && c->column_at(v, this, x, column);
}

element* element::element_at(view* v, int32_t row, int32_t column) {
  const layout_class* c = layout->flow;
  return c ? c->element_at(v, this, row, column) : nullptr;
}

// Scans the grid row by row and reports the first slot that holds the cell, so a cell answering
// for several slots is given by its topmost row, then its leftmost column. A miss costs rows times
// columns lookups and leaves both outputs unchanged.
bool element::find_cell(view* v, const element* cell, int32_t& row, int32_t& column) {
  if (!cell) return false;
  int32_t rows = row_count(v), columns = column_count(v);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c)
      if (element_at(v, r, c) == cell) {
        row = r;
        column = c;
        return true;
      }
  return false;
}

}  // namespace html
