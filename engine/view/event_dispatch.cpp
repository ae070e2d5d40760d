/*
 * Carries an event through the view in two passes: sinking from the outermost ancestor down to the
 * target, then bubbling back up. The view's own handler and the view-level controls are asked
 * before the sinking walk and again, in reverse order, after the bubbling walk. Mouse, exchange
 * and gesture events use the mapped walkers, which recompute the point for each element; key,
 * command, behavior and focus events use the plain ones. Being handled sets a bit in the event
 * code but does not end a walk. Handlers may change the tree, so the walkers hold elements by
 * handle and check that they still belong to the view.
 */
#include "view/event_dispatch.h"

#include "dom/element_state.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "view/host_view.h"
#include "view/ports/script_hook.h"
#include "view/scrollbar_input.h"

namespace html {
namespace {

bool is_disabled(const element* el) { return (el->state & state_bits::DISABLED) != 0; }

// How one group travels: its bit, the handler operation, the element operation and whether the
// point is mapped into each element's coordinates.
template <typename E>
struct group_of;

// Each use ties an event class to its subscription bit, its control callback and its element
// operation, so one set of walker templates serves all groups with the calls chosen at compile
// time. A new group needs a line here before the templates accept its class.
#define HALVIR_EVENT_GROUP(E, BIT, HANDLER, ELEMENT_OP)                                                \
  template <>                                                                                          \
  struct group_of<E> {                                                                                 \
    static constexpr uint32_t bit = BIT;                                                               \
    static bool handler(event_handler* h, view* v, element* el, E* e) { return h->HANDLER(v, el, e); } \
    static bool element_op(host_view* v, element* el, E* e) { return ELEMENT_OP(v, el, e); }           \
  };
HALVIR_EVENT_GROUP(event_mouse, HANDLE_MOUSE, on_mouse, handle_mouse_event)
HALVIR_EVENT_GROUP(event_key, HANDLE_KEY, on_key, handle_key_event)
HALVIR_EVENT_GROUP(event_focus, HANDLE_FOCUS, on_focus, handle_focus_event)
HALVIR_EVENT_GROUP(event_scroll, HANDLE_SCROLL, on_scroll, handle_scroll_event)
HALVIR_EVENT_GROUP(event_behavior, HANDLE_BEHAVIOR_EVENT, on_event, handle_behavior_event)
HALVIR_EVENT_GROUP(event_exchange, HANDLE_EXCHANGE, on_exchange, handle_exchange_event)
HALVIR_EVENT_GROUP(event_gesture, HANDLE_GESTURE, on_gesture, handle_gesture_event)
HALVIR_EVENT_GROUP(event_command, HANDLE_COMMAND, on_command, handle_command_event)
#undef HALVIR_EVENT_GROUP

// Offers the event to one element: its script handlers first; unless they consumed it, then its
// chain, where every subscribed control sees it, handled or not.
template <typename E>
bool offer(host_view* v, element* el, E* e, bool disabled_blocks) {
  if (!el) return false;
  if (disabled_blocks && is_disabled(el)) return false;
  // Scripts and controls may drop the last other reference to the element; the handle keeps it
  // alive until the offer ends.
  tool::handle<element> hold(el);
  // A script that consumes the event keeps it from this element's controls. HANDLED is not set
  // here; the true result tells the caller.
  if (v->call_script_handlers(el, e)) return true;
  for (tool::handle<ctl> c = el->behaviors; c;) {
    if (c->subscription_mask & group_of<E>::bit) {
      if (group_of<E>::handler(c.ptr(), v, el, e)) {
        e->code |= HANDLED;
        if (!belongs_to(el, v)) break;  // the handler moved or removed the element
      }
    }
    tool::handle<ctl> next = c->next;  // taken before the current node is let go
    c = next;
  }
  // The bit belongs to the whole trip, not to this element. If an earlier receiver set it, the
  // answer is true even when no control here took the event.
  return (e->code & HANDLED) != 0;
}

// The view's own handler, unless the window-level script handlers consumed the event.
template <typename E>
void offer_own(host_view* v, element* el, E* e) {
  // When the window-level scripts consume the event, the view's handler is skipped and this
  // function leaves the HANDLED bit as it was.
  if (v->call_script_handlers(nullptr, e)) return;
  if (group_of<E>::handler(v, v, el, e)) e->code |= HANDLED;
}

// The chain of view-level controls, in attachment order; no early stop.
template <typename E>
void offer_chain(host_view* v, element* el, E* e) {
  for (tool::handle<ctl> c(v->attached_controls()); c;) {
    // Each control is asked even after another has handled the event, so a control that cares must
    // look at the HANDLED bit itself.
    if ((c->subscription_mask & group_of<E>::bit) && group_of<E>::handler(c.ptr(), v, el, e))
      e->code |= HANDLED;
    tool::handle<ctl> next = c->next;
    c = next;
  }
}

template <typename E>
void map_point(host_view* v, element* el, E* e) {
  // pos is overwritten for each element while pos_view stays fixed: with a view x of 100 and a box
  // whose left edge is 40, the element sees x = 60.
  gool::rect box = el->border_box(v, 4);
  e->pos = {e->pos_view.x - box.left, e->pos_view.y - box.top};
}

// Mouse-like walkers: root first when sinking, target first when bubbling; the stop element and
// its ancestors are not visited.
template <typename E>
void sink_mapped(host_view* v, element* start, element* stop, E* e, element** first) {
  // The start is checked before climbing, so reaching the stop element, the top or an element of
  // another view ends the recursion there.
  if (!start || start == stop || !belongs_to(start, v)) return;
  tool::handle<element> hold(start);
  // The ancestors take their turn before this element, which gives the root-first order. The point
  // is mapped only afterwards, because they have overwritten pos with their own.
  sink_mapped(v, event_parent(v, start), stop, e, first);
  map_point(v, start, e);
  if (group_of<E>::element_op(v, start, e)) {
    e->code |= HANDLED;
    // Only the first taker is recorded, which in this pass is the outermost one.
    if (first && !*first) *first = start;
  }
}

template <typename E>
void bubble_mapped(host_view* v, element* start, element* stop, E* e, element** first) {
  // Membership is tested again on each round, so the walk ends if a handler took the next element
  // out of the view.
  for (tool::handle<element> el(start); el && el.ptr() != stop && belongs_to(el, v);) {
    map_point(v, el.ptr(), e);
    if (group_of<E>::element_op(v, el.ptr(), e)) {
      e->code |= HANDLED;
      if (first && !*first) *first = el.ptr();
    }
    // The parent is looked up after the handlers ran, so a move they made changes the rest of the
    // path. The new handle is taken before the old element is released.
    tool::handle<element> next(event_parent(v, el.ptr()));
    el = next;
  }
}

template <typename E>
bool dispatch_mapped(host_view* v, element* el, E* e, element** first, element* stop = nullptr) {
  tool::handle<view> hold(v);
  // An event aimed into a disabled subtree goes to the nearest ancestor outside it. If there is
  // none, nobody is asked, not even the view.
  tool::handle<element> target(find_enabled(el));
  if (!target) return false;
  // The element walks stop below `stop`; one that does not start below it runs to the top.
  bool below = false;
  // The search starts at the target's parent, so a target that is the stop element itself does not
  // count as below it. With target T inside P inside stop S, it passes P, finds S, and the walks
  // visit T and P only.
  for (element* up = stop ? event_parent(v, target.ptr()) : nullptr; up && !below; up = event_parent(v, up))
    below = up == stop;
  if (!below) stop = nullptr;
  element* root = v->document();
  e->code |= SINKING;
  offer_own(v, target.ptr(), e);
  offer_chain(v, root, e);
  sink_mapped(v, target.ptr(), stop, e, first);
  // Receivers tell the passes apart by this bit, so it must be cleared between the two walks.
  e->code &= ~uint32_t(SINKING);
  bubble_mapped(v, target.ptr(), stop, e, first);
  offer_chain(v, root, e);
  offer_own(v, target.ptr(), e);
  return (e->code & HANDLED) != 0;
}

// Key, command, behavior and focus walkers: to the top of the event-parent chain.
template <typename E>
void offer_one(delivery_context& ctx, element* el, E* e) {
  // The context keeps the first element that took the event over both passes, and over both
  // dispatches when send_plain makes two. A sinking taker therefore wins over a bubbling one.
  if (group_of<E>::element_op(ctx.v, el, e)) {
    e->code |= HANDLED;
    if (!ctx.first_handler) ctx.first_handler = el;
  }
}

template <typename E>
void sink_plain(delivery_context& ctx, element* start, E* e) {
  if (!start || !belongs_to(start, ctx.v)) return;
  tool::handle<element> hold(start);
  // An event that does not bubble skips the ancestors in the sinking pass too; only the target
  // sees it.
  if (e->bubbles()) {
    sink_plain(ctx, event_parent(ctx.v, start), e);
    // The ancestors' handlers have just run and may have removed this element, so it is checked
    // again before its own turn.
    if (!belongs_to(start, ctx.v)) return;
  }
  offer_one(ctx, start, e);
}

template <typename E>
void bubble_plain(delivery_context& ctx, element* start, E* e) {
  if (!e->bubbles()) {
    if (start) offer_one(ctx, start, e);
    return;
  }
  for (tool::handle<element> el(start); el && belongs_to(el, ctx.v);) {
    offer_one(ctx, el.ptr(), e);
    tool::handle<element> next(event_parent(ctx.v, el.ptr()));
    el = next;
  }
}

template <typename E>
bool dispatch_plain(delivery_context& ctx, element* el, E* e, bool retarget) {
  host_view* v = ctx.v;
  tool::handle<element> target(el);
  // A null element is allowed: the view and its controls still get both passes, only the element
  // walks are left out. Without retargeting, a disabled element stays the target.
  if (el && retarget) {
    target = find_enabled(el);
    if (!target) return false;
  }
  e->code |= SINKING;
  offer_own(v, target.ptr(), e);
  offer_chain(v, target.ptr(), e);
  if (target) {
    sink_plain(ctx, target.ptr(), e);
    e->code &= ~uint32_t(SINKING);
    bubble_plain(ctx, target.ptr(), e);
  } else {
    e->code &= ~uint32_t(SINKING);
  }
  offer_chain(v, target.ptr(), e);
  offer_own(v, target.ptr(), e);
  return (e->code & HANDLED) != 0;
}

template <typename E>
bool send_plain(host_view* v, element* el, E* e, bool retarget) {
  tool::handle<view> hold(v);
  delivery_context ctx{v, nullptr};
  element* root = v->events_root();
  // While an events root is set, a bubbling event aimed outside it, or at no element, goes to the
  // root first. Only if it is not handled there does it go on to its own target.
  if (root && e->bubbles() && !(el && (el == root || el->is_inside(root, false)))) {
    if (dispatch_plain(ctx, root, e, retarget)) return true;
  }
  return dispatch_plain(ctx, el, e, retarget);
}

}  // namespace

// Events climb by ownership before tree position: a popup passes to the element that opened it,
// then comes a logical owner that is still in a document, then the plain parent. The walkers and
// common_ancestor share this order, so changing it moves every path they take.
element* event_parent(host_view* v, element* el) {
  if (!el) return nullptr;
  if (el->state & state_bits::POPUP)
    if (element* owner = v->find_popup_owner(el)) return owner;
  if (tool::handle<element> owner = el->extras().logical_owner.lock(); owner && owner->get_document())
    return owner.ptr();
  return el->parent_element();
}

// The loop runs to the top, so the outermost disabled ancestor decides. With A > B > C > D where B
// and D are disabled, a start at D first gives C, then A. The result is null when the topmost
// element is disabled.
element* find_enabled(element* el) {
  element* candidate = el;
  for (element* e = el; e; e = e->parent_element())
    if (is_disabled(e)) candidate = e->parent_element();
  return candidate;
}

// ---- the view's offers --------------------------------------------------------------------------

bool host_view::offer_mouse(element* el, event_mouse* e) { return offer(this, el, e, true); }
bool host_view::offer_key(element* el, event_key* e) { return offer(this, el, e, true); }
bool host_view::offer_focus(element* el, event_focus* e) { return offer(this, el, e, true); }
bool host_view::offer_scroll(element* el, event_scroll* e) { return offer(this, el, e, true); }
bool host_view::offer_command(element* el, event_command* e) { return offer(this, el, e, true); }
// Gestures are also offered to a disabled element, unlike the groups above.
bool host_view::offer_gesture(element* el, event_gesture* e) { return offer(this, el, e, false); }
// The drag-over state follows the unhandled enter, leave and cancel of a drag.
bool host_view::offer_exchange(element* el, event_exchange* e) {
  if (!el) return false;
  tool::handle<element> hold(el);
  // The whole code is compared, so an event already carrying HANDLED or PREVENTED matches no case
  // and leaves the drag-over state alone.
  switch (e->code) {
    case 0:  // "dragenter", bubbling
      // The element is marked only when a script or control accepts the drag; a refused enter
      // leaves no state behind to clear.
      if (!offer(this, el, e, false)) return false;
      el->state |= state_bits::DRAG_OVER;
      return true;
    case 1:  // "dragleave"
    case 6:  // "dragcancel"
    case SINKING | 1:
    case SINKING | 6:
      // The bit is cleared on whichever pass arrives first, and the later one finds it gone, so
      // the element is refreshed once.
      if (el->state & state_bits::DRAG_OVER) {
        el->state &= ~state_bits::DRAG_OVER;
        refresh_element(el, gool::rect());
      }
      break;
    default:
      break;
  }
  return offer(this, el, e, false);
}

bool host_view::offer_behavior_event(element* el, event_behavior* e) {
  // The comparison includes the flag bits, so the view is told only in the bubbling pass and only
  // while nothing has handled the event.
  if (e->code == ACCESSIBILITY_FOCUS) focus_notified(e->source());
  return offer(this, el, e, false);
}

bool host_view::offer_timer(element* el, timer_record* t) {
  if (!el) return false;
  tool::handle<element> hold(el);
  // A timer the view set for a delayed measure is used up here: the pending bit is cleared, the
  // update is queued, and the controls do not hear of it.
  if (t->kind == CONTROL_TIMER && t->key == DELAYED_MEASURE_TIMER &&
      (el->flags2 & element_flags::DELAYED_MEASURE_PENDING)) {
    el->flags2 &= ~element_flags::DELAYED_MEASURE_PENDING;
    queue_element_update(el, UPDATE_REMEASURE);
    return false;
  }
  if (t->kind == 1) {
    bool taken = false;
    bool keep = scrollbars_on_timer(this, el, t->key, taken);
    // Once the scrollbars claim the timer their answer is final; otherwise it goes on to the
    // controls.
    if (taken) return keep;
  }
  for (tool::handle<ctl> c = el->behaviors; c;) {
    // Unlike offer, the first control that answers true ends the chain.
    if ((c->subscription_mask & HANDLE_TIMER) && c->on_timer(this, el, t->key, t->kind)) return true;
    tool::handle<ctl> next = c->next;
    c = next;
  }
  return false;
}

bool host_view::call_script_handlers(element* el, event* e) {
  script_hook* hook = installed_script_hook();
  // Without an installed hook the answer is false, so events go straight on to the controls.
  return hook && e && hook->call_script_handlers(this, el, e);
}

void host_view::notify_size_changed(element* el) {
  if (!el) return;
  for (tool::handle<ctl> c = el->behaviors; c;) {
    if (c->subscription_mask & HANDLE_SIZE) c->on_size(this, el);
    tool::handle<ctl> next = c->next;
    c = next;
  }
}

void host_view::element_size_changed(element* el) {
  // Layout tells of every element whose size changed: most have no controls and no script
  // listening, and are passed over at once.
  if (!el || (el->flags & element_flags::SIZE_NOTICE_PENDING)) return;
  bool scripts = (el->flags2 & element_flags::SCRIPT_SIZE_NOTICE) != 0;
  bool controls = false;
  for (ctl* c = el->behaviors.ptr(); c && !controls; c = c->next.ptr()) controls = (c->subscription_mask & HANDLE_SIZE) != 0;
  if (!controls && !scripts) return;
  // Set before posting, so further size changes return at the top until the notice has run.
  el->flags |= element_flags::SIZE_NOTICE_PENDING;
  tool::handle<element> held(el);
  // The notice holds the element strongly but the view only weakly, so a queued notice does not
  // keep the view alive.
  tool::weak_handle<view> self(this);
  // Several size changes before the notice runs make one notice.
  post_functor(
      [self, held] {
        // Cleared before the checks and the handlers: an early return must not leave the element
        // muted, and a size change made by a handler can post a new notice.
        held->flags &= ~element_flags::SIZE_NOTICE_PENDING;
        tool::handle<view> v = self.lock();
        host_view* hv = static_cast<host_view*>(v.ptr());
        // By the time this runs the view may be gone, or the element may have lost its layout or
        // moved to another view; then nothing is sent.
        if (!hv || hv->is_destroyed() || !held->layout || held->get_view() != hv) return true;
        hv->notify_size_changed(held.ptr());
        // Scripts hear "sizechange" through their subscriptions and the onsizechange handler.
        if (held->flags2 & element_flags::SCRIPT_SIZE_NOTICE) {
          tool::handle<event_behavior> e(new event_behavior(held.ptr(), held.ptr(), SIZE_CHANGED, 0));
          hv->send_event(e.ptr());
        }
        return true;
      },
      false);
}

bool host_view::has_size_handlers(element* el) {
  if (!el) return false;
  // Called for its effect, not its result, before the control chain is read.
  el->used_style_for(this);
  for (ctl* c = el->behaviors.ptr(); c; c = c->next.ptr())
    if (c->subscription_mask & HANDLE_SIZE) return true;
  return false;
}

bool host_view::get_element_value(element* el, tool::value& out) {
  if (!el) return false;
  el->used_style_for(this);
  el->ensure_layout(this);
  // The first control that supplies a value wins; the attributes are read only when none does.
  for (tool::handle<ctl> c = el->behaviors; c; c = c->next)
    if (c->get_value(this, el, out)) return true;
  // An input answers with its attribute as plain text and reports success even when the attribute
  // is missing; "as" is not consulted.
  if (el->tag == TAG_INPUT) {
    tool::ustring text;
    el->attributes.get(ATTR_VALUE, text);
    out = tool::value(text);
    return true;
  }
  // Without a control the "value" attribute answers, typed by "as".
  tool::ustring text;
  if (el->attributes.get(ATTR_VALUE, text)) {
    out = value_typed_as(el->attributes.find(ATTR_AS), text);
    return true;
  }
  return false;
}

// Only a control can take the value. The attribute is not written, and false tells the caller that
// nothing was stored.
bool host_view::set_element_value(element* el, const tool::value& val) {
  if (!el) return false;
  for (tool::handle<ctl> c = el->behaviors; c; c = c->next)
    if (c->set_value(this, el, val)) return true;
  return false;
}

// ---- dispatch entries ---------------------------------------------------------------------------

bool dispatch_mouse_event(host_view* v, element* el, event_mouse* e) {
  return dispatch_mapped(v, el, e, nullptr);
}
bool dispatch_exchange_event(host_view* v, element* el, event_exchange* e, element** first, element* stop) {
  return dispatch_mapped(v, el, e, first, stop);
}
bool dispatch_gesture_event(host_view* v, element* el, event_gesture* e) {
  return dispatch_mapped(v, el, e, nullptr);
}

// Runs one walk alone: the SINKING bit, the view's own handler and the view-level controls are
// left to the caller. The start is not moved out of a disabled subtree, and the stop element is
// not visited.
void sink_mouse_path(host_view* v, element* from, element* stop, event_mouse* e) {
  tool::handle<view> hold(v);
  sink_mapped(v, from, stop, e, nullptr);
}

void bubble_mouse_path(host_view* v, element* from, element* stop, event_mouse* e) {
  tool::handle<view> hold(v);
  bubble_mapped(v, from, stop, e, nullptr);
}

// Two equal elements give their event parent, not themselves, so a walk using the result as its
// stop still visits the element. When a is an ancestor of b, the result is a.
element* common_ancestor(host_view* v, element* a, element* b) {
  if (!a || !b) return nullptr;
  if (a == b) return event_parent(v, a);
  for (element* x = a; x; x = event_parent(v, x))
    for (element* y = b; y; y = event_parent(v, y))
      if (x == y) return x;
  return nullptr;
}

bool send_mouse_event(host_view* v, element* el, event_mouse* e) {
  if (!el || !el->is_attached() || !el->get_view()) return false;
  element* root = v->events_root();
  // An event outside the events root is redirected to the root and sent once; the plain events, by
  // contrast, may get a second dispatch to their own target.
  if (root && el != root && !el->is_inside(root, false)) el = root;
  return dispatch_mouse_event(v, el, e);
}

bool dispatch_key_event(delivery_context& ctx, element* el, event_key* e, bool retarget) {
  return dispatch_plain(ctx, el, e, retarget);
}
bool dispatch_command_event(delivery_context& ctx, element* el, event_command* e, bool retarget) {
  return dispatch_plain(ctx, el, e, retarget);
}
bool dispatch_behavior_event(delivery_context& ctx, element* el, event_behavior* e, bool retarget) {
  return dispatch_plain(ctx, el, e, retarget);
}
bool dispatch_focus_event(delivery_context& ctx, element* el, event_focus* e, bool retarget) {
  return dispatch_plain(ctx, el, e, retarget);
}

// Retargeting follows bubbling: an event that does not bubble stays with its element even when
// that is disabled.
bool send_key_event(host_view* v, element* el, event_key* e) { return send_plain(v, el, e, e->bubbles()); }
bool send_command_event(host_view* v, element* el, event_command* e) {
  return send_plain(v, el, e, e->bubbles());
}
// The caller can switch retargeting off, but cannot force it on for an event that does not bubble.
bool send_behavior_event(host_view* v, element* el, event_behavior* e, bool retarget) {
  return send_plain(v, el, e, retarget && e->bubbles());
}

}  // namespace html
