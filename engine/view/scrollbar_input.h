// The view's side of element scroll bars: pointer events, timers and the wheel reach the bars of
// the element they pass through, and the scroll events the bars send move the element's content
// (its content offset, which the bars then show).
#pragma once
#include "view/event.h"

#include "dom/scrollbar.h"

namespace html {

class host_view;

// Offers a mouse event (mapped to the element) to the element's bars; true when a bar took it.
bool scrollbars_on_mouse(host_view* v, element* el, event_mouse* e);
// The wheel over an element with a vertical (or, with Shift, horizontal) bar scrolls it by three
// line steps a notch; false when there is no enabled bar.
bool scrollbars_on_wheel(host_view* v, element* el, event_mouse* e);
// Hover start and end of the element for its indicators.
void scrollbars_on_hover(host_view* v, element* el, bool entered);
// An element timer of kind 1 for the element's bars; true when one keeps running.
bool scrollbars_on_timer(host_view* v, element* el, uint64_t key, bool& taken);
// A bar that a control keeps for its element (a scroll-bar element): the mouse event mapped to the
// element's box, and the bar's timers. Its scroll events go to the element's scroll handlers.
bool control_bar_on_mouse(host_view* v, element* el, scrollbar* sb, event_mouse* e);
bool control_bar_on_timer(host_view* v, element* el, scrollbar* sb, uint64_t key);

// The element's default handling of a scroll event: the position the event carries becomes the
// scroll position of its axis. False for events that move nothing.
bool apply_scroll_event(host_view* v, element* el, const event_scroll* e);

}  // namespace html
