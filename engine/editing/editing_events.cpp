/*
 * Wraps an editing notice in a behavior event and queues it on the host view, so the caller
 * finishes before handlers run.
 */
#include "editing/editing_events.h"
#include "view/event.h"
#include "view/host_view.h"

namespace html::behavior {

void post_editing_event(view* v, element* source, element* target, uint32_t code, int32_t reason) {
  host_view* hv = dynamic_cast<host_view*>(v);
  if (!hv || !target) return;
  tool::handle<event_behavior> e(new event_behavior(source, target, code, reason));
  hv->post_event(e, false);
}

}  // namespace html::behavior
