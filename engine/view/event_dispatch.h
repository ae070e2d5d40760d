// Event dispatch along handler chains: an event travels from the view's own handler and its chain
// of view-level controls through every element from the root down to the target (sinking), then
// back up (bubbling). Nothing stops the walk early: the handled flag records that somebody took
// the event, and the caller reads it to decide on its fallback.
#pragma once
#include "view/event.h"

namespace html {

class host_view;

// Who handled first, for callers that ask.
struct delivery_context {
  host_view* v = nullptr;
  element* first_handler = nullptr;
};

// The parent through which events travel: a popup's owner, else the logical owner while it is
// in a document, else the parent element.
element* event_parent(host_view* v, element* el);
// The element itself or, above every disabled one, the nearest enabled ancestor; null when none.
element* find_enabled(element* el);

// The elements' per-group operations (element_events.cpp): each offers the event to the element's
// handler chain and applies the element's default behaviour around that offer.
bool handle_mouse_event(host_view* v, element* el, event_mouse* e);
bool handle_key_event(host_view* v, element* el, event_key* e);
bool handle_focus_event(host_view* v, element* el, event_focus* e);
bool handle_scroll_event(host_view* v, element* el, event_scroll* e);
bool handle_behavior_event(host_view* v, element* el, event_behavior* e);
bool handle_exchange_event(host_view* v, element* el, event_exchange* e);
bool handle_gesture_event(host_view* v, element* el, event_gesture* e);
bool handle_command_event(host_view* v, element* el, event_command* e);

// Where a point (element coordinates, border box at 0,0) lies outside the content box of a block
// box: the hover-top, -bottom, -left and -right state bits.
element_state pointer_edge_bits(host_view* v, element* el, gool::point p);

// Full two-phase dispatch of the mouse-like events (coordinates mapped per element).
bool dispatch_mouse_event(host_view* v, element* el, event_mouse* e);
// With a stop element that `el` lies below, the element walks end there: the stop element and its
// ancestors see nothing (the view and its controls still do).
bool dispatch_exchange_event(host_view* v, element* el, event_exchange* e, element** first_handler = nullptr,
                             element* stop = nullptr);
bool dispatch_gesture_event(host_view* v, element* el, event_gesture* e);
// The entry of gestures: confines the target to the events root first.
bool send_gesture_event(host_view* v, element* el, event_gesture* e);
// One phase of a mouse event along the path from `from` up to (not including) `stop`, each element
// seeing its own point: root-most first when sinking, `from` first when bubbling.
void sink_mouse_path(host_view* v, element* from, element* stop, event_mouse* e);
void bubble_mouse_path(host_view* v, element* from, element* stop, event_mouse* e);
// The nearest element that both lie in along the event-parent chains (for one element, its
// parent); null when either is null or they share none.
element* common_ancestor(host_view* v, element* a, element* b);
// The entry of mouse input: confines the target to the events root first.
bool send_mouse_event(host_view* v, element* el, event_mouse* e);

// Key, command, behavior and focus events: retargeting on request, non-bubbling events offered to
// their target only, and without an element only the view and its chain.
bool dispatch_key_event(delivery_context& ctx, element* el, event_key* e, bool retarget);
bool dispatch_command_event(delivery_context& ctx, element* el, event_command* e, bool retarget);
bool dispatch_behavior_event(delivery_context& ctx, element* el, event_behavior* e, bool retarget);
bool dispatch_focus_event(delivery_context& ctx, element* el, event_focus* e, bool retarget);
// The events root gets the first chance at events aimed outside it.
bool send_key_event(host_view* v, element* el, event_key* e);
bool send_command_event(host_view* v, element* el, event_command* e);
bool send_behavior_event(host_view* v, element* el, event_behavior* e, bool retarget);

}  // namespace html
