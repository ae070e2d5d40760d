/*
 * Gives an element a child window of its own and keeps its drawing inside it. Attach has the view
 * create the window and detach has it destroyed; in between, the four draw methods compare the
 * surface's root element with this one to decide whether a layer is skipped.
 */
#include "controls/windowed.h"
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "dom/control_marks.h"
#include "graphics/graphics.h"

namespace html {
namespace behavior {

namespace {
// The window kind a view gives an element's child window.
constexpr int CHILD_WINDOW_KIND = 3;

// Whether the surface is the element's own window's: elsewhere its layers are not drawn.
bool draws_elsewhere(const element* el, const gool::graphics* g) { return !g || g->root_element != el; }
}  // namespace

bool windowed_element::attach(view* v, element* el) {
  el->flags2 |= element_flags::WINDOWED;
  self = el;
  owner = v;
  if (host_view* hv = live_view(v))
    window = hv->create_element_window(el, CHILD_WINDOW_KIND, [](view* at, element* e) { return e->border_box(at, 4); });
  return true;
}

void windowed_element::detach(view* v, element* el) {
  el->flags2 &= ~element_flags::WINDOWED;
  // Destroying the window needs a live view; without one only the handle is dropped.
  if (window)
    if (host_view* hv = live_view(v)) hv->destroy_element_window(el);
  window = nullptr;
  ctl::detach(v, el);
}

bool windowed_element::draw_background(view*, element* el, gool::graphics* g, gool::point) {
  // True suppresses the layer; a null surface counts as elsewhere.
  return draws_elsewhere(el, g);
}
bool windowed_element::draw_content(view*, element* el, gool::graphics* g, gool::point) {
  return draws_elsewhere(el, g);
}
bool windowed_element::draw_foreground(view*, element* el, gool::graphics* g, gool::point) {
  return draws_elsewhere(el, g);
}
bool windowed_element::draw_extra(view*, element* el, gool::graphics* g, gool::point) {
  return draws_elsewhere(el, g);
}

bool windowed_element::get_window(iwindow*& out) {
  tool::handle<view> v = owner.lock();
  tool::handle<element> el = self.lock();
  host_view* hv = live_view(v.ptr());
  // Asks the view for the window each time, and sets out to null when the window, view or element
  // is gone.
  out = window && hv && el ? hv->element_window(el.ptr()) : nullptr;
  return out != nullptr;
}

void register_windowed_behavior() {
  behavior_registry::register_factory(new control_factory<windowed_element>("windowed"));
}

}  // namespace behavior
}  // namespace html
