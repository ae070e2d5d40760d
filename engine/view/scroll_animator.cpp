/*
 * Moves an element's scroll position tick by tick, either gliding towards a target or carrying on
 * with a fading velocity. A step brings layout up to date, moves the content and returns the delay
 * until the next step, or 0 when nothing is left to do. Both modes move through move_to, which
 * compares the position before and after to learn whether the element accepted the move. A
 * previous_step of 0 marks the first step, which counts as one full 16 ms frame.
 */
#include "view/scroll_animator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "view/element_scrolling.h"
#include "view/host_view.h"

namespace html {

namespace {

constexpr uint32_t SCROLL_FRAME_MS = 16;
constexpr float KINETIC_DECAY = 0.95256f;       // pixels per millisecond lost per second

void send_scroll(host_view* v, element* el, uint32_t code, int32_t position, bool vertical) {
  tool::handle<event_scroll> e(new event_scroll(el, code));
  e->position = position;
  e->vertical = vertical ? 1 : 0;
  e->source_kind = SCROLL_BY_ANIMATOR;
  // The answer is ignored: handlers hear of a move after the position has been set, so they cannot
  // replace it.
  v->offer_scroll(el, e.ptr());
}

int32_t clamp_unit(int32_t d) { return d > 0 ? 1 : d < 0 ? -1 : 0; }

// One axis's step of a glide: a k-th of the distance, at least 1, at most the cap.
int32_t glide_step(int32_t d, int32_t k, int32_t cap) {
  // An unset or zero extent gives a cap of 0, and the step is then one pixel. With k 3 and a cap
  // of 200, a distance of 90 gives 30, 2 gives 1 and 900 gives 200.
  if (cap <= 1) return 1;
  int32_t s = std::abs(d) / std::max(k, 1);
  return s > cap ? cap : std::max(s, 1);
}

int32_t or_zero(int32_t v) { return v == UNDEFINED_SIZE ? 0 : v; }

}  // namespace

scroll_animator* find_scroll_animator(element* el) {
  return el ? find_animation<scroll_animator>(el->animations.ptr()) : nullptr;
}

uint32_t scroll_animator::start(view* v, element* el, style_port*, style_port*) {
  auto* hv = tool::type_cast<host_view>(v);
  if (!hv || !el) return 0;
  scrolled = el;
  start_position = el->scroll_position();
  el->ensure_layout(v);
  hv->update_now(false);
  send_scroll(hv, el, SCROLL_ANIMATION_START, el->scroll_position().y, true);
  return SCROLL_FRAME_MS;
}

uint32_t scroll_animator::step(view* v, element* el, uint32_t now) {
  auto* hv = tool::type_cast<host_view>(v);
  if (!hv || !el || !el->is_rendered(v)) return 0;
  el->ensure_layout(v);
  hv->update_now(false);
  uint32_t r = 0;
  if (mode == GLIDE)
    r = glide(hv, el, now);
  else if (mode == KINETIC)
    r = kinetic(hv, el, now);
  if (r) previous_step = now;
  return r;
}

uint32_t scroll_animator::glide(host_view* v, element* el, uint32_t now) {
  gool::point at = el->scroll_position();
  if (at == target) return on_target_reached();
  // A late tick takes a bigger share of the distance.
  int32_t elapsed = previous_step == 0 ? int32_t(SCROLL_FRAME_MS) : std::max(int32_t(now - previous_step), 1);
  // A tick 32 ms after the last one counts a distance of 90 as 180, so that a third of it is 60.
  // The product is formed in 64 bits because distance times time may not fit in 32.
  int32_t dx = int32_t(int64_t(target.x - at.x) * elapsed / int32_t(SCROLL_FRAME_MS));
  int32_t dy = int32_t(int64_t(target.y - at.y) * elapsed / int32_t(SCROLL_FRAME_MS));
  direction = {clamp_unit(dx), clamp_unit(dy)};
  // The divisor follows the resolution: 3 at 96 dpi, 6 at 192 dpi.
  int32_t k = 3 * v->resolution().y / 96;
  const layout_data& d = *el->layout;
  int32_t sx = glide_step(dx, k, 2 * or_zero(d.scroll_width));
  int32_t sy = glide_step(dy, k, 2 * or_zero(d.scroll_height));
  // When nothing moved, the range ended before the target, and the glide ends instead of ticking
  // on without effect.
  if (!move_to(v, el, {at.x + direction.x * sx, at.y + direction.y * sy})) return on_target_reached();
  return SCROLL_FRAME_MS;
}

uint32_t scroll_animator::kinetic(host_view* v, element* el, uint32_t now) {
  gool::point at = el->scroll_position();
  if (at == target) return 0;
  float dt = previous_step == 0 ? float(SCROLL_FRAME_MS) : float(now - previous_step);
  // The loss grows with the time since the start: after 1000 ms each axis is about 0.95 pixels per
  // millisecond slower. The reduction stops at zero, so the direction never flips.
  float loss = float(now - start_time) * KINETIC_DECAY / 1000.0f;
  auto reduce = [loss](float vel) {
    float m = std::max(std::fabs(vel) - loss, 0.0f);
    return vel < 0 ? -m : m;
  };
  float mx = reduce(velocity_x) * dt, my = reduce(velocity_y) * dt;
  uint32_t delay = SCROLL_FRAME_MS;
  // Moves under a pixel on both axes would truncate to nothing. The step moves a whole pixel
  // instead and asks for a longer pause: 0.5 pixels give one pixel and a delay of 32 ms. Below 0.3
  // on both axes the run ends.
  if (std::fabs(mx) < 1 && std::fabs(my) < 1) {
    if (std::fabs(mx) < 0.3f && std::fabs(my) < 0.3f) return 0;
    auto axis_delay = [](float m) { return std::fabs(m) > 0.0001f ? uint32_t(16.0f / std::fabs(m)) : 10000u; };
    delay = std::min(axis_delay(mx), axis_delay(my));
    auto unit = [](float m) { return std::fabs(m) <= 0.0001f ? 0.0f : m > 0 ? 1.0f : -1.0f; };
    mx = unit(mx), my = unit(my);
  }
  move_to(v, el, {at.x + int32_t(mx), at.y + int32_t(my)});
  // The reference point follows the range, so that a run ends when the content comes to rest there.
  scroll_metrics m;
  if (get_scroll_metrics(v, el, m)) {
    auto clamp_axis = [](int32_t p, int32_t lo, int32_t hi, int32_t page) {
      // The far edge is inclusive: content from 0 to 999 with a page of 200 can scroll to 800.
      // Content smaller than the page stays at its start.
      int32_t top = hi - page + 1;
      return top < lo ? lo : std::clamp(p, lo, top);
    };
    target.x = clamp_axis(target.x, m.content_left, m.content_right, m.viewport_width);
    target.y = clamp_axis(target.y, m.content_top, m.content_bottom, m.viewport_height);
  }
  return delay;
}

bool scroll_animator::move_to(host_view* v, element* el, gool::point to) {
  gool::point before = el->scroll_position();
  el->set_scroll_position(v, to);
  gool::point after = el->scroll_position();
  if (after == before) return false;
  if (after.x != before.x) send_scroll(v, el, SCROLL_SET_POSITION, after.x, false);
  if (after.y != before.y) send_scroll(v, el, SCROLL_SET_POSITION, after.y, true);
  v->refresh_element(el, gool::rect());
  return true;
}

void scroll_animator::stop(view* v, element* el) {
  animation::stop(v, el);
  auto* hv = tool::type_cast<host_view>(v);
  if (!hv || !el) return;
  send_scroll(hv, el, SCROLL_ANIMATION_END, el->scroll_position().y, true);
  // The content may have moved under a resting pointer, so what lies below it is checked again.
  hv->post_mouse_recheck(true);
}

}  // namespace html
