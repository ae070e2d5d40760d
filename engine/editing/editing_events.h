// The behavior events the editing code posts, and the one way it posts them: through the view's
// posted-event queue, from the edited element to itself.
#pragma once
#include <cstdint>

namespace html {

class element;
class view;

namespace behavior {

enum editing_event_code : uint32_t {
  INPUT_EVENT = 4,
  CONTENT_CHANGE_EVENT = 21,
  CONTENT_MODIFICATION_EVENT = 26,
  STATE_CHANGE_EVENT = 149,
};

// Queued for the view's pump; nothing without a live view or a target.
void post_editing_event(view* v, element* source, element* target, uint32_t code, int32_t reason);

}  // namespace behavior
}  // namespace html
