// What the layout classes read of an element's computed style, turned into device pixels and flex
// weights: one place for the undefined markers, the box-sizing rule per axis and the conversions,
// so that every pass reads the same numbers.
#pragma once
#include <algorithm>
#include <cstdint>
#include "dom/element.h"
#include "style/cascade/style.h"
#include "style/values/length_triple.h"

namespace html {

constexpr int32_t UNDEF = int32_t(0x80000000);
constexpr int32_t DEFINED_ZERO = int32_t(0x80000001);

// Undefined and the defined zero read as 0.
inline int32_t val(int32_t v) { return v == UNDEF || v == DEFINED_ZERO ? 0 : v; }
inline bool defined(int32_t v) { return v != UNDEF; }
// Sums and products of pixel values stay inside the 32-bit range (and off the undefined marker).
inline int32_t sat(int64_t v) { return int32_t(std::clamp<int64_t>(v, -0x7FFFFFF0ll, 0x7FFFFFF0ll)); }

// Keyword codes of a length (unit keyword).
enum length_keyword_code : int32_t {
  LK_NONE = 0,
  LK_MEDIUM = 5,
  LK_AUTO = 11,
  LK_INHERIT = 12,
  LK_MIN_CONTENT = 13,
  LK_MAX_CONTENT = 14,
};

// The computed style of the element (the null style while it has none).
const style& style_of(view* v, element* el);

inline bool is_keyword(const length_triple& l, int32_t code) {
  return l.unit() == tool::keyword && l.number() == code;
}
inline bool is_auto(const length_triple& l) { return is_keyword(l, LK_AUTO); }
inline bool is_flex(const length_triple& l) { return l.unit() == tool::flex; }
// The flex weight in thousandths, 0 for other lengths; never negative.
inline int32_t flex_weight(const length_triple& l) { return is_flex(l) ? std::max(l.number(), 0) : 0; }
inline bool kw_set(int32_t v) { return is_set(v); }
inline int32_t kw_or(int32_t v, int32_t def) { return is_set(v) ? v : def; }

// A length in device pixels for the element, rounded to nearest; percentages against the base
// (a zero or undefined base refers them to the parent's box). Undefined, flex and keyword lengths
// other than the border widths give 0.
int32_t to_px(view* v, element* el, const length_triple& l, layout_size base, bool horizontal);
// The same for the min part of a triple (0 without one) and the max part (undefined without one).
int32_t min_part_px(view* v, element* el, const length_triple& l, layout_size base, bool horizontal);
int32_t max_part_px(view* v, element* el, const length_triple& l, layout_size base, bool horizontal);
// Pixels or, for a flex length, its weight.
void to_px_flex(view* v, element* el, const length_triple& l, layout_size base, bool horizontal, int32_t& px,
                int32_t& weight);

// Box-sizing of an axis: 0 content-box, 1 padding-box, 2 border-box; unset: 1 for a scrolling
// overflow on that axis, else 0.
int box_sizing(const style& s, bool horizontal);
// The border width of a side when its style draws one (medium without a width), else an empty
// length.
length_triple border_of(const style& s, int side);
// The sum of the flex weights of the size, margins and borders of an axis, and of its paddings
// when box-sizing keeps them outside.
int32_t axis_flex_weight(const style& s, bool horizontal);

inline int32_t overflow_x(const style& s) { return kw_or(s.overflow_x, 0); }
inline int32_t overflow_y(const style& s) { return kw_or(s.overflow_y, 0); }
inline int32_t display_of(const style& s) { return s.display; }
inline bool displayed(const style& s) {
  return is_set(s.display) && s.display != DISPLAY_NONE && s.visibility != VISIBILITY_NONE;
}
inline int32_t position_of(const style& s) { return kw_or(s.position, 0); }

// Outer insets of a side: border + margin + padding outside the box.
inline int32_t outer(const layout_data& d, int side) {
  return sat(int64_t(d.borders[side]) + d.margins[side] + d.paddings[side]);
}
inline int32_t inner(const layout_data& d, int side) {
  return sat(int64_t(d.insets_a[side]) + d.insets_b[side]);
}
// The width of the margin box.
inline int32_t margin_box_width(const layout_data& d) { return sat(int64_t(outer(d, 0)) + d.width + outer(d, 2)); }

}  // namespace html
