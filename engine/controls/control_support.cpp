/*
 * Gives controls one route to the view for events, element states, repaints and style variables.
 * Events, state changes and repaints go through live_view; when it yields null, events and
 * repaints are dropped, while state changes are written straight into the element's state word.
 * The active-control mark and typed attribute reading need only the element.
 */
#include "controls/control_support.h"
#include <cstdlib>
#include "base/value_text.h"
#include "dom/attribute_names.h"
#include "dom/control_marks.h"
#include "view/element_state_change.h"
#include "view/event.h"

namespace html {

// A null v gives null too, so callers need a single check.
host_view* live_view(view* v) { return dynamic_cast<host_view*>(v); }

void post_behavior_event(view* v, element* source, element* target, uint32_t code, int32_t reason) {
  host_view* hv = live_view(v);
  if (!hv || !target) return;
  tool::handle<event_behavior> e(new event_behavior(source, target, code, reason));
  hv->post_event(e, false);
}

bool send_behavior_event(view* v, element* source, element* target, uint32_t code, int32_t reason,
                         bool* prevented) {
  host_view* hv = live_view(v);
  if (!hv || !target) return false;
  tool::handle<event_behavior> e(new event_behavior(source, target, code, reason));
  bool handled = hv->send_event(e);
  // The handle keeps the event alive past dispatch so its flags can be read; on the early return
  // above, prevented is left unwritten.
  if (prevented) *prevented = (e->code & PREVENTED) != 0;
  return handled;
}

void set_states(view* v, element* el, element_state bits) {
  if (!el) return;
  // The view's routine does nothing when one of the bits is already set: set only the others.
  bits &= ~el->state;
  if (!bits) return;
  // The view's route is taken only for an element in a document; otherwise the bits in
  // state_change_mask are cleared before the new ones go in.
  if (host_view* hv = live_view(v); hv && el->get_document())
    set_element_state(hv, el, bits);
  else
    el->state = (el->state & ~state_change_mask(bits)) | bits;
}

void clear_states(view* v, element* el, element_state bits) {
  if (!el) return;
  bits &= el->state;
  if (!bits) return;
  if (host_view* hv = live_view(v); hv && el->get_document())
    clear_element_state(hv, el, bits);
  else
    el->state &= ~bits;
}

void repaint(view* v, element* el) {
  if (host_view* hv = live_view(v); hv && el && el->get_document()) hv->refresh_element(el, gool::rect());
}

void publish_variable(view* v, element* el, tool::wchars name, const tool::value& val) {
  // The order matters: the variable is set even when v is null, and only then does a missing view
  // stop the children's restyling.
  if (!el || !el->set_variable(v, name, val, false) || !v) return;
  el->visit_rendered_children([v](element* child) {
    child->request_restyle(v);
    return false;
  });
}

void mark_active_control(element* el, bool on) {
  if (!el) return;
  if (on)
    el->flags2 |= element_flags::ACTIVE_CONTROL;
  else
    el->flags2 &= ~element_flags::ACTIVE_CONTROL;
}

bool is_active_control(const element* el) { return el && (el->flags2 & element_flags::ACTIVE_CONTROL); }

tool::value convert_as(const tool::ustring& as, const tool::ustring& text) { return value_typed_as(as, text); }

tool::value typed_value_attribute(const element* el) {
  tool::ustring text;
  if (!el || !el->attributes.get(ATTR_VALUE, text)) return tool::value();
  return convert_as(el->attributes.find(ATTR_AS), text);
}

}  // namespace html
