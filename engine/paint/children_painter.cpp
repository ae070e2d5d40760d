// Painting what lies inside an element box: its layout children (with the clip and the culling of
// children outside the visible area), its positioned descendants by stacking order, and the outline
// pass over the subtree.
#include <algorithm>
#include <cmath>
#include "dom/element_state.h"
#include "layout/block_layout.h"
#include "layout/floats_ctx.h"
#include "layout/layout_style.h"
#include "layout/positioned_list.h"
#include "paint/box_painter.h"
#include "paint/children_ink.h"
#include "paint/element_painter.h"
#include "paint/svg_painter.h"
#include "layout/svg/svg_root.h"
#include "layout/svg/svg_shapes.h"
#include "paint/paint_scopes.h"
#include "paint/table_painter.h"
#include "paint/text_painter.h"

namespace html {

namespace {

// The outline pass skips these children because draw_one_positioned draws their outlines right
// after their boxes.
bool is_positioned_child(view* v, element* c) { return position_of(style_of(v, c)) >= POSITION_RELATIVE; }

// A child the in-flow painters draw: displayed, in flow, not a float and not shown in a popup.
bool drawn_in_flow(view* v, element* c) {
  const style& s = style_of(v, c);
  if (!is_set(s.display) || s.display == DISPLAY_NONE) return false;
  // Positioned children reach the screen through draw_positioned_children and floats through
  // draw_floats, so accepting either here would paint them twice.
  if (position_of(s) >= POSITION_RELATIVE) return false;
  if (c->airborn || (c->state & state_bits::POPUP)) return false;
  return s.get_float() == 0;
}

// A pure translation fails this test too: the caller compares the clip rectangle with child
// positions directly, which holds only when the matrix changes nothing beyond rounding error.
bool identity_transform(const gool::matrix& m) {
  return std::fabs(m.m11 - 1) < 1e-7f && std::fabs(m.m12) < 1e-7f && std::fabs(m.m21) < 1e-7f &&
         std::fabs(m.m22 - 1) < 1e-7f && std::fabs(m.dx) < 1e-7f && std::fabs(m.dy) < 1e-7f;
}

// Scrolling is folded in here: with at.y 100 and a content offset of 30 the origin is 70, so a
// child whose layout y is 50 lands at 120. The element must have layout data.
gool::point child_origin(element* el, gool::point at) {
  const layout_data& d = *el->layout;
  return {at.x - d.content_offset_x, at.y - d.content_offset_y};
}

// An animation shows a picture of the element that holds its outlines already.
bool outlines_in_animation(element* c, view* v) { return c->animations && c->animations->paints_outlines(v, c); }

// Outlines follow the box so that its contents can't cover them. A clipping element gets only its
// own outline here, because draw_children_impl handles its descendants' outlines inside the clip;
// any other element has its whole subtree walked.
void draw_one_positioned(element* c, view* v, gool::graphics* g, gool::point p) {
  element_draw(c, v, g, p, true);
  if (outlines_in_animation(c, v)) return;
  if (clips_overflow(style_of(v, c)))
    element_draw_outline(c, v, g, p);
  else
    element_draw_outlines(c, v, g, p, true, true, true);
}

}  // namespace

// Appends to the lists it is given; passing null for one skips that half of the order. Positions
// come out in the same coordinates as the given point, scrolling included.
void stacking_order(element* el, view* v, gool::point at, tool::array<stacked_child>* below,
                    tool::array<stacked_child>* above) {
  if (!el->layout || el->layout->dependants.length() == 0) return;
  gool::point origin = child_origin(el, at);
  std::vector<positioned_list::placed> placed;
  for (tool::array<stacked_child>* out : {below, above}) {
    if (!out) continue;
    positioned_list::paint_order(v, el, out == above, placed);
    for (const positioned_list::placed& p : placed)
      out->push(stacked_child{p.el, origin + p.at, z_order(v, p.el)});
  }
}

void draw_positioned_children(element* el, view* v, gool::graphics* g, gool::point at, bool negative) {
  tool::array<stacked_child> list;
  stacking_order(el, v, at, negative ? &list : nullptr, negative ? nullptr : &list);
  tool::array<tool::handle<element>> keep;
  // Handles to the whole list are taken before the first draw, so an element that drawing detaches
  // from the tree stays alive until the loop ends.
  for (const stacked_child& s : list) keep.push(tool::handle<element>(s.el));
  for (const stacked_child& s : list) draw_one_positioned(s.el, v, g, s.at);
}

// The result is relative to the element's own position, so callers offset it by the drawing point.
// A clip_box outside 1 to 4 leaves the rectangle of the layout width and height.
gool::rect paint_clip_area(element* el, view* v) {
  const style& s = style_of(v, el);
  element_boxes b = boxes_of(el, gool::point(0, 0));
  gool::rect r(0, 0, el->layout->width, el->layout->height);
  switch (s.clip_box) {
    case 1:
      r = b.content;
      break;
    case 2:
      r = b.padding;
      break;
    case 3:
      r = b.border;
      break;
    case 4:
      r = b.margin;
      break;
    default:
      break;
  }
  // An element without a parent keeps its box on both axes, even where its overflow is visible.
  if (!el->parent_element()) return r;
  // Without clipping on an axis, children may paint far beyond the box on it.
  const int32_t far_x = 1 << 14, far_y = 1 << 16;
  // Each axis is widened on its own, so a box can clip vertically and still let children out
  // sideways. A border box from 0 to 200 becomes -16384 to 16584 horizontally.
  if (overflow_x(s) <= 0) r.left = b.border.left - far_x, r.right = b.border.right + far_x;
  if (overflow_y(s) <= 0) r.top = b.border.top - far_y, r.bottom = b.border.bottom + far_y;
  return r;
}

namespace {

void draw_children_impl(element* el, view* v, gool::graphics* g, gool::point at, bool clip, bool culled) {
  const layout_class* flow = el->layout->flow;
  // Ordering comes before the child list is fetched, so the loop below sees the final order.
  if (flow) flow->order_children(v, el);
  tool::array<tool::handle<element>>* kids = layout_children_of(el);
  bool any_kids = kids && kids->length() > 0;
  // An element with no layout children may still have positioned descendants to draw, so both must
  // be absent to stop here.
  if (!any_kids && el->layout->dependants.length() == 0) return;
  const style& s = style_of(v, el);
  gool::rect area = paint_clip_area(el, v).offset(at);
  if (area.empty() && clip) return;
  // The scope lasts until the function returns, so the descendants' outlines and the positioned
  // descendants are held by the same clip as the in-flow children.
  graphics_clip_scope scope(g, area, clip && clips_overflow(s), is_opaque_background(s) ? 0 : 1);
  gool::point origin = child_origin(el, at);
  // The negative z-index pass already ran under the element's background.
  if (any_kids) {
    int first = 0, n = kids->length();
    children_band band;
    bool banded = false;
    int32_t band_top = 0, band_bottom = 0;
    if (culled) {
      gool::rect visible = area & g->clip_rect();
      // Only the in-flow loop is skipped; the outlines and positioned descendants below are still
      // drawn.
      if (visible.empty()) n = 0;
      // Under a transform the clip is not in the children's coordinates: they are all drawn.
      if (n && identity_transform(g->get_transform())) {
        // Subtracting the origin turns the visible range into child coordinates: scrolled by 300
        // with the element at 0, a visible range of 0 to 600 becomes the band 300 to 900.
        band_top = visible.top - origin.y, band_bottom = visible.bottom - origin.y;
        banded = children_meeting(v, el, band_top, band_bottom, band);
        if (banded) first = band.first, n = std::min(n, band.last);
      }
    }
    // The length is read again on each turn and the child is held by a handle, since drawing a
    // child may change the list.
    for (int i = first; i < n && i < kids->length(); ++i) {
      tool::handle<element> c((*kids)[i]);
      if (!c || !drawn_in_flow(v, c)) continue;
      // The range from children_meeting is only an outer bound. With child bottoms of 50, 400 and
      // 120 and a band starting at 300, the range starts at the second child, yet the third ends
      // above the band and is dropped here.
      if (banded && !band.meets(i, band_top, band_bottom)) continue;
      gool::point p(origin.x + c->layout->x, origin.y + c->layout->y);
      // Without the index, a child is tested against the clip area rather than the visible part,
      // using its margin box joined with its scroll extent when both scroll sizes are known.
      if (!culled) {
        gool::rect pb = boxes_of(c, p).margin;
        if (c->layout->scroll_width != UNDEFINED_SIZE && c->layout->scroll_height != UNDEFINED_SIZE)
          pb.unite(gool::rect(p, gool::size(c->layout->scroll_width, c->layout->scroll_height)));
        if ((pb & area).empty()) continue;
      }
      element_draw(c, v, g, p, true);
    }
  }
  // Running after all in-flow children keeps a later sibling from covering an earlier one's
  // outline. The element's own outline is left to its caller.
  if (g->draw_count_of_outlines) element_draw_outlines(el, v, g, at, true, false, false);
  draw_positioned_children(el, v, g, at, false);
}

}  // namespace

void draw_children(element* el, view* v, gool::graphics* g, gool::point at, bool clip) {
  draw_children_impl(el, v, g, at, clip, false);
}

void draw_children_culled(element* el, view* v, gool::graphics* g, gool::point at, bool clip) {
  draw_children_impl(el, v, g, at, clip, true);
}

void element_draw_content(element* el, view* v, gool::graphics* g, gool::point at, bool clip,
                          const selection_marks* marks) {
  // Text flows are handled before the flow kind is looked at: lines first, then inline outlines,
  // then positioned descendants on top, all under one clip.
  if (auto* flow = tool::type_cast<tflow::text_flow>(el->layout.ptr())) {
    const style& s = style_of(v, el);
    gool::rect area = paint_clip_area(el, v).offset(at);
    graphics_clip_scope scope(g, area, clip && clips_overflow(s), is_opaque_background(s) ? 0 : 1);
    paint_text_lines(v, el, *flow, g, child_origin(el, at), marks);
    paint_inline_outlines(v, el, *flow, g, child_origin(el, at));
    draw_positioned_children(el, v, g, at, false);
    return;
  }
  // Block flows keep their children in vertical order; other flows are searched whole.
  int kind = el->flow_kind();
  if (kind == 12) {
    draw_table_body(el, v, g, at, clip);
    return;
  }
  if (kind == FLOW_SVG_ROOT) {
    svg_draw_root(el, v, g, at);
    return;
  }
  if (kind == FLOW_SVG_SHAPE) return;  // drawn by their root
  if (kind == 0 || kind == 1 || kind == 14 || el->is_document())
    draw_children_culled(el, v, g, at, clip);
  else
    draw_children(el, v, g, at, clip);
}

// Left floats are drawn before right ones, under the element's own clip.
void draw_floats(element* el, view* v, gool::graphics* g, gool::point at) {
  auto* c = el->layout ? static_cast<floats_context*>(el->layout->floats.ptr()) : nullptr;
  if (!c || (c->left_floats.is_empty() && c->right_floats.is_empty())) return;
  const style& s = style_of(v, el);
  gool::rect area = paint_clip_area(el, v).offset(at);
  graphics_clip_scope scope(g, area, clips_overflow(s), is_opaque_background(s) ? 0 : 1);
  gool::point origin = child_origin(el, at);
  for (auto* list : {&c->left_floats, &c->right_floats})
    for (int i = 0; i < list->length();) {
      tool::handle<element> f((*list)[i]);
      // Entries that are gone or now belong to another document are pruned while drawing. The
      // index stays put after a removal because the next float moves into the freed slot.
      if (!f || f->get_document() != el->get_document()) {
        list->remove(i);
        continue;
      }
      ++i;
      const style& fs = style_of(v, f);
      if (position_of(fs) != 0 || !displayed(fs) || fs.visibility == VISIBILITY_COLLAPSE) continue;
      // Floats are placed in their layout parents' coordinates; those may lie below the root.
      int64_t x = f->layout->x, y = f->layout->y;
      // A float at y 10 in a parent at y 40 scrolled by 5 ends up at 45. The walk stops before the
      // element itself, whose offset is already in the origin, and sums in 64 bits so that a deep
      // chain can't overflow.
      for (element* p = f->layout_parent_ptr(); p && p != el; p = p->layout_parent_ptr()) {
        x += int64_t(p->layout->x) - p->layout->content_offset_x;
        y += int64_t(p->layout->y) - p->layout->content_offset_y;
      }
      element_draw(f, v, g, gool::point(sat(origin.x + x), sat(origin.y + y)), true);
    }
}

void element_draw_outlines(element* el, view* v, gool::graphics* g, gool::point at, bool recurse,
                           bool own_outline, bool apply_transform) {
  const style& s = style_of(v, el);
  auto body = [&]() {
    if (own_outline && has_outline(s)) element_draw_outline(el, v, g, at);
    if (!recurse) return;
    gool::point origin = clips_overflow(s) ? at : child_origin(el, at);
    tool::array<tool::handle<element>>* kids = layout_children_of(el);
    if (!kids) return;
    for (int i = 0; i < kids->length(); ++i) {
      element* c = (*kids)[i];
      const style& cs = style_of(v, c);
      if (!is_set(cs.display) || cs.display == DISPLAY_NONE) continue;
      if (is_set(cs.visibility) && cs.visibility != VISIBILITY_VISIBLE) continue;
      if (is_positioned_child(v, c) || (c->state & state_bits::POPUP) || outlines_in_animation(c, v)) continue;
      // Recursion ends at a clipping child: its own outline is drawn, but its descendants'
      // outlines belong to the pass made inside its clip.
      element_draw_outlines(c, v, g, gool::point(origin.x + c->layout->x, origin.y + c->layout->y),
                            !clips_overflow(cs), true, true);
    }
  };
  if (apply_transform && s.transforms && s.transforms->items.length()) {
    gool::matrix m;
    element_transform_matrix(el, v, m, at);
    // A matrix that flattens the element, such as a scale of 0, draws nothing. The negated
    // comparison also rejects a determinant that is not a number.
    if (!(std::fabs(m.determinant()) > 1e-7f)) return;
    gool::state_scope keep(g);
    g->transform(m);
    body();
    return;
  }
  body();
}

}  // namespace html
