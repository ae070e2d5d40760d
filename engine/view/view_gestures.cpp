// Touch and pen gestures: a request where a gesture begins picks the target and asks which gestures
// it wants; each step then travels to that target with the deltas against the previous step.
#include "view/event_dispatch.h"
#include "view/host_view.h"

namespace html {

bool send_gesture_event(host_view* v, element* el, event_gesture* e) {
  if (!el || !el->is_attached() || !el->get_view()) return false;
  element* root = v->events_root();
  if (root && el != root && !el->is_inside(root, false)) el = root;
  return dispatch_gesture_event(v, el, e);
}

bool host_view::gesture_request(gool::point at, uint32_t& flags) {
  element* under = adjust_mouse_target(hit_test(at));
  if (!under) return false;
  gesture_target_ = under;
  tool::handle<event_gesture> e(new event_gesture(under, 0));
  e->pos = e->pos_view = at;
  if (!send_gesture_event(this, under, e.ptr())) return false;
  flags = e->flags;
  return true;
}

bool host_view::gesture(uint32_t command, uint32_t step_flags, gool::point at, double value) {
  tool::handle<element> target = gesture_target_.lock();
  if (!target || !belongs_to(target, this)) return false;
  tool::handle<event_gesture> e(new event_gesture(target, command));
  e->pos = e->pos_view = at;
  e->flags = step_flags;
  uint32_t now = clock_ms();
  if (step_flags & GESTURE_FIRST_STEP) {
    e->delta_x = e->delta_y = 0;
    e->delta_value = 0.0;
  } else {
    e->delta_x = gesture_last_point_.x - at.x;
    e->delta_y = gesture_last_point_.y - at.y;
    e->elapsed = int32_t(now - gesture_last_time_);
    e->delta_value = command == GESTURE_ZOOM ? (gesture_last_value_ != 0 ? value / gesture_last_value_ : 0.0)
                                             : value - gesture_last_value_;
  }
  gesture_last_point_ = at;
  gesture_last_value_ = value;
  gesture_last_time_ = now;
  int32_t dx = e->delta_x, dy = e->delta_y;
  bool handled = send_gesture_event(this, target.ptr(), e.ptr());
  // A handler that consumed part of the movement took the step too.
  return handled || e->delta_x != dx || e->delta_y != dy;
}

}  // namespace html
