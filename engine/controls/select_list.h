// Option lists: "select" (one selected option), "select-multiple" (Shift and Ctrl extension),
// "select-checkmarks" (independent check marks) and the tree variants of tree_list.h. The options
// of a list are the OPTION elements (or elements with role "option") below it; the list keeps their
// "current" and "checked" states, moves the current option on navigation keys and type-ahead, and
// reports changes as behavior events: 12 for an option change, 6 (14 inside a drop-down) for the
// list's change.
#pragma once
#include <cstdint>
#include "base/weak.h"
#include "dom/element_state.h"
#include "dom/ports/control.h"

namespace html {

class event_mouse;

namespace behavior {

// Behavior event codes of the lists.
enum list_event_code : uint32_t {
  LIST_SELECTION_CHANGED = 5,
  LIST_VALUE_CHANGED = 6,
  POPUP_READY = 8,
  POPUP_DISMISSED = 9,
  MENU_ITEM_ACTIVE = 10,
  MENU_ITEM_ACTIVATED = 11,
  OPTION_CHANGED = 12,
  DROPDOWN_LIST_CHANGED = 14,
  POPUP_DISMISSING = 19,
  CHECKMARKS_CHANGED = 22,
  TREE_OPTION_CHANGED = 23,
  ELEMENT_CURRENT = 29,
  ELEMENT_COLLAPSED = 144,
  ELEMENT_EXPANDED = 145,
  DROPDOWN_OPEN_REQUEST = 184,
};

// Change reasons: the mouse, the keyboard, an activation, the mouse on the option's icon.
enum change_reason : int32_t { BY_MOUSE = 0, BY_KEY = 1, BY_ACTIVATION = 2, BY_ICON = 3 };

// Navigation commands of move_current.
enum move_command : int {
  MOVE_DEFAULT = 0,
  MOVE_NEXT = 1,
  MOVE_PREVIOUS = -1,
  MOVE_PAGE_DOWN = 2,
  MOVE_PAGE_UP = -2,
  MOVE_LAST = 3,
  MOVE_FIRST = -3,
  MOVE_NEXT_COLUMN = 10,
  MOVE_PREVIOUS_COLUMN = -10,
  MOVE_NEXT_ROW = 11,
  MOVE_PREVIOUS_ROW = -11,
};

// An OPTION element or an element whose role is "option", not disabled.
bool is_enabled_option(const element* el);
// The value an option stands for: its "value" attribute (as `as` converts it; empty stays empty),
// else its "key" attribute, else its trimmed text.
tool::value option_value(const element* option, const tool::ustring& as);

class select_ctl : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("select"); }
  int type_code() const override { return CTL_SELECT_SINGLE; }
  const hom_class_record* script_class() override;
  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
  bool is_focusable(const element*) const override { return true; }
  bool get_current_item(view* v, element* el, tool::handle<element>& out) override;
  bool get_text_value(view* v, element* el, tool::ustring& out) override;
  bool get_value(view* v, element* el, tool::value& out) override;
  bool set_value(view* v, element* el, const tool::value& val) override;
  element* list_element(element* el) override { return el; }
  element* reconciliation_target(element* el) override;
  bool intrinsic_width(view* v, element* el, int32_t& out) override;
  bool intrinsic_height(view* v, element* el, int32_t& out) override;
  bool on_event(view* v, element* el, event_behavior* e) override;
  bool on_command(view* v, element* el, event_command* e) override;
  bool on_focus(view* v, element* el, event_focus* e) override;
  bool on_key(view* v, element* el, event_key* e) override;
  bool on_mouse(view* v, element* el, event_mouse* e) override;

  // 0 single, 1 multiple, 2 check marks.
  virtual int selection_mode() const { return 0; }
  // Whether the element counts as an option of this list.
  virtual bool is_option(view* v, element* el);
  virtual bool on_option_mouse(view* v, element* el, event_mouse* e, element* option);
  // Makes the option current (and selected with `select`); keys: the modifier word.
  virtual bool set_current(view* v, element* el, element* option, uint32_t keys, bool select);
  bool move_current(view* v, element* el, int command, uint32_t keys, int32_t reason);
  element_state selection_bits() const { return state_bits::CURRENT | state_bits::CHECKED; }
  bool clear_selection(view* v, element* el, bool with_anchor);
  virtual void notify_change(view* v, element* el, element* option, int32_t reason);
  virtual bool send_option_change(view* v, element* el, element* option, int32_t reason);
  void notify_checked(view* v, element* el, element* option, int32_t reason);
  void notify_selection(view* v, element* el, element* option, int32_t reason);
  void change_option_state(view* v, element* el, element* option, element_state set, element_state clear);
  void clear_option_state(view* v, element* el, element* option, element_state bits) {
    change_option_state(v, el, option, 0, bits);
  }
  // The option the event target lies in (the target or an ancestor below the list).
  element* option_from_target(view* v, element* el, element* target);
  // Options in document order: after (before) `from`, or from the start (end) without it.
  element* next_option(view* v, element* el, element* from);
  element* previous_option(view* v, element* el, element* from);
  // Type-ahead: the next option whose text starts with the character (compared upper-cased).
  bool type_ahead(view* v, element* el, uint32_t ch);

  element* current_option() const { return current.lock().ptr(); }
  element* selected_option() const { return selected.lock().ptr(); }

  element* self = nullptr;
  tool::weak_handle<element> current;
  tool::weak_handle<element> selected;
  bool busy = false;
  bool in_dropdown = false;
  tool::ustring as;  // the "as" attribute that converts option values

 protected:
  // The single-selection set_current, with the select flag as given.
  bool set_current_single(view* v, element* el, element* option, bool select);
  // The value of every checked option (not nodes), undefined when none.
  bool get_checked_values(element* el, tool::value& out);
  // Clears the selection and checks each option whose value is one of the value's items.
  bool set_checked_values(view* v, element* el, const tool::value& val);
  // The attach of the lists that check several options.
  bool attach_multiple(view* v, element* el);
  bool attached_in_dropdown(view* v, element* el);
  bool page_target(view* v, element* el, bool down, element*& target);
};

class select_multiple_ctl : public select_ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("select-multiple"); }
  int type_code() const override { return CTL_SELECT_MULTIPLE; }
  int selection_mode() const override { return 1; }
  bool attach(view* v, element* el) override;
  bool get_value(view*, element* el, tool::value& out) override { return get_checked_values(el, out); }
  bool set_value(view* v, element* el, const tool::value& val) override { return set_checked_values(v, el, val); }
  bool set_current(view* v, element* el, element* option, uint32_t keys, bool select) override;
};

class select_checkmarks_ctl : public select_ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("select-checkmarks"); }
  int type_code() const override { return CTL_SELECT_MULTIPLE; }
  int selection_mode() const override { return 2; }
  bool attach(view* v, element* el) override;
  bool get_value(view*, element* el, tool::value& out) override { return get_checked_values(el, out); }
  bool set_value(view* v, element* el, const tool::value& val) override { return set_checked_values(v, el, val); }
  bool set_current(view* v, element* el, element* option, uint32_t, bool) override {
    return set_current_single(v, el, option, false);
  }
  void notify_change(view* v, element* el, element* option, int32_t reason) override;
  bool on_option_mouse(view* v, element* el, event_mouse* e, element* option) override;
  bool on_key(view* v, element* el, event_key* e) override;
};

// Registers the list, tree and drop-down behaviors.
void register_select_behaviors();

}  // namespace behavior
}  // namespace html
