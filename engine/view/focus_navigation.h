// Keyboard navigation between focusable elements and the delivery of focus events. The tab order
// of a scope (the events root, else the document) visits the elements with a positive tab index in
// ascending order first, then the others in document order; navigation wraps at the ends.
#pragma once
#include <cstdint>
#include "view/event.h"

namespace html {

class host_view;

// Why the focus moved.
enum focus_cause : int32_t {
  FOCUS_CAUSE_NONE = 0,      // code, restoring, window changes
  FOCUS_CAUSE_POINTER = 1,   // a mouse press
  FOCUS_CAUSE_FORWARD = 2,   // keyboard navigation forward
  FOCUS_CAUSE_BACKWARD = 3,  // keyboard navigation backward
  FOCUS_CAUSE_ACCESS_KEY = 4,
  FOCUS_CAUSE_WRAPPED = 0x8000,  // added to the cause of a focus-advance request that wrapped
};

// Navigation kinds: next, prior, first and last; 8 and 9 find the first and last as 2 and 3 do,
// but move the focus without a keyboard cause.
enum focus_navigation : int32_t {
  NAVIGATE_NEXT = 0,
  NAVIGATE_PRIOR = 1,
  NAVIGATE_FIRST = 2,
  NAVIGATE_LAST = 3,
  NAVIGATE_HOME = 8,
  NAVIGATE_END = 9,
};

// Focus event codes.
enum focus_event_code : uint32_t {
  FOCUS_OUT = 0,
  FOCUS_IN = 1,
  FOCUS_GOT = 2,
  FOCUS_LOST = 3,
  FOCUS_REQUEST = 4,
  FOCUS_ADVANCE_REQUEST = 5,
};

// The element navigation reaches from `start` (the focus, else the previous focus, without one);
// null when the scope has no candidates (or the end is reached and the view does not wrap).
element* traverse_tab_order(host_view* v, int32_t kind, element* start, bool& wrapped);
// Moves the focus by a navigation kind; false when nothing moved or a handler took the request.
bool advance_focus(host_view* v, int32_t kind);
// The element that takes the focus for `el`: the first match of its "for" selector (under the
// element that its "at" selector finds, else under its root); the element itself otherwise.
element* focus_delegate(host_view* v, element* el);
// Queues the focus change for the view's posted calls.
bool post_focus_change(host_view* v, element* el, int32_t cause, bool by_window);
// The focus event to the view-level handlers only; no element sees it.
void notify_view_handlers(host_view* v, event_focus* e);
// The events root first (for events aimed outside it), then the phased focus dispatch.
bool send_focus_event(host_view* v, element* el, event_focus* e);
// One phase along the event parents from `start` up to, not including, `stop`: root side first
// when sinking, `start` first when bubbling.
bool sink_focus_event(host_view* v, element* start, element* stop, event_focus* e);
bool bubble_focus_event(host_view* v, element* start, element* stop, event_focus* e);
// The "role" attribute, else the role of the used style.
tool::ustring element_role_of(host_view* v, element* el);
// Focusable, or with a negative tab index (kept out of keyboard navigation, not out of the
// focus), shown and enabled.
bool can_take_focus(host_view* v, element* el);
// Whether the element takes typed text (text inputs, editors, editable content).
bool wants_text_input(const element* el);

}  // namespace html
