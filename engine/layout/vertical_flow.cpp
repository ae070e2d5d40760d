// The height pass of the vertical flow: the container's height is shared among the gaps between
// its children and their borders, paddings and heights, some of which may be flexible ("*").
#include <algorithm>
#include <vector>
#include "layout/block_layout.h"
#include "layout/box_sizing.h"
#include "layout/flex_list.h"
#include "layout/layout_style.h"

namespace html {

// Puts the vertical segments into one flex_list, distributes the client height over them and reads
// the results back by position. The slots are 2 container insets, 6 per flowing child (gap,
// border, padding, height, padding, border), a closing gap and 2 container insets, hence 6n + 5.
// Reading back relies on exactly this order. Answers the width, which this pass leaves alone.
int32_t vertical_height_pass(view* v, element* el, int32_t h) {
  tool::handle<element> hold(el);
  layout_data& d = *el->layout;
  h = std::max(h, 0);
  d.height = h;
  gool::rect cbox = el->client_box(v);
  int32_t ch = cbox.height(), cw = cbox.width();
  auto* kids = layout_children_of(el);
  if (!kids || !kids->length()) {
    d.box_height = ch;
    return d.width;
  }
  // Children placed for the same client height keep their places; undefined content heights force
  // the pass to run again.
  if (defined(d.min_height) && defined(d.max_height) && d.box_height == ch) return d.width;
  d.box_width = cw;
  d.box_height = ch;
  const style& st = style_of(v, el);
  int32_t box_h = d.height;
  flex_list fl(6 * kids->length() + 5);
  int32_t no_max = UNDEF;
  auto add_len = [&](const length_triple& l, int32_t resolved, bool counts) {
    // A segment already included by box sizing still takes a slot of 0, otherwise the fixed
    // offsets used for reading back would shift.
    if (!counts) {
      fl.add(0, no_max, 0);
      return;
    }
    int32_t w = flex_weight(l);
    fl.add(w ? 0 : resolved, no_max, w);
  };
  int bs = box_sizing(st, false);
  fl.add(bs >= 2 ? d.insets_a[1] : 0, no_max, 0);
  fl.add(bs >= 1 ? d.insets_b[1] : 0, no_max, 0);
  std::vector<element*> flow;
  element* prev = nullptr;
  for (int i = 0; i < kids->length(); ++i) {
    element* c = (*kids)[i];
    if (!takes_part(v, c)) continue;
    const style& cs = style_of(v, c);
    if (cs.visibility == VISIBILITY_COLLAPSE || position_of(cs) >= 1 || (c->state & state_bits::POPUP))
      continue;
    if (cs.get_float() == 1 || cs.get_float() == 2) continue;
    margin_gap g = collapse_vertical_margins(v, el, prev, c);
    fl.add(g.weight ? 0 : g.gap, no_max, g.weight);
    const layout_data& cd = *c->layout;
    int cbs = box_sizing(cs, false);
    add_len(border_of(cs, 1), cd.borders[1], cbs < 2);
    add_len(cs.padding[1], cd.paddings[1], cbs < 1);
    fl.add(c->used_height(v, box_h), c->max_height(v, box_h), flex_weight(cs.height));
    add_len(cs.padding[3], cd.paddings[3], cbs < 1);
    add_len(border_of(cs, 3), cd.borders[3], cbs < 2);
    flow.push_back(c);
    prev = c;
  }
  if (prev) {
    margin_gap g = collapse_vertical_margins(v, el, prev, nullptr);
    fl.add(g.weight ? 0 : g.gap, no_max, g.weight);
  } else {
    fl.add(0, no_max, 0);
  }
  fl.add(bs >= 1 ? d.insets_b[3] : 0, no_max, 0);
  fl.add(bs >= 2 ? d.insets_a[3] : 0, no_max, 0);
  int32_t used = fl.distribute(ch, true);
  // The free space is also limited by what remains beside the min-content height, so alignment
  // does not treat room the content needs as spare.
  int64_t r = std::min<int64_t>(fl.free_space, int64_t(h) - std::max(used, val(d.min_height)));
  int32_t oy = kw_or(st.overflow_y, 0);
  // Negative space is kept for two overflow values; with the others it becomes 0 so that the
  // content starts at the top edge.
  if (r < 0 && !(oy == 0 || oy == 1)) r = 0;
  int align = content_vertical_align(v, el);
  int64_t offset = align == 2 ? r / 2 : align == 3 ? r : 0;
  if (bs >= 2) d.insets_a[1] = int16_t(std::clamp(fl.value_at(0), -32768, 32767));
  if (bs >= 1) d.insets_b[1] = fl.value_at(1);
  // With 30 pixels free, centring starts the children 15 lower and end alignment 30 lower. The
  // container's insets must be stored before this sum reads them.
  int64_t y = offset + d.insets_a[1] + d.insets_b[1];
  int k = 2;
  for (element* c : flow) {
    layout_data& cd = *c->layout;
    int cbs = box_sizing(style_of(v, c), false);
    cd.margins[1] = fl.value_at(k);
    if (cbs < 2) cd.borders[1] = int16_t(std::clamp(fl.value_at(k + 1), -32768, 32767));
    if (cbs < 1) cd.paddings[1] = fl.value_at(k + 2);
    y += int64_t(cd.margins[1]) + cd.borders[1] + cd.paddings[1];
    cd.y = sat(y);
    c->set_height(v, fl.value_at(k + 3));
    y += cd.height;
    if (cbs < 1) cd.paddings[3] = fl.value_at(k + 4);
    if (cbs < 2) cd.borders[3] = int16_t(std::clamp(fl.value_at(k + 5), -32768, 32767));
    y += int64_t(cd.paddings[3]) + cd.borders[3];
    // Slot k + 6 is the gap of the next child, or the closing gap after the last one. Both
    // neighbours record it as their margin, but `y` advances by the upper margin alone, so it
    // counts once.
    cd.margins[3] = fl.value_at(k + 6);
    k += 6;
  }
  int n = fl.count();
  if (bs >= 1) d.insets_b[3] = fl.value_at(n - 2);
  if (bs >= 2) d.insets_a[3] = int16_t(std::clamp(fl.value_at(n - 1), -32768, 32767));
  return d.width;
}

}  // namespace html
