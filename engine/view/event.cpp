/*
 * Builds, copies and names the event records that travel along the element tree. A clone goes
 * through the kind's copy constructor, which decides what a copy carries: the event's own data
 * goes along, while state tied to one live delivery, such as the current target and the script
 * link, starts empty. Names are put together from the sinking mark, the type name and the
 * namespace, with behavior and command records supplying type names of their own.
 */
#include "view/event.h"

#include "view/event_names.h"

namespace html {

std::atomic<uint32_t> current_key_state{0};

// ---- event ----------------------------------------------------------------------------------

event::event(element* t, uint32_t c) : code(c), target(t), key_state(current_key_state) {}

// current_target and script_link keep their defaults. With a null link, the copy's destructor
// reports to no script object, so only the original hands over its state when it ends.
event::event(const event& o)
    : tool::resource(),
      code(o.code),
      target(o.target),
      data(o.data),
      key_state(o.key_state),
      cancelable(o.cancelable),
      ns(o.ns) {}

tool::ustring event::type_name() const { return event_name_of(group(), type(), reason()); }

tool::ustring event::full_name() const {
  tool::ustring r;
  if (is_sinking()) r += u"~";
  r += type_name();
  if (!ns.is_empty()) {
    r += u".";
    r += ns;
  }
  return r;
}

// ---- behavior kinds -------------------------------------------------------------------------

event_behavior::event_behavior(element* src, element* t, uint32_t c, int64_t r)
    : event(t, c), source_(src), reason_(r) {}

// The second field restarts at 0 in a copy, whatever the source held.
event_behavior::event_behavior(const event_behavior& o)
    : event(o),
      source_(o.source_),
      reason_(o.reason_),
      name(o.name),
      internal(o.internal),
      second(0),
      bubbles_(o.bubbles_) {}

tool::handle<event> event_behavior::clone() const { return tool::handle<event>(new event_behavior(*this)); }
tool::handle<event> posted_event::clone() const { return tool::handle<event>(new posted_event(*this)); }
tool::handle<event> internal_event_behavior::clone() const {
  return tool::handle<event>(new internal_event_behavior(*this));
}
tool::handle<event> event_primitive::clone() const { return tool::handle<event>(new event_primitive(*this)); }

tool::ustring event_behavior::type_name() const {
  if (type() == CUSTOM) return name;
  return event::type_name();
}

// 255 means that no choice was made, and then everything but document load and error bubbles.
// set_bubbles keeps only the low byte, so passing 255 brings this default back.
bool event_behavior::bubbles() const {
  if (bubbles_ == 255) return type() != DOCUMENT_LOAD && type() != DOCUMENT_ERROR;
  return bubbles_ != 0;
}

// The reason and the namespace are not compared, so two events that differ only there count as
// equal.
bool event_behavior::same_as(const event_behavior& o) const {
  return code == o.code && target.ptr() == o.target.ptr() && source_.ptr() == o.source_.ptr() &&
         data == o.data && name == o.name && internal == o.internal;
}

// ---- mouse ----------------------------------------------------------------------------------

event_mouse::event_mouse(element* t, gool::point at, uint32_t b, uint32_t ks)
    : event(t, 0), pos(at), pos_view(at), button_state(b) {
  // The base constructor took the shared key state; the caller's word replaces it.
  key_state = ks;
}

// The cursor, its kind, the icon element and the held resource are not copied, so a clone starts
// with cursor kind 0.
event_mouse::event_mouse(const event_mouse& o)
    : event(o), pos(o.pos), pos_view(o.pos_view), button_state(o.button_state), device_type(o.device_type) {}

tool::handle<event> event_mouse::clone() const { return tool::handle<event>(new event_mouse(*this)); }

// Gives the lowest set bit of the low eight, counted from 1: a button state of 6 has bits 1 and 2
// set and answers 2. Types outside the list give the base class's "no button" value.
uint32_t event_mouse::button() const {
  switch (type()) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 15:
    case 255:
      break;
    default:
      return 0x80000000u;
  }
  for (uint32_t i = 0; i < 8; ++i)
    if (button_state & (1u << i)) return i + 1;
  return 0;
}

// ---- the other kinds ------------------------------------------------------------------------

event_key::event_key(const event_key& o)
    : event(o),
      key(o.key),
      platform_key(-1),
      clause_start(o.clause_start),
      clause_end(o.clause_end),
      composition_caret(o.composition_caret),
      composition_text(o.composition_text),
      composition_length(o.composition_length) {}

// The clone shares the composition text pointer without copying the characters, so it must not be
// read after their owner frees them. Its platform key goes back to -1.
tool::handle<event> event_key::clone() const { return tool::handle<event>(new event_key(*this)); }
tool::handle<event> event_focus::clone() const { return tool::handle<event>(new event_focus(*this)); }
tool::handle<event> event_scroll::clone() const { return tool::handle<event>(new event_scroll(*this)); }
tool::handle<event> event_gesture::clone() const { return tool::handle<event>(new event_gesture(*this)); }
tool::handle<event> event_command::clone() const { return tool::handle<event>(new event_command(*this)); }
tool::handle<event> event_exchange::clone() const { return tool::handle<event>(new event_exchange(*this)); }

// The upper half holds the source kind with bit 15 marking vertical, the lower half holds extra.
// Vertical with source kind 2 and extra 5 gives 0x80020005, which is negative as a signed number.
int32_t event_scroll::reason() const {
  uint32_t high = (source_kind & 0xFFFF) | (vertical ? 0x8000u : 0);
  return int32_t((high << 16) | (extra & 0xFFFF));
}

tool::ustring event_command::type_name() const {
  if (type() == 0) return tool::ustring(u"check:") + command();
  if (type() == 1) return tool::ustring(u"exec:") + command();
  return tool::ustring();
}

event_exchange::event_exchange(element* t, uint32_t c, int32_t m, tool::resource* set, gool::point at,
                               element* src)
    : event(t, c), pos(at), pos_view(at), data_set(set), mode(m), source_element(src) {}

// Only a value equal to false has an effect. A later true does not clear the flag, so one refusal
// stands.
void event_exchange::set_result(const tool::value& v) {
  if (v == tool::value(false)) code |= PREVENTED;
}

}  // namespace html
