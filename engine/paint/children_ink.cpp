#include "paint/children_ink.h"

#include <algorithm>
#include <vector>
#include "dom/layout_data.h"
#include "dom/ports/animation.h"
#include "layout/block_layout.h"
#include "layout/layout_style.h"
#include "layout/text/text_flow.h"
#include "paint/element_painter.h"

namespace html {

class children_ink : public tool::resource {
 public:
  HALVIR_TYPE_TOKEN(children_ink, tool::resource)
  uint32_t layout_at = 0, ink_at = 0;
  int count = 0;
  std::vector<int32_t> top, bottom;  // each child's extent
  std::vector<int32_t> max_bottom;   // the largest bottom of the children up to each one
  std::vector<int32_t> min_top;      // the smallest top of the children from each one on
};

namespace {

// Blocks with fewer children are walked whole: searching would save nothing.
constexpr int indexed_children = 16;
constexpr int32_t ink_far = 0x3FFFFFFF;
// Deeper subtrees are taken as reaching everywhere rather than walked.
constexpr int ink_depth_limit = 256;

struct ink_span {
  int64_t top = ink_far, bottom = -int64_t(ink_far);
  bool everywhere = false;
  void add(int64_t t, int64_t b) {
    if (t >= b) return;
    top = std::min(top, t);
    bottom = std::max(bottom, b);
  }
};

// Joins what the element and its subtree draw, the element's box placed at y, into the span.
void add_subtree_ink(view* v, element* el, int64_t y, ink_span& acc, int depth) {
  if (acc.everywhere || !el || !el->layout) return;
  const style& s = style_of(v, el);
  if (!displayed(s)) return;
  // An animation that paints pictures of the element (an effect) may slide them anywhere.
  if (depth > ink_depth_limit || style_draws_anywhere(s) ||
      (el->animations && el->animations->paints_outlines(v, el))) {
    acc.everywhere = true;
    return;
  }
  const layout_data& d = *el->layout;
  gool::rect own = paint_box_of(el, v, gool::point(0, 0));
  acc.add(y + own.top, y + own.bottom);
  // A clip on the vertical axis (to a box no larger than the border box) holds the subtree, the
  // positioned descendants it draws included.
  int32_t clip_box = kw_or(s.clip_box, 0);
  if (clips_overflow(s) && overflow_y(s) > 0 && clip_box != 4) return;
  if (d.dependants.length()) {
    acc.everywhere = true;
    return;
  }
  int64_t origin = y - d.content_offset_y;
  if (tool::array<tool::handle<element>>* kids = layout_children_of(el))
    for (const tool::handle<element>& c : *kids)
      if (c && c->layout) add_subtree_ink(v, c, origin + c->layout->y, acc, depth + 1);
  if (auto* flow = tool::type_cast<tflow::text_flow>(el->layout.ptr()))
    for (const tool::handle<node>& n : flow->content_nodes()) {
      element* e = as_element(n.ptr());
      if (!e || e == el) continue;
      if (e->is_inline_block(v)) {
        add_subtree_ink(v, e, origin + e->box_position().y, acc, depth + 1);
      } else if (const style& es = style_of(v, e); displayed(es) && style_draws_anywhere(es)) {
        acc.everywhere = true;
      }
      if (acc.everywhere) return;
    }
}

children_ink* index_of(view* v, element* block) {
  auto* data = tool::type_cast<block_layout_data>(block->layout.ptr());
  if (!data || data->layout_children.length() < indexed_children) return nullptr;
  tool::array<tool::handle<element>>& kids = data->layout_children;
  auto* kept = tool::type_cast<children_ink>(data->children_ink.ptr());
  if (kept && kept->layout_at == layout_epoch() && kept->ink_at == ink_epoch() && kept->count == kids.length())
    return kept;
  tool::handle<children_ink> ink(new children_ink());
  int n = kids.length();
  ink->count = n;
  ink->top.resize(size_t(n));
  ink->bottom.resize(size_t(n));
  for (int i = 0; i < n; ++i) {
    element* c = kids[i];
    ink_span span;
    // Positioned children are drawn and hit through the stacking lists, never by this walk.
    if (c && c->layout && position_of(style_of(v, c)) < POSITION_RELATIVE)
      add_subtree_ink(v, c, c->layout->y, span, 0);
    if (span.everywhere) span.top = -ink_far, span.bottom = ink_far;
    ink->top[size_t(i)] = int32_t(std::clamp<int64_t>(span.top, -ink_far, ink_far));
    ink->bottom[size_t(i)] = int32_t(std::clamp<int64_t>(span.bottom, -ink_far, ink_far));
  }
  ink->max_bottom.resize(size_t(n));
  ink->min_top.resize(size_t(n));
  for (int i = 0; i < n; ++i)
    ink->max_bottom[size_t(i)] =
        std::max(ink->bottom[size_t(i)], i ? ink->max_bottom[size_t(i - 1)] : -ink_far);
  for (int i = n; i-- > 0;)
    ink->min_top[size_t(i)] = std::min(ink->top[size_t(i)], i + 1 < n ? ink->min_top[size_t(i + 1)] : ink_far);
  // Computing the extents may have laid out nothing; the epochs are read after, as they stand.
  ink->layout_at = layout_epoch();
  ink->ink_at = ink_epoch();
  data->children_ink = ink.ptr();
  return ink.ptr();
}

}  // namespace

bool children_band::meets(int child, int32_t top, int32_t bottom) const {
  return ink && ink->bottom[size_t(child)] > top && ink->top[size_t(child)] < bottom;
}

bool children_meeting(view* v, element* block, int32_t top, int32_t bottom, children_band& out) {
  children_ink* ink = block && block->layout ? index_of(v, block) : nullptr;
  if (!ink) return false;
  out.ink = ink;
  // The children before `first` all end at or above the band; those from `last` on all start at or
  // below it.
  out.first =
      int(std::upper_bound(ink->max_bottom.begin(), ink->max_bottom.end(), top) - ink->max_bottom.begin());
  out.last = int(std::lower_bound(ink->min_top.begin(), ink->min_top.end(), bottom) - ink->min_top.begin());
  if (out.last < out.first) out.last = out.first;
  return true;
}

}  // namespace html
