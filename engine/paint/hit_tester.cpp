#include "paint/hit_tester.h"
#include <algorithm>
#include <cmath>
#include "layout/block_layout.h"
#include "layout/layout_style.h"
#include "dom/ports/element_painting.h"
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

}  // namespace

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
      for (int i = kids->length(); i-- > 0;) {
        element* c = (*kids)[i];
        if (!c || position_of(style_of(v, c)) >= POSITION_RELATIVE) continue;
        gool::point at(c->layout->x - d.content_offset_x, c->layout->y - d.content_offset_y);
        if (element* hit = element_at_point(c, v, relative(p, at))) return hit;
      }
    }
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
