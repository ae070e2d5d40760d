#include "paint/backdrop_painter.h"
#include "graphics/layer.h"
#include "layout/layout_style.h"
#include "layout/positioned_list.h"
#include "paint/element_painter.h"
#include "paint/filter_graph.h"
#include "paint/paint_scopes.h"

namespace html {

namespace {

int32_t opacity_byte(const style& s) {
  int32_t o = fold_opacity(s.opacity);
  return o < 0 ? 255 : o > 255 ? 255 : o;
}

// A positioned element is laid out and painted by the ancestor that keeps it in its list of
// positioned dependants; any other by its parent.
bool owns(element* owner, element* el) {
  for (const layout_data::dependant& d : owner->layout->dependants)
    if (d.el.ptr() == el) return true;
  return false;
}

element* container_of(element* el) {
  for (element* a = el->parent_element(); a && a->layout; a = a->parent_element())
    if (owns(a, el)) return a;
  return el->parent_element();
}

gool::point position_in(element* container, element* el) {
  return owns(container, el) ? positioned_offset(container, el) : el->box_position();
}

}  // namespace

void paint_backdrop(element* el, view* v, gool::graphics* g, gool::point at, const gool::rect& area,
                    const filter_v::list_t* list) {
  if (!el || !g || !has_filters(list) || area.empty() || g->backdrop_pass) return;
  // The element's box lies at `offset` from the box of the container met so far.
  element* root = g->root_element;
  element* backdrop = nullptr;
  gool::point backdrop_offset, offset;
  element* e = el;
  for (element* c = container_of(e); c && c->layout; c = container_of(e)) {
    offset = offset + position_in(c, e) - gool::point(c->layout->content_offset_x, c->layout->content_offset_y);
    e = c;
    const style& cs = style_of(v, c);
    if (is_opaque_background(cs)) {
      backdrop = c, backdrop_offset = offset;
      break;
    }
    int32_t o = opacity_byte(cs);
    if (o == 0) return;  // nothing behind shows through a container that is not drawn
    backdrop = c, backdrop_offset = offset;
    if (o < 255 || has_filters(cs.filter) || has_filters(cs.backdrop_filter) || c == root) break;
  }
  if (!backdrop) return;
  g->backdrop_pass = true;
  {
    gool::layer l(g, area, 255, filter_callback(v, el, list));
    element_draw(backdrop, v, g, at - backdrop_offset, true);
  }
  g->backdrop_pass = false;
}

}  // namespace html
