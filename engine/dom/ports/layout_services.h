// Implemented by: engine/layout/
// What the document core asks of the layout subsystem: the per-element objects layout makes, the
// layout classes that run an element's passes, and the sizing operations an element answers
// through layout (they read the computed style, which sits above the tree).
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/resource.h"
#include "graphics/geom.h"

namespace html {

class element;
class view;

// Context of an element drawn out of flow.
class airborn_ctx : public tool::resource {
 public:
  // 0 placed in document coordinates, 1 in view coordinates, 2 in screen coordinates.
  int32_t mode = 0;
  // Position and size as placed; 0x80000000 while not set.
  int32_t x = int32_t(0x80000000u), y = int32_t(0x80000000u);
  int32_t width = int32_t(0x80000000u), height = int32_t(0x80000000u);
};
// A block's context of left and right floats.
class floats_ctx : public tool::resource {};
// A scroll bar of an element (dom/scrollbar.h).
class scrollbar;

// A layout class: the passes of one flow kind. One process-wide object per kind; an element's
// layout data names the one in charge, so switching it changes the behaviour and keeps the element.
class layout_class {
 public:
  virtual ~layout_class() = default;
  virtual int flow_kind() const = 0;
  virtual const char* name() const = 0;
  // Box width -> content height.
  virtual int32_t layout_width(view* v, element* el, int32_t width) const = 0;
  // Box height -> box width.
  virtual int32_t layout_height(view* v, element* el, int32_t height) const = 0;
  virtual void calc_intrinsic_widths(view* v, element* el) const = 0;
  // Table bodies: the rows and columns that the cell holding `el` covers; false when `el` lies in
  // no cell of this body.
  virtual bool cell_position(view* /*v*/, element* /*body*/, element* /*el*/, int32_t& /*first_row*/,
                             int32_t& /*last_row*/, int32_t& /*first_column*/, int32_t& /*last_column*/) const {
    return false;
  }
  // Table bodies: the cell whose top-left slot is (row, column); null for an empty slot, one a span
  // covers, or indices out of range.
  virtual element* cell_at(view* /*v*/, element* /*body*/, int32_t /*row*/, int32_t /*column*/) const {
    return nullptr;
  }
  // Puts the layout children in the order painting draws them and hit testing searches them
  // backwards (the stack orders them by z-index); nothing for the other flows.
  virtual void order_children(view*, element*) const {}
  // Whether the children lie top to bottom in their order, so that painting may skip those
  // above and below the visible area by a search.
  virtual bool children_ordered_vertically() const { return true; }

  // Rows and columns of the children, as keyboard navigation and list controls see them. The
  // defaults are the block flow's: one row per layout child, one column. Extents are in the
  // container's box; an index out of range answers false or none.
  virtual int32_t row_count(view* v, element* el) const;
  virtual int32_t column_count(view* v, element* el) const;
  virtual void row_elements(view* v, element* el, int32_t row, tool::array<tool::handle<element>>& out) const;
  virtual void column_elements(view* v, element* el, int32_t column,
                               tool::array<tool::handle<element>>& out) const;
  virtual bool row_extent(view* v, element* el, int32_t row, int32_t& top, int32_t& bottom) const;
  virtual bool column_extent(view* v, element* el, int32_t column, int32_t& left, int32_t& right) const;
  virtual bool row_at(view* v, element* el, int32_t y, int32_t& row) const;
  virtual bool column_at(view* v, element* el, int32_t x, int32_t& column) const;
  virtual element* element_at(view* v, element* el, int32_t row, int32_t column) const;
};

// Sizes in device pixels; an axis may be undefined (0x80000000).
struct layout_size {
  int32_t w = 0;
  int32_t h = 0;
};

// Max limits of the horizontal (or vertical) insets, in the order: start margin, end margin,
// outer borders (start, end), inner borders, outer paddings, inner paddings.
struct inset_limits {
  int32_t v[10];
};

// The dimensions an element reports in device pixels from its used style and layout data.
enum class used_dimension : int {
  horizontal_box_extras,  // left and right margins, borders and paddings
  horizontal_insets,      // left and right borders and paddings
  vertical_box_extras,
  vertical_insets,
  horizontal_insets_collapsed,  // paddings and, with collapsed borders, half of each border
  vertical_insets_collapsed,
  outer_width,  // margin-box width for the parent's width (0 for a float)
  min_content_width,
  max_content_width,
  min_content_height,
  max_content_height,
  min_width_px,  // the limits and sizes the style declares (keywords through the intrinsic sizes)
  max_width_px,
  width_px,
  min_height_px,
  max_height_px,
  height_px,
};

class layout_services {
 public:
  virtual ~layout_services() = default;
  // Chooses the element's layout class and gathers its layout children.
  virtual void measure(view* v, element* el) = 0;
  // After a height pass: places the positioned elements registered with the element.
  virtual void place_positioned_children(view* v, element* el) = 0;
  virtual int32_t used_width(view* v, element* el, int32_t available) = 0;
  virtual int32_t used_height(view* v, element* el, int32_t available) = 0;
  virtual int32_t min_width(view* v, element* el, int32_t base) = 0;
  virtual int32_t max_width(view* v, element* el, int32_t base) = 0;
  virtual int32_t min_height(view* v, element* el, int32_t base) = 0;
  virtual int32_t max_height(view* v, element* el, int32_t base) = 0;
  virtual int32_t preferred_width(view* v, element* el, int32_t base) = 0;
  // The height from the element's style, else its content's height at its current width.
  virtual int32_t preferred_height(view* v, element* el, int32_t base) = 0;
  virtual inset_limits resolve_horizontal_insets(view* v, element* el, layout_size base) = 0;
  virtual inset_limits resolve_vertical_insets(view* v, element* el, layout_size base) = 0;
  virtual void fit_into(view* v, element* el, layout_size available, layout_size limit) = 0;
  virtual void align_content_vertically(view* v, element* el) = 0;
  virtual void align_content_horizontally(view* v, element* el, int32_t inner_height) = 0;
  virtual bool has_fixed_size(element* el) = 0;
  // The flag is the collapsed-borders flag of the two collapsed forms.
  virtual int32_t dimension(view* v, element* el, used_dimension which, bool flag) = 0;
  // The width a child of the block flow takes in an available size (its horizontal insets are
  // resolved on the way).
  virtual int32_t fit_block_child_width(view*, element*, layout_size) { return 0; }

  // ---- what the element's re-layout, pagination and geometry operations ask of layout ----
  virtual bool relayout_in_place(view*, element*) { return false; }
  virtual void refresh_layout(view*, element*) {}
  // The page-break step of one element and its subtree on page k of the span; see
  // element::paginate. Answers the number of elements placed.
  virtual int32_t paginate(view*, element*, int32_t /*top*/, int32_t /*bottom*/, int32_t& /*break_top*/,
                           int32_t& /*break_bottom*/, int32_t& /*counter*/, int32_t /*page*/) {
    return 0;
  }
  // The height follows the content: unset, auto, none or an intrinsic keyword.
  virtual bool height_is_content_sized(view*, element*) { return true; }
  // Hidden overflow cuts text off along the axis.
  virtual bool overflow_clips_text(view*, element*, bool /*horizontal*/) { return false; }
  virtual bool fits_in_ancestors(view*, element*) { return true; }
  // The shift a relatively positioned element takes from its left/right and top/bottom offsets.
  virtual gool::point relative_shift(view*, element*) { return {}; }
  // Registers a positioned element with its positioning ancestor (once).
  virtual void attach_positioned(view*, element*) {}
  // Where the element's foreground image lies in its box; empty without one.
  virtual gool::rect foreground_image_rect(view*, element*) { return {}; }
};

void install_layout_services(layout_services* services);
// Null while none are installed: the element's layout operations then do nothing.
layout_services* installed_layout_services();

}  // namespace html
