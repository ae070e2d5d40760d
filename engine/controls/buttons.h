// Buttons and their relatives: "clickable", "button", "check", "toggle", "radio", "switch" and
// "label". They turn pointer and keyboard input into the element states "pressed", "active",
// "hover", "checked" and "unchecked" and into the behavior events press (1), click (0) and state
// changed (2, "input" in script).
#pragma once
#include <cstdint>
#include "dom/ports/control.h"

namespace html {

class event_mouse;
class event_key;

namespace behavior {

// Reports press on a main-button press and click on its release; takes no focus.
class clickable : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("clickable"); }
  int type_code() const override { return CTL_CLICKABLE; }
  element* reconciliation_target(element* el) override { return el; }
  bool on_mouse(view* v, element* el, event_mouse* e) override;
  bool on_event(view* v, element* el, event_behavior* e) override;
  bool on_method_call(view* v, element* el, call_record& rec) override;
};

// The pressing and clicking that every button-like control shares.
class abutton : public ctl {
 public:
  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
  bool get_value(view* v, element* el, tool::value& out) override;
  bool is_focusable(const element*) const override { return true; }
  element* reconciliation_target(element* el) override { return el; }
  bool on_method_call(view* v, element* el, call_record& rec) override;
  bool on_mouse(view* v, element* el, event_mouse* e) override;
  bool on_key(view* v, element* el, event_key* e) override;
  bool on_focus(view* v, element* el, event_focus* e) override;
  bool on_event(view* v, element* el, event_behavior* e) override;

  // Whether Enter presses the button as Space does.
  virtual bool enter_activates(view*, element*) { return false; }
  // With `notify`, posts press from the element to the target (reason 0 from the pointer, 1 else).
  virtual bool press(view* v, element* el, element* target, bool notify, bool from_pointer);
  // Posts click from the element to the target (reason 0 from the pointer, 1 else).
  virtual bool click(view* v, element* el, element* target, bool from_pointer);

  // The key that pressed the button from the keyboard; 0 when none.
  int32_t pressed_key = 0;

 protected:
  // Right and Left move the focus among the focusable elements of the parent (INPUT and BUTTON).
  bool move_focus(view* v, element* el, bool forward);
};

class button : public abutton {
 public:
  tool::chars behavior_name() const override { return tool::chars("button"); }
  int type_code() const override { return CTL_BUTTON; }
  bool attach(view* v, element* el) override;
  bool enter_activates(view*, element*) override { return true; }
};

// Two states, or three with a "mixed" attribute ("empty" is the third).
class checkbox : public abutton {
 public:
  tool::chars behavior_name() const override { return tool::chars("check"); }
  int type_code() const override { return CTL_CHECKBOX; }
  bool attach(view* v, element* el) override;
  bool get_value(view* v, element* el, tool::value& out) override;
  bool set_value(view* v, element* el, const tool::value& val) override;
  bool is_empty(const element* el, bool& empty) const override;
  bool enter_activates(view*, element*) override { return true; }
  bool click(view* v, element* el, element* target, bool from_pointer) override;
  virtual bool is_tristate(const element* el) const;
};

// A check box as wide as its widest child (150 without children).
class toggle : public checkbox {
 public:
  tool::chars behavior_name() const override { return tool::chars("toggle"); }
  bool intrinsic_width(view* v, element* el, int32_t& out) override;
};

// Checking one unchecks the others of its group: the same "name" in the document, or without a
// name the same tag under the same parent; only controls of the same behavior name share a group.
class radio : public abutton {
 public:
  tool::chars behavior_name() const override { return tool::chars("radio"); }
  int type_code() const override { return CTL_RADIO; }
  bool attach(view* v, element* el) override;
  bool get_value(view* v, element* el, tool::value& out) override;
  bool set_value(view* v, element* el, const tool::value& val) override;
  bool is_empty(const element* el, bool& empty) const override;
  bool enter_activates(view*, element*) override { return true; }
  bool click(view* v, element* el, element* target, bool from_pointer) override;
  // Checks (group rule) or unchecks the element.
  void check(view* v, element* el, bool on);
};

// A radio that takes its state when pressed.
class Switch : public radio {
 public:
  tool::chars behavior_name() const override { return tool::chars("switch"); }
  bool press(view* v, element* el, element* target, bool notify, bool from_pointer) override;
  bool click(view* v, element* el, element* target, bool from_pointer) override {
    return abutton::click(v, el, target, from_pointer);
  }
};

// Acts for its target: the element its "for" names, else its first child with a real control.
class label : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("label"); }
  int type_code() const override { return CTL_LABEL; }
  element* reconciliation_target(element* el) override { return el; }
  bool on_mouse(view* v, element* el, event_mouse* e) override;
  static element* target_of(element* label);
};

// Registers the factories of these controls.
void register_button_behaviors();

}  // namespace behavior
}  // namespace html
