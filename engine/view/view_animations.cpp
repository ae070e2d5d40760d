// The view's side of animations: starting one links it into the element's chain and lists the
// element; the tick steps every due animation at most once per 8 ms quantum and takes off the
// finished ones; hiding the window finishes those that do not outlive it.
#include "base/utf.h"
#include "dom/layout_data.h"
#include "dom/ports/animation.h"
#include "style/cascade/style_queries.h"
#include "style/sheets/element_cascade.h"
#include "view/host_view.h"
#include "view/painting_tick.h"

namespace html {

namespace {

constexpr uint32_t TICK_QUANTUM_MS = 8;
// A step due this close after now runs in this tick already.
constexpr uint32_t STEP_SLACK_MS = 8;
constexpr uint32_t FRAME_MS = 16;

void set_animating(element* el, bool on) {
  if (on)
    el->state |= state_bits::ANIMATING;
  else
    el->state &= ~state_bits::ANIMATING;
}

bool in_chain(element* el, animation* a) {
  for (animation* p = el->animations.ptr(); p; p = p->next.ptr())
    if (p == a) return true;
  return false;
}

thread_local int painting_ticks = 0;

}  // namespace

painting_tick_scope::painting_tick_scope() { ++painting_ticks; }
painting_tick_scope::~painting_tick_scope() { --painting_ticks; }
bool painting_tick_scope::active() { return painting_ticks > 0; }

void host_view::post_animation_event(element* el, animation* a, int reason) {
  tool::handle<event_behavior> e(new event_behavior(el, el, a->event_code(), reason));
  tool::chars n = a->name();
  e->data = tool::value(tool::ustring(tool::utf8_to_ustring(n)));
  post_event(e.ptr(), reason == 0);
}

bool host_view::start_animation(element* el, animation* a, style_port* now, style_port* before) {
  if (!el || !a || destroyed_ == 1) return false;
  if (window_ && !window_->can_start_animation()) return false;
  tool::handle<view> hold(this);
  tool::handle<element> hold_el(el);
  tool::handle<animation> hold_a(a);
  // A start from inside the element's restyle leaves the measuring to the first step.
  if (!(el->flags & element_flags::STYLES_FIXED)) el->ensure_layout(this);
  a->start_time = current_time();
  animating_elements_.push(tool::handle<element>(el));
  a->next = el->animations;
  el->animations = a;
  set_animating(el, true);
  uint32_t d = a->start(this, el, now, before);
  a->due_time = a->start_time + d;
  if (d) {
    post_animation_event(el, a, 1);
    if (window_) window_->request_animation_tick();
    return true;
  }
  stop_animation(el, a);
  return false;
}

bool host_view::start_animation_default_styles(element* el, animation* a) {
  if (!el) return false;
  return start_animation(el, a, el->used_style_for(this), el->previous_style.ptr());
}

void host_view::stop_animation(element* el, animation* a) {
  if (!el) return;
  // The chain may hold the last reference: the animation is asked below whether it restyles.
  tool::handle<animation> hold(a);
  stop_animations_if(el, [a](animation* x) { return !a || x == a; });
  // Stopping always asks for an update, also when the animation had already left the chain; an
  // ended scroll leaves nothing to restyle (a restyle of a scrolled document is one of all of it).
  if (belongs_to(el, this) && (!a || a->restyles_when_stopped())) el->queue_update(this);
}

void host_view::stop_animations_if(element* el, const std::function<bool(animation*)>& pred) {
  if (!el) return;
  tool::handle<view> hold(this);
  tool::handle<element> hold_el(el);
  tool::array<tool::handle<animation>> stopped, kept;
  for (animation* p = el->animations.ptr(); p; p = p->next.ptr())
    (pred(p) ? stopped : kept).push(tool::handle<animation>(p));
  // Rebuild the chain from what is kept, in its order.
  el->animations = nullptr;
  for (int i = kept.length(); i-- > 0;) {
    kept[i]->next = el->animations;
    el->animations = kept[i];
  }
  for (auto& s : stopped) s->next = nullptr;
  for (int i = stopped.length(); i-- > 0;) {
    stopped[i]->stop(this, el);
    refresh_element(el, gool::rect());
    post_animation_event(el, stopped[i].ptr(), 0);
  }
  // The element is listed once per animation: each one stopped takes out one listing; without
  // animations left it is listed no more.
  int unlist = el->animations ? stopped.length() : animating_elements_.length();
  for (int i = animating_elements_.length(); i-- > 0 && unlist > 0;)
    if (animating_elements_[i].ptr() == el) {
      animating_elements_.remove(i);
      --unlist;
    }
  if (!el->animations) {
    set_animating(el, false);
    style* animated = as_style_record(el->used_style);
    style* computed = as_style_record(el->computed_style);
    // Painting's record of where subtrees draw follows when the element lets go of animated values.
    if (animated != computed && (!animated || !computed || ink_reach_differs(*animated, *computed)))
      advance_ink_epoch();
    el->used_style = el->computed_style;
  }
  bool restyle = false;
  for (const tool::handle<animation>& s : stopped) restyle = restyle || s->restyles_when_stopped();
  if (restyle && belongs_to(el, this)) el->queue_update(this);
}

void host_view::stop_all_animations() {
  tool::handle<view> hold(this);
  while (!animating_elements_.is_empty()) {
    tool::handle<element> el = animating_elements_.last();
    animating_elements_.remove(animating_elements_.length() - 1);
    while (tool::handle<animation> a = el->animations) {
      el->animations = a->next;
      a->next = nullptr;
      a->stop(this, el.ptr());
      post_animation_event(el.ptr(), a.ptr(), 0);
    }
    set_animating(el.ptr(), false);
    refresh_element(el.ptr(), gool::rect());
  }
}

void host_view::finish_animations() {
  tool::handle<view> hold(this);
  for (int i = animating_elements_.length(); i-- > 0;) {
    if (i >= animating_elements_.length()) continue;
    tool::handle<element> el = animating_elements_[i];
    element* e = el.ptr();
    stop_animations_if(e, [this, e](animation* a) { return a->stops_when_hidden(this, e); });
  }
}

uint32_t host_view::step_animations(uint32_t now) {
  tool::handle<view> hold(this);
  bool saved = in_animation_step_;
  in_animation_step_ = true;
  uint32_t answer = 0;
  if (!animating_elements_.is_empty()) {
    for (int i = animating_elements_.length(); i-- > 0;) {
      if (i >= animating_elements_.length()) continue;
      tool::handle<element> el = animating_elements_[i];
      tool::array<tool::handle<animation>> finished;
      // An element that left the view (or has nothing left) is taken off: nothing would step it.
      if (!el->animations || !belongs_to(el.ptr(), this)) finished.push(tool::handle<animation>());
      tool::array<tool::handle<animation>> chain;
      for (animation* p = el->animations.ptr(); p; p = p->next.ptr()) chain.push(tool::handle<animation>(p));
      for (auto& a : chain) {
        if (!finished.is_empty() && !finished[0]) break;
        if (a->due_time > now + STEP_SLACK_MS) continue;
        el->ensure_layout(this);
        uint32_t r = in_chain(el.ptr(), a.ptr()) ? a->step(this, el.ptr(), now) : 0;
        if (r)
          a->due_time = now + r;
        else
          finished.push(a);
      }
      for (int k = finished.length(); k-- > 0;) stop_animation(el.ptr(), finished[k].ptr());
    }
    if (window_) {
      // From the paint path the drawing brings the updates up to date itself, and posted work
      // (restyles of state changes among it) waits for the pump rather than run inside a paint.
      if (!painting_tick_scope::active()) {
        call_in_view_scope();
        update_now(false);
      }
      answer = FRAME_MS;
    }
  }
  in_animation_step_ = saved;
  return answer;
}

void host_view::on_animation_timer() {
  if (destroyed_ == 1 || window_kind_ == PRINT_TARGET) return;
  tool::handle<view> hold(this);
  bool shown = window_ && window_->is_shown() && window_->can_start_animation();
  int32_t known = shown_ == UNSET_TRISTATE ? 0 : shown_;
  if (int32_t(shown) != known) {
    shown_ = shown ? 1 : 0;
    on_shown_state_changed(shown);
    return;
  }
  if (!shown) return;
  if (pump_async()) wake_top_view();
  uint32_t now = current_time();
  if (now / TICK_QUANTUM_MS == last_tick_quantum_) {
    window_->request_animation_tick();
    return;
  }
  last_tick_quantum_ = now / TICK_QUANTUM_MS;
  if (!animating_elements_.is_empty()) {
    uint32_t r = step_animations(now);
    if (!animating_elements_.is_empty() && r) {
      if (window_) window_->request_animation_tick();
      return;
    }
  }
  stop_all_animations();
}

}  // namespace html
