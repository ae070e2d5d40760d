/*
 * Turns pan gestures or a mouse drag into scrolling, swipe events and a closing fling. Both input
 * paths share the same steps: begin resets the stroke, add_sample records a movement, detect_swipe
 * looks for a stroke along an axis without a scrollbar, pan scrolls by the newest sample, and
 * end_pan starts the momentum animation. The order matters, since detect_swipe and pan read what
 * add_sample has just stored. Once a gesture query has been answered the mouse path stays off, so
 * one movement is not handled twice.
 */
#include "controls/swipe.h"
#include <algorithm>
#include <cstdlib>
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "view/event.h"
#include "view/focus_navigation.h"
#include "view/host_view.h"

namespace html {
namespace behavior {

namespace {

enum : uint32_t { G_WHICH = 0, G_START = 1, G_PAN = 4 };
enum : uint32_t { PAN_BEGIN = 1, PAN_END = 4 };
// Gestures a swipe element takes: panning in every direction with inertia.
constexpr uint32_t WANTED_GESTURES = 0x403C;
constexpr uint32_t ANIMATION_EVENT = 160;
// A stroke counts as a swipe when its samples came this close together (milliseconds).
constexpr uint32_t HORIZONTAL_SWIPE_GAP = 800;
constexpr uint32_t VERTICAL_SWIPE_GAP = 200;
constexpr int SWIPE_SAMPLES = 4;
constexpr int FLING_SAMPLES = 3;
constexpr float MAX_FLING_SPEED = 3.0f;  // pixels per millisecond

uint32_t now_of(view* v) { return v ? v->current_time() : 0; }

}  // namespace

// Focus and capture need a live view, but the stroke starts over even without one. The first
// sample is measured from this point and time.
void swipe_touch_ctl::begin(view* v, element* el, element* target, gool::point p) {
  host_view* hv = live_view(v);
  if (hv) {
    hv->set_focus(el, FOCUS_CAUSE_POINTER, false);
    hv->set_capture(el);
  }
  source = target;
  sample_count = 0;
  last = p;
  last_time = now_of(v);
}

void swipe_touch_ctl::add_sample(view* v, gool::point p) {
  uint32_t now = now_of(v);
  // The ranges overlap with the target to the right, so the copy runs from the end; the oldest of
  // 16 samples drops out.
  std::move_backward(samples, samples + max_samples - 1, samples + max_samples);
  // Old point minus new gives the scroll direction: a finger going from x 100 to 90 stores dx 10,
  // which pan adds to the scroll position.
  samples[0] = {last.x - p.x, last.y - p.y, now - last_time};
  sample_count = std::min(sample_count + 1, max_samples);
  last = p;
  last_time = now;
}

bool swipe_touch_ctl::detect_swipe(view* v, element* el) {
  bool hbar = el->has_horizontal_scrollbar(), vbar = el->has_vertical_scrollbar();
  auto stroke = [&](uint32_t gap, bool horizontal, int32_t& sum) {
    if (sample_count < SWIPE_SAMPLES) return false;
    sum = 0;
    for (int i = 0; i < sample_count; ++i) {
      const sample& s = samples[i];
      int32_t along = horizontal ? s.dx : s.dy, across = horizontal ? s.dy : s.dx;
      // One slow or slanted sample rejects the whole stroke. With 9 along, 2 across passes (6 is
      // below 9) and 3 across fails (9 is not); a sample without movement fails too.
      if (s.dt > gap || int64_t(std::abs(across)) * 3 >= std::abs(int64_t(along))) return false;
      // The finger's own movement is the opposite of the sample's.
      sum -= along;
    }
    return true;
  };
  int32_t sum = 0;
  int32_t reason = 0;
  if (!hbar && stroke(HORIZONTAL_SWIPE_GAP, true, sum))
    reason = sum < 1 ? SWIPE_LEFT : SWIPE_RIGHT;
  else if (!vbar && stroke(VERTICAL_SWIPE_GAP, false, sum))
    reason = sum < 1 ? SWIPE_UP : SWIPE_DOWN;
  else
    return false;
  post_behavior_event(v, source ? source.ptr() : el, el, SWIPE_EVENT, reason);
  // Keeps end_pan from adding a fling to a stroke already reported as a swipe.
  swiped = true;
  return true;
}

void swipe_touch_ctl::pan(view* v, element* el) {
  if (sample_count < 1) return;
  gool::point at = el->scroll_position(), to = at;
  const sample& s = samples[0];
  int64_t ax = std::abs(int64_t(s.dx)), ay = std::abs(int64_t(s.dy));
  // An axis scrolls only when its movement is more than three times the other's, so a diagonal
  // step such as 10 by 5 moves nothing.
  if (el->has_horizontal_scrollbar() && ax >= 1 && ay * 3 < ax) to.x += s.dx;
  if (el->has_vertical_scrollbar() && ay >= 1 && ax * 3 < ay) to.y += s.dy;
  if (to == at) return;
  el->set_scroll_position(v, to, 0);
  repaint(v, el);
  moved = true;
}

void swipe_touch_ctl::end_pan(view* v, element* el) {
  if (moved && !swiped) {
    float vx = 0, vy = 0;
    int n = std::min(sample_count, FLING_SAMPLES);
    for (int i = 0; i < n; ++i) {
      // Samples taken within the same millisecond count as 1 ms, which avoids a division by zero.
      float dt = float(std::max<uint32_t>(samples[i].dt, 1));
      vx += float(samples[i].dx) / dt;
      vy += float(samples[i].dy) / dt;
    }
    // The plain mean of up to three speeds: 30, 10 and 20 pixels in 10 ms each give 3, 1 and 2, so
    // 2 pixels per millisecond.
    if (n > 0) vx /= float(n), vy /= float(n);
    vx = std::clamp(vx, -MAX_FLING_SPEED, MAX_FLING_SPEED);
    vy = std::clamp(vy, -MAX_FLING_SPEED, MAX_FLING_SPEED);
    if (!el->has_horizontal_scrollbar()) vx = 0;
    if (!el->has_vertical_scrollbar()) vy = 0;
    host_view* hv = live_view(v);
    if ((vx != 0 || vy != 0) && hv) {
      tool::handle<scroll_animator> run(new scroll_animator({0, 0}, scroll_animator::KINETIC));
      run->velocity_x = vx;
      run->velocity_y = vy;
      fling = run;
      // A start that fails must leave no handle, or detach would try to stop an animation that
      // never ran.
      if (!hv->start_animation_default_styles(el, run.ptr())) fling = nullptr;
    }
  }
  moved = false;
  source = nullptr;
}

bool swipe_touch_ctl::on_gesture(view* v, element* el, event_gesture* e) {
  tool::handle<element> hold(el);
  switch (e->code & ~uint32_t(HANDLED)) {
    case G_WHICH:
      e->flags = WANTED_GESTURES;
      gestures_used = true;
      return true;
    case G_START:
      begin(v, el, e->target.ptr(), e->pos);
      return true;
    case G_PAN:
      if (e->flags & PAN_BEGIN) {
        tracking = true;
        swiped = false;
      } else if (e->flags & PAN_END) {
        tracking = false;
        source = nullptr;
        end_pan(v, el);
      } else {
        add_sample(v, e->pos);
        if (tracking && detect_swipe(v, el)) {
          // Limits a pan to one swipe event; later samples still scroll.
          tracking = false;
          source = nullptr;
        }
        pan(v, el);
      }
      return true;
    default:
      return false;
  }
}

bool swipe_touch_ctl::on_event(view*, element* el, event_behavior* e) {
  if ((e->code & 0xFFF) == ANIMATION_EVENT && e->reason() == 0 && e->target.ptr() == el) fling = nullptr;
  return false;
}

void swipe_touch_ctl::detach(view* v, element* el) {
  if (fling)
    if (host_view* hv = live_view(v)) hv->stop_animation(el, fling.ptr());
  fling = nullptr;
  source = nullptr;
  ctl::detach(v, el);
}

bool swipe_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  if (gestures_used) return false;
  tool::handle<element> hold(el);
  host_view* hv = live_view(v);
  switch (e->code) {
    case M_DOWN:
    case M_DCLICK:
      if (e->button_state != 1) return false;
      tracking = true;
      swiped = false;
      dragging = true;
      begin(v, el, e->target.ptr(), e->pos);
      if (fling) {
        // The member is cleared before the stop, while the local handle keeps the animator alive
        // through the call.
        tool::handle<scroll_animator> running = fling;
        fling = nullptr;
        if (hv) hv->stop_animation(el, running.ptr());
      }
      return false;
    case M_MOVE:
      if (e->button_state != 1 || !dragging) return false;
      add_sample(v, e->pos);
      if (tracking && detect_swipe(v, el)) {
        tracking = false;
        source = nullptr;
      }
      pan(v, el);
      return false;
    case M_UP:
      if (hv && hv->capture() == el) hv->set_capture(nullptr);
      if (dragging) {
        dragging = false;
        // A pointer held still before release adds a sample without movement, which lowers the
        // mean speed and so the fling.
        add_sample(v, e->pos);
        source = nullptr;
        end_pan(v, el);
      }
      return false;
    default:
      return false;
  }
}

void register_swipe_behaviors() {
  behavior_registry::register_factory(new control_factory<swipe_touch_ctl>("swipe-touch"));
  behavior_registry::register_factory(new control_factory<swipe_ctl>("swipe"));
}

}  // namespace behavior
}  // namespace html
