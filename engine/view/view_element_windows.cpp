// Elements with native child windows of their own: the view asks its window for one, places them
// after each layout, and draws such an element into its own window's surface.
#include "graphics/graphics.h"
#include "paint/element_painter.h"
#include "view/host_view.h"

namespace html {

namespace {
// The window kind of an element's child window.
constexpr int ELEMENT_WINDOW_KIND = 3;
}  // namespace

tool::handle<tool::resource> host_view::create_element_window(element* el, int kind,
                                                               std::function<gool::rect(view*, element*)> place) {
  if (!el || !window_ || kind != ELEMENT_WINDOW_KIND || !place) return {};
  tool::weak_handle<element> weak(el);
  tool::weak_handle<view> self(this);
  tool::handle<tool::resource> made = window_->create_element_window(el, [weak, self, place]() {
    tool::handle<element> e = weak.lock();
    tool::handle<view> v = self.lock();
    // An element that is not shown (or no longer in the document) has its window hidden.
    if (!e || !v || !e->get_document() || !e->is_visible(v.ptr())) return gool::rect();
    return place(v.ptr(), e.ptr());
  });
  if (made) place_element_windows();
  return made;
}

bool host_view::destroy_element_window(element* el) { return el && window_ && window_->destroy_element_window(el); }

void host_view::place_element_windows() {
  if (window_ && destroyed_ != 1) window_->place_child_windows();
}

bool host_view::draw_window_element(gool::graphics* surface, element* el) {
  if (!el || !surface || !doc_ || el->get_document() != doc_.ptr()) return false;
  tool::handle<view> hold(this);
  tool::handle<element> what(el);
  process_update_queue();
  gool::rect box = el->border_box(this, 4);
  if (box.right <= box.left || box.bottom <= box.top) return false;
  // The surface belongs to the element while it draws: its controls let its layers through.
  struct surface_scope {
    gool::graphics* g;
    element* root;
    element* document;
    gool::resolution_provider* provider;
    gool::point offset;
    ~surface_scope() {
      g->set_offset(offset);
      g->root_element = root;
      g->current_document = document;
      g->resolution_source = provider;
    }
  } restore{surface, surface->root_element, surface->current_document, surface->resolution_source,
            surface->set_offset(gool::point(-box.left, -box.top))};
  surface->root_element = el;
  surface->current_document = doc_.ptr();
  surface->resolution_source = resolution_source();
  // Painting places an element by its content box.
  draw_element(surface, el, el->content_box(this, 4).origin());
  return true;
}

}  // namespace html
