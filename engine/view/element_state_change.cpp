/*
 * Sets and clears bits in an element's state word and carries out what follows from the change.
 * set_state_flags and clear_state_flags are the outer layer, where controls may take a request
 * over; set_element_state and clear_element_state do the work. The element is restyled at once
 * only if its used_states contain a changed bit, and later siblings matched against it are queued.
 * Events and the focus move caused by disabling are posted, so they run after the word has
 * changed.
 */
#include "view/element_state_change.h"

#include "style/values/style_support.h"
#include "view/element_walker.h"
#include "view/event_dispatch.h"
#include "view/host_view.h"

namespace html {
namespace {

using namespace state_bits;

constexpr uint32_t CURRENT_CHANGED = 29;
constexpr uint32_t DISABLED_STATE_CHANGE = 18;

// Clears the bits; a cleared member of expanded/collapsed sets the other unless both were named.
void clear_with_pairs(element_state& word, element_state bits) {
  bits &= CHANGEABLE_STATES;
  // The old word decides about the partner: clearing EXPANDED on an element that had neither bit
  // leaves both off, and naming both bits clears both. Checked and unchecked are not paired here.
  element_state was = word;
  word &= ~bits;
  if ((bits & EXPANDED) && (bits & COLLAPSED)) return;
  if ((bits & EXPANDED) && (was & EXPANDED)) word |= COLLAPSED;
  if ((bits & COLLAPSED) && (was & COLLAPSED)) word |= EXPANDED;
}

// Resolves the element's style again now, counted as one restyle.
void restyle_now(host_view* v, element* el) {
  el->restyle(v);
  ++v->updates().counts.restyles;
}

// Following siblings whose styles were matched against this element's state.
void restyle_dependants(host_view* v, element* el) {
  // The flag saves the walk when no sibling was matched against this element. With it, all
  // following siblings are queued, not just the next one.
  if (!(el->flags2 & element_flags::FOLLOWING_SIBLING_MATCHED)) return;
  for (element* s = el->next_element_sibling(); s; s = s->next_element_sibling()) {
    v->updates().queue_restyle(v, s);
    v->queue_element_update(s, UPDATE_MEASURE);
  }
}

// The restyle a change of state bits in `change` asks for; false when the element's rules do not
// follow any of them.
bool restyle_for(host_view* v, element* el, element_state change) {
  // The mask passed in includes exclusive partners, so a rule that follows only the collapsed
  // state still triggers a restyle when EXPANDED is set.
  if (!(el->used_states & change & CHANGEABLE_STATES)) return false;
  // The refresh is requested while the old style still stands; measuring is queued once the new
  // one is resolved.
  v->refresh_element(el, gool::rect());
  restyle_now(v, el);
  v->queue_element_update(el, UPDATE_MEASURE);
  restyle_dependants(v, el);
  return true;
}

bool focus_within(host_view* v, element* el) {
  element* f = v->focus_element();
  return f && (f == el || f->is_inside(el, false));
}

// The controls of the element and its ancestors, in chain order, may take the request over.
bool offer_state_request(host_view* v, element* el, element_state& bits, bool set) {
  // The nearest element's controls are asked first. bits is passed by reference, so a control that
  // declines may still have altered what the caller then applies.
  for (tool::handle<element> e(el); e; e = e->parent_element()) {
    for (tool::handle<ctl> c = e->behaviors; c;) {
      if (c->on_state_request(v, el, bits, set)) return true;
      // Read only after the call, so a change the control makes to the chain is followed, while
      // the handle keeps the current control alive.
      tool::handle<ctl> next = c->next;
      c = next;
    }
  }
  return false;
}

}  // namespace

element_state state_change_mask(element_state bits) {
  element_state m = bits;
  if (bits & EXPANDED) m |= COLLAPSED;
  if (bits & COLLAPSED) m |= EXPANDED;
  if (bits & CHECKED) m |= UNCHECKED;
  if (bits & UNCHECKED) m |= CHECKED;
  return m;
}

bool set_element_state(host_view* v, element* el, element_state bits) {
  if (!el) return false;
  tool::handle<element> hold(el);
  element_state word = el->get_state(false);
  if (word & bits & CHANGEABLE_STATES) return true;
  element_state change = state_change_mask(bits);
  if ((bits & CURRENT) && !(word & CURRENT) && el->get_document()) {
    // The siblings lose CURRENT before this element gains it, each through the full clearing path
    // with its own restyle. The notice is posted, so it arrives when the new state is in place.
    if (element* parent = el->parent_element())
      for (element* s = parent->first_element_child(); s; s = s->next_element_sibling())
        if (s != el && (s->state & CURRENT)) clear_element_state(v, s, CURRENT);
    tool::handle<event_behavior> e(new event_behavior(el, el, CURRENT_CHANGED, 0));
    v->post_event(e, false);
  }
  // A disabled element must not keep the focus, so the parent gets it later. View and parent are
  // held weakly because either may be gone by then, and the parent must still belong to the view.
  if ((bits & DISABLED) && el->parent_element() && focus_within(v, el)) {
    tool::weak_handle<element> parent(el->parent_element());
    tool::weak_handle<view> self(v);
    v->post_functor(
        [v, self, parent]() {
          if (tool::handle<view> alive = self.lock())
            if (tool::handle<element> p = parent.lock(); p && belongs_to(p, v)) v->set_focus(p);
          return true;
        },
        false);
  }
  // Keeps the old used style alive while the restyle replaces it.
  tool::handle<style_port> style_hold(el->used_style);
  state_bits_set(el->state, bits);
  if (!el->get_document()) return false;
  // Disabling asks for a refresh and a queued restyle even when no matched rule follows the bit.
  if (!restyle_for(v, el, change) && (bits & DISABLED)) {
    v->refresh_element(el, gool::rect());
    v->updates().queue_restyle(v, el);
  }
  if (bits & DISABLED) notify_disabled_change(v, el, true);
  return true;
}

bool clear_element_state(host_view* v, element* el, element_state bits) {
  if (!el) return false;
  tool::handle<element> hold(el);
  // Outside a document there is nothing to restyle or notify; the result is true only if an
  // expanded or collapsed bit was named.
  if (!el->get_document()) {
    clear_with_pairs(el->state, bits);
    return (bits & (EXPANDED | COLLAPSED)) != 0;
  }
  element_state word = el->get_state(false);
  if (!(word & bits & CHANGEABLE_STATES)) return true;
  element_state change = state_change_mask(bits);
  tool::handle<style_port> style_hold(el->used_style);
  if (el->used_states & change & CHANGEABLE_STATES) {
    // The word must change before restyle_for runs, since the style is resolved from the new
    // state.
    clear_with_pairs(el->state, bits);
    restyle_for(v, el, change);
  } else {
    clear_with_pairs(el->state, bits);
    if (bits & DISABLED) v->updates().queue_restyle(v, el);
  }
  if (bits & DISABLED) notify_disabled_change(v, el, false);
  return true;
}

bool set_state_flags(element* el, element_state bits, host_view* v) {
  if (!el || !bits) return false;
  // Focus belongs to the view, so the bit is taken out of the request and never written here; the
  // focus event's handling marks the element. Any other bits go on below.
  if (v && (bits & FOCUS)) {
    bits &= ~FOCUS;
    v->set_focus(el);
    if (!bits) return true;
  }
  // Without a view the bits are written with no restyle, no offer to controls and no events.
  if (!v) {
    state_bits_set(el->state, bits);
    return false;
  }
  if ((bits & (CURRENT | CHECKED)) && offer_state_request(v, el, bits, true)) return true;
  return set_element_state(v, el, bits);
}

bool clear_state_flags(element* el, element_state bits, host_view* v) {
  if (!el || !bits) return false;
  if (!v) {
    clear_with_pairs(el->state, bits);
    return false;
  }
  if ((bits & (CURRENT | CHECKED)) && offer_state_request(v, el, bits, false)) return true;
  return clear_element_state(v, el, bits);
}

bool mark_focused(host_view* v, element* el, bool tab_focus) {
  if (!el) return false;
  el->state |= FOCUS | (tab_focus ? TAB_FOCUS : 0);
  if (!el->get_document()) return false;
  // Queued without looking at used_states, unlike the other state changes.
  v->updates().queue_restyle(v, el);
  restyle_dependants(v, el);
  return true;
}

bool unmark_focused(host_view* v, element* el) {
  if (!el || !el->get_document()) return false;
  // Losing the focus also ends the active state.
  el->state &= ~(FOCUS | ACTIVE | TAB_FOCUS);
  v->updates().queue_restyle(v, el);
  restyle_dependants(v, el);
  return true;
}

void notify_disabled_change(host_view* v, element* el, bool disabled) {
  // The handle keeps the element alive until the posted call runs.
  tool::handle<element> target(el);
  v->post_functor([v, target, disabled]() { return deliver_disabled_change(v, target, disabled ? 1 : 0); },
                  false);
}

}  // namespace html
