// Drag and drop: the view as a drop target (the element that accepts the drop under the pointer
// gets "dragenter", "drag", "drop" and "dragleave") and as a drag source (an element and its data
// handed to the window's drag loop).
#include "dom/element_state.h"
#include "graphics/graphics.h"
#include "graphics/image/bitmap.h"
#include "graphics/ports/application.h"
#include "view/element_state_change.h"
#include "view/event_dispatch.h"
#include "view/host_view.h"
#include "view/iwindow.h"

namespace html {

namespace {

enum exchange_code : uint32_t { DRAG_ENTER = 0, DRAG_LEAVE = 1, DRAG_OVER = 2, DROP = 3, DRAG_CANCEL = 6, DRAG_ACCEPT = 7 };

}  // namespace

element* host_view::find_drop_acceptor(element* under, int32_t mode, tool::resource* data, gool::point at,
                                       element* source) {
  if (!under) return nullptr;
  tool::handle<event_exchange> e(new event_exchange(under, DRAG_ACCEPT, mode, data, at, source));
  element* first = nullptr;
  dispatch_exchange_event(this, under, e.ptr(), &first);
  if (e->code & PREVENTED) return nullptr;
  return first;
}

void host_view::send_exchange(element* to, uint32_t code, int32_t mode, tool::resource* data, gool::point at,
                              element* source, element* boundary) {
  if (!to || !belongs_to(to, this)) return;
  tool::handle<event_exchange> e(new event_exchange(to, code, mode, data, at, source));
  dispatch_exchange_event(this, to, e.ptr(), nullptr, boundary);
}

bool host_view::process_drag_input(int type, int32_t mode, tool::resource* data, element* under, gool::point at,
                                   element* source) {
  tool::handle<view> hold(this);
  tool::handle<element> keep_source(source);
  // Drag notifications are input: what their handlers change is applied when each ends, even
  // inside the press that started the drag, so the next hit test sees the document as it is now.
  event_scope scope(this, under, false, true);
  switch (type) {
    case DRAG_ENTER: {
      tool::handle<element> acceptor = find_drop_acceptor(under, mode, data, at, source);
      drop_target_ = acceptor.ptr();
      if (acceptor) send_exchange(acceptor, DRAG_ENTER, mode, data, at, source);
      return false;
    }
    case DRAG_LEAVE: {
      tool::handle<element> old = drop_target_.lock();
      drop_target_ = nullptr;
      if (old) send_exchange(old, DRAG_LEAVE, mode, data, at, source);
      return false;
    }
    default: {
      tool::handle<element> acceptor = find_drop_acceptor(under, mode, data, at, source);
      tool::handle<element> old = drop_target_.lock();
      if (acceptor.ptr() != old.ptr()) {
        // Moving between targets, what holds both the point and the hovered element hears
        // neither the leaving nor the entering, as with the hover transition.
        tool::handle<element> hovered = hover_.lock();
        tool::handle<element> boundary = common_ancestor(this, under, hovered.ptr());
        if (old) send_exchange(old, DRAG_LEAVE, mode, data, at, source, boundary.ptr());
        if (acceptor) send_exchange(acceptor, DRAG_ENTER, mode, data, at, source, boundary.ptr());
        drop_target_ = acceptor.ptr();
      }
      tool::handle<element> target = drop_target_.lock();
      if (!target || !belongs_to(target, this)) return false;
      tool::handle<event_exchange> e(new event_exchange(target, uint32_t(type), mode, data, at, source));
      bool handled = dispatch_exchange_event(this, target, e.ptr());
      if (type == DROP) drop_target_ = nullptr;
      return handled;
    }
  }
}

bool host_view::on_drag_enter(int32_t mode, tool::resource* data, gool::point at, element* source) {
  return process_drag_input(DRAG_ENTER, mode, data, hit_test(at), at, source);
}

bool host_view::on_drag_over(int32_t mode, tool::resource* data, gool::point at, element* source) {
  return process_drag_input(DRAG_OVER, mode, data, hit_test(at), at, source);
}

bool host_view::on_drop(int32_t mode, tool::resource* data, gool::point at, element* source) {
  element* under = hit_test(at);
  if (!under) return false;
  return process_drag_input(DROP, mode, data, under, at, source);
}

void host_view::on_drag_leave(element* source) { process_drag_input(DRAG_LEAVE, 0, nullptr, nullptr, {0, 0}, source); }

void host_view::on_drag_cancel(element* source) { process_drag_input(DRAG_LEAVE, 0, nullptr, nullptr, {0, 0}, source); }

bool host_view::drag_element(element* el, tool::resource* data, uint32_t effects, uint32_t* chosen) {
  if (chosen) *chosen = 0;
  if (!el || !data || !belongs_to(el, this) || !window_) return false;
  tool::handle<element> keep(el);
  tool::handle<view> hold(this);
  set_element_state(this, el, state_bits::DRAG_SOURCE);
  el->used_style_for(this);
  gool::rect box = el->border_box(this, 4);
  // The picture the pointer carries: the element as it looks while dragged, its own box only.
  tool::handle<gool::bitmap> picture;
  if (!box.empty()) picture = draw_drag_picture(el, box);
  clear_element_state(this, el, state_bits::DRAG_SOURCE);
  el->used_style_for(this);
  if (box.empty()) return false;
  bool was_running = drag_drop_running_;
  drag_drop_running_ = true;
  uint32_t effect = 0;
  bool ok = window_->begin_drag(data, effects, el, picture.ptr(), {mouse_down_.x - box.left, mouse_down_.y - box.top},
                                effect);
  drag_drop_running_ = was_running;
  if (chosen) *chosen = effect;
  return ok;
}

tool::handle<gool::bitmap> host_view::draw_drag_picture(element* el, gool::rect box) {
  constexpr int32_t LARGEST_DRAG_PICTURE = 4096;
  gool::application* app = gool::get_application();
  if (!app || box.width() > LARGEST_DRAG_PICTURE || box.height() > LARGEST_DRAG_PICTURE) return {};
  tool::handle<gool::bitmap> picture(new gool::bitmap(box.dimension(), true, true));
  if (!picture->view().pixels) return {};
  tool::handle<gool::graphics> surface = app->surface_for(picture.ptr(), gool::argb::from_value(0), false);
  if (!surface || !draw_window_element(surface.ptr(), el)) return {};
  surface = nullptr;  // the pixels reach the bitmap when the surface goes
  return picture;
}

bool host_view::drag_with_image(gool::image* picture, gool::point offset, tool::resource* data, uint32_t effects,
                                uint32_t* chosen) {
  if (chosen) *chosen = 0;
  element* root = document();
  if (!picture || !data || !window_ || drag_drop_running_ || !root) return false;
  tool::handle<element> keep(root);
  tool::handle<view> hold(this);
  drag_drop_running_ = true;
  uint32_t effect = 0;
  bool ok = window_->begin_drag(data, effects, root, picture, offset, effect);
  drag_drop_running_ = false;
  if (chosen) *chosen = effect;
  return ok;
}

}  // namespace html
