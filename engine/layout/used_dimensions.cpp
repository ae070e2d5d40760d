/*
 * Answers a single dimension of an element from its style, running layout first where the answer
 * depends on content. used_dimension_of picks the case: box extras are summed from converted
 * paddings, borders and margins, while sizes and limits go through `declared`, which hands the
 * content keywords on to content_size. Sides are numbered so that 0 and 2 lie on the horizontal
 * axis and 1 and 3 on the vertical one. Sums are made in 64 bits and saturated at the end.
 */
#include "layout/used_dimensions.h"
#include <algorithm>
#include "layout/box_sizing.h"
#include "layout/layout_style.h"

namespace html {

namespace {

// A padding counts with content-box sizing, a border (medium without a width) unless border-box.
int32_t used_padding(view* v, element* el, const style& st, int side) {
  // Any box sizing other than content-box already includes the padding in the declared size, so it
  // counts as 0 here and is not added twice.
  if (box_sizing(st, side == 0 || side == 2) != 0) return 0;
  return std::max(to_px(v, el, st.padding[side], {}, side == 0 || side == 2), 0);
}

int32_t used_border(view* v, element* el, const style& st, int side) {
  if (box_sizing(st, side == 0 || side == 2) == 2) return 0;
  return std::max(to_px(v, el, border_of(st, side), {}, side == 0 || side == 2), 0);
}

int32_t insets(view* v, element* el, const style& st, bool horizontal, bool margins) {
  int a = horizontal ? 0 : 1, b = horizontal ? 2 : 3;
  int64_t s = int64_t(used_padding(v, el, st, a)) + used_padding(v, el, st, b) + used_border(v, el, st, a) +
              used_border(v, el, st, b);
  // Margins are not clamped at 0 as paddings and borders are, so negative margins can bring the
  // sum below zero.
  if (margins)
    s += int64_t(to_px(v, el, st.margin[a], {}, horizontal)) + to_px(v, el, st.margin[b], {}, horizontal);
  return sat(s);
}

int32_t collapsed(view* v, element* el, const style& st, bool horizontal, bool half_borders) {
  int a = horizontal ? 0 : 1, b = horizontal ? 2 : 3;
  int64_t s = int64_t(used_padding(v, el, st, a)) + used_padding(v, el, st, b);
  int32_t ba = used_border(v, el, st, a), bb = used_border(v, el, st, b);
  // Halving gives the odd pixel to the trailing side: borders of 3 and 3 count as 1 and 2. Two
  // neighbouring boxes thus cover a shared border of 3 exactly once.
  s += half_borders ? int64_t(ba / 2) + bb / 2 + bb % 2 : int64_t(ba) + bb;
  return sat(s);
}

int32_t content_size(view* v, element* el, used_dimension which) {
  el->ensure_layout(v);
  // The shared default layout data means the element has no layout of its own, so there is nothing
  // to measure.
  if (el->layout == layout_data::default_instance()) return 0;
  layout_data& d = *el->layout;
  switch (which) {
    case used_dimension::min_content_width:
    case used_dimension::max_content_width:
      ensure_intrinsic_widths(v, el);
      return val(which == used_dimension::min_content_width ? d.min_width : d.max_width);
    default:
      // Content heights depend on the width, so when they are not known the element is laid out
      // again at its present width to produce them.
      if (!defined(d.min_height) || !defined(d.max_height)) el->set_width(v, d.width);
      return val(which == used_dimension::min_content_height ? d.min_height : d.max_height);
  }
}

// A declared size or limit: the intrinsic sizes for the keywords, else pixels; `undefined` for an
// undefined length.
int32_t declared(view* v, element* el, const length_triple& l, bool horizontal, int32_t undefined) {
  // An undefined length answers with the caller's neutral value: 0 for a minimum, the largest
  // integer for a maximum. `auto` is treated as min-content on both axes, unlike the max-content
  // keyword that shares its branch.
  if (l.is_undefined()) return undefined;
  if (is_keyword(l, LK_MIN_CONTENT))
    return content_size(v, el,
                        horizontal ? used_dimension::min_content_width : used_dimension::min_content_height);
  if (is_keyword(l, LK_MAX_CONTENT) || is_auto(l))
    return content_size(
        v, el,
        horizontal ? (is_auto(l) ? used_dimension::min_content_width : used_dimension::max_content_width)
                   : (is_auto(l) ? used_dimension::min_content_height : used_dimension::max_content_height));
  return to_px(v, el, l, {}, horizontal);
}

}  // namespace

// `flag` matters to the two collapsed cases alone, where it asks for half borders. A null element
// answers 0.
int32_t used_dimension_of(view* v, element* el, used_dimension which, bool flag) {
  if (!el) return 0;
  const style& st = style_of(v, el);
  switch (which) {
    case used_dimension::horizontal_box_extras:
      return insets(v, el, st, true, true);
    case used_dimension::horizontal_insets:
      return insets(v, el, st, true, false);
    case used_dimension::vertical_box_extras:
      return insets(v, el, st, false, true);
    case used_dimension::vertical_insets:
      return insets(v, el, st, false, false);
    case used_dimension::horizontal_insets_collapsed:
      return collapsed(v, el, st, true, flag);
    case used_dimension::vertical_insets_collapsed:
      return collapsed(v, el, st, false, flag);
    case used_dimension::outer_width: {
      // A floated element reports no outer width.
      if (st.get_float() == 1 || st.get_float() == 2) return 0;
      element* p = el->parent_ptr();
      // The parent's current layout width is the base for the used width; without a parent the
      // base is 0.
      int32_t cw = p ? p->layout->width : 0;
      return sat(int64_t(insets(v, el, st, true, true)) + used_width_of(v, el, cw));
    }
    case used_dimension::min_content_width:
    case used_dimension::max_content_width:
    case used_dimension::min_content_height:
    case used_dimension::max_content_height:
      return content_size(v, el, which);
    case used_dimension::min_width_px:
      el->ensure_layout(v);
      return declared(v, el, st.min_width, true, 0);
    case used_dimension::max_width_px:
      el->ensure_layout(v);
      return declared(v, el, st.max_width, true, 0x7FFFFFFF);
    case used_dimension::width_px:
      el->ensure_layout(v);
      // Without a declared width the minimum width stands in for it, and 0 when that is undefined
      // too.
      return st.width.is_undefined() ? declared(v, el, st.min_width, true, 0)
                                     : declared(v, el, st.width, true, 0);
    case used_dimension::min_height_px:
      el->ensure_layout(v);
      return declared(v, el, st.min_height, false, 0);
    case used_dimension::max_height_px:
      el->ensure_layout(v);
      return declared(v, el, st.max_height, false, 0x7FFFFFFF);
    case used_dimension::height_px:
      el->ensure_layout(v);
      // Without a declared height the answer is the larger of the declared minimum and the
      // min-content height: a minimum of 40 over content of 65 gives 65.
      if (st.height.is_undefined())
        return std::max(declared(v, el, st.min_height, false, 0),
                        content_size(v, el, used_dimension::min_content_height));
      return declared(v, el, st.height, false, 0);
  }
  return 0;
}

}  // namespace html
