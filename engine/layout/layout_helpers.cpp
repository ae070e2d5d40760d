/*
 * Sizes one element within an area, width first and then height. On each axis a size without flex
 * weights is computed and capped by the limit, while one with weights shares the available length
 * with its margins, borders and paddings through a flex_list. Separate from that are a cursor over
 * child elements and a conversion of values to float.
 */
#include "layout/layout_helpers.h"
#include <algorithm>
#include "layout/box_sizing.h"
#include "layout/flex_list.h"
#include "layout/layout_style.h"

namespace html {

namespace {

// Shares the available length among the seven segments of one axis; answers the size segment.
int32_t fit_axis(view* v, element* el, bool horizontal, int32_t total, int32_t base, int32_t mx,
                 int32_t weight) {
  const style& st = style_of(v, el);
  layout_data& d = *el->layout;
  int a = horizontal ? 0 : 1, b = horizontal ? 2 : 3;
  bool pads = box_sizing(st, horizontal) == 0;
  int32_t no_max = UNDEF;
  flex_list fl(7);
  // The order of these seven calls fixes the indexes read back below: 0 to 2 are the leading
  // margin, border and padding, 3 is the size, 4 to 6 the trailing side from the inside out.
  fl.add(d.margins[a], no_max, flex_weight(st.margin[a]));
  fl.add(d.borders[a], no_max, flex_weight(border_of(st, a)));
  fl.add(d.paddings[a], no_max, pads ? flex_weight(st.padding[a]) : 0);
  fl.add(base, mx, weight);
  fl.add(d.paddings[b], no_max, pads ? flex_weight(st.padding[b]) : 0);
  fl.add(d.borders[b], no_max, flex_weight(border_of(st, b)));
  fl.add(d.margins[b], no_max, flex_weight(st.margin[b]));
  fl.distribute(total, true);
  d.margins[a] = fl.value_at(0);
  // Borders are stored in 16 bits; without the clamp a share of 40000 would wrap to -25536 instead
  // of stopping at 32767.
  d.borders[a] = int16_t(std::clamp(fl.value_at(1), -32768, 32767));
  d.paddings[a] = fl.value_at(2);
  d.paddings[b] = fl.value_at(4);
  d.borders[b] = int16_t(std::clamp(fl.value_at(5), -32768, 32767));
  d.margins[b] = fl.value_at(6);
  return fl.value_at(3);
}

}  // namespace

void fit_into_area(view* v, element* el, layout_size avail, layout_size limit) {
  el->ensure_layout(v);
  // An element that got no layout still points at the default record, which must not be written
  // to.
  if (el->layout == layout_data::default_instance()) return;
  int32_t w = std::max(val(avail.w), 0), h = std::max(val(avail.h), 0);
  if (!defined(el->layout->min_width)) el->calc_intrinsic_widths(v);
  resolve_insets(v, el, {w, h}, true);
  resolve_insets(v, el, {w, h}, false);
  const style& st = style_of(v, el);
  layout_data& d = *el->layout;
  // Margins are not taken off. A limit of 300 with borders of 1, paddings of 10 and no insets
  // leaves 278; a limit of 10 gives -12, which is raised to 0 only when the width is set.
  int32_t W = sat(int64_t(val(limit.w)) - d.borders[0] - d.borders[2] - d.insets_a[0] - d.insets_a[2] -
                  d.paddings[0] - d.paddings[2] - d.insets_b[0] - d.insets_b[2]);
  int32_t H = sat(int64_t(val(limit.h)) - d.borders[1] - d.borders[3] - d.insets_a[1] - d.insets_a[3] -
                  d.paddings[1] - d.paddings[3] - d.insets_b[1] - d.insets_b[3]);
  int32_t width;
  if (axis_flex_weight(st, true) == 0) {
    int32_t c;
    if (!st.width.is_undefined() && !is_auto(st.width) && !is_keyword(st.width, LK_NONE))
      c = used_width_of(v, el, w);
    else {
      // A maximum width, if there is one, stands in for the auto width: with a maximum of 400, W =
      // 278 gives 278 and W = 600 gives 400.
      c = max_width_of(v, el, w);
      // An auto width takes the room; `avail` is then only what percentages are of.
      if (!defined(c)) c = used_width_of(v, el, std::max(val(limit.w), 0));
    }
    width = std::min(W, c);
    // A percentage minimum width is of `avail` too (a popup as wide as its anchor, say).
    if (!st.min_width.is_undefined() && st.min_width.unit() == tool::percent) {
      // The width given counts the border and padding that "box-sizing" puts inside the box.
      int32_t inside = sat(int64_t(d.insets_a[0]) + d.insets_a[2] + d.insets_b[0] + d.insets_b[2]);
      int32_t least = to_px(v, el, st.min_width, {w, h}, true);
      // The minimum can widen the box only as far as the limit allows: with W = 278 and nothing
      // inside, a minimum of 400 stops at 278.
      width = std::max(width, std::min(sat(int64_t(W) + inside), least));
    }
  } else {
    int32_t mx = max_width_of(v, el, w);
    if (W != 0 && (!defined(mx) || W < mx)) mx = defined(mx) ? W : mx;
    // Shares out the available width, not the limit, which acts only through mx. The margins,
    // borders and paddings in the record are replaced by their shares.
    width = fit_axis(v, el, true, w, min_width_of(v, el, w), mx, flex_weight(st.width));
  }
  // The width is set before the height is worked out, because the height of wrapped content
  // depends on it.
  el->set_width(v, std::max(width, 0));
  int32_t height;
  if (axis_flex_weight(st, false) != 0) {
    int32_t mx = max_height_of(v, el, h);
    if (defined(mx) && H < mx) mx = H;
    height = fit_axis(v, el, false, h, min_height_of(v, el, h), mx, flex_weight(st.height));
  } else {
    height = std::min(used_height_of(v, el, h), H);
  }
  el->set_height(v, std::max(height, 0));
}

// A null or empty container finishes on the first call. Once finished the cursor stays so, and
// `out` keeps the last child it was given.
bool element_child_cursor::next(element*& out) {
  if (state_ != NOT_STARTED && state_ != RUNNING) return false;
  if (state_ == NOT_STARTED)
    current_ = container_ ? (backward_ ? container_->last_element_child() : container_->first_element_child())
                          : nullptr;
  else
    current_ = backward_ ? current_->previous_element_sibling() : current_->next_element_sibling();
  if (!current_) {
    state_ = FINISHED;
    return false;
  }
  out = current_;
  state_ = RUNNING;
  return true;
}

float value_as_float(const tool::value& v, float def) {
  if (v.is_float() || v.is_duration() || v.is_angle()) return float(v.get_double(def));
  if (v.is_int()) return float(v.get_int());
  if (v.is_length()) {
    uint32_t u = v.units();
    bool countable = (u >= 1 && u <= 4) || (u >= 7 && u <= 13) || (u >= 16 && u <= 19) || u == 23;
    // A length of 1500 thousandths answers 1.5; one in a unit outside the list answers 0, not
    // `def`.
    return countable ? float(v.thousandths()) / 1000.0f : 0.0f;
  }
  return def;
}

}  // namespace html
