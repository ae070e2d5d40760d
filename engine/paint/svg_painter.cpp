/*
 * Draws an SVG tree and finds the element under a point in it. Both walks start at the root with
 * the matrix that fits the viewBox into the content box, then go down the children recursively.
 * Drawing adds each shape's transform to the surface, while hit testing carries the point the
 * other way through the inverse matrices. Each shape's geometry record is brought up to date just
 * before it is used. Children without such a record are treated as HTML boxes and placed by their
 * attributes.
 */
#include "paint/svg_painter.h"
#include <algorithm>
#include <cmath>
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "layout/layout_style.h"
#include "layout/svg/svg_root.h"
#include "layout/svg/svg_shapes.h"
#include "layout/text/text_flow.h"
#include "paint/element_painter.h"
#include "paint/paint_scopes.h"

namespace html {

namespace {

// Declared early because shapes and their children draw each other recursively.
void draw_children(element* container, view* v, gool::graphics* g);

bool near_identity(const gool::matrix& m) {
  return std::fabs(m.m11 - 1) <= 1e-7f && std::fabs(m.m12) <= 1e-7f && std::fabs(m.m21) <= 1e-7f &&
         std::fabs(m.m22 - 1) <= 1e-7f && std::fabs(m.dx) <= 1e-7f && std::fabs(m.dy) <= 1e-7f;
}

// A matrix with almost no determinant flattens everything to a line or a point, so it is not
// drawn: a scale of 1e-7 on both axes gives 1e-14 and is refused.
bool usable(const gool::matrix& m) {
  float det = m.determinant();
  return std::isfinite(det) && std::fabs(det) > 1e-12f && std::isfinite(m.dx) && std::isfinite(m.dy);
}

// Clamped first so that the conversion to integers stays in range; fractions are cut towards zero.
gool::rect whole(const gool::rectf& r) {
  auto c = [](float f) { return int32_t(std::clamp(f, -1e7f, 1e7f)); };
  return gool::rect(c(r.left), c(r.top), c(r.right), c(r.bottom));
}

// The transform and the opacity layer stay in force while the children are drawn, so a group fades
// as one picture and overlapping children do not show through each other. An element without a
// path, such as a group, draws only its children.
void paint_shape(element* el, view* v, gool::graphics* g) {
  if (!displayed(style_of(v, el))) return;
  svg_update_geometry(v, el);
  svg_element_data* d = svg_element_record(el);
  if (!d) return;
  if (!near_identity(d->transform) && !usable(d->transform)) return;
  gool::state_scope keep(g);
  if (!near_identity(d->transform)) g->transform(d->transform);
  bool layer = d->opacity < 255;
  if (layer) g->push_layer_rect(whole(d->bbox), d->opacity, nullptr);
  if (d->path && (d->fill || d->stroke)) {
    if (d->fill) g->set_fill_brush(d->fill);
    if (d->stroke) {
      g->set_stroke_brush(d->stroke, d->stroke_width, d->line_cap, d->line_join, d->miter_limit);
      g->set_dash_pattern(tool::slice<float>(d->dash_array.data(), d->dash_array.size()), d->dash_offset);
    }
    g->draw_path(d->path, bool(d->stroke), bool(d->fill));
  }
  draw_children(el, v, g);
  if (layer) g->pop_layer();
}

// HTML content inside SVG, at its "x" and "y".
void place_html_child(element* c, view* v, gool::graphics* g) {
  const style& s = style_of(v, c);
  auto coordinate = [&](uint32_t name, bool horizontal) {
    float f = svg_attribute_length(v, c, c->attributes, name, horizontal, 0, 0);
    return int32_t(std::lround(std::clamp(f, -1e7f, 1e7f)));
  };
  int32_t x = coordinate(ATTR_X, true), y = coordinate(ATTR_Y, false);
  if (!c->layout || !c->layout->is_laid_out() || c->layout->width <= 0) {
    c->ensure_layout(v);
    c->set_width(v, c->used_width(v, 100));
    c->set_height(v, c->used_height(v, 100));
  }
  const layout_data& d = *c->layout;
  if (c->tag == TAG_TEXT) {
    tool::ustring anchor;
    c->attributes.get(ATTR_TEXT_ANCHOR, anchor);
    bool rtl = s.direction == 1 || s.direction == 3;
    // The anchor sets which edge lies at x, and for right-to-left text the start is the right
    // edge. With x = 100 and a width of 80, middle gives 60, and end gives 20 for left-to-right
    // text but leaves 100 for right-to-left. Without an anchor, right-to-left text gives 20.
    if (anchor() == tool::wchars(u"middle"))
      x -= d.width / 2;
    else if (anchor() == tool::wchars(u"end") ? !rtl : rtl)
      x -= d.width;
    // "y" names the baseline of the text's last line (its bottom without lines).
    int32_t baseline = d.height;
    if (auto* f = tool::type_cast<tflow::text_flow>(c->layout.ptr()); f && f->lines.length())
      baseline = f->lines.last().top + f->lines.last().baseline;
    else if (auto* bl = tool::type_cast<block_layout_data>(c->layout.ptr()); bl && defined(bl->baseline))
      baseline = bl->baseline;
    // The baseline is measured from the content's top, so the top inset is added: y = 50, baseline
    // 12 and inset 3 put the box at 35.
    y -= sat(int64_t(baseline) + c->box_insets().top);
  }
  gool::state_scope keep(g);
  bool layer = s.opacity >= 0 && s.opacity < 255;
  if (layer) g->push_layer_rect(gool::rect(x, y, x + d.width, y + d.height), uint8_t(s.opacity), nullptr);
  c->set_box_position(gool::point(x, y));
  draw_content_with_handlers(c, v, g, gool::point(x, y));
  if (layer) g->pop_layer();
}

void draw_children(element* container, view* v, gool::graphics* g) {
  // The first G is chosen by its tag alone; the search ends there even if that G is not displayed.
  if (container->tag == TAG_SWITCH) {
    for (int i = 0; i < container->children.length(); ++i)
      if (element* c = as_element(container->children[i]); c && c->tag == TAG_G) {
        paint_shape(c, v, g);
        return;
      }
    return;
  }
  for (int i = 0; i < container->children.length(); ++i) {
    element* c = as_element(container->children[i]);
    if (!c || c->tag == TAG_DEFS) continue;
    if (svg_element_record(c))
      paint_shape(c, v, g);
    else if (c->flow_kind() != FLOW_SVG_SHAPE && displayed(style_of(v, c)))
      place_html_child(c, v, g);
  }
}

// Undoes the translation, then applies the inverse of the 2 x 2 part. With a scale of 2 and dx =
// 10, the point (30, 8) maps back to (10, 4). A matrix without an inverse leaves the point
// unchanged.
gool::pointf inverse_apply(const gool::matrix& m, gool::pointf p) {
  float det = m.determinant();
  if (!std::isfinite(det) || det == 0) return p;
  float x = p.x - m.dx, y = p.y - m.dy;
  return gool::pointf((x * m.m22 - y * m.m21) / det, (y * m.m11 - x * m.m12) / det);
}

element* hit_children(element* container, view* v, gool::pointf p);

// The point is first mapped into the element's own coordinates, which its path and children share.
// Children are tried before the element because they are drawn over it. When overflow clips, a
// point outside the path misses the children too. An element without a path is never hit itself.
element* hit_shape(element* el, view* v, gool::pointf p) {
  svg_update_geometry(v, el);
  svg_element_data* d = svg_element_record(el);
  if (!d || !displayed(style_of(v, el))) return nullptr;
  gool::pointf q = inverse_apply(d->transform, p);
  const style& s = style_of(v, el);
  bool clips = std::max(overflow_x(s), overflow_y(s)) >= 1;
  if (d->path && clips && !d->path->contains(q)) return nullptr;
  if (element* c = hit_children(el, v, q)) return c;
  if (!d->path) return nullptr;
  return clips || d->path->contains(q) ? el : nullptr;
}

element* hit_children(element* container, view* v, gool::pointf p) {
  // Runs backwards, since later children are drawn on top.
  for (int i = container->children.length(); i-- > 0;) {
    element* c = as_element(container->children[i]);
    if (!c || c->tag == TAG_DEFS) continue;
    if (svg_element_record(c)) {
      if (element* hit = hit_shape(c, v, p)) return hit;
    } else if (c->layout && displayed(style_of(v, c))) {
      // The right and bottom edges are excluded, so boxes that touch do not both claim a point.
      gool::rect box(c->layout->x, c->layout->y, c->layout->x + c->layout->width, c->layout->y + c->layout->height);
      if (p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom) return c;
    }
  }
  return nullptr;
}

}  // namespace

void svg_draw_with_record(element* root, view* v, gool::graphics* g, const svg_root_data& r, const gool::rect& box) {
  gool::state_scope keep(g);
  // The clip is set before the transform because the box is in the surface's coordinates, not in
  // viewBox units.
  graphics_clip_scope clip(g, box, true, 1);
  gool::matrix m = svg_root_matrix(r, box.width(), box.height());
  // The root matrix assumes a box at the origin, so the box's position is added afterwards,
  // unscaled: with left = 40, a point mapped to x = 5 lands at 45.
  m.dx += float(box.left);
  m.dy += float(box.top);
  if (!usable(m)) return;
  g->transform(m);
  bool was = g->set_antialias(true);
  draw_children(root, v, g);
  g->set_antialias(was);
}

void svg_draw_root(element* root, view* v, gool::graphics* g, gool::point at) {
  svg_root_data* r = svg_root_record(root);
  if (!r) return;
  svg_root_update(v, root, *r);
  svg_draw_with_record(root, v, g, *r, boxes_of(root, at).content);
}

element* svg_hit_test_root(element* root, view* v, gool::point p) {
  svg_root_data* r = svg_root_record(root);
  if (!r) return root;
  svg_root_update(v, root, *r);
  gool::rect box = boxes_of(root, gool::point(0, 0)).content;
  gool::matrix m = svg_root_matrix(*r, box.width(), box.height());
  // Here the box's origin is taken off the point instead of being added to the matrix, which gives
  // the same mapping as drawing.
  gool::pointf q = inverse_apply(m, gool::pointf(float(p.x - box.left), float(p.y - box.top)));
  element* hit = hit_children(root, v, q);
  return hit ? hit : root;
}

}  // namespace html
