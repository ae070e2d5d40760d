/*
 * Stacks block-level children from top to bottom in a width pass, then settles the container in a
 * height pass. The width pass has the intrinsic widths calculated first when they are undefined,
 * and leaves its results in the element's layout_data. There the defined minimum sizes and the box
 * width serve as a cache that lets an unchanged width skip the children. It also records in the
 * block's mode whether a child is flexible, which decides how the height pass works. Vertical gaps
 * come from collapse_vertical_margins, which looks through containers whose edge does not hold a
 * child's margin in.
 */
#include "layout/block_layout.h"
#include <algorithm>
#include "layout/box_sizing.h"
#include "layout/floats_ctx.h"
#include "layout/layout_style.h"
#include "dom/tag_table.h"

namespace html {

const block_class* block_class::instance() {
  static const block_class c;
  return &c;
}
const block_vertical_class* block_vertical_class::instance() {
  static const block_vertical_class c;
  return &c;
}
const null_layout_class* null_layout_class::instance() {
  static const null_layout_class c;
  return &c;
}

tool::array<tool::handle<element>>* layout_children_of(element* el) {
  block_layout_data* bl = el ? tool::type_cast<block_layout_data>(el->layout.ptr()) : nullptr;
  return bl ? &bl->layout_children : nullptr;
}

bool takes_part(view* v, element* child) { return child && displayed(style_of(v, child)); }

namespace {

// A border given as a keyword counts as present, since its number says nothing about its
// thickness.
bool no_border(const style& s, int side) {
  length_triple b = border_of(s, side);
  return b.is_undefined() || (b.unit() != tool::keyword && b.number() == 0);
}

bool no_padding(const style& s, int side) {
  // With a vertical box sizing of 1 or more the padding is not looked at and does not keep the
  // margins apart.
  if (box_sizing(s, false) >= 1) return true;
  const length_triple& p = s.padding[side];
  return p.is_undefined() || p.number() == 0;
}

int32_t parent_flow(view* v, element* el) {
  element* p = el->layout_parent_ptr();
  return p ? kw_or(style_of(v, p).flow, 0) : 0;
}

// A container lets its first (side 1) or last (side 3) child's margin through to its own.
bool lets_through(view* v, element* el, int side) {
  if (el->is_document() || el->tag == TAG_BODY) return false;
  const style& s = style_of(v, el);
  if (overflow_y(s) > 0) return false;
  if (s.get_float() == 1 || s.get_float() == 2) return false;
  if (s.display != DISPLAY_BLOCK && s.display != DISPLAY_LIST_ITEM) return false;
  if (!no_border(s, side) || !no_padding(s, side) || flex_weight(s.margin[side])) return false;
  if (position_of(s) != 0 || kw_or(s.clear, 0) != 0 || kw_or(s.flow, 0) != 0) return false;
  // The container must itself stand in a plain block flow, or have no layout parent.
  return parent_flow(v, el) == 0;
}

// A child's margin may join its container's.
bool may_join(view* v, element* el, int side) {
  const style& s = style_of(v, el);
  if (overflow_y(s) > 0) return false;
  if (s.get_float() == 1 || s.get_float() == 2) return false;
  if (!no_border(s, side) || !no_padding(s, side)) return false;
  if (position_of(s) != 0 || kw_or(s.clear, 0) != 0) return false;
  return !is_set(s.flow) || s.flow == FLOW_TEXT;
}

// Positive and negative parts are kept apart so that nested margins can be merged in any order.
// Margins of 20, 10 and -5 leave pos 20 and neg 5, which make a gap of 15.
struct margin_value {
  int32_t px = 0;
  int32_t weight = 0;
  int32_t pos = 0;  // largest positive part
  int32_t neg = 0;  // largest magnitude of the negative parts
};

void add_part(margin_value& m, int32_t px) {
  if (px > 0) m.pos = std::max(m.pos, px);
  // Negated in 64 bits because the smallest 32-bit value has no positive counterpart.
  if (px < 0) m.neg = std::max(m.neg, sat(-int64_t(px)));
}

// An element's margin on one side (1 top, 3 bottom), with what its first or last child lets
// through.
margin_value vertical_margin(view* v, element* el, int side, int depth = 0) {
  margin_value m;
  const style& s = style_of(v, el);
  m.weight = flex_weight(s.margin[side]);
  // Read from the style: the margins of a grandchild are resolved only when its parent is laid out.
  element* lp = el->layout_parent_ptr();
  layout_size base = lp ? layout_size{lp->layout->width, lp->layout->height} : layout_size{};
  // A flexible margin adds its weight and no pixels; its size is settled when free height is
  // shared out.
  m.px = m.weight ? 0 : to_px(v, el, s.margin[side], base, false);
  add_part(m, m.px);
  // The depth limit bounds the recursion through first or last children in deeply nested
  // documents.
  if (depth < 64 && kw_or(s.flow, 0) == 0 && lets_through(v, el, side))
    if (auto* kids = layout_children_of(el)) {
      // The first (last) child in flow: floats and absolute children stand outside it.
      auto in_flow = [v](element* k) {
        if (!takes_part(v, k)) return false;
        const style& ks = style_of(v, k);
        return position_of(ks) < 2 && ks.get_float() != 1 && ks.get_float() != 2;
      };
      element* c = nullptr;
      if (side == 1) {
        for (int i = 0; i < kids->length() && !c; ++i)
          if (in_flow((*kids)[i])) c = (*kids)[i];
      } else {
        for (int i = kids->length(); i-- > 0 && !c;)
          if (in_flow((*kids)[i])) c = (*kids)[i];
      }
      if (c && may_join(v, c, side) && kw_or(style_of(v, c).clear, 0) == 0) {
        margin_value cm = vertical_margin(v, c, side, depth + 1);
        // A child's flexible margin stays inside its container and is not merged.
        if (!cm.weight) {
          m.pos = std::max(m.pos, cm.pos);
          m.neg = std::max(m.neg, cm.neg);
        }
      }
    }
  return m;
}

// Collapses one more margin into a gap: 10 with 16 gives 16, and 10 with -4 gives 6.
int32_t combine(int32_t gap, int32_t px) {
  int32_t pos = std::max({gap, px, 0});
  int32_t neg = std::max({-gap, -px, 0});
  return pos - neg;
}

}  // namespace

margin_gap collapse_vertical_margins(view* v, element* container, element* prev, element* next) {
  margin_gap r;
  margin_value a, b;
  if (prev) a = vertical_margin(v, prev, 3);
  if (next) b = vertical_margin(v, next, 1);
  r.weight = std::max(a.weight, b.weight);
  // The largest positive part less the largest negative one: a bottom margin of 20 meeting a top
  // margin of 30 gives 30, not 50, and meeting -5 gives 15.
  r.gap = std::max(a.pos, b.pos) - std::max(a.neg, b.neg);
  if (r.weight == 0) {
    // The container's own margin already includes what its first or last child lets through, so
    // the gap inside is dropped here. Keeping it would count the same margin twice.
    if (!prev && next && r.gap > 0 && lets_through(v, container, 1) && may_join(v, next, 1)) return {0, 0};
    if (!next && prev && r.gap > 0 && lets_through(v, container, 3) && may_join(v, prev, 3)) return {0, 0};
    if (prev && next) {
      // A margin given as auto counts as 12pt between two children.
      auto auto_px = [&](element* el) { return to_px(v, el, length_triple::of(tool::pt, 12000), {}, false); };
      if (is_auto(style_of(v, next).margin[1])) r.gap = combine(r.gap, auto_px(next));
      if (is_auto(style_of(v, prev).margin[3])) r.gap = combine(r.gap, auto_px(prev));
    }
  }
  const style& cs = style_of(v, container);
  // Border spacing is a lower limit for the gap between two children; it does not apply at the
  // container's start or end.
  if (prev && next && !cs.border_spacing_y.is_undefined()) {
    int32_t px = 0, w = 0;
    to_px_flex(v, container, cs.border_spacing_y, {container->layout->width, container->layout->height},
               false, px, w);
    r.gap = std::max(r.gap, px);
    r.weight = std::max(r.weight, w);
  }
  return r;
}

int32_t block_class::layout_width(view* v, element* el, int32_t w) const {
  // Keeps a reference to the element until the pass ends.
  tool::handle<element> hold(el);
  layout_data& d = *el->layout;
  w = std::max(w, 0);
  d.width = w;
  gool::rect in = inner_box(v, el);
  int32_t iw = std::max(in.width(), 0), ih = std::max(in.height(), 0);
  // The earlier result still holds when the inner width is the same and nothing has made the
  // minimum sizes undefined. Only the horizontal alignment may need doing again.
  if (defined(d.min_width) && defined(d.min_height) && d.box_width == iw) {
    if (w != d.reported_width) el->align_content_horizontally(v, ih);
    return d.min_height;
  }
  d.box_width = iw;
  d.box_height = 0;
  d.min_height = d.max_height = UNDEF;
  bool root = is_floats_root(v, el);
  if (root)
    if (auto* fc = static_cast<floats_context*>(d.floats.ptr())) fc->reset();
  const style& st = style_of(v, el);
  // Must come before start_width_pass, which relies on the intrinsic widths, and before the
  // minimum width is read below.
  if (!defined(d.min_width)) el->calc_intrinsic_widths(v);
  start_width_pass(v, el, w);
  int32_t lw = iw;
  // With these overflow values the children are fitted to at least the minimum width: an inner
  // width of 100 and a minimum of 150 lay them out in 150.
  if (overflow_x(st) >= 2 && iw <= val(d.min_width)) lw = val(d.min_width);
  // Positions add up in 64 bits and are saturated when stored, so very tall content cannot wrap
  // around.
  int64_t y = in.top;
  int32_t x0 = in.left;
  // Tracks the widest extent of the children, starting from the minimum width, and ends up as the
  // scroll width.
  int32_t h = val(d.min_width);
  int64_t sumflex = 0, extra = 0;
  element* prev = nullptr;
  int align = content_horizontal_align(v, el);
  block_layout_data* bl = tool::type_cast<block_layout_data>(el->layout.ptr());
  auto* kids = layout_children_of(el);
  for (int i = 0; kids && i < kids->length(); ++i) {
    tool::handle<element> c((*kids)[i]);
    if (!takes_part(v, c)) continue;
    const style& cs = style_of(v, c);
    layout_data& cd = *c->layout;
    int fs = cs.get_float();
    if (fs == 1 || fs == 2) {
      // Floats take no room in this flow; the floats context that wraps text around them is the
      // text layout's.
      c->resolve_horizontal_insets(v, {w, d.height});
      c->resolve_vertical_insets(v, {w, d.height});
      c->set_width(v, c->used_width(v, w));
      c->set_height(v, c->used_height(v, d.height));
      h = std::max(h, sat(int64_t(c->min_width(v, w)) + outer(cd, 0) + outer(cd, 2)));
      // The running position stops at the previous child's bottom border edge, so that child's
      // bottom margin is added here to find where the float starts.
      place_float(v, el, c, sat(y + (prev ? prev->layout->margins[3] : 0)), c->float_side(v) == 2 ? 2 : 1);
      continue;
    }
    int32_t cw = fit_block_child_width(v, c, {lw, ih});
    int32_t pos = position_of(cs);
    if (pos >= 1) register_positioned(v, c);
    // Taken out of the flow: the child gets the position it would have had, but the running
    // position and the previous child stay as they are.
    if (pos >= 2) {
      c->resolve_vertical_insets(v, {w, d.height});
      c->set_box_position({outer(cd, 0), sat(y + outer(cd, 1))});
      continue;
    }
    // A collapsed child keeps its width but takes no height. It does not become the previous
    // child, so the margins around it collapse as if it were absent.
    if (cs.visibility == VISIBILITY_COLLAPSE) {
      c->set_width(v, cw);
      cd.height = 0;
      continue;
    }
    if (c->state & state_bits::POPUP) continue;
    c->resolve_vertical_insets(v, {w, d.height});
    sumflex += axis_flex_weight(cs, false);
    margin_gap m = collapse_vertical_margins(v, el, prev, c);
    // A block that clears floats starts, border edge first, below those placed before it.
    y = cleared_y(v, el, sat(y + m.gap), kw_or(cs.clear, 0));
    // The stored position is that of the content, inside border and padding. From 130 after the
    // gap, a border of 1 and a padding of 4 put the content at 135; a height of 40 then leads to
    // 180 at the bottom border edge.
    y += int64_t(cd.borders[1]) + cd.paddings[1];
    cd.y = sat(y);
    int64_t free = int64_t(lw) - cd.borders[2] - cd.margins[2] - cd.paddings[2] - cw - cd.paddings[0] -
                   cd.margins[0] - cd.borders[0];
    // A child that is too wide then starts at the left edge instead of being shifted out past it
    // by centring or right alignment.
    if (free < 0 && overflow_x(st) == -1) free = 0;
    int64_t cx = int64_t(x0) + cd.borders[0] + cd.margins[0] + cd.paddings[0];
    // With 60 pixels free, alignment 3 moves the child by 60 and alignment 2 by 30.
    if (align == 3)
      cx += free;
    else if (align == 2)
      cx += free / 2;
    cd.x = sat(cx);
    c->set_width(v, cw);
    int32_t hmin = c->min_width(v, w);
    int32_t ch = c->used_height(v, 0);
    y += ch;
    int32_t mh = c->max_height(v, d.height);
    // Adds up how far the children could still grow, which makes the container's maximum height
    // larger than its minimum.
    if (defined(mh)) extra += std::max<int64_t>(0, int64_t(mh) - ch);
    y += int64_t(cd.paddings[3]) + cd.borders[3];
    prev = c;
    // From the first flexible child on, heights are only noted, because the height pass will share
    // out the final ones.
    if (sumflex == 0)
      c->set_height(v, ch);
    else
      cd.height = ch;
    h = std::max(h, sat(int64_t(hmin) + outer(cd, 0) + outer(cd, 2)));
  }
  // The last child's bottom margin closes the stack, and is 0 when the container lets it through.
  if (prev) y += collapse_vertical_margins(v, el, prev, nullptr).gap;
  y += int64_t(d.insets_a[3]) + d.insets_b[3];
  // A floats root holds its floats.
  if (root)
    if (auto* fc = static_cast<floats_context*>(d.floats.ptr()))
      if (!fc->left_floats.is_empty() || !fc->right_floats.is_empty())
        y = std::max<int64_t>(y, int64_t(fc->bottom(v)) + 1 + d.insets_a[3] + d.insets_b[3]);
  d.min_height = sat(y);
  d.max_height = sat(y + extra);
  d.scroll_height = d.min_height;
  d.scroll_width = h;
  // Read by layout_height, which hands the element to vertical_height_pass when this is set.
  if (bl) bl->mode = sumflex > 0 ? 1 : 0;
  return d.min_height;
}

void block_class::calc_intrinsic_widths(view* v, element* el) const {
  tool::handle<element> hold(el);
  layout_data& d = *el->layout;
  if (defined(d.min_width) && defined(d.max_width)) return;
  // Undefined heights also end the cached result of layout_width, so new intrinsic widths lead to
  // a new width pass.
  d.min_height = d.max_height = UNDEF;
  int64_t mn = 0, mx = 0;
  // Floats in a row sit side by side at the widest: their widths add up on each side until a
  // block in flow or a float that clears the side starts a new row.
  int64_t row_left = 0, row_right = 0;
  // Closes a row and restarts the cleared sides. Left floats of 100 and 50 beside a right float of
  // 80 record 230; clearing the left then sets that side to 0 and leaves 80 on the right.
  auto end_float_row = [&](int clear) {
    mx = std::max(mx, row_left + row_right);
    if (clear == 1 || clear == 3) row_left = 0;
    if (clear == 2 || clear == 3) row_right = 0;
  };
  auto* kids = layout_children_of(el);
  for (int i = 0; kids && i < kids->length(); ++i) {
    tool::handle<element> c((*kids)[i]);
    if (!takes_part(v, c)) continue;
    c->ensure_layout(v);
    const style& cs = style_of(v, c);
    fit_block_child_width(v, c, {d.width, d.height});
    if (position_of(cs) >= 2) continue;
    const layout_data& cd = *c->layout;
    int64_t o = int64_t(outer(cd, 0)) + outer(cd, 2);
    // The minimum is set by the widest single child with its insets, since floats can drop below
    // one another.
    mn = std::max<int64_t>(mn, int64_t(min_width_within_max_of(v, c, d.width)) + o);
    int32_t cmx = c->max_width(v, d.width);
    if (!defined(cmx)) cmx = val(cd.max_width);
    int fs = cs.get_float();
    if (fs == 1 || fs == 2) {
      end_float_row(kw_or(cs.clear, 0));
      (c->float_side(v) == 2 ? row_right : row_left) += cmx + o;
      continue;
    }
    end_float_row(3);
    mx = std::max(mx, cmx + o);
  }
  // The last row has no child after it to close it.
  end_float_row(3);
  mx = std::max(mx, mn);
  const style& st = style_of(v, el);
  // With such a box sizing the intrinsic widths include the element's own insets, which are
  // resolved against the layout parent, or against the element's own size without one.
  if (box_sizing(st, true) >= 1 || box_sizing(st, false) >= 1) {
    element* lp = el->layout_parent_ptr();
    layout_size base = lp ? layout_size{lp->layout->width, lp->layout->height} : layout_size{d.width, d.height};
    el->resolve_horizontal_insets(v, base);
    int64_t in = int64_t(d.insets_a[0]) + d.insets_a[2] + d.insets_b[0] + d.insets_b[2];
    mn += in;
    mx += in;
  }
  d.min_width = sat(mn);
  d.max_width = sat(mx);
}

int32_t block_class::layout_height(view* v, element* el, int32_t height) const {
  block_layout_data* bl = tool::type_cast<block_layout_data>(el->layout.ptr());
  if (bl && bl->mode) return vertical_height_pass(v, el, height);
  layout_data& d = *el->layout;
  d.height = std::max(height, 0);
  int32_t ch = el->client_box(v).height();
  // Content is aligned again only when the client height has changed.
  if (ch != d.box_height) {
    d.box_height = ch;
    el->align_content_vertically(v);
  }
  return d.width;
}

int32_t block_vertical_class::layout_height(view* v, element* el, int32_t height) const {
  return vertical_height_pass(v, el, height);
}

// Reports no content size and leaves the children alone. The heights stay undefined, so no cached
// result is left behind.
int32_t null_layout_class::layout_width(view* v, element* el, int32_t width) const {
  layout_data& d = *el->layout;
  d.width = std::max(width, 0);
  d.min_width = 0;
  d.box_width = el->client_box(v).width();
  d.box_height = 0;
  d.min_height = d.max_height = UNDEF;
  return 0;
}

int32_t null_layout_class::layout_height(view* v, element* el, int32_t height) const {
  layout_data& d = *el->layout;
  d.height = std::max(height, 0);
  d.box_height = el->client_box(v).height();
  return d.width;
}

}  // namespace html
