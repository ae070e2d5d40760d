/*
 * Moves one shared highlight control from element to element and paints an image over whichever
 * element holds it. The view creates the control on first use and keeps it for later calls; the
 * control itself holds only a weak reference to its element.
 */
#include "view/highlighter_ctl.h"
#include "dom/ports/builtin_resources.h"
#include "graphics/graphics.h"
#include "graphics/image/image_reader.h"
#include "view/host_view.h"

namespace html {

bool highlighter_ctl::attach(view*, element* el) {
  element_ = el;
  return true;
}

void highlighter_ctl::detach(view* v, element* el) {
  element_ = nullptr;
  ctl::detach(v, el);
}

bool highlighter_ctl::draw_foreground(view* v, element* el, gool::graphics* g, gool::point at) {
  // The flag is set before loading, so a failed load is not repeated on each paint.
  if (!image_read_) {
    image_read_ = true;
    image_ = gool::load_image_from_bytes(builtin_resource(tool::wchars(u"highlight.png")),
                                         tool::string("res:highlight.png"), nullptr);
  }
  if (image_ && g) g->draw_image(image_, gool::to_rectf(el->border_box(v, 0).offset(at)), 255);
  return false;
}

bool host_view::highlight(element* el) {
  if (!highlighter_) highlighter_ = new highlighter_ctl();
  tool::handle<highlighter_ctl> h = highlighter_;
  if (tool::handle<element> now = h->highlighted()) {
    // The old element is repainted even when the new one is then refused; a null element therefore
    // just clears the highlight and returns false.
    refresh_element(now, gool::rect());
    now->detach_behavior(this, h.ptr());
  }
  if (!el || !belongs_to(el, this)) return false;
  if (!el->attach_behavior(this, h.ptr())) return false;
  refresh_element(el, gool::rect());
  return true;
}

tool::handle<element> host_view::highlighted_element() const {
  return highlighter_ ? highlighter_->highlighted() : tool::handle<element>();
}

}  // namespace html
