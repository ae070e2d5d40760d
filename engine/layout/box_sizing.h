// Sizing of one element's box, shared by every layout class: its insets in pixels, the width and
// height it takes for an available size, its limits, the width a child of the block flow gets
// (flex margins centre it), the alignment of a container's content, and the placement of
// positioned boxes inside their containing block.
#pragma once
#include <cstdint>
#include "dom/element.h"
#include "graphics/geom.h"

namespace html {

inset_limits resolve_insets(view* v, element* el, layout_size base, bool horizontal);
// Fills the intrinsic widths when either is undefined.
void ensure_intrinsic_widths(view* v, element* el);
int32_t used_width_of(view* v, element* el, int32_t available);
int32_t used_height_of(view* v, element* el, int32_t available);
int32_t min_width_of(view* v, element* el, int32_t base);
int32_t max_width_of(view* v, element* el, int32_t base);
// The narrowest an element asks its container for: its minimum width held to its maximum width,
// unless its min-width says more.
int32_t min_width_within_max_of(view* v, element* el, int32_t base);
int32_t min_height_of(view* v, element* el, int32_t base);
int32_t max_height_of(view* v, element* el, int32_t base);
int32_t preferred_width_of(view* v, element* el, int32_t base);
// The height the style gives (a length, or min- or max-content), else the content's height at the
// width the element has.
int32_t preferred_height_of(view* v, element* el, int32_t base);
bool has_fixed_size_of(element* el);

// The width of a child of the block flow for the available size; writes its horizontal insets.
int32_t fit_block_child_width(view* v, element* child, layout_size available);

// Effective content alignment of a container: left 1, center 2, right 3; top 1, middle 2,
// bottom 3.
int content_horizontal_align(view* v, element* el);
int content_vertical_align(view* v, element* el);
void align_content_vertically_of(view* v, element* el);
void align_content_horizontally_of(view* v, element* el, int32_t inner_height);

// The nearest ancestor that positions the element (relative or more), else the topmost one.
element* positioning_ancestor(view* v, element* el);
// Records a positioned element with its positioning ancestor, once.
void register_positioned(view* v, element* el);
// Settles the size of a positioned element and answers its place in the container's box.
gool::point place_positioned_box(view* v, element* container, element* el);
// Places every element registered with the container.
void place_positioned_children_of(view* v, element* container);

}  // namespace html
