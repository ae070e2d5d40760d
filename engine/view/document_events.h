// What the document, the last element on every bubbling path, does with events no element
// handled: a hyperlink click navigates (to an element of the document, to a named frame, to the
// desktop's browser or in place of the document), a click on an element with a "command"
// attribute runs that command, close and unload requests become document events that handlers
// can cancel, and the arrow, page, home and end keys scroll.
#pragma once
#include "view/event.h"

namespace html {

class host_view;

// Behavior event codes the document answers.
enum document_event_code : uint32_t {
  BUTTON_CLICK = 0,
  HYPERLINK_CLICK = 128,
  ELEMENT_CLICK = 11,
  SCROLL_TO_VIEW = 146,
  CLOSE_REQUEST = 193,
  BEFORE_UNLOAD = 198,
  DOCUMENT_CLOSE = 199,
  DOCUMENT_BEFORE_UNLOAD = 200,
};

// The document's part of a behavior event that its own handling left unhandled.
bool document_behavior_event(host_view* v, element* doc, event_behavior* e);
// The document's part of a key event: navigation keys become scroll events (source 1) for the
// focus element, else the document.
bool document_key_event(host_view* v, element* doc, event_key* e);
// A scroll event through the view's own handler, its view-level chain and the target.
bool send_scroll(host_view* v, element* el, event_scroll* e);
// Follows a hyperlink element's "href" as the document's default does.
bool navigate_hyperlink(host_view* v, element* doc, element* link);

}  // namespace html
