#include "controls/layer.h"
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "graphics/graphics.h"
#include "graphics/ports/application.h"
#include "paint/element_painter.h"

namespace html {
namespace behavior {

bool layer_ctl::attach(view*, element* el) {
  el->flags2 |= FLAG2_CONTROL_DRAWS;
  return true;
}

void layer_ctl::detach(view* v, element* el) {
  el->flags2 &= ~FLAG2_CONTROL_DRAWS;
  bitmap = nullptr;
  ctl::detach(v, el);
}

void layer_ctl::on_invalidate(element*, const gool::rect& r) {
  if (r.empty()) {
    // An empty area means all of it.
    dirty = {0, 0, 1, 1};
  } else if (dirty.empty()) {
    dirty = r;
  } else {
    dirty.unite(r);
  }
}

bool layer_ctl::paint_content(view* v, gool::graphics* g, element* el, gool::point at) {
  if (!g || !el->layout) return false;
  gool::rect box = el->border_box(v, 0);
  gool::rect dest = box.offset(at);
  bool redraw = !dirty.empty();
  dirty = gool::rect();
  gool::size size{box.width(), box.height()};
  if (size.x <= 0 || size.y <= 0) return false;
  if (bitmap && bitmap->size() == size) {
    if (!redraw) {
      g->draw_image(bitmap, gool::to_rectf(dest), 255);
      return true;
    }
  }
  // A new bitmap for a new size; a redraw starts from a transparent one.
  bitmap = new gool::bitmap(size, true, true);
  gool::application* app = gool::get_application();
  tool::handle<gool::graphics> surface = app && bitmap->view().pixels
                                             ? app->surface_for(bitmap, gool::argb::from_value(0), false)
                                             : tool::handle<gool::graphics>();
  if (!surface) {
    bitmap = nullptr;
    return false;
  }
  surface->root_element = g->root_element;
  surface->current_document = g->current_document;
  surface->resolution_source = g->resolution_source;
  // The element's box origin lands where its border box's top-left corner is the bitmap's origin.
  draw_content_with_handlers(el, v, surface, {-box.left, -box.top}, false);
  surface = nullptr;  // the pixels reach the bitmap when the surface goes
  ++redraws;
  g->draw_image(bitmap, gool::to_rectf(dest), 255);
  return true;
}

void register_layer_behavior() {
  behavior_registry::register_factory(new control_factory<layer_ctl>("layer"));
}

}  // namespace behavior
}  // namespace html
