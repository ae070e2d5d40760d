#include "style/sheets/style_change_effects.h"
#include "dom/data_holders.h"
#include "dom/document.h"
#include "dom/element.h"
#include "dom/ports/animation.h"
#include "style/cascade/style_change.h"
#include "style/sheets/element_cascade.h"

namespace html {

namespace {

bool displayed(const style_port* s) {
  if (!s || is_null_style(s)) return false;
  int32_t d = s->get_display(), vis = s->get_visibility();
  return is_set(d) && d != DISPLAY_NONE && vis != VISIBILITY_NONE;
}

bool shown(const style_port* s) {
  int32_t vis = s ? s->get_visibility() : UNDEFINED_VALUE;
  return displayed(s) && (vis == UNDEFINED_VALUE || vis == VISIBILITY_VISIBLE);
}

// The change between the element's last style and its new used style, queued on the view.
void queue_change(element* e, view* v, style* before, style* now, const style_port* old_port) {
  int32_t k = classify_style_change(*before, *now);
  if (k != STYLE_CHANGE_NONE && v) {
    // An element that disappears leaves a gap its parent has to close.
    element* target = e;
    if (displayed(old_port) && !displayed(e->used_style))
      if (element* p = e->parent_ptr()) target = p;
    switch (k) {
      case STYLE_CHANGE_REPAINT:
        v->refresh(e);
        break;
      case STYLE_CHANGE_REPOSITION:
        v->refresh(e);
        v->queue_element_update(target, k);
        break;
      default:
        v->queue_element_update(target, k);
        break;
    }
  }
  // The notice goes to the element's view even when layout resolved the style without one.
  bool was_shown = shown(old_port), is_shown = shown(e->used_style);
  if (view* notified = v ? v : e->get_view(); notified && was_shown != is_shown)
    notified->post_visibility_event(e, is_shown);
}

}  // namespace

void apply_style_change(element* e, view* v, document* d) {
  (void)d;
  tool::handle<element> hold(e);
  tool::handle<style_port> old_port = e->previous_style;
  style_port* current = e->computed_style;
  if (!current || is_null_style(current)) return;
  e->previous_style = current;
  e->transition_style = current;

  // An element that stops being positioned, or changes its stacking, leaves its positioning
  // parent's list of dependants.
  style* before = as_style_record(old_port);
  style* now = as_style_record(current);
  int32_t position = now ? now->get_position() : UNDEFINED_VALUE;
  bool positioned = position != POSITION_STATIC && position != UNDEFINED_VALUE;
  if (now && before && (!positioned || now->z_index != before->z_index))
    if (tool::handle<element> anchor = e->extras().positioning_parent.lock()) {
      tool::array<layout_data::dependant>& list = anchor->layout->dependants;
      for (int i = list.length(); i-- > 0;)
        if (list[i].el.ptr() == e) {
          list.remove(i, 1);
          advance_layout_epoch();
        }
      e->edit_extras().positioning_parent = static_cast<element*>(nullptr);
    }

  // Transitions and animations start from the style the element had: the used style becomes the
  // animated one before the change is weighed.
  // (A first style starts only the keyframe animation it names.)
  if (now && v && (before != now || e->animations) && (before || !now->animation_name.is_empty()))
    if (animation_services* anims = installed_animation_services()) {
      style* used = as_style_record(e->used_style);
      int32_t k = before ? classify_style_change(used ? *used : *now, *before) : STYLE_CHANGE_REBUILD;
      anims->start_animations(v, e, old_port, k);
    }

  if (before && now) {
    style* used = as_style_record(e->used_style);
    queue_change(e, v, before, used ? used : now, old_port);
  }

  e->update_generated_content(v, current);

  // The controls follow the "behavior" list; an element that never named one has none to drop.
  if (now && v && (before ? !text_equal(before->behavior, now->behavior) : !now->behavior.is_empty()))
    e->sync_behaviors(v, now->behavior());
  // A value given before the element had its controls goes to them now.
  if (now && v && e->behaviors) {
    tool::value pending = held_value(*e);
    if (!pending.is_undefined()) {
      remove_value_holders(*e);
      for (tool::handle<ctl> c = e->behaviors; c; c = tool::handle<ctl>(c->next))
        if (c->set_value(v, e, pending)) break;
    }
  }

  // A change of overflow changes what the box lays out (scroll bars): relayout it once.
  if (before && now && v && (before->overflow_x != now->overflow_x || before->overflow_y != now->overflow_y))
    v->queue_element_update(e, STYLE_CHANGE_REBUILD);

  if (is_null_style(e->used_style) && v) v->add_to_update_queue(e);
  if (!e->is_document()) e->state |= state_bits::READY;
  if (v && (e->flags2 & element_flags::MOUNT_PENDING)) v->element_styled(e);
}

}  // namespace html
