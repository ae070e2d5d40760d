// Small services the built-in controls share: reaching the live view, posting their behavior
// events, changing element states as the view does, the "active control" mark and the typed
// reading of a "value" attribute.
#pragma once
#include <cstdint>
#include "base/string.h"
#include "base/value.h"
#include "dom/element.h"
#include "dom/element_state.h"
#include "view/event.h"
#include "view/host_view.h"

namespace html {

// The element's "pressed" state (set by the view's default handling of a main-button press).
inline constexpr element_state PRESSED = element_state(1) << 26;

// Behavior event codes the buttons raise.
enum button_event_code : uint32_t { BUTTON_CLICK = 0, BUTTON_PRESS = 1, BUTTON_STATE_CHANGE = 2 };
// Access-key activation of an element.
inline constexpr uint32_t ACCESS_KEY_ACTIVATION = 146;

// Engine key codes the controls read.
enum control_key : uint32_t {
  KEY_SPACE = 32,
  KEY_ENTER = 257,
  KEY_RIGHT = 262,
  KEY_LEFT = 263,
  KEY_DOWN = 264,
  KEY_UP = 265,
  KEY_PAGE_UP = 266,
  KEY_PAGE_DOWN = 267,
  KEY_HOME = 268,
  KEY_END = 269,
  KEY_NUMPAD_ENTER = 335,
  KEY_A = 65,
  KEY_ESCAPE = 256,
  KEY_TAB = 258,
  KEY_BACKSPACE = 259,
  KEY_INSERT = 260,
  KEY_DELETE = 261,
  KEY_LEFT_SHIFT = 340,
  KEY_RIGHT_SHIFT = 344,
};
// Kinds of key events and mouse events.
enum control_key_event : uint32_t { KEY_DOWN_EVENT = 0, KEY_UP_EVENT = 1, KEY_CHAR_EVENT = 2 };
enum control_mouse_event : uint32_t {
  M_ENTER = 0,
  M_LEAVE = 1,
  M_MOVE = 2,
  M_UP = 3,
  M_DOWN = 4,
  M_DCLICK = 5,
  M_WHEEL = 6,
  M_TICK = 7,
  M_TCLICK = 15,
  M_DRAG_REQUEST = 254,
  M_CHECK = 4095,
};
// The event's buttons are the main one alone.
inline bool main_button(const event_mouse* e) { return e->button_state == 1; }

// The view the controls run in; null for a view that is not a live one.
host_view* live_view(view* v);

// Posts a behavior event from `source` to `target` through the view's queue.
void post_behavior_event(view* v, element* source, element* target, uint32_t code, int32_t reason);
// Sends it now; answers whether a handler took it. `prevented` tells whether the default was
// prevented.
bool send_behavior_event(view* v, element* source, element* target, uint32_t code, int32_t reason,
                         bool* prevented = nullptr);

// State changes as the view makes them (restyles, exclusive partners); without a live view only
// the state word changes.
void set_states(view* v, element* el, element_state bits);
void clear_states(view* v, element* el, element_state bits);
// Repaints the element's whole area.
void repaint(view* v, element* el);

// Sets a style variable of the element that its children's rules read (a knob, a bar drawn by a
// generated box): the element and its rendered children restyle when it changed.
void publish_variable(view* v, element* el, tool::wchars name, const tool::value& val);

// The mark text editors test: a press on (or inside) such an element is not text input.
void mark_active_control(element* el, bool on);
bool is_active_control(const element* el);

// The "value" attribute converted as the "as" attribute says ("integer", "float", "numeric",
// "auto"; text otherwise); undefined without a "value" attribute.
tool::value typed_value_attribute(const element* el);
// The conversion the "as" attribute names, applied to a text.
tool::value convert_as(const tool::ustring& as, const tool::ustring& text);

// While a control changes its element's states itself, it sends and posts nothing and ignores the
// notifications its own changes cause.
class busy_guard {
 public:
  explicit busy_guard(bool& flag) : flag_(flag), saved_(flag) { flag = true; }
  ~busy_guard() { flag_ = saved_; }
  busy_guard(const busy_guard&) = delete;
  busy_guard& operator=(const busy_guard&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

}  // namespace html
