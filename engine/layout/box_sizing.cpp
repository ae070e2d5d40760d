/*
 * Turns style lengths into pixel insets, sizes and places, kept in the element's layout record,
 * which is the state these functions share. Insets come first: resolve_insets writes them, and the
 * fitting of a block child or a positioned box may then overwrite them with flexed shares from a
 * seven-slot flex_list. Intrinsic widths are filled on demand, while content heights depend on a
 * layout at the current width, so a width has to be settled before a height is asked for.
 * Positioned boxes are first registered with an ancestor and later sized and placed against that
 * ancestor's padding area.
 */
#include "layout/box_sizing.h"
#include <algorithm>
#include "layout/block_image.h"
#include "layout/flex_list.h"
#include "layout/layout_style.h"
#include "layout/positioned_list.h"
#include "layout/table_structure.h"

namespace html {

namespace {

// Elements without a layout of their own point at one shared default record, so code that writes
// insets or offsets tests this first; a write there would show up in unrelated elements.
bool has_own_layout(element* el) { return el && el->layout != layout_data::default_instance(); }

// A length that converts to pixels by itself (not undefined, flex, a keyword or a percentage of
// an unknown base).
bool is_plain_length(const length_triple& l) {
  // A percentage passes this test, so callers that must not resolve one against a zero base check
  // the unit and the base themselves.
  if (l.is_undefined() || is_flex(l)) return false;
  return l.unit() != tool::keyword;
}

// Borders are narrowed to int16_t; clamping first makes 40000 become 32767, where a bare cast
// would wrap to a negative border.
int32_t clamp16(int32_t v) { return std::clamp(v, -32768, 32767); }

}  // namespace

// Handles one axis per call, so both axes need a call, each with its own base. The pixel values go
// into the layout record, and the returned limits stay UNDEF throughout when the element has no
// layout of its own.
inset_limits resolve_insets(view* v, element* el, layout_size base, bool horizontal) {
  inset_limits r;
  for (int32_t& x : r.v) x = UNDEF;
  if (!has_own_layout(el)) return r;
  const style& st = style_of(v, el);
  layout_data& d = *el->layout;
  // Sides are indexed left 0, top 1, right 2, bottom 3.
  int a = horizontal ? 0 : 1, b = horizontal ? 2 : 3;
  d.margins[a] = to_px(v, el, st.margin[a], base, horizontal);
  d.margins[b] = to_px(v, el, st.margin[b], base, horizontal);
  r.v[0] = max_part_px(v, el, st.margin[a], base, horizontal);
  r.v[1] = max_part_px(v, el, st.margin[b], base, horizontal);
  int bs = box_sizing(st, horizontal);
  // Paddings and borders are floored at zero, but margins above keep their sign, since a negative
  // margin is legal.
  int32_t pa = std::max(to_px(v, el, st.padding[a], base, horizontal), 0);
  int32_t pb = std::max(to_px(v, el, st.padding[b], base, horizontal), 0);
  int32_t pma = max_part_px(v, el, st.padding[a], base, horizontal);
  int32_t pmb = max_part_px(v, el, st.padding[b], base, horizontal);
  // Padding lands either in paddings (outside the styled size) or in insets_b (inside it), and the
  // other pair is zeroed so that it is not counted twice and no value from an earlier box-sizing
  // lingers.
  if (bs < 1) {
    d.paddings[a] = pa, d.paddings[b] = pb, d.insets_b[a] = d.insets_b[b] = 0;
    r.v[6] = pma, r.v[7] = pmb, r.v[8] = r.v[9] = 0;
  } else {
    d.insets_b[a] = pa, d.insets_b[b] = pb, d.paddings[a] = d.paddings[b] = 0;
    r.v[6] = r.v[7] = 0, r.v[8] = pma, r.v[9] = pmb;
  }
  length_triple ba = border_of(st, a), bb = border_of(st, b);
  int16_t wa = int16_t(clamp16(std::max(to_px(v, el, ba, base, horizontal), 0)));
  int16_t wb = int16_t(clamp16(std::max(to_px(v, el, bb, base, horizontal), 0)));
  int32_t bma = max_part_px(v, el, ba, base, horizontal), bmb = max_part_px(v, el, bb, base, horizontal);
  // Borders move inside one step later than paddings: with bs 1 the padding is an inner inset
  // while the border still lies outside, and with bs 2 both are inside.
  if (bs < 2) {
    d.borders[a] = wa, d.borders[b] = wb, d.insets_a[a] = d.insets_a[b] = 0;
    r.v[2] = bma, r.v[3] = bmb, r.v[4] = r.v[5] = 0;
  } else {
    d.insets_a[a] = wa, d.insets_a[b] = wb, d.borders[a] = d.borders[b] = 0;
    r.v[2] = r.v[3] = 0, r.v[4] = bma, r.v[5] = bmb;
  }
  // Runs once both sides of the axis are written. The limits in r are not passed on, so they stay
  // as the style gave them.
  adjust_table_insets(v, el, horizontal);
  return r;
}

void ensure_intrinsic_widths(view* v, element* el) {
  if (!has_own_layout(el)) return;
  if (!defined(el->layout->min_width) || !defined(el->layout->max_width)) el->calc_intrinsic_widths(v);
}

// Starts from a shrink-to-fit width, lets a keyword or length replace it, then applies the
// overflow rule and the limits. A flex or undefined width keeps the shrink-to-fit value.
int32_t used_width_of(view* v, element* el, int32_t a) {
  ensure_intrinsic_widths(v, el);
  const style& st = style_of(v, el);
  const layout_data& d = *el->layout;
  int32_t imin = val(d.min_width), imax = val(d.max_width);
  int32_t avail = val(a);
  int32_t outer_h = sat(int64_t(outer(d, 0)) + outer(d, 2));
  // Fills the available room but stays between the intrinsic widths: with intrinsic 50 and 300,
  // 200 available and 20 of outer insets, min(300, 180) gives 180; with only 60 available the
  // result is 50.
  int32_t def = std::max(std::min(imax, sat(int64_t(avail) - outer_h)), imin);
  int32_t w = def;
  const length_triple& lw = st.width;
  if (is_keyword(lw, LK_MIN_CONTENT))
    w = imin;
  else if (is_keyword(lw, LK_MAX_CONTENT))
    w = imax;
  else if (is_plain_length(lw))
    w = to_px(v, el, lw, {}, true);
  int32_t mn = 0, mx = INT32_MAX;
  const length_triple& lmin = st.min_width;
  if (is_auto(lmin) || is_keyword(lmin, LK_MIN_CONTENT))
    mn = imin;
  else if (is_keyword(lmin, LK_MAX_CONTENT))
    mn = imax;
  else if (is_plain_length(lmin))
    mn = to_px(v, el, lmin, {}, true);
  const length_triple& lmax = st.max_width;
  if (is_auto(lmax))
    mx = avail;
  else if (is_keyword(lmax, LK_MIN_CONTENT))
    mx = imin;
  else if (is_keyword(lmax, LK_MAX_CONTENT))
    mx = imax;
  else if (is_plain_length(lmax))
    mx = to_px(v, el, lmax, {}, true);
  // Raised before the limits are applied, so a max-width can still cut the box below its intrinsic
  // minimum.
  if (overflow_x(st) == -1) w = std::max(w, imin);
  // The minimum is applied last and so wins a conflict: w 200, mx 150 and mn 180 give 180.
  return std::max(std::min(w, mx), mn);
}

int32_t used_height_of(view* v, element* el, int32_t a) {
  if (!has_own_layout(el)) return 0;
  ensure_intrinsic_widths(v, el);
  // An undefined min_height means the content has no height yet, so it is laid out at the width
  // the element already has. Callers that change the width must do so before coming here.
  if (!defined(el->layout->min_height)) el->layout_width(v, el->layout->width);
  const style& st = style_of(v, el);
  const layout_data& d = *el->layout;
  int32_t ch = val(d.min_height), mch = defined(d.max_height) ? d.max_height : ch;
  int32_t h = ch;
  const length_triple& lh = st.height;
  // For a flex height, oy of 0 or less keeps the content height, while a larger value gives 0 and
  // leaves the result to the minimum below.
  int32_t oy = overflow_y(st);
  if (is_keyword(lh, LK_MIN_CONTENT))
    h = ch;
  else if (is_keyword(lh, LK_MAX_CONTENT))
    h = mch;
  else if (is_flex(lh))
    h = (oy <= 0) ? ch : 0;
  else if (is_plain_length(lh))
    h = to_px(v, el, lh, {}, false);
  // With a layout parent, a percentage limit against a zero base is skipped, leaving mn at 0 and
  // mx unbounded; resolved to zero, a maximum would collapse the box.
  bool has_parent = el->layout_parent_ptr() != nullptr;
  int32_t mn = 0, mx = INT32_MAX;
  const length_triple& lmin = st.min_height;
  if (is_auto(lmin) || is_keyword(lmin, LK_MIN_CONTENT))
    mn = ch;
  else if (is_keyword(lmin, LK_MAX_CONTENT))
    mn = mch;
  else if (is_plain_length(lmin) && !(lmin.unit() == tool::percent && has_parent && val(a) == 0))
    mn = to_px(v, el, lmin, {}, false);
  // An auto maximum is the max-content height, so it also cuts an explicit height: 500 over
  // content of 300 gives 300.
  const length_triple& lmax = st.max_height;
  if (is_auto(lmax) || is_keyword(lmax, LK_MAX_CONTENT))
    mx = mch;
  else if (is_keyword(lmax, LK_MIN_CONTENT))
    mx = ch;
  else if (is_plain_length(lmax) && !(lmax.unit() == tool::percent && has_parent && val(a) == 0))
    mx = to_px(v, el, lmax, {}, false);
  if (oy == -1) h = std::max(h, ch);
  return std::max(std::min(h, mx), mn);
}

// A width in the style replaces the intrinsic minimum, even downwards, and min-width can then only
// raise it: intrinsic 80, width 50 and min-width 60 give 60. A percentage width is left out, as it
// depends on the container that is asking.
int32_t min_width_of(view* v, element* el, int32_t base) {
  if (!has_own_layout(el)) return 0;
  ensure_intrinsic_widths(v, el);
  const style& st = style_of(v, el);
  int32_t r = val(el->layout->min_width);
  if (is_plain_length(st.width) && st.width.unit() != tool::percent)
    r = to_px(v, el, st.width, {base, 0}, true);
  if (is_plain_length(st.min_width)) r = std::max(r, to_px(v, el, st.min_width, {base, 0}, true));
  return r;
}

// When the maximum is below the minimum, the maximum wins unless min-width itself asks for more:
// minimum 120 and maximum 100 give 100, or 110 with a min-width of 110.
int32_t min_width_within_max_of(view* v, element* el, int32_t base) {
  int32_t mn = el->min_width(v, base), mx = el->max_width(v, base);
  if (!defined(mx) || mx >= mn) return mn;
  const style& st = style_of(v, el);
  return std::max(mx, is_plain_length(st.min_width) ? to_px(v, el, st.min_width, {base, 0}, true) : 0);
}

// UNDEF means no limit. Without a usable max-width, a given width acts as its own ceiling, raised
// to the minimum: width 50 with min-width 70 gives 70. Percentages of a zero base are passed over,
// so they don't become a limit of 0.
int32_t max_width_of(view* v, element* el, int32_t base) {
  if (!has_own_layout(el)) return UNDEF;
  const style& st = style_of(v, el);
  if (is_plain_length(st.max_width) && !(st.max_width.unit() == tool::percent && val(base) == 0))
    return to_px(v, el, st.max_width, {base, 0}, true);
  if (is_keyword(st.max_width, LK_MIN_CONTENT) || is_keyword(st.max_width, LK_MAX_CONTENT)) {
    ensure_intrinsic_widths(v, el);
    return val(is_keyword(st.max_width, LK_MIN_CONTENT) ? el->layout->min_width : el->layout->max_width);
  }
  if (is_plain_length(st.width) && !(st.width.unit() == tool::percent && val(base) == 0))
    return std::max(to_px(v, el, st.width, {base, 0}, true), min_width_of(v, el, base));
  return UNDEF;
}

// The content height plays no part here: without a usable height or min-height the answer is 0,
// and no layout is triggered.
int32_t min_height_of(view* v, element* el, int32_t base) {
  if (!has_own_layout(el)) return 0;
  const style& st = style_of(v, el);
  int32_t r = 0;
  if (is_plain_length(st.height) && st.height.unit() != tool::percent)
    r = to_px(v, el, st.height, {0, base}, false);
  if (is_plain_length(st.min_height) && !(st.min_height.unit() == tool::percent && val(base) == 0))
    r = std::max(r, to_px(v, el, st.min_height, {0, base}, false));
  return r;
}

// As with widths, a given height is its own ceiling unless the minimum is higher: height 100 with
// min-height 140 gives 140.
int32_t max_height_of(view* v, element* el, int32_t base) {
  if (!has_own_layout(el)) return UNDEF;
  const style& st = style_of(v, el);
  if (is_plain_length(st.max_height) && !(st.max_height.unit() == tool::percent && val(base) == 0))
    return to_px(v, el, st.max_height, {0, base}, false);
  if (is_plain_length(st.height) && !(st.height.unit() == tool::percent && val(base) == 0))
    return std::max(to_px(v, el, st.height, {0, base}, false), min_height_of(v, el, base));
  return UNDEF;
}

// A keyword or length is answered as it stands, without min-width or max-width applied; the limits
// count only on the fallback through used_width_of.
int32_t preferred_width_of(view* v, element* el, int32_t base) {
  if (!has_own_layout(el)) return 0;
  const style& st = style_of(v, el);
  if (is_keyword(st.width, LK_MIN_CONTENT) || is_keyword(st.width, LK_MAX_CONTENT)) {
    ensure_intrinsic_widths(v, el);
    return val(is_keyword(st.width, LK_MIN_CONTENT) ? el->layout->min_width : el->layout->max_width);
  }
  if (is_plain_length(st.width)) return to_px(v, el, st.width, {base, 0}, true);
  return used_width_of(v, el, base);
}

int32_t preferred_height_of(view* v, element* el, int32_t base) {
  if (!has_own_layout(el)) return 0;
  ensure_intrinsic_widths(v, el);
  // The content height read at the end must exist first, and it belongs to the width the element
  // has now.
  if (!defined(el->layout->min_height)) el->layout_width(v, el->layout->width);
  const style& st = style_of(v, el);
  const layout_data& d = *el->layout;
  if (is_keyword(st.height, LK_MAX_CONTENT) && defined(d.max_height)) return d.max_height;
  if (is_plain_length(st.height) && !(st.height.unit() == tool::percent && val(base) == 0))
    return to_px(v, el, st.height, {0, base}, false);
  return val(d.min_height);
}

// Popups and airborn elements count as fixed at once. Others need complete intrinsic sizes, a box
// equal to the one last reported, and a style that makes neither dimension relative.
bool has_fixed_size_of(element* el) {
  if (!el || !has_own_layout(el)) return false;
  if (el->state & state_bits::POPUP) return true;
  if (el->airborn) return true;
  const layout_data& d = *el->layout;
  if (!defined(d.min_width) || !defined(d.min_height) || !defined(d.max_width) || !defined(d.max_height))
    return false;
  if (d.box_width != d.reported_width || d.box_height != d.reported_height) return false;
  const style& st = style_of(nullptr, el);
  // One relative dimension is enough to refuse: an absolute width with a percentage height answers
  // false.
  auto relative = [](const length_triple& l) {
    uint32_t u = l.unit();
    return u == 0 || u == tool::percent || u == tool::flex || (u >= 15 && u <= 21);
  };
  return !relative(st.width) && !relative(st.height);
}

// Gathers a base width c, a ceiling t (UNDEF for none) and a flex weight f from the style, clamps
// c between minimum and ceiling, then shares the slot between the box and its insets. The width is
// returned, not set on the child, but the child's horizontal insets are already changed.
int32_t fit_block_child_width(view* v, element* child, layout_size avail) {
  child->ensure_layout(v);
  const style& st = style_of(v, child);
  int32_t w = val(avail.w);
  resolve_insets(v, child, {w, val(avail.h)}, true);
  layout_data& d = *child->layout;
  int32_t pos = position_of(st);
  bool floated = st.get_float() == 1 || st.get_float() == 2;
  int32_t disp = st.display;
  int32_t c = 0, t = UNDEF, f = 0;
  bool min_from_intrinsic = false;
  // Read after resolve_insets, because before it the record still holds the insets of an earlier
  // layout.
  int32_t outer_h = sat(int64_t(outer(d, 0)) + outer(d, 2));
  // The ceiling is never below the content width, so an inline block wider than its slot is not
  // cut here: slot 200, insets 20 and content 250 leave c and t at 250.
  auto shrink_to_fit = [&] {
    ensure_intrinsic_widths(v, child);
    c = val(d.max_width);
    t = std::max(sat(int64_t(w) - outer_h), c);
  };
  const length_triple& lw = st.width;
  if (is_keyword(lw, LK_MIN_CONTENT)) {
    ensure_intrinsic_widths(v, child);
    c = val(d.min_width);
  } else if (is_keyword(lw, LK_MAX_CONTENT)) {
    ensure_intrinsic_widths(v, child);
    c = val(d.max_width);
  } else if (is_flex(lw)) {
    f = flex_weight(lw);
    if (floated) {
      ensure_intrinsic_widths(v, child);
      t = sat(int64_t(val(d.max_width)) - outer_h);
    }
  } else if (is_plain_length(lw) && !(lw.unit() == tool::percent && w == 0)) {
    c = to_px(v, child, lw, {w, val(avail.h)}, true);
  } else if (pos < 2 && !floated) {
    // Reached by widths that are neither usable lengths nor handled keywords, including a
    // percentage of a zero slot, which is treated as if no width were given.
    ensure_intrinsic_widths(v, child);
    // A replaced image keeps its natural width, as an inline block does.
    switch (is_replaced_image(st) ? DISPLAY_INLINE_BLOCK : disp) {
      case DISPLAY_BLOCK:
      case DISPLAY_LIST_ITEM:
        // A zero base with a weight lets the box take what the fixed insets leave: a slot of 300
        // with two margins of 20 leaves 260.
        f = 1000;
        break;
      case DISPLAY_TABLE:
        // A table also takes part in the sharing, but its content width is the ceiling, so it
        // doesn't stretch to the slot as a block does.
        f = 1000, t = val(d.max_width), min_from_intrinsic = true;
        break;
      case DISPLAY_TABLE_CELL:
        f = 1000, min_from_intrinsic = true;
        t = std::min(val(d.max_width),
                     sat(int64_t(w) - d.borders[0] - d.borders[2] - d.paddings[0] - d.paddings[2]));
        break;
      case DISPLAY_INLINE_BLOCK:
        shrink_to_fit();
        break;
      default:
        break;
    }
  } else {
    shrink_to_fit();
  }
  // Minimum.
  int32_t r = 0;
  const length_triple& lmin = st.min_width;
  if (is_auto(lmin) || is_keyword(lmin, LK_MIN_CONTENT)) {
    ensure_intrinsic_widths(v, child);
    r = val(d.min_width);
  } else if (is_keyword(lmin, LK_MAX_CONTENT)) {
    ensure_intrinsic_widths(v, child);
    r = val(d.max_width);
  } else if (is_plain_length(lmin) && !(lmin.unit() == tool::percent && w == 0)) {
    r = to_px(v, child, lmin, {w, val(avail.h)}, true);
  } else if (lmin.is_undefined()) {
    // Without a min-width, tables and cells are held to their intrinsic minimum, as is a box whose
    // overflow_x is -1; others may shrink to zero.
    r = min_from_intrinsic ? val(d.min_width) : 0;
    if (overflow_x(st) == -1) r = val(d.min_width);
  }
  // Maximum.
  const length_triple& lmax = st.max_width;
  // An auto maximum stops floats, tables and boxes with a flex margin at their content width,
  // which leaves room for the margins to take. Other boxes may fill the slot less their insets.
  if (is_auto(lmax)) {
    t = floated || disp == DISPLAY_TABLE || flex_weight(st.margin[0]) || flex_weight(st.margin[2])
            ? val(d.max_width)
            : sat(int64_t(w) - outer_h);
  } else if (is_keyword(lmax, LK_MIN_CONTENT)) {
    t = val(d.min_width);
  } else if (is_keyword(lmax, LK_MAX_CONTENT)) {
    t = val(d.max_width);
  } else if (is_plain_length(lmax)) {
    t = to_px(v, child, lmax, {w, val(avail.h)}, true);
  } else if (lmax.is_undefined() && floated) {
    // Here a float does get cut to the slot, undoing the generous ceiling of shrink_to_fit: slot
    // 200, insets 20 and content 250 give 180.
    t = std::min(std::max(val(d.max_width), c), sat(int64_t(w) - outer_h));
  }
  // std::clamp needs a low bound not above the high one, so a ceiling at or below the minimum
  // takes the other branch and the minimum wins: r 100 and t 80 give 100.
  if (!defined(t) || r < t)
    c = std::clamp(c, r, defined(t) ? std::max(t, r) : INT32_MAX);
  else
    c = r;
  // Inline content of a text block takes its width as it is.
  if (element* lp = child->layout_parent_ptr(); lp && lp->flow_kind() == 10) return c;
  element* container = child->layout_parent_ptr();
  int kind = container ? container->flow_kind() : 0;
  // Flex margins, borders and paddings get a share only in these flow kinds, and a child without a
  // layout parent counts as kind 0. Elsewhere the sides keep their pixel bases and only the box's
  // own weight counts.
  bool weighted = kind == 0 || kind == 1 || kind == 9 || kind == 14;
  flex_list fl(7);
  int bs = box_sizing(st, true);
  int32_t no_max = UNDEF;
  auto add_side = [&](int32_t base, const length_triple& l, bool counts) {
    fl.add(base, no_max, weighted && counts ? flex_weight(l) : 0);
  };
  // The order of these calls fixes the slot numbers read back below: margin 0, border 1, padding
  // 2, box 3, then padding, border and margin as 4 to 6. Padding has a weight only when bs is 0,
  // because otherwise it sits in insets_b and its slot here is zero.
  add_side(d.margins[0], st.margin[0], true);
  add_side(d.borders[0], border_of(st, 0), true);
  add_side(d.paddings[0], st.padding[0], bs == 0);
  fl.add(c, t, f);
  add_side(d.paddings[2], st.padding[2], bs == 0);
  add_side(d.borders[2], border_of(st, 2), true);
  add_side(d.margins[2], st.margin[2], true);
  // With no weight anywhere nothing is shared out: the resolved insets stand, and the box may fall
  // short of the slot or overflow it.
  if (fl.total_weight > 0) {
    fl.distribute(w, false);
    d.margins[0] = fl.value_at(0);
    d.borders[0] = int16_t(clamp16(fl.value_at(1)));
    d.paddings[0] = fl.value_at(2);
    c = fl.value_at(3);
    d.paddings[2] = fl.value_at(4);
    d.borders[2] = int16_t(clamp16(fl.value_at(5)));
    d.margins[2] = fl.value_at(6);
  }
  return std::max(c, 0);
}

// Codes 1, 2 and 3 are taken literally, while the rest follow the text direction: under direction
// 1, code 6 answers left and an unset alignment answers right.
int content_horizontal_align(view* v, element* el) {
  const style& st = style_of(v, el);
  bool rtl = st.direction == 1;
  switch (st.horizontal_align) {
    case 1:
      return 1;
    case 3:
      return 3;
    case 2:
      return 2;
    case 5:
      return is_set(st.direction) && st.direction != 0 ? 3 : 1;
    case 6:
      return rtl ? 1 : 3;
    default:
      return rtl ? 3 : 1;
  }
}

int content_vertical_align(view* v, element* el) {
  const style& st = style_of(v, el);
  int32_t a = st.content_vertical_align;
  if (is_set(a)) return a == 2 || a == 3 ? a : 1;
  // On inline boxes vertical-align places the box in its line, so it must not also move the
  // content inside.
  if (st.display == DISPLAY_INLINE || st.display == DISPLAY_INLINE_BLOCK) return 1;
  a = st.vertical_align;
  return a == 2 || a == 3 ? a : 1;
}

void align_content_vertically_of(view* v, element* el) {
  if (!has_own_layout(el)) return;
  layout_data& d = *el->layout;
  int32_t diff = sat(int64_t(d.box_height) - val(d.min_height));
  // Content that overflows a box with overflow_y of 2 or more keeps the offset it has.
  if (diff > 0 || overflow_y(style_of(v, el)) < 2) {
    int a = content_vertical_align(v, el);
    // Offsets are subtracted when places are computed, so a negative one moves content down: a box
    // of 100 around content of 60 gives -20 for middle and -40 for bottom.
    d.content_offset_y = a == 2 ? -(diff / 2) : a == 3 ? -diff : 0;
  }
}

void align_content_horizontally_of(view* v, element* el, int32_t) {
  if (!has_own_layout(el)) return;
  if (overflow_x(style_of(v, el)) >= 2) return;
  layout_data& d = *el->layout;
  int32_t cw = el->client_box(v).width();
  int32_t m = val(d.min_width);
  // Only content at least as wide as the client box is shifted. Content of 300 in 200 gets an
  // offset of 50 when centred and 100 when right-aligned, which brings its right end into view.
  if (m < cw) {
    d.content_offset_x = 0;
    return;
  }
  int a = content_horizontal_align(v, el);
  d.content_offset_x = a == 2 ? (m - cw) / 2 : a == 3 ? m - cw : 0;
}

element* positioning_ancestor(view* v, element* el) {
  // Fixed boxes belong to the document; others to the nearest ancestor that positions, transforms
  // or clips its content, or else to the document. The document is also the stacking root that
  // paints z-indexed boxes, so they must not stop at the body.
  element* top = nullptr;
  bool fixed = position_of(style_of(v, el)) == POSITION_FIXED;
  for (element* p = el->parent_ptr(); p; p = p->parent_ptr()) {
    top = p;
    // Tested before the fixed shortcut below, so a popup also ends the search for a fixed box.
    if (p->is_document() || !p->parent_ptr() || (p->state & state_bits::POPUP)) return p;
    if (fixed) continue;
    const style& s = style_of(v, p);
    if (position_of(s) >= POSITION_RELATIVE || s.transforms || overflow_x(s) > 0 || overflow_y(s) > 0)
      return p;
  }
  // The loop returns at the latest at an ancestor without a parent, so this point is reached only
  // when el has no parent, and the answer is null.
  return top;
}

void register_positioned(view* v, element* el) {
  element* a = positioning_ancestor(v, el);
  // The shared default record must not collect dependants, so nothing is registered until the
  // ancestor has its own layout.
  if (!a || a->layout == layout_data::default_instance()) return;
  // Already in that list: its place by z-index stands.
  if (el->extras().positioning_parent.lock().ptr() == a)
    for (const layout_data::dependant& d : a->layout->dependants)
      if (d.el.ptr() == el) return;
  // Also reached when positioning_parent names this ancestor but its list no longer holds the
  // element, which is why both were checked.
  positioned_list::insert(v, a, el);
}

namespace {

// Where the element's DOM parent sits in the container's box.
gool::point parent_offset(element* container, element* el) {
  // Sums in 64 bits and saturates once at the end, so deep nesting can't overflow. The container's
  // own offset is left out: a parent at x 30 with content offset 10, inside a box at x 5, gives
  // 25.
  int64_t x = 0, y = 0;
  for (element* p = el->layout_parent_ptr(); p && p != container; p = p->layout_parent_ptr()) {
    x += p->layout->x - p->layout->content_offset_x;
    y += p->layout->y - p->layout->content_offset_y;
  }
  return {sat(x), sat(y)};
}

enum offset_state { OFF_UNSET, OFF_AUTO, OFF_SET };

offset_state state_of(const length_triple& l) {
  if (l.is_undefined()) return OFF_UNSET;
  if (is_auto(l) || is_keyword(l, LK_NONE)) return OFF_AUTO;
  return OFF_SET;
}

enum case_kind { CASE_NEITHER, CASE_START, CASE_END, CASE_BOTH };

// An auto edge yields to a set one but still takes the box off its static place: auto left with
// set right is CASE_END, auto left with unset right is CASE_START, and only two unset edges give
// CASE_NEITHER.
case_kind case_of(offset_state a, offset_state b) {
  if (a == OFF_UNSET) return b == OFF_UNSET ? CASE_NEITHER : CASE_END;
  if (a == OFF_AUTO) return b == OFF_SET ? CASE_END : CASE_START;
  return b == OFF_SET ? CASE_BOTH : CASE_START;
}

}  // namespace

// Settles the width, then the height, and returns the corner of the content box, inside margin,
// border and padding; storing that place is left to the caller. A relative box is only shifted and
// keeps its size.
gool::point place_positioned_box(view* v, element* container, element* el) {
  element* parent = el->parent_ptr();
  if (!parent) return {0, 0};
  const style& st = style_of(v, el);
  layout_data& d = *el->layout;
  gool::point po = parent_offset(container, el);
  length_triple left = st.left, top = st.top, right = st.right, bottom = st.bottom;
  // The swap works on local copies, so the shared style is not changed.
  if (((st.mapping >> 0) & 0xF) == 3) std::swap(left, right);
  if (position_of(st) == POSITION_RELATIVE) {
    int64_t x = int64_t(po.x) + d.x, y = int64_t(po.y) + d.y;
    // A set left wins over right, and right pushes the other way: x 40 with right 10 gives 30.
    if (state_of(left) != OFF_SET) {
      if (state_of(right) == OFF_SET) x -= to_px(v, el, right, {}, true);
    } else {
      x += to_px(v, el, left, {}, true);
    }
    if (state_of(top) != OFF_SET) {
      if (state_of(bottom) == OFF_SET) y -= to_px(v, el, bottom, {}, false);
    } else {
      y += to_px(v, el, top, {}, false);
    }
    return {sat(x), sat(y)};
  }
  const layout_data& cd = *container->layout;
  gool::rect client = container->client_box(v);
  // Offsets count from the container's padding edge, so the client box is widened by the paddings.
  // Its right and bottom edges are inclusive, hence the + 1 wherever a place or size is counted
  // from them.
  gool::rect cb(-cd.paddings[0], -cd.paddings[1], sat(int64_t(client.right) + cd.paddings[2]),
                sat(int64_t(client.bottom) + cd.paddings[3]));
  int32_t cbw = cb.width(), cbh = cb.height();
  layout_size cbs{cbw, cbh};
  int32_t w = fit_block_child_width(v, el, {parent->layout->width, parent->layout->height});
  // The horizontal insets were already resolved by the call above, against the parent's size; the
  // vertical ones use the containing block.
  resolve_insets(v, el, cbs, false);
  case_kind hc = case_of(state_of(left), state_of(right));
  case_kind vc = case_of(state_of(top), state_of(bottom));
  int32_t sx = 0, sy = 0;
  if (hc == CASE_NEITHER || vc == CASE_NEITHER) sx = sat(int64_t(po.x) + d.x), sy = sat(int64_t(po.y) + d.y);
  int64_t x = sx, y = sy;
  if (is_flex(left) || is_flex(right) || is_flex(st.width)) {
    int bs = box_sizing(st, true);
    // A width left open gets a weight of 100. Any weight makes the box start from its minimum and
    // grow up to mx, while weight 0 keeps the fitted w as a fixed base.
    int32_t ww = st.width.is_undefined() || is_auto(st.width) || is_keyword(st.width, LK_NONE)
                     ? 100
                     : flex_weight(st.width);
    int32_t base = ww ? min_width_of(v, el, parent->layout->width) : w;
    int32_t mx = max_width_of(v, el, parent->layout->width), no_max = UNDEF;
    flex_list fl(7);
    // Slots 0 and 6 hold the left and right offsets here, not the margins as in
    // fit_block_child_width.
    fl.add(to_px(v, el, left, cbs, true), no_max, flex_weight(left));
    fl.add(d.borders[0], no_max, flex_weight(border_of(st, 0)));
    fl.add(d.paddings[0], no_max, bs == 0 ? flex_weight(st.padding[0]) : 0);
    fl.add(base, mx, ww);
    fl.add(d.paddings[2], no_max, bs == 0 ? flex_weight(st.padding[2]) : 0);
    fl.add(d.borders[2], no_max, flex_weight(border_of(st, 2)));
    fl.add(to_px(v, el, right, {}, true), no_max, flex_weight(right));
    if (fl.total_weight > 0) {
      fl.distribute(cbw, true);
      d.borders[0] = int16_t(clamp16(fl.value_at(1)));
      d.paddings[0] = fl.value_at(2);
      w = fl.value_at(3);
      d.paddings[2] = fl.value_at(4);
      d.borders[2] = int16_t(clamp16(fl.value_at(5)));
      // Must follow the writes above, as it reads the shared-out border and padding: cb.left 0,
      // offset 30, border 2 and padding 8 give 40.
      x = int64_t(cb.left) + fl.value_at(0) + d.borders[0] + d.paddings[0];
    } else {
      w = used_width_of(v, el, cbw);
      x = sx;
    }
  } else {
    switch (hc) {
      case CASE_START:
        x = int64_t(cb.left) + to_px(v, el, left, cbs, true) + outer(d, 0);
        w = std::max(w, preferred_width_of(v, el, cbw));
        break;
      case CASE_END:
        w = std::max(w, preferred_width_of(v, el, cbw));
        // Needs the final w. With cb.right 199, right 10, insets 5 and w 50, x is 135: the box
        // ends at 184, followed by 5 of insets and 10 of offset.
        x = int64_t(cb.right) - to_px(v, el, right, cbs, true) - outer(d, 2) - w + 1;
        break;
      case CASE_BOTH:
        x = int64_t(cb.left) + to_px(v, el, left, {}, true) + outer(d, 0);
        // Two set edges stretch the box and discard the fitted width: edges 0 to 199 with left 10,
        // right 20 and no insets give 170.
        w = sat(int64_t(cb.right) - to_px(v, el, right, {}, true) - outer(d, 2) - x + 1);
        break;
      case CASE_NEITHER:
        x = sx;
        if (w == 0) w = preferred_width_of(v, el, cbw);
        break;
    }
  }
  // Has to come before any height below, because used_height_of measures the content at the width
  // the element has now.
  el->set_width(v, std::max(w, 0));
  int32_t h = 0;
  if (is_flex(top) || is_flex(bottom) || is_flex(st.height)) {
    int bs = box_sizing(st, false);
    int32_t hw = flex_weight(st.height), no_max = UNDEF;
    flex_list fl(7);
    fl.add(to_px(v, el, top, cbs, false), no_max, flex_weight(top));
    fl.add(d.borders[1], no_max, flex_weight(border_of(st, 1)));
    fl.add(d.paddings[1], no_max, bs == 0 ? flex_weight(st.padding[1]) : 0);
    fl.add(min_height_of(v, el, parent->layout->height), max_height_of(v, el, parent->layout->height), hw);
    fl.add(d.paddings[3], no_max, bs == 0 ? flex_weight(st.padding[3]) : 0);
    fl.add(d.borders[3], no_max, flex_weight(border_of(st, 3)));
    fl.add(to_px(v, el, bottom, {}, false), no_max, flex_weight(bottom));
    if (fl.total_weight > 0) {
      fl.distribute(cbh, true);
      d.borders[1] = int16_t(clamp16(fl.value_at(1)));
      d.paddings[1] = fl.value_at(2);
      h = fl.value_at(3);
      d.paddings[3] = fl.value_at(4);
      d.borders[3] = int16_t(clamp16(fl.value_at(5)));
      y = int64_t(cb.top) + fl.value_at(0) + d.borders[1] + d.paddings[1];
    } else {
      h = used_height_of(v, el, cbh);
      y = sy;
    }
  } else {
    switch (vc) {
      case CASE_START:
        y = int64_t(cb.top) + to_px(v, el, top, cbs, false) + outer(d, 1);
        h = used_height_of(v, el, cbh);
        break;
      case CASE_END:
        h = used_height_of(v, el, cbh);
        y = int64_t(cb.bottom) - to_px(v, el, bottom, cbs, false) - outer(d, 3) - h + 1;
        break;
      case CASE_BOTH: {
        y = int64_t(cb.top) + to_px(v, el, top, {}, false) + outer(d, 1);
        int64_t hh = int64_t(cb.bottom) + 1 - to_px(v, el, bottom, {}, false) - outer(d, 3) - y;
        // Returns from inside the case because h is still 0 here, and the shared set_height at the
        // end would wipe out the stretched height.
        el->set_height(v, std::max(sat(hh), min_height_of(v, el, UNDEF)));
        return {sat(x), sat(y)};
      }
      case CASE_NEITHER:
        h = used_height_of(v, el, cbh);
        y = sy;
        break;
    }
  }
  el->set_height(v, std::max(h, 0));
  return {sat(x), sat(y)};
}

void place_positioned_children_of(view* v, element* container) {
  if (!has_own_layout(container)) return;
  layout_data& d = *container->layout;
  // Nothing that places boxes changed since the last placement at this size: the places stand (a
  // view fits its document at every update; an animation of colours or turns changes no place).
  if (d.placed_epoch == layout_epoch() && d.box_width == d.reported_width && d.box_height == d.reported_height &&
      positioned_list::all_placed(v, container))
    return;
  positioned_list::validate(v, container);
  // The epoch is read after validate, so if placing the boxes moves it on, the next call still
  // finds a match.
  d.placed_epoch = layout_epoch();
}

}  // namespace html
