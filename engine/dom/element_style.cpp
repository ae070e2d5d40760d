// Style upkeep: the used and computed styles are caches, dropped when what they depend on changes
// and resolved again on demand; and the element's part in its view's bookkeeping.
#include "dom/element.h"

namespace html {

namespace {

void resolve(element* e, view* v) {
  // With no style services installed this does nothing, and the callers go on with whatever
  // used_style already holds.
  if (style_services* ss = installed_style_services()) ss->resolve_style(e, v, true);
}

bool displayed_and_visible(const style_port* s) {
  if (!s) return false;
  int32_t d = s->get_display(), vis = s->get_visibility();
  // An unset display counts as not displayed, whereas an unset visibility counts as visible.
  return is_set(d) && d != DISPLAY_NONE && (vis == UNDEFINED_VALUE || vis == VISIBILITY_VISIBLE);
}

}  // namespace

style_port* element::used_style_for(view* v) {
  // Only an element with a document is resolved. Outside one the null style is returned and stays
  // in place, so a later call tries again.
  if (is_null_style(used_style) && get_document()) resolve(this, v);
  return used_style;
}

tool::handle<style_port> element::style_for_marks(view* v, uint16_t marks) {
  style_port* used = used_style_for(v);
  style_services* ss = installed_style_services();
  if (!marks || !ss) return used;
  tool::handle<style_port> s = ss->style_for_marks(this, v, marks);
  // If the services give no style for the marks, the plain used style is returned instead.
  return s ? s : tool::handle<style_port>(used);
}

style_port* element::base_style(view* v) {
  // The parent's computed style is taken as it stands; it is not resolved here first.
  if (element* p = parent_ptr()) return p->computed_style;
  return v ? v->default_style() : null_style();
}

void element::reset_styles(view* v) {
  // A set shared from an ancestor is let go, so that style_set_in_force walks up the parents
  // again. The element's own binding survives the reset.
  if (style_set && !style_set->belongs_to(this)) style_set.release();
  if (content) {
    if (element* b = content->before_box()) b->reset_styles(v);
    if (element* a = content->after_box()) a->reset_styles(v);
    if (element* m = content->marker_box()) m->reset_styles(v);
  }
  if (behaviors) behaviors->on_style_reset(this);
  // The bars forget their part styles; they stay, as the layout that made them does until the
  // next pass (a state change such as focus keeps the layout). The shared default record belongs
  // to no element.
  if (layout && layout != layout_data::default_instance()) {
    if (layout->vertical_scrollbar) layout->vertical_scrollbar->release_styles();
    if (layout->horizontal_scrollbar) layout->horizontal_scrollbar->release_styles();
  }
  theme_cache.clear();
  if (!(flags & element_flags::STYLES_FIXED)) {
    used_style = null_style();
    computed_style = null_style();
  }
}

style_port* element::reset_and_resolve_style(view* v) {
  reset_styles(v);
  return used_style_for(v);
}

void element::restyle(view* v) {
  flags &= ~element_flags::STYLE_RESET_PENDING;
  // The handles keep the element and its document alive through the resolve and the walk over the
  // children.
  tool::handle<element> hold(this);
  tool::handle<element> doc(get_document());
  computed_style = null_style();
  used_style = null_style();
  resolve(this, v);
  if (!displayed_and_visible(used_style)) return;
  visit_rendered_children([v](element* child) {
    style_port* cs = child->used_style;
    // A child whose style is not resolved has nothing stale to replace; used_style_for resolves it
    // when it is next asked for.
    if (is_null_style(cs) || !cs) return false;
    int32_t d = cs->get_display();
    if (!is_set(d) || d == DISPLAY_NONE || cs->get_visibility() == VISIBILITY_NONE) return false;
    child->queue_update(v);
    child->restyle(v);
    return false;
  });
}

void element::invalidate_style(view* v) {
  // Without a view there is no queue to put the work in, so the caches are dropped at once.
  if (!v) {
    reset_styles(nullptr);
    return;
  }
  v->refresh(this);
  queue_update(v);
}

void element::invalidate_area(view* v) {
  for (layout_data::dependant& d : layout->dependants) d.x = d.y = UNDEFINED_SIZE;
  if (v) v->refresh(this);
}

void element::on_refresh(view* v, int kind) {
  flags &= ~element_flags::REFRESH_PENDING;
  if (behaviors) behaviors->on_refresh(this, v, kind);
}

void element::forget_view(view* v) {
  flags &= ~element_flags::STYLE_RESET_PENDING;
  reset_styles(v);
  if (!v) return;
  using namespace state_bits;
  // The state bit alone is not enough: hover moves to the parent only if the view still names this
  // very element. Focus follows the same rule below.
  if ((state & HOVER) && v->hover_element() == this) {
    v->set_hover_element(parent_ptr());
    state &= ~(HOVER | HOVER_TOP | HOVER_BOTTOM | HOVER_LEFT | HOVER_RIGHT);
  }
  if ((state & FOCUS) && v->focus_element() == this) {
    v->set_focus(parent_ptr());
    state &= ~FOCUS;
  }
  if (v->captured_element() == this) v->release_capture();
}

void element::forget_view_deep(view* v) {
  // The descent has to come before forget_view, which can clear the used_style tested here. A null
  // used_style ends the descent at this element.
  if (!is_null_style(used_style))
    for_each_layout_child([v](element* child) {
      child->forget_view_deep(v);
      return false;
    });
  forget_view(v);
}

}  // namespace html
