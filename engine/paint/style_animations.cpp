#include "paint/style_animations.h"

#include "dom/element.h"
#include "dom/ports/view.h"
#include "paint/effect_animator.h"
#include "paint/keyframe_animator.h"
#include "paint/transition_animator.h"
#include "style/cascade/style_change.h"
#include "style/sheets/element_cascade.h"

namespace html {

namespace {

bool has_items(const style* s) { return s && s->transitions && !s->transitions->items.is_empty(); }

// Keyframe animation: a named animation with a duration runs once per name; a style that names
// none (or another) stops the running one.
void start_keyframes(view* v, element* el, style* now) {
  auto* running = find_animation<css_std_animate_animator>(el->animations.ptr());
  bool wanted = !now->animation_name.is_empty() && now->animation_duration > 0 &&
                uint32_t(now->animation_duration) < 0xFFFFFFFEu;
  if (running && (!wanted || !(running->animation_name == now->animation_name))) {
    v->stop_animation(el, running);
    running = nullptr;
  }
  if (wanted && !running) {
    tool::handle<css_std_animate_animator> a(new css_std_animate_animator());
    v->start_animation(el, a.ptr(), now, nullptr);
  }
}

}  // namespace

void style_animations::start_animations(view* v, element* el, style_port* before_port, int change_class) {
  if (!v || !el) return;
  style* now = as_style_record(el->computed_style);
  style* before = as_style_record(before_port);
  if (!now) return;
  // A change that only repaints, to a style that declares an effect, plays the effect instead of
  // running transitions or keyframes for it.
  if (before && now != before && change_class == STYLE_CHANGE_REPAINT && now->animated_effect &&
      now->animated_effect->effect != 0) {
    start_style_effect(v, el, now, before);
  } else if (now != before) {
    start_keyframes(v, el, now);
    if (before) start_transitions(v, el, now, before);
  }
  // The restyle put the plain computed style in place: what runs writes its values again at once,
  // so that nothing shows un-animated until the next step.
  if (el->animations && el->used_style == el->computed_style) apply_animations_to_used_style(v, el);
}

void style_animations::start_transitions(view* v, element* el, style* now, style* before) {
  auto* running = find_animation<css_std_property_animator>(el->animations.ptr());
  if (has_items(now) && transitions_differ(*now->transitions, *before, *now)) {
    if (running) {
      running->retarget(v, el, now, before);
    } else {
      tool::handle<css_std_property_animator> a(new css_std_property_animator(before, now));
      v->start_animation(el, a.ptr(), now, before);
    }
  } else if (running && has_items(before) && !has_items(now)) {
    v->stop_animation(el, running);
  }
}

void install_style_animations() {
  static style_animations services;
  install_animation_services(&services);
}

}  // namespace html
