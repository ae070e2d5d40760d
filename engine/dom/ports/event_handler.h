// Implemented by: engine/view/
// html::event_handler: the receiver of the eight event groups. The view carries one as its own
// handler and every control is one; the view's dispatch calls the operation of the event's group
// with the view and the element on whose behalf it runs. The event records live in engine/view/.
#pragma once
#include <cstdint>

namespace html {

class view;
class element;
class event_mouse;
class event_key;
class event_focus;
class event_scroll;
class event_behavior;
class event_exchange;
class event_gesture;
class event_command;

// Group bits of the subscription masks.
enum event_group : uint32_t {
  HANDLE_MOUSE = 0x1,
  HANDLE_KEY = 0x2,
  HANDLE_FOCUS = 0x4,
  HANDLE_SCROLL = 0x8,
  HANDLE_TIMER = 0x10,
  HANDLE_SIZE = 0x20,
  HANDLE_BEHAVIOR_EVENT = 0x100,
  HANDLE_EXCHANGE = 0x1000,
  HANDLE_GESTURE = 0x2000,
  HANDLE_COMMAND = 0x8000,
  HANDLE_INTERNAL = 0x10000,
};

class event_handler {
 public:
  virtual ~event_handler() = default;
  // Each answers true when it handled the event; the base handles nothing.
  virtual bool on_gesture(view*, element*, event_gesture*) { return false; }
  virtual bool on_exchange(view*, element*, event_exchange*) { return false; }
  virtual bool on_event(view*, element*, event_behavior*) { return false; }
  virtual bool on_scroll(view*, element*, event_scroll*) { return false; }
  virtual bool on_command(view*, element*, event_command*) { return false; }
  virtual bool on_focus(view*, element*, event_focus*) { return false; }
  virtual bool on_key(view*, element*, event_key*) { return false; }
  virtual bool on_mouse(view*, element*, event_mouse*) { return false; }
};

}  // namespace html
