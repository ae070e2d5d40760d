// Drop-down selects: "dropdown-select" and "dropdown-multi-select" show the chosen option in a
// caption with a button beside it and open a popup that holds the option list. The list inside is
// an ordinary list element with its own list control; the drop-down mirrors what the list
// reports, forwards keys to it, closes the popup on commit or outside presses and reports
// changes. An element without caption, button or popup gets them built at attach.
#pragma once
#include <cstdint>
#include "base/weak.h"
#include "dom/ports/control.h"

namespace html {
namespace behavior {

class dd_select_ctl : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("dropdown-select"); }
  int type_code() const override { return CTL_DD_SELECT; }
  const hom_class_record* script_class() override;
  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
  bool collect_child_elements(element* el, tool::array<tool::handle<element>>& out) override;
  bool adjust_state_flags(view* v, element* el, uint64_t& bits) override;
  bool is_drop_down(view*, element*) override { return true; }
  bool is_accessible_object(view*, element*) override { return true; }
  bool get_text_value(view* v, element* el, tool::ustring& out) override;
  bool on_script_call(view* v, element* el, const tool::string& name, unsigned argc, const tool::value* argv,
                      tool::value& result) override;
  bool intrinsic_width(view* v, element* el, int32_t& out) override;
  bool is_focusable(const element*) const override { return true; }
  bool wants_focus(const element*) const override { return !caption_editable(); }
  bool get_value(view* v, element* el, tool::value& out) override;
  bool set_value(view* v, element* el, const tool::value& val) override;
  element* list_element(element*) override { return popup_element(); }
  bool is_empty(const element*, bool& empty) const override {
    empty = !shown_option;
    return true;
  }
  element* reconciliation_target(element* el) override;
  element* mutation_target(element* el) override { return reconciliation_target(el); }
  bool on_event(view* v, element* el, event_behavior* e) override;
  bool on_command(view* v, element* el, event_command* e) override;
  bool on_focus(view* v, element* el, event_focus* e) override;
  bool on_key(view* v, element* el, event_key* e) override;
  bool on_mouse(view* v, element* el, event_mouse* e) override;

  virtual bool is_multiple() const { return false; }
  virtual void build_extras(view*, element*) {}
  virtual bool is_trigger(element* target) const;
  virtual bool update_caption(view* v, element* el);

  void show_dropdown(view* v, element* el, bool take_focus);
  void hide_dropdown(view* v, element* el, bool refocus);
  bool caption_editable() const;
  element* popup_element() const { return popup.lock().ptr(); }

  element* self = nullptr;
  tool::weak_handle<view> owner;
  tool::handle<element> caption;
  tool::handle<element> button;
  tool::weak_handle<element> popup;
  tool::handle<element> shown_option;
  tool::handle<element> option_at_open;
  tool::handle<element> chosen_option;
  bool has_placeholder = false;
  uint32_t closed_at = 0;
  tool::ustring as;
};

class dd_multi_select_ctl : public dd_select_ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("dropdown-multi-select"); }
  bool is_multiple() const override { return true; }
  void build_extras(view* v, element* el) override;
  bool is_trigger(element* target) const override;
  bool update_caption(view* v, element* el) override;
  bool intrinsic_width(view* v, element* el, int32_t& out) override;
  void detach(view* v, element* el) override;

  tool::handle<element> counter;
};

// Registers "dropdown-select" and "dropdown-multi-select".
void register_dropdown_behaviors();

}  // namespace behavior
}  // namespace html
