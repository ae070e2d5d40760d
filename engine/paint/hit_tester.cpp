#include "paint/hit_tester.h"
#include "layout/svg/svg_root.h"
#include "paint/svg_painter.h"
#include <algorithm>
#include <cmath>
#include "layout/block_layout.h"
#include "layout/layout_style.h"
#include "layout/text/text_flow.h"
#include "dom/ports/element_painting.h"
#include "paint/children_ink.h"
#include "paint/element_painter.h"
#include "paint/table_painter.h"

namespace html {

namespace {

bool inside(const gool::rect& r, gool::pointf p) {
  return p.x >= float(r.left) && p.x < float(r.right) && p.y >= float(r.top) && p.y < float(r.bottom);
}

gool::pointf relative(gool::pointf p, gool::point origin) {
  return {p.x - float(origin.x), p.y - float(origin.y)};
}

// An inline box in a line that may take a hit: in the flow, visible, not being dragged.
bool hittable_box(view* v, element* e) {
  if (e->state & (state_bits::MOVING | state_bits::COPYING | state_bits::POPUP)) return false;
  if (e->floats(v) || e->is_out_of_flow(v)) return false;
  return e->is_visible(v);
}

// The element of a text block's content under the point (in the block's own box): on the line
// the point is in, an inline box by its own hit test or a run of text by its extent, which answers
// the text's element; then any inline block of the content. Null when none.
element* text_content_at(element* block, view* v, tflow::text_flow& f, gool::pointf p) {
  const layout_data& d = *block->layout;
  float x = p.x + float(d.content_offset_x), y = p.y + float(d.content_offset_y);
  struct restore {
    tflow::text_flow& f;
    uint8_t was;
    ~restore() { f.hit_testing = was; }
  } guard{f, f.hit_testing};
  tool::handle<tflow::text_flow> keep(&f);
  f.hit_testing = 1;
  int32_t line = -1;
  for (int32_t k = 0; k < f.lines.length() && line < 0; ++k)
    if (y >= float(f.lines[k].top) && y < float(f.lines[k].top) + float(f.lines[k].height)) line = k;
  if (line >= 0)
    for (const tflow::glyph_run& r : f.glyph_runs) {
      if (r.line != line || r.glyph_count <= 0 || !r.node) continue;
      if (element* e = r.glyph_count == 1 ? as_element(r.node.ptr()) : nullptr) {
        if (!hittable_box(v, e)) continue;
        gool::point at = e->box_position();
        if (element* hit = element_at_point(e, v, {x - float(at.x), y - float(at.y)})) return hit;
        continue;
      }
      float w = 0;
      for (int32_t g = r.first_glyph; g < r.first_glyph + r.glyph_count; ++g) w += f.line_advance(g);
      float left = r.is_rtl() ? r.x - w : r.x, right = r.is_rtl() ? r.x : r.x + w;
      if (x >= std::floor(left) && x <= std::ceil(right)) {
        element* owner = r.node->is_element() ? static_cast<element*>(r.node.ptr()) : r.node->parent_ptr();
        return owner ? owner : block;
      }
    }
  for (const tool::handle<node>& n : f.content_nodes()) {
    element* e = as_element(n.ptr());
    if (!e || !e->is_inline_block(v) || !hittable_box(v, e)) continue;
    gool::point at = e->box_position();
    if (element* hit = element_at_point(e, v, {x - float(at.x), y - float(at.y)})) return hit;
  }
  return nullptr;
}

class tree_hit_testing : public hit_testing {
 public:
  element* element_at_point(view* v, element* root, gool::point p) override {
    return html::element_at_point(root, v, gool::pointf(float(p.x), float(p.y)));
  }
};

}  // namespace

void install_hit_testing() {
  static tree_hit_testing hits;
  html::install_hit_testing(&hits);
}

bool invert(const gool::matrix& m, gool::matrix& out) {
  float det = m.determinant();
  if (!(std::fabs(det) > 1e-7f) || !std::isfinite(det)) return false;
  float a = m.m22 / det, b = -m.m12 / det, c = -m.m21 / det, d = m.m11 / det;
  out = gool::matrix{a, b, c, d, -(m.dx * a + m.dy * c), -(m.dx * b + m.dy * d)};
  return std::isfinite(out.dx) && std::isfinite(out.dy);
}

element* element_at_point(element* el, view* v, gool::pointf p) {
  if (!el || !el->layout) return nullptr;
  const style& s = style_of(v, el);
  if (!displayed(s) || (is_set(s.visibility) && s.visibility != VISIBILITY_VISIBLE)) return nullptr;
  if (s.transforms && s.transforms->items.length()) {
    gool::matrix m, inv;
    element_transform_matrix(el, v, m, gool::point(0, 0));
    if (!invert(m, inv)) return nullptr;  // drawn as nothing, hit as nothing
    p = inv.apply(p);
  }
  element_boxes b = boxes_of(el, gool::point(0, 0));
  // The element's own scroll bars lie over its content.
  if (layout_data& ld = *el->layout; ld.vertical_scrollbar || ld.horizontal_scrollbar) {
    if (!ld.scrollbars_laid_out) scrollbars_layout(v, el);
    auto whole = [](float f) { return int32_t(std::clamp(std::floor(f), -1e9f, 1e9f)); };
    if (scrollbar_at(ld, gool::point(whole(p.x), whole(p.y)))) return el;
  }
  // An SVG root maps the point into user space and tests the shapes' fill areas.
  if (el->flow_kind() == FLOW_SVG_ROOT) {
    if (!inside(b.border, p)) return nullptr;
    auto whole = [](float f) { return int32_t(std::clamp(std::floor(f), -1e9f, 1e9f)); };
    return svg_hit_test_root(el, v, gool::point(whole(p.x), whole(p.y)));
  }
  // Children are reached only inside the area the element lets them paint in.
  bool reach_children = !clips_overflow(s) || inside(paint_clip_area(el, v), p);
  if (reach_children) {
    tool::array<stacked_child> below, above;
    stacking_order(el, v, gool::point(0, 0), &below, &above);
    for (int i = above.length(); i-- > 0;)
      if (element* hit = element_at_point(above[i].el, v, relative(p, above[i].at))) return hit;
    if (const layout_class* flow = el->layout->flow) flow->order_children(v, el);
    if (el->flow_kind() == 12) {
      // A table body finds its row by a binary search, then the cell in it.
      const layout_data& d = *el->layout;
      gool::pointf content(p.x + float(d.content_offset_x), p.y + float(d.content_offset_y));
      if (element* hit = table_body_element_at(el, v, content)) return hit;
    } else if (tool::array<tool::handle<element>>* kids = layout_children_of(el)) {
      const layout_data& d = *el->layout;
      // Only the children whose subtrees reach the point's row are asked.
      int32_t row = int32_t(std::clamp(std::floor(p.y + float(d.content_offset_y)), -1e9f, 1e9f));
      children_band band;
      bool banded = children_meeting(v, el, row, row + 1, band);
      int first = banded ? band.first : 0, last = banded ? std::min(band.last, kids->length()) : kids->length();
      for (int i = last; i-- > first;) {
        element* c = (*kids)[i];
        if (banded && !band.meets(i, row, row + 1)) continue;
        if (!c || position_of(style_of(v, c)) >= POSITION_RELATIVE) continue;
        gool::point at(c->layout->x - d.content_offset_x, c->layout->y - d.content_offset_y);
        if (element* hit = element_at_point(c, v, relative(p, at))) return hit;
      }
    }
    if (auto* flow = tool::type_cast<tflow::text_flow>(el->layout.ptr()))
      if (element* hit = text_content_at(el, v, *flow, p)) return hit;
    if (inside(b.border, p)) return el;
    for (int i = below.length(); i-- > 0;)
      if (element* hit = element_at_point(below[i].el, v, relative(p, below[i].at))) return hit;
    return nullptr;
  }
  return inside(b.border, p) ? el : nullptr;
}

namespace {

// The element's point operations through painting: the transform as drawn, and the border box
// (with its scroll bars) as what takes a point.
class painting_geometry : public element_painting {
 public:
  bool transform_matrix(view* v, element* el, gool::matrix& out) override {
    const style& s = style_of(v, el);
    if (!s.transforms || !s.transforms->items.length()) return false;
    return element_transform_matrix(el, v, out, gool::point(0, 0));
  }
  bool takes_point(view*, element* el, gool::point p) override {
    gool::rect b = boxes_of(el, gool::point(0, 0)).border;
    return p.x >= b.left && p.x < b.right && p.y >= b.top && p.y < b.bottom;
  }
};

}  // namespace

void install_element_geometry() {
  static painting_geometry geometry;
  install_element_painting(&geometry);
}

}  // namespace html
