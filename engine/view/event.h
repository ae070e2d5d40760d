// Event records: what travels along the element tree. A record carries its code (type, phase and
// state flags), the target, a data value, the modifier keys and the name pieces scripts know it by;
// each kind adds its own fields and reports the handler group that receives it.
#pragma once
#include <atomic>
#include <cstdint>
#include "base/resource.h"
#include "base/string.h"
#include "base/value.h"
#include "dom/element.h"
#include "dom/ports/event_handler.h"
#include "graphics/geom.h"

namespace html {

// Bits of the event code above the type.
enum event_flags : uint32_t {
  EVENT_TYPE_MASK = 0xFFF,
  SINKING = 0x8000,
  HANDLED = 0x10000,
  PREVENTED = 0x20000,
};

// Modifier keys of the key-state word.
enum key_state_bits : uint32_t {
  CONTROL_KEY_PRESSED = 0x1,
  SHIFT_KEY_PRESSED = 0x2,
  ALT_KEY_PRESSED = 0x4,
  RIGHT_SHIFT_KEY_PRESSED = 0x8,
  META_KEY_PRESSED = 0x10,
  EXTENDED_KEY = 0x20,
};

// Behavior event codes the view itself raises or treats specially.
enum behavior_code : uint32_t {
  BUTTON_STATE_CHANGED = 2,
  EDIT_VALUE_CHANGED = 4,
  SELECT_VALUE_CHANGED = 6,
  FORM_VALUE_CHANGED = 13,
  VISUAL_STATUS_CHANGED = 17,
  CONTENT_CHANGED = 21,
  VALUE_CHANGE = 23,
  SIZE_CHANGED = 33,
  MEDIA_CHANGE = 24,
  INPUT_LANG_CHANGE = 25,
  LIVE_REGION = 28,
  ACCESSIBILITY_FOCUS = 29,
  DOCUMENT_LOAD = 30,
  DOCUMENT_ERROR = 31,
  ANIMATION = 160,
  DOCUMENT_CLOSE_REQUEST = 193,
  CUSTOM = 240,
};

// The modifier word input processing stores from each message; every new record copies it. Views
// of several threads write and read it.
extern std::atomic<uint32_t> current_key_state;

class event;

// The script side of a live record (the script binding's event proxy). The record does not own
// it; as the record ends it hands the link a copy of itself (see event::end_script_link).
class event_script_link {
 public:
  virtual void live_record_ends(const event& record) = 0;

 protected:
  ~event_script_link() = default;
};

class event : public tool::resource {
 public:
  HALVIR_TYPE_TOKEN(event, tool::resource)

  event(element* target, uint32_t code);
  event(const event& other);
  ~event() override { end_script_link(); }

  tool::chars class_name() const override { return tool::chars("event"); }
  // A new record of the same kind carrying what copies carry.
  virtual tool::handle<event> clone() const = 0;
  virtual bool is_posted() const { return false; }
  virtual uint32_t group() const { return 0; }
  uint32_t type() const { return code & EVENT_TYPE_MASK; }
  uint32_t code_without_prevented() const { return code & ~uint32_t(PREVENTED); }
  bool is_handled() const { return (code & HANDLED) != 0; }
  bool is_sinking() const { return (code & SINKING) != 0; }

  virtual void set_reason(int32_t) {}
  virtual int32_t reason() const { return -1; }
  virtual void set_source(element*) {}
  virtual element* source() const { return nullptr; }
  void set_data(const tool::value& v) { data = v; }
  // The name of the event's code in the event-name table; empty when none.
  virtual tool::ustring type_name() const;
  // "~" when sinking, the type name, and ".namespace" when there is one.
  tool::ustring full_name() const;
  virtual void set_result(const tool::value&) {}
  virtual tool::value result() const { return tool::value(); }
  virtual void set_bubbles(uint32_t) {}
  virtual bool bubbles() const { return true; }
  virtual void set_detail(const tool::value& v) { set_data(v); }
  virtual tool::value detail() const { return data; }
  virtual tool::ustring command_name() const { return tool::ustring(); }
  virtual gool::point element_pos() const { return {0, 0}; }
  virtual gool::point view_pos() const { return {0, 0}; }
  virtual uint32_t buttons() const { return 0; }
  virtual uint32_t button() const { return 0x80000000u; }
  virtual float wheel_delta() const { return 0.0f; }
  virtual uint32_t key_code() const { return 0; }
  virtual int32_t platform_key_code() const { return -1; }
  virtual int32_t scroll_pos() const { return 0; }
  virtual bool is_vertical() const { return true; }
  virtual bool get_cursor(int32_t&) const { return false; }
  virtual bool set_cursor(int32_t) { return false; }
  // Whether the record concerns the given element.
  virtual bool targets(const element* e) const { return e && e == target.ptr(); }

  uint32_t code = 0;
  tool::handle<element> target;
  tool::value data;
  uint32_t key_state = 0;
  uint8_t cancelable = 1;
  tool::handle<element> current_target;
  tool::ustring ns;  // the namespace of the subscription name
  // Not owned; copies never carry it.
  event_script_link* script_link = nullptr;

 protected:
  // Every kind's destructor calls this first, while the whole record still exists: a script
  // object kept past the record's end answers from the copy.
  void end_script_link() {
    if (event_script_link* link = script_link) {
      script_link = nullptr;
      link->live_record_ends(*this);
    }
  }
};

class event_behavior : public event {
 public:
  HALVIR_TYPE_TOKEN(event_behavior, event)
  ~event_behavior() override { end_script_link(); }

  event_behavior(element* source, element* target, uint32_t code, int64_t reason);
  event_behavior(const event_behavior& other);
  // From an event name: its code, custom name and namespace (source and target empty, reason 0).
  explicit event_behavior(tool::wchars name);

  tool::chars class_name() const override { return tool::chars("event_behavior"); }
  tool::handle<event> clone() const override;
  uint32_t group() const override { return HANDLE_BEHAVIOR_EVENT; }
  void set_reason(int32_t r) override { reason_ = r; }
  int32_t reason() const override { return int32_t(uint32_t(reason_)); }
  void set_source(element* e) override { source_ = e; }
  element* source() const override { return source_.ptr(); }
  tool::ustring type_name() const override;
  void set_bubbles(uint32_t b) override { bubbles_ = b & 0xFF; }
  bool bubbles() const override;
  // Equal as the post queue coalesces: code, target, source, data, name and the internal flag.
  bool same_as(const event_behavior& other) const;

  tool::handle<element> source_;
  int64_t reason_ = 0;
  tool::ustring name;
  uint8_t internal = 0;
  uint8_t second = 0;
  uint32_t bubbles_ = 255;
};

// The queued copy of a posted behavior event.
class posted_event : public event_behavior {
 public:
  HALVIR_TYPE_TOKEN(posted_event, event_behavior)
  ~posted_event() override { end_script_link(); }
  explicit posted_event(const event_behavior& e) : event_behavior(e) {}
  tool::handle<event> clone() const override;
  bool is_posted() const override { return true; }
  // A function a script posted for the target: the pump hands it to the script layer instead of
  // sending the event. Empty otherwise.
  tool::value script_value;
  // Posted from another thread: the "change" copy is sent on delivery, on the view's thread.
  bool change_first = false;
};

// Notifications of the style scripts: a group no handler receives.
class internal_event_behavior : public event_behavior {
 public:
  HALVIR_TYPE_TOKEN(internal_event_behavior, event_behavior)
  ~internal_event_behavior() override { end_script_link(); }
  internal_event_behavior(element* source, element* target, uint32_t code, int64_t reason)
      : event_behavior(source, target, code, reason) {
    internal = 1;
  }
  tool::handle<event> clone() const override;
  uint32_t group() const override { return HANDLE_INTERNAL; }
};

// Events of script objects that are event targets but not elements.
class event_primitive : public event_behavior {
 public:
  HALVIR_TYPE_TOKEN(event_primitive, event_behavior)
  ~event_primitive() override { end_script_link(); }
  explicit event_primitive(tool::wchars name) : event_behavior(name) {}
  tool::handle<event> clone() const override;
  bool targets(const element*) const override { return true; }
};

class event_mouse : public event {
 public:
  HALVIR_TYPE_TOKEN(event_mouse, event)
  ~event_mouse() override { end_script_link(); }
  event_mouse(element* target, gool::point at, uint32_t buttons, uint32_t key_state);
  event_mouse(const event_mouse& other);

  tool::chars class_name() const override { return tool::chars("event_mouse"); }
  tool::handle<event> clone() const override;
  uint32_t group() const override { return HANDLE_MOUSE; }
  gool::point element_pos() const override { return pos; }
  gool::point view_pos() const override { return pos_view; }
  uint32_t buttons() const override { return button_state; }
  uint32_t button() const override;
  float wheel_delta() const override { return float(int16_t(button_state & 0xFFFF)) / 120.0f; }
  bool get_cursor(int32_t& k) const override {
    k = cursor_kind;
    return true;
  }
  bool set_cursor(int32_t k) override {
    cursor_kind = k;
    return true;
  }
  bool targets(const element*) const override { return true; }

  gool::point pos;
  gool::point pos_view;
  uint32_t button_state = 0;
  tool::handle<tool::resource> cursor;
  int32_t device_type = 0;
  element* icon_element = nullptr;
  tool::handle<tool::resource> held;
  int32_t cursor_kind = 0;
};

class event_key : public event {
 public:
  HALVIR_TYPE_TOKEN(event_key, event)
  ~event_key() override { end_script_link(); }
  event_key(element* target, uint32_t code) : event(target, code) {}
  event_key(const event_key& other);
  tool::chars class_name() const override { return tool::chars("event_key"); }
  tool::handle<event> clone() const override;
  uint32_t group() const override { return HANDLE_KEY; }
  uint32_t key_code() const override { return key; }
  int32_t platform_key_code() const override { return platform_key; }

  uint32_t key = 0;
  int32_t platform_key = -1;
  int32_t clause_start = 0, clause_end = 0;
  int32_t composition_caret = int32_t(0x80000000u);
  const char16_t* composition_text = nullptr;
  uint64_t composition_length = 0;
};

class event_focus : public event {
 public:
  HALVIR_TYPE_TOKEN(event_focus, event)
  ~event_focus() override { end_script_link(); }
  event_focus(element* target, uint32_t code) : event(target, code) {}
  tool::chars class_name() const override { return tool::chars("event_focus"); }
  tool::handle<event> clone() const override;
  uint32_t group() const override { return HANDLE_FOCUS; }
  int32_t reason() const override { return cause; }

  uint8_t by_window = 0;
  int32_t cause = 0;
  uint8_t wants_caret = 0;
};

class event_scroll : public event {
 public:
  HALVIR_TYPE_TOKEN(event_scroll, event)
  ~event_scroll() override { end_script_link(); }
  event_scroll(element* target, uint32_t code) : event(target, code) {}
  tool::chars class_name() const override { return tool::chars("event_scroll"); }
  tool::handle<event> clone() const override;
  uint32_t group() const override { return HANDLE_SCROLL; }
  int32_t reason() const override;
  bool bubbles() const override { return false; }
  int32_t scroll_pos() const override { return position; }
  bool is_vertical() const override { return vertical != 0; }

  int32_t position = 0;
  uint8_t vertical = 1;
  uint32_t source_kind = 0;
  uint32_t extra = 0;
};

class event_gesture : public event {
 public:
  HALVIR_TYPE_TOKEN(event_gesture, event)
  ~event_gesture() override { end_script_link(); }
  event_gesture(element* target, uint32_t code) : event(target, code) {}
  tool::chars class_name() const override { return tool::chars("event_gesture"); }
  tool::handle<event> clone() const override;
  uint32_t group() const override { return HANDLE_GESTURE; }
  void set_reason(int32_t r) override { flags = uint32_t(r); }
  int32_t reason() const override { return int32_t(flags); }
  gool::point element_pos() const override { return pos; }
  gool::point view_pos() const override { return pos_view; }

  gool::point pos;
  gool::point pos_view;
  uint32_t flags = 0;
  int32_t elapsed = 0;
  int32_t delta_x = 0, delta_y = 0;
  double delta_value = 0;
};

class event_command : public event {
 public:
  HALVIR_TYPE_TOKEN(event_command, event)
  ~event_command() override { end_script_link(); }
  event_command(element* target, uint32_t code, tool::ustring name) : event(target, code), command(name) {}
  tool::chars class_name() const override { return tool::chars("event_command"); }
  tool::handle<event> clone() const override;
  uint32_t group() const override { return HANDLE_COMMAND; }
  void set_source(element* e) override { source_ = e; }
  element* source() const override { return source_.ptr(); }
  tool::ustring type_name() const override;
  void set_result(const tool::value& v) override { result_ = v; }
  tool::value result() const override { return result_; }
  void set_detail(const tool::value& v) override { result_ = v; }
  tool::value detail() const override { return result_; }
  tool::ustring command_name() const override { return command; }

  tool::handle<element> source_;
  tool::ustring command;
  tool::value result_;
};

class event_exchange : public event {
 public:
  HALVIR_TYPE_TOKEN(event_exchange, event)
  ~event_exchange() override { end_script_link(); }
  event_exchange(element* target, uint32_t code, int32_t mode, tool::resource* data_set, gool::point at,
                 element* source);
  tool::chars class_name() const override { return tool::chars("event_exchange"); }
  tool::handle<event> clone() const override;
  uint32_t group() const override { return HANDLE_EXCHANGE; }
  gool::point element_pos() const override { return pos; }
  gool::point view_pos() const override { return pos_view; }
  // False as a result refuses the exchange (the prevented flag); the result reads it back.
  void set_result(const tool::value& v) override;
  tool::value result() const override { return tool::value(!(code & PREVENTED)); }
  bool get_cursor(int32_t& m) const override {
    m = mode;
    return true;
  }
  bool set_cursor(int32_t m) override {
    mode = m;
    return true;
  }

  gool::point pos;
  gool::point pos_view;
  tool::handle<tool::resource> data_set;
  int32_t mode = 0;
  tool::handle<element> source_element;
};

}  // namespace html
