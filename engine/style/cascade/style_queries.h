// Derived facts read from computed styles: whether two records draw differently, the used corner
// radii, the active style set, the content alignments.
#pragma once
#include <cstdint>
#include "base/string.h"
#include "style/cascade/style.h"

namespace html {

// True when the two records differ in anything drawing depends on.
bool style_needs_redraw(const style& a, const style& b);
// The record lets the element draw beyond its box and its children's boxes, wherever layout put
// them: a transform, positioning, a filter or a text shadow.
bool style_draws_anywhere(const style& s);
// True when the two records differ in how far the element or its subtree may draw from where layout
// put them (what can draw anywhere, box shadows, visibility, clipping), which layout itself does
// not follow.
bool ink_reach_differs(const style& a, const style& b);
// Cached hashes first (both known and different), then counts, then entries first to last.
bool value_lists_differ(const symbol_value_list& a, const symbol_value_list& b);
// Flow kinds folded, then the parameters by name and arguments.
bool flow_differs(const tool::function_value* pa, int32_t ka, const tool::function_value* pb, int32_t kb);

struct corner {
  int32_t x = 0, y = 0;
};
// Scales all radii down by one factor when two corners along an edge do not fit its length.
void scale_corner_radii(int32_t width, int32_t height, corner corners[4]);
// The corner radii in device pixels (top-left, top-right, bottom-right, bottom-left) for a box of
// the given size; true when some corner is rounded. Corners without a radius stay as given.
bool used_border_radii(const style& s, const pixel_resolver& px, int32_t width, int32_t height,
                       corner corners[4]);

// The style-set name that applies: the base set when the appearance is "none".
tool::string active_style_set(const style& s);
// 1 left, 2 centre, 3 right, after direction and mirroring.
int32_t content_horizontal_alignment(const style& s);
// 1 top, 2 middle, 3 bottom; or the vertical-align code it falls back to.
int32_t content_vertical_alignment(const style& s);

}  // namespace html
