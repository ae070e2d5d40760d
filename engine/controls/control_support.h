// Small services the built-in controls share: reaching the live view, posting their behavior
// events, changing element states as the view does, the "active control" mark and the typed
// reading of a "value" attribute.
#pragma once
#include <cstdint>
#include "base/string.h"
#include "base/value.h"
#include "dom/element.h"
#include "dom/element_state.h"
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
};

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
