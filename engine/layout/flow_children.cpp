/*
 * Answers what the flows ask about a child and moves its borders and paddings in and out of a
 * flex_list. For one axis a caller adds the leading pair, its other segments and the trailing
 * pair, distributes, then stores each pair back using the index at which it was added. Segments
 * run in visual order, so the border comes first on the leading side and last on the trailing
 * side. Each side adds exactly two segments, even when they are empty, which keeps those indices
 * predictable.
 */
#include "layout/flow_children.h"
#include <algorithm>
#include "layout/block_layout.h"
#include "layout/layout_style.h"

namespace html {

tool::array<tool::handle<element>> flow_children(element* container) {
  tool::array<tool::handle<element>> out;
  // A container without a child list gives an empty array, so callers can loop without a test.
  if (auto* kids = layout_children_of(container)) out = *kids;
  return out;
}

bool is_collapsed_child(view* v, element* child) {
  return style_of(v, child).visibility == VISIBILITY_COLLAPSE;
}

bool is_out_of_flow_child(view* v, element* child) {
  // The comparison relies on the order of the position constants: absolute and whatever ranks
  // above it leave the flow. A popup does so whatever its position, and is_dragged_child() reports
  // it as well.
  return position_of(style_of(v, child)) >= POSITION_ABSOLUTE || (child->state & state_bits::POPUP);
}

bool is_dragged_child(element* child) {
  return child->state & (state_bits::MOVING | state_bits::COPYING | state_bits::POPUP);
}

bool has_position(view* v, element* child) { return position_of(style_of(v, child)) >= POSITION_RELATIVE; }

int32_t horizontal_outer_extent(element* child) {
  const layout_data& d = *child->layout;
  return sat(int64_t(outer(d, 0)) + outer(d, 2));
}

int32_t vertical_outer_extent(element* child) {
  const layout_data& d = *child->layout;
  return sat(int64_t(outer(d, 1)) + outer(d, 3));
}

int32_t horizontal_box_insets(element* child) {
  // Margins are not part of this sum, unlike in horizontal_outer_extent().
  const layout_data& d = *child->layout;
  return sat(int64_t(d.borders[0]) + d.borders[2] + d.paddings[0] + d.paddings[2]);
}

int32_t vertical_box_insets(element* child) {
  const layout_data& d = *child->layout;
  return sat(int64_t(d.borders[1]) + d.borders[3] + d.paddings[1] + d.paddings[3]);
}

int32_t container_inner_insets(element* container, bool horizontal) {
  const layout_data& d = *container->layout;
  return horizontal ? sat(int64_t(inner(d, 0)) + inner(d, 2)) : sat(int64_t(inner(d, 1)) + inner(d, 3));
}

baseline_metrics child_baseline(element* child, int32_t height) {
  const layout_data& d = *child->layout;
  baseline_metrics m;
  // With 5 outside above, height 40 and 3 outside below, the ascent is 45 and the descent 3,
  // together the full margin box. A negative height counts as 0.
  m.ascent = sat(int64_t(outer(d, 1)) + std::max(height, 0));
  m.descent = outer(d, 3);
  return m;
}

bool is_rtl(view* v, element* container) { return style_of(v, container).direction == 1; }

// In these flows clear 1 acts before the child and 2 after it; 3 does both, so it answers true
// here and in clears_after(). An unset value reads as 0 and does neither.
bool clears_before(view* v, element* child) {
  int32_t c = kw_or(style_of(v, child).clear, 0);
  return c == 1 || c == 3;
}

bool clears_after(view* v, element* child) {
  int32_t c = kw_or(style_of(v, child).clear, 0);
  return c == 2 || c == 3;
}

namespace {

// Border and padding of one side: counted outside the box unless box-sizing takes them in.
void add_side(view* v, flex_list& fl, element* child, const inset_limits& lim, bool horizontal, bool leading,
              bool border_first) {
  const style& st = style_of(v, child);
  const layout_data& d = *child->layout;
  int side = horizontal ? (leading ? 0 : 2) : (leading ? 1 : 3);
  int bs = box_sizing(st, horizontal);
  // Limits come in leading and trailing pairs, borders from index 2 and paddings from 6, so k
  // picks the trailing one.
  int k = leading ? 0 : 1;
  auto border = [&] {
    int32_t mx = lim.v[2 + k];
    // A border that box-sizing takes into the box (2 and up) gets no weight here, or it would
    // stretch outside as well; add_inner_box_segments() gives it its weight instead. The padding
    // does the same from 1 up.
    fl.add(d.borders[side], mx, bs < 2 ? flex_weight(border_of(st, side)) : 0);
  };
  auto padding = [&] {
    int32_t mx = lim.v[6 + k];
    fl.add(d.paddings[side], mx, bs < 1 ? flex_weight(st.padding[side]) : 0);
  };
  if (border_first) {
    border();
    padding();
  } else {
    padding();
    border();
  }
}

void store_side(const flex_list& fl, int at, element* child, bool horizontal, bool leading) {
  layout_data& d = *child->layout;
  int side = horizontal ? (leading ? 0 : 2) : (leading ? 1 : 3);
  // Mirrors the order of add_side(): the leading pair is border, padding and the trailing pair
  // padding, border. Changing one order without the other swaps the two values.
  int bi = leading ? at : at + 1, pi = leading ? at + 1 : at;
  // Borders are narrowed to 16 bits, so 40000 is stored as 32767 instead of wrapping to a negative
  // width. An index past the list reads as 0 and would clear the side.
  d.borders[side] = int16_t(std::clamp(fl.value_at(bi), -32768, 32767));
  d.paddings[side] = fl.value_at(pi);
}

}  // namespace

void add_inner_box_segments(view* v, flex_list& fl, element* el, bool leading, bool horizontal) {
  const style& st = style_of(v, el);
  const layout_data& d = *el->layout;
  int side = horizontal ? (leading ? 0 : 2) : (leading ? 1 : 3);
  int bs = box_sizing(st, horizontal);
  int32_t no_max = UNDEF;
  auto border = [&] {
    // A border not counted inside the box still adds a segment of size 0 and weight 0, so the
    // padding stays at its expected index.
    fl.add(bs >= 2 ? d.insets_a[side] : 0, no_max, bs >= 2 ? flex_weight(border_of(st, side)) : 0);
  };
  auto padding = [&] { fl.add(bs >= 1 ? d.insets_b[side] : 0, no_max, bs >= 1 ? flex_weight(st.padding[side]) : 0); };
  if (leading) {
    border();
    padding();
  } else {
    padding();
    border();
  }
}

void store_inner_box_segments(view* v, const flex_list& fl, int at, element* el, bool leading, bool horizontal) {
  const style& st = style_of(v, el);
  layout_data& d = *el->layout;
  int side = horizontal ? (leading ? 0 : 2) : (leading ? 1 : 3);
  int bs = box_sizing(st, horizontal);
  int bi = leading ? at : at + 1, pi = leading ? at + 1 : at;
  // The conditions match those used when adding. Without them the zero of a placeholder segment
  // would overwrite the stored inset.
  if (bs >= 2) d.insets_a[side] = int16_t(std::clamp(fl.value_at(bi), -32768, 32767));
  if (bs >= 1) d.insets_b[side] = fl.value_at(pi);
}

void add_leading_box_segments(view* v, flex_list& fl, element* child, const inset_limits& lim, bool horizontal) {
  add_side(v, fl, child, lim, horizontal, true, true);
}

void add_trailing_box_segments(view* v, flex_list& fl, element* child, const inset_limits& lim, bool horizontal) {
  add_side(v, fl, child, lim, horizontal, false, false);
}

void store_leading_box_segments(view*, const flex_list& fl, int at, element* child, bool horizontal) {
  store_side(fl, at, child, horizontal, true);
}

void store_trailing_box_segments(view*, const flex_list& fl, int at, element* child, bool horizontal) {
  store_side(fl, at, child, horizontal, false);
}

}  // namespace html
