// Where each layout child of a block draws, subtree and all, on the vertical axis: painting and hit
// testing find the children that meet a band or a point by two binary searches instead of visiting
// every child, which keeps a wheel step over a long document cheap.
//
// A child's extent is its border box with its outer shadows and its scroll extent, joined with its
// descendants' extents (a clipping child stops at its clip). A subtree that can draw anywhere — a
// transform, positioning, a filter, a text shadow, an animation, positioned descendants it draws —
// reaches everywhere, so it is never culled. The record is kept on the block and stands until the
// layout or ink epoch moves (see dom/layout_data.h).
#pragma once
#include <cstdint>
#include "dom/element.h"
#include "style/cascade/style_queries.h"

namespace html {

// The children of a block whose extents may meet a vertical band.
struct children_band {
  int first = 0, last = 0;  // the children [first, last) may meet it; the rest do not
  // The child may meet the band [top, bottom) of the block's child coordinates (its content
  // origin, before scrolling).
  bool meets(int child, int32_t top, int32_t bottom) const;
  const class children_ink* ink = nullptr;
};

// The children of the block that may meet the band [top, bottom) of its child coordinates; false
// (and nothing found) for an element with few layout children, which is walked whole.
bool children_meeting(view* v, element* block, int32_t top, int32_t bottom, children_band& out);

}  // namespace html
