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

// The elements' per-group operations: the element's handler chain now; the elements' default
// handling joins here.
bool handle_mouse_event(host_view* v, element* el, event_mouse* e);
bool handle_key_event(host_view* v, element* el, event_key* e);
bool handle_focus_event(host_view* v, element* el, event_focus* e);
bool handle_scroll_event(host_view* v, element* el, event_scroll* e);
bool handle_behavior_event(host_view* v, element* el, event_behavior* e);
bool handle_exchange_event(host_view* v, element* el, event_exchange* e);
bool handle_gesture_event(host_view* v, element* el, event_gesture* e);
bool handle_command_event(host_view* v, element* el, event_command* e);

// Full two-phase dispatch of the mouse-like events (coordinates mapped per element).
bool dispatch_mouse_event(host_view* v, element* el, event_mouse* e);
bool dispatch_exchange_event(host_view* v, element* el, event_exchange* e, element** first_handler = nullptr);
bool dispatch_gesture_event(host_view* v, element* el, event_gesture* e);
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
