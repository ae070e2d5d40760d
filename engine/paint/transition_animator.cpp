/*
 * Runs style transitions: each animated property has a context with its end values, timing and
 * present value, and the results are written into a private used style, never into the computed
 * one. Starting sets up the contexts and takes a first step; each step advances them by the time
 * since start_time, applies them and returns the delay to the next frame, or 0 when finished. When
 * the target style changes on the way, retargeting lets the contexts continue from their present
 * values.
 */
#include "paint/transition_animator.h"

#include <algorithm>

#include "dom/css_property.h"
#include "dom/element.h"
#include "dom/layout_data.h"
#include "style/cascade/style_queries.h"
#include "dom/ports/view.h"
#include "style/cascade/style_change.h"
#include "style/cascade/style_values.h"
#include "style/sheets/element_cascade.h"

namespace html {

using namespace css_property;

namespace {

// Delay between steps, about 60 frames a second.
constexpr uint32_t TRANSITION_FRAME_MS = 16;

bool same_list(const transforms* a, const transforms* b) { return transforms_equal(a, b); }

}  // namespace

bool transitions_differ(const transition_def& def, const style& a, const style& b) {
  // Only properties the transition lists are compared; a difference in any other does not count.
  for (const auto& e : def.items.entries()) {
    uint32_t p = e.key;
    if (p == PROP_DISPLAY || p == PROP_VISIBILITY) continue;
    if (p == PROP_TRANSFORM) {
      const transforms *x = a.transforms.ptr(), *y = b.transforms.ptr();
      if (bool(x) != bool(y)) return true;
      // Lists of different kinds do not count as a difference here, though a list on one side only
      // does.
      if (x && y && x->same_kinds(*y) && !x->equal(y)) return true;
      continue;
    }
    if (get_style_property(a, int(p)) != get_style_property(b, int(p))) return true;
  }
  return false;
}

namespace {

// What children inherit: the character and paragraph parts.
bool inherited_parts_differ(const style& a, const style& b) {
  return !static_cast<const char_style&>(a).equal(b) || !static_cast<const para_style&>(a).equal(b);
}

}  // namespace

int32_t apply_animations_to_used_style(view* v, element* el) {
  style* computed = as_style_record(el->computed_style);
  if (!computed || !el->animations) return 0;
  style* used = as_style_record(el->used_style);
  // The used style may be the computed record itself. Animated values must not be written into
  // that, so the element first gets a copy of its own.
  if (!used || used == computed) {
    tool::handle<style> copy = new_private_style(computed);
    el->used_style = copy.ptr();
    used = copy.ptr();
  }
  // A snapshot for the comparisons below, since the animations change the used style in place.
  tool::handle<style> before = new_private_style(used);
  // Where the element shows now is repainted too: a turn or a move leaves that place.
  v->refresh(el);
  el->animations->apply_to_style(v, el, used);
  // A value that lets the element draw elsewhere than its boxes moves what painting keeps of it.
  if (ink_reach_differs(*before, *used)) advance_ink_epoch();
  // Animated values never ask for a restyle (that would drop them): a relayout at most. A change
  // that only repaints needs no update pass, unless element children inherit what changed.
  int32_t kind = std::min(classify_style_change(*before, *used), int32_t(STYLE_CHANGE_RELAYOUT));
  if (kind > STYLE_CHANGE_REPAINT) {
    v->queue_element_update(el, kind);
    return kind;
  }
  // The second refresh covers the place where the element shows with its new values.
  v->refresh(el);
  if (kind == STYLE_CHANGE_REPAINT && inherited_parts_differ(*before, *used))
    for (const tool::handle<node>& n : el->children)
      if (n->is_element()) v->queue_element_update(static_cast<element*>(n.ptr()), UPDATE_REPAINT);
  return kind;
}

// Finds the context of a property or adds an empty one, so there is one for each property. The
// inserted flag tells the caller that it still has to be set up.
property_ctx& css_std_property_animator::context(uint32_t property, bool* inserted) {
  for (property_ctx& c : contexts_)
    if (c.property == property) {
      if (inserted) *inserted = false;
      return c;
    }
  contexts_.emplace_back();
  contexts_.back().property = property;
  if (inserted) *inserted = true;
  return contexts_.back();
}

uint32_t css_std_property_animator::start(view* v, element* el, style_port* now, style_port* before) {
  stepped_at = v->current_time();
  style* to = as_style_record(now);
  style* from = as_style_record(before);
  transitions = to ? to->transitions : nullptr;
  // Returning 0 without a list tells the caller that there is nothing to run.
  if (!transitions || transitions->items.is_empty()) return 0;
  for (const auto& e : transitions->items.entries()) setup_property(e.value, context(e.key), to, from);
  // The first step is taken at once, so the used style holds the animated values before the first
  // frame delay has passed.
  return step(v, el, stepped_at);
}

uint32_t css_std_property_animator::step(view* v, element* el, uint32_t now) {
  stepped_at = now;
  int running = 0;
  for (size_t i = contexts_.size(); i-- > 0;) {
    advance(contexts_[i], v, el, int32_t(now - start_time));
    if (!contexts_[i].done) ++running;
  }
  // The strongest change over all steps is remembered, because stop() queues the element's last
  // update with it.
  if (el->animations) change_kind = std::max(change_kind, apply_animations_to_used_style(v, el));
  // Once set, this stays set through later steps; retarget() is what clears it.
  finished = finished || running == 0;
  return finished ? 0 : TRANSITION_FRAME_MS;
}

void css_std_property_animator::stop(view* v, element* el) {
  animation::stop(v, el);
  if (change_kind != STYLE_CHANGE_NONE) v->queue_element_update(el, change_kind);
}

bool css_std_property_animator::apply_to_style(view* v, element* el, style_port* used) {
  apply_animated_values(v, el, used, contexts_);
  animation::apply_to_style(v, el, used);
  return true;
}

gool::image* css_std_property_animator::fore_image(view* v) {
  // A picture still blending here wins; otherwise the next animation in the chain is asked, and
  // null means that none has one.
  for (const property_ctx& c : contexts_)
    if (c.property == PROP_FOREGROUND_IMAGE && c.morph && !c.done) return c.morph.ptr();
  return next ? next->fore_image(v) : nullptr;
}

gool::image* css_std_property_animator::back_image(view* v) {
  for (const property_ctx& c : contexts_)
    if (c.property == PROP_BACKGROUND_IMAGE && c.morph && !c.done) return c.morph.ptr();
  return next ? next->back_image(v) : nullptr;
}

uint32_t css_std_property_animator::retarget(view* v, element* el, style_port* now_port, style_port* before_port) {
  if (!transitions) return 0;
  style* now = as_style_record(now_port);
  style* before = as_style_record(before_port);
  if (!now) return 0;
  // Time counts from now on, so contexts that go on must have their elapsed time and duration
  // fitted to the new start.
  start_time = v->current_time();
  uint32_t longest = 0;
  for (const auto& e : transitions->items.entries()) {
    bool inserted = false;
    property_ctx& c = context(e.key, &inserted);
    if (inserted || !c.has_ends()) setup_property(e.value, c, now, before);
    if (c.morph || ((c.property == PROP_BACKGROUND_IMAGE || c.property == PROP_FOREGROUND_IMAGE) && inserted)) {
      // Images pair again: from what the old style shows to what the new one does.
      setup_property(e.value, c, now, before);
    } else if (c.easing) {
      bool is_transform = c.property == PROP_TRANSFORM;
      tool::value target;
      const transforms* target_list = now->transforms.ptr();
      if (!is_transform) target = read_animated_property(*now, c.property);
      // Three cases follow: the target is still the end value, it is the value the change started
      // from, or it is a new one.
      bool to_end = is_transform ? same_list(target_list, c.transforms.end.ptr()) : target == c.to;
      bool to_start = is_transform ? same_list(target_list, c.transforms.start.ptr()) : target == c.from;
      if (!c.has_ends() || to_end) {
        // Nothing to follow, or the target stays: the context counts its time from now.
      } else if (to_start && !c.done) {
        // A reversal: back from the present value in the time already spent, mirrored.
        if (is_transform) {
          tool::handle<transforms> present = c.transforms.running->clone();
          // The old start must move to the end before the present value overwrites it.
          c.transforms.end = c.transforms.start;
          c.transforms.start = present;
        } else {
          c.to = target;
          c.from = c.current;
        }
        if (c.elapsed > c.delay) {
          c.done = false;
          // Only the first reversal saves the original timing; a second one would otherwise save
          // the shortened time.
          if (c.saved_duration < 0) {
            c.saved_duration = c.duration;
            c.saved_delay = c.delay;
          }
          // A linear change from 0 to 1 over 300 ms, reversed after 100 ms without a delay, goes
          // from about 0.33 back to 0 in 100 ms.
          c.duration = c.elapsed;
          c.delay = 0;
          c.elapsed = 0;
          c.easing.mirror = 1;
        } else {
          // Still within its delay, the value has not moved, so there is nothing to run back.
          c.done = true;
        }
      } else {
        // A new target gets the full timing back if a reversal had shortened it, so after the
        // example above a return to 1 takes 300 ms again.
        if (c.saved_duration >= 0) {
          c.duration = c.saved_duration;
          c.delay = c.saved_delay;
        }
        c.easing.mirror = 0;
        c.elapsed = 0;
        c.done = false;
        if (is_transform) {
          tool::handle<transforms> present = c.transforms.running->clone();
          // Transform lists that cannot be paired end the context at once.
          if (!c.transforms.begin(present.ptr(), target_list)) c.done = true;
        } else {
          c.from = c.current;
          c.to = target;
        }
      }
    }
    // A negative delay counts as 0: delay 100 with duration 300 gives 400, delay -50 gives 300.
    longest = std::max(longest, uint32_t(std::max(c.delay, 0)) + uint32_t(std::max(c.duration, 0)));
  }
  // Lets step() report running contexts again after an earlier finish.
  finished = false;
  if (el->animations) apply_animations_to_used_style(v, el);
  return longest;
}

}  // namespace html
