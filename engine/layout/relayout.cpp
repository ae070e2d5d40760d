/*
 * Lays one element out again against the size its layout parent already has, then lets ancestors
 * that hold positioned entries place them anew. One path reports whether the element's minimum or
 * maximum sizes changed and leaves the rest to the caller; the other drops the layout, restores
 * the old size and queues a remeasure when that size no longer suits. A pagination call handles
 * one page span and passes a shared break range and counter down the tree. The overflow check
 * compares stored sizes, so it needs a layout that has already run.
 */
#include "layout/relayout.h"
#include <algorithm>
#include "layout/box_sizing.h"
#include "layout/floats_ctx.h"
#include "layout/layout_style.h"
#include "layout/positioned_list.h"

namespace html {

namespace {

bool intrinsic_keyword(const length_triple& l) {
  return is_keyword(l, LK_MIN_CONTENT) || is_keyword(l, LK_MAX_CONTENT);
}

element* layout_parent_with_data(element* el) {
  element* lp = el->layout_parent_ptr();
  // A parent still on the default layout data has no size of its own to lay out against, so it
  // counts as none.
  return lp && lp != el && lp->layout != layout_data::default_instance() ? lp : nullptr;
}

// An element laid out again in place may move or resize the positioned boxes that hang on its
// ancestors (their static places, their sizes): those owners place their boxes again now, so
// painting finds them placed.
void place_again_around(view* v, element* el) {
  for (element* a = el->parent_ptr(); a; a = a->parent_ptr())
    if (a->layout != layout_data::default_instance() && !a->layout->dependants.is_empty())
      positioned_list::validate(v, a);
}

}  // namespace

bool relayout_element_in_place(view* v, element* el) {
  element* lp = layout_parent_with_data(el);
  if (!lp) return false;
  tool::handle<element> hold(el);
  layout_data& d = *el->layout;
  int32_t w = d.width, h = d.height;
  // Copied as values because d refers to live data that the calls below rewrite. val() makes an
  // undefined size and a defined zero compare equal.
  int32_t before[4] = {val(d.min_width), val(d.min_height), val(d.max_width), val(d.max_height)};
  el->reset_intrinsic_size();
  const layout_data& pd = *lp->layout;
  // A width without a height keeps the width and derives the height from it: 200 by 0 is set 200
  // wide, then asks used_height. Only when neither is positive do both come from the parent.
  if (w > 0 && h == 0) {
    el->set_width(v, w);
    el->set_height(v, el->used_height(v, pd.height));
  } else if (w > 0 || h > 0) {
    el->set_width(v, w);
    el->set_height(v, h);
  } else {
    fit_block_child_width(v, el, {pd.width, pd.height});
    el->set_width(v, el->used_width(v, pd.width));
    el->set_height(v, el->used_height(v, pd.height));
  }
  place_again_around(v, el);
  const layout_data& n = *el->layout;
  int32_t after[4] = {val(n.min_width), val(n.min_height), val(n.max_width), val(n.max_height)};
  return !std::equal(before, before + 4, after);
}

void refresh_element_layout(view* v, element* el) {
  tool::handle<element> hold(el);
  const style& st = style_of(v, el);
  if (intrinsic_keyword(st.width) || intrinsic_keyword(st.min_width) || intrinsic_keyword(st.max_width)) {
    relayout_element_in_place(v, el);
    return;
  }
  element* lp = layout_parent_with_data(el);
  if (!lp) {
    if (v) v->queue_element_update(el, UPDATE_REMEASURE);
    return;
  }
  int32_t w = el->layout->width, h = el->layout->height;
  el->drop_layout(v);
  el->ensure_layout(v);
  const layout_data& pd = *lp->layout;
  // Unlike the in-place path, one missing dimension is enough to recompute both: 200 by 0 gets a
  // new width here too.
  if (w < 1 || h < 1) {
    fit_block_child_width(v, el, {pd.width, pd.height});
    el->set_width(v, el->used_width(v, pd.width));
    el->set_height(v, el->used_height(v, pd.height));
  } else {
    el->set_width(v, w);
    el->set_height(v, h);
  }
  place_again_around(v, el);
  const layout_data& d = *el->layout;
  // w and h date from before the drop. An old width of 100 against a new minimum of 120 queues a
  // remeasure, while a width to spare does not; a content-driven height queues one when it differs
  // either way.
  bool wider = w < val(d.min_width);
  bool taller = height_follows_content(v, el) && h != val(d.min_height);
  if ((wider || taller || axis_flex_weight(style_of(v, el), false) > 0) && v)
    v->queue_element_update(el, UPDATE_REMEASURE);
}

bool height_follows_content(view* v, element* el) {
  const style& st = style_of(v, el);
  const length_triple& h = st.height;
  if (h.is_undefined() || is_auto(h) || is_keyword(h, LK_NONE) || intrinsic_keyword(h)) return true;
  return intrinsic_keyword(st.min_height) || intrinsic_keyword(st.max_height);
}

int32_t paginate_element(view* v, element* el, element::page_span span, element::page_span& r, int32_t& n,
                         int32_t k) {
  if (el->layout == layout_data::default_instance()) return 0;
  tool::handle<element> hold(el);
  layout_data& d = *el->layout;
  gool::rect mb = el->margin_box(v, 3);
  int32_t c = mb.top, b = mb.bottom, e = span.top, f = span.bottom;
  if (b < e) return 0;
  if (f < c) {
    d.first_page = d.last_page = 0;
    return 0;
  }
  const style& st = style_of(v, el);
  int64_t H = std::max(int64_t(f) - e, int64_t(0));
  int32_t before = st.page_break_before, inside = st.page_break_inside, after = st.page_break_after;
  // The value is a percentage of the page height. On a page from 0 to 1000 with 50, a top at 600
  // breaks (500 < 600) and a top at 400 does not. The test of n keeps a box from being pushed off
  // a page that holds nothing yet.
  if (is_set(before) && c > e && before >= 0 && H * before / 100 < int64_t(c) - e && n > 0) {
    // The break moves up to the element's top: it starts the next page.
    if (r.top >= r.bottom) {
      r = {c, b};
    } else if (c < b) {
      r.top = std::min(r.top, c);
      r.bottom = std::max(r.bottom, b);
    }
    return 0;
  }
  // A box that fits on one page but reaches this page's bottom edge moves whole: on a page from 0
  // to 1000, a box from 900 to 1100 pulls r.top up to 900 or less. A box taller than the page goes
  // on to its children instead.
  if (is_set(inside) && inside == 100 && H >= int64_t(b) - c && b >= f && n >= 1) {
    r.top = std::min(r.top, c);
    return 0;
  }
  int32_t result = 0, m = 0;
  auto children = [&] {
    int32_t placed = 0;
    el->for_each_layout_child([&](element* ch) {
      placed += paginate_element(v, ch, span, r, n, k);
      return false;
    });
    return placed;
  };
  int16_t page = int16_t(std::clamp(k, -32768, 32767));
  if (c >= e && b <= f) {
    if (is_set(after) && after >= 0 && H * after / 100 < int64_t(b) - e) r.top = std::min(r.top, b);
    m = children();
    d.first_page = d.last_page = page;
    result = 1;
  } else {
    // A box crossing a page edge keeps the first page it was given, zero standing for none yet.
    // Its last page advances only when a descendant was placed on this one.
    if (d.first_page == 0) d.first_page = page;
    m = children();
    if (m != 0) d.last_page = page;
    result = m;
  }
  // The counter tells the elements below whether anything is on this page yet.
  n += result;
  return result;
}

bool overflow_cuts_text(view* v, element* el, bool horizontal) {
  const style& st = style_of(v, el);
  const layout_data& d = *el->layout;
  if (!is_set(st.text_overflow)) return false;
  if (horizontal) {
    int32_t o = overflow_x(st);
    if (o != 1 && o != 4) return false;
    if (!is_set(st.white_space) || st.white_space == 3) return false;  // pre-wrap wraps instead
    // An undefined maximum width reads as 0, so such a box never counts as cut.
    return d.width < val(d.max_width);
  }
  if (overflow_y(st) != 1 || st.white_space == 1) return false;
  return d.height < val(d.min_height);
}

bool element_fits_in_ancestors(view* v, element* el) {
  gool::rect mb = el->margin_box(v, 0);
  int32_t mw = mb.width(), mh = mb.height();
  for (element* p = el->layout_parent_ptr(); p && p->layout != layout_data::default_instance();
       p = p->layout_parent_ptr()) {
    gool::rect cb = p->client_box(v);
    // Sizes are compared, not positions: a box shifted outside an ancestor still fits if it is no
    // larger than the client box.
    if (cb.width() < mw || cb.height() < mh) return false;
    if (p->airborn) break;
  }
  return true;
}

gool::point relative_box_shift(view* v, element* el) {
  const style& st = style_of(v, el);
  // Left wins over right and top over bottom; a right of 10 pixels gives x = -10. The empty base
  // refers percentages to the parent's box.
  auto given = [](const length_triple& l) { return !l.is_undefined() && !is_auto(l); };
  gool::point s;
  if (given(st.left))
    s.x = to_px(v, el, st.left, {}, true);
  else if (given(st.right))
    s.x = -to_px(v, el, st.right, {}, true);
  if (given(st.top))
    s.y = to_px(v, el, st.top, {}, false);
  else if (given(st.bottom))
    s.y = -to_px(v, el, st.bottom, {}, false);
  return s;
}

}  // namespace html
