/*
 * Fits a box into a slot along one axis by sharing the slot among its margins, borders, paddings
 * and size, then places it by alignment. Insets are resolved first, so that the list starts from
 * fresh values and limits, and the shared values are written back to the layout record before the
 * position is worked out. The sibling helpers give the horizontal gap between neighbours, keeping
 * fixed pixels and flex weights apart.
 */
#include "layout/box_fitting.h"
#include <algorithm>
#include "layout/box_sizing.h"
#include "layout/flex_list.h"
#include "layout/layout_style.h"

namespace html {

namespace {

void fit_box(view* v, element* el, int32_t slot, bool with_margins, int32_t align, bool horizontal,
             int32_t baseline) {
  if (el->layout == layout_data::default_instance()) return;
  const style& st = style_of(v, el);
  element* lp = el->layout_parent_ptr();
  layout_size base = lp ? layout_size{lp->layout->width, lp->layout->height} : layout_size{};
  inset_limits lim = resolve_insets(v, el, base, horizontal);
  layout_data& d = *el->layout;
  int a = horizontal ? 0 : 1, b = horizontal ? 2 : 3;
  bool pads = box_sizing(st, horizontal) == 0;
  // Entries run from the start edge to the end edge, seven with margins and five without. The
  // values are read back below by position, so both sequences must keep the same order.
  flex_list fl(7);
  if (with_margins) fl.add(d.margins[a], lim.v[0], flex_weight(st.margin[a]));
  fl.add(d.borders[a], lim.v[2], flex_weight(border_of(st, a)));
  // Padding can flex only under box sizing 0; otherwise it keeps a weight of 0.
  fl.add(d.paddings[a], lim.v[6], pads ? flex_weight(st.padding[a]) : 0);
  int32_t mn = horizontal ? min_width_of(v, el, base.w) : min_height_of(v, el, base.h);
  // A height the content decides: the box is at least as tall as its content.
  if (!horizontal && (st.height.is_undefined() || st.height.unit() == tool::keyword))
    mn = std::max(mn, used_height_of(v, el, base.h));
  int32_t mx = horizontal ? max_width_of(v, el, base.w) : max_height_of(v, el, base.h);
  const length_triple& size = horizontal ? st.width : st.height;
  fl.add(mn, mx, flex_weight(size));
  fl.add(d.paddings[b], lim.v[7], pads ? flex_weight(st.padding[b]) : 0);
  fl.add(d.borders[b], lim.v[3], flex_weight(border_of(st, b)));
  if (with_margins) fl.add(d.margins[b], lim.v[1], flex_weight(st.margin[b]));
  bool flexible = fl.total_weight > 0;
  fl.distribute(slot, true);
  int k = 0;
  if (with_margins) d.margins[a] = fl.value_at(k++);
  // Borders are stored in 16 bits, so the value is clamped before it is narrowed.
  d.borders[a] = int16_t(std::clamp(fl.value_at(k++), -32768, 32767));
  d.paddings[a] = fl.value_at(k++);
  int32_t s = std::max(fl.value_at(k++), 0);
  d.paddings[b] = fl.value_at(k++);
  d.borders[b] = int16_t(std::clamp(fl.value_at(k++), -32768, 32767));
  if (with_margins) d.margins[b] = fl.value_at(k++);
  // The position is that of the content, so margin, border and padding on the start side come
  // before it.
  int64_t start = (with_margins ? d.margins[a] : 0) + int64_t(d.borders[a]) + d.paddings[a];
  int32_t& pos = horizontal ? d.x : d.y;
  pos = sat(start);
  if (horizontal)
    el->set_width(v, s);
  else
    el->set_height(v, s);
  if (align == 2 || align == 3) {
    int64_t u = int64_t(s) + d.paddings[a] + d.paddings[b] + d.borders[a] + d.borders[b];
    if (with_margins) u += int64_t(d.margins[a]) + d.margins[b];
    // Without flexible parts the room is what the used size leaves of the slot. In a slot of 200,
    // a size of 100 with a margin of 10, a border of 1 and a padding of 4 on each side uses 130
    // and leaves 70; centring moves the content from 15 to 50.
    int64_t room = flexible ? fl.free_space : int64_t(slot) - u;
    pos = sat(start + (align == 2 ? room / 2 : room));
  }
  if (!horizontal && align == 6 && defined(baseline) && (fl.free_space > 0 || flex_weight(st.height) < 100)) {
    // The box's first baseline goes onto the container's: without a line box of its own (the text
    // layout supplies those) the box's bottom edge is its baseline.
    int32_t ascent = sat(int64_t(d.height) + d.borders[1] + d.paddings[1]);
    // With a baseline of 40, a border of 1, a padding of 4 and a height of 20, the ascent is 25
    // and the position 40 + 5 - 25 = 20, so the content ends at 40.
    pos = sat(int64_t(std::max(baseline, 0)) + pos - ascent);
  }
}

}  // namespace

void fit_box_horizontally(view* v, element* el, int32_t slot, bool with_margins, const int32_t& align) {
  fit_box(v, el, slot, with_margins, align, true, UNDEF);
}

void fit_box_vertically(view* v, element* el, int32_t slot, bool with_margins, const int32_t& align,
                        const int32_t& container_baseline) {
  fit_box(v, el, slot, with_margins, align, false, container_baseline);
}

sibling_gap leading_margin(view* v, element* el) {
  const style& st = style_of(v, el);
  // A flexible margin gives only its weight; its pixels depend on the free space shared out later.
  if (is_flex(st.margin[0])) return {0, flex_weight(st.margin[0])};
  return {to_px(v, el, st.margin[0], {}, true), 0};
}

sibling_gap trailing_margin(view* v, element* el) {
  const style& st = style_of(v, el);
  if (is_flex(st.margin[2])) return {0, flex_weight(st.margin[2])};
  return {to_px(v, el, st.margin[2], {}, true), 0};
}

sibling_gap collapse_sibling_margins(view* v, element* container, element* prev, element* next) {
  sibling_gap r;
  if (!prev && !next) return r;
  sibling_gap a = prev ? trailing_margin(v, prev) : sibling_gap{};
  sibling_gap b = next ? leading_margin(v, next) : sibling_gap{};
  r.weight = std::max(a.weight, b.weight);
  // Between two boxes 10 and 6 give 10, and 10 and -4 give 6. At the container's start or end the
  // one margin is used as it is, even when negative.
  if (prev && next)
    r.gap = std::max({a.gap, b.gap, 0}) - std::max({-a.gap, -b.gap, 0});
  else
    r.gap = prev ? a.gap : b.gap;
  const style& cs = style_of(v, container);
  if (prev && next && !cs.border_spacing_x.is_undefined()) {
    int32_t s = 0, ws = 0;
    to_px_flex(v, container, cs.border_spacing_x, {container->layout->width, container->layout->width}, true,
               s, ws);
    // Spacing collapses like another margin: a gap of 10 with a spacing of 16 gives 16, and a gap
    // of -4 with a spacing of 10 gives 6.
    r.gap = std::max({r.gap, s, 0}) - std::max({-r.gap, -s, 0});
    r.weight = std::max(r.weight, ws);
  }
  return r;
}

}  // namespace html
