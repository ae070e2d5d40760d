// What the row, column and stack flows read of their children: which children take room, the
// outer extents of a child's box, the baseline a child offers its row, and the segments that one
// side of a child's box adds to a flex_list. One place, so that the horizontal, wrapping and stack
// flows count and measure their children alike.
#pragma once
#include <cstdint>
#include "dom/element.h"
#include "layout/flex_list.h"

namespace html {

// The layout children as the flows walk them: a snapshot of handles, so that a child taken out of
// the list while a pass runs stays alive until the pass ends.
tool::array<tool::handle<element>> flow_children(element* container);

// Displayed with visibility "collapse": laid out, but it takes no room.
bool is_collapsed_child(view* v, element* child);
// Absolutely positioned, fixed or shown as a popup: out of the flow.
bool is_out_of_flow_child(view* v, element* child);
// Being moved or copied by a drag: the flows leave it out.
bool is_dragged_child(element* child);
// The child's position is anything but static: it registers with its positioning ancestor.
bool has_position(view* v, element* child);

// Margins, borders and paddings outside the box, per axis.
int32_t horizontal_outer_extent(element* child);
int32_t vertical_outer_extent(element* child);
// Left and right (or top and bottom) borders and paddings outside the box.
int32_t horizontal_box_insets(element* child);
int32_t vertical_box_insets(element* child);
// The inner borders and paddings of a container on both sides of an axis.
int32_t container_inner_insets(element* container, bool horizontal);

// A child's ascent and descent measured from the top and to the bottom of its margin box for a
// height: the bottom of the box is its baseline, as the vertical fitting aligns it.
struct baseline_metrics {
  int32_t ascent = 0;
  int32_t descent = 0;
};
baseline_metrics child_baseline(element* child, int32_t height);

// The right-to-left direction of a container.
bool is_rtl(view* v, element* container);
// Clear values of a child: starts a new row (or column) itself, or makes the next one start it.
bool clears_before(view* v, element* child);
bool clears_after(view* v, element* child);

// The segments of one side of a child along an axis (border and padding counted outside its box),
// with their flex weights and the limits its insets reported.
void add_leading_box_segments(view* v, flex_list& fl, element* child, const inset_limits& lim, bool horizontal);
void add_trailing_box_segments(view* v, flex_list& fl, element* child, const inset_limits& lim, bool horizontal);
// The container's own inner border and padding of one side of an axis (those box-sizing counts
// inside its box) as two segments, border outermost; nothing counted outside adds zero segments.
void add_inner_box_segments(view* v, flex_list& fl, element* container, bool leading, bool horizontal);
void store_inner_box_segments(view* v, const flex_list& fl, int at, element* container, bool leading,
                              bool horizontal);
// Stores the values of those segments back into the child's layout data.
void store_leading_box_segments(view* v, const flex_list& fl, int at, element* child, bool horizontal);
void store_trailing_box_segments(view* v, const flex_list& fl, int at, element* child, bool horizontal);

}  // namespace html
