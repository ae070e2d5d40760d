// The date ("date") and time ("time") inputs: a caption edited by the masked input with groups in
// the order and form of the element's locale, step buttons or a button that opens a popup
// calendar, and the value as a date value in the element's time zone.
#pragma once
#include <cstdint>
#include "base/value.h"
#include "controls/date_records.h"
#include "dom/ports/control.h"

namespace html {
namespace behavior {

// Both focus queries answer true without looking at the element, so a date input takes focus
// whatever its state.
class date_ctl : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("date"); }
  int type_code() const override { return CTL_DATE; }
  bool attach(view* v, element* el) override;
  bool on_script_call(view* v, element* el, const tool::string& name, unsigned argc, const tool::value* argv,
                      tool::value& result) override;
  bool wants_focus(const element*) const override { return true; }
  bool is_focusable(const element*) const override { return true; }
  bool set_value(view* v, element* el, const tool::value& val) override;
  bool get_value(view* v, element* el, tool::value& out) override;
  bool is_empty(const element* el, bool& empty) const override;
  void on_language_change(view* v, element* el) override;
  bool on_event(view* v, element* el, event_behavior* e) override;
  bool on_command(view* v, element* el, event_command* e) override;
  bool on_focus(view* v, element* el, event_focus* e) override;
  bool on_key(view* v, element* el, event_key* e) override;
  bool on_mouse(view* v, element* el, event_mouse* e) override;

  void open_popup(view* v, element* el);
  void close_popup(view* v, element* el);
  void show(view* v, element* el, const date_record& d);
  // The parsed date goes to out and success to the return value, so a caller can test the caption
  // before it replaces the current date.
  bool read_caption(view* v, element* el, date_record& out);
  // Hands out a reference to the control's own record: it follows later changes and must not
  // outlive the control. Copy it to keep a value.
  const date_record& date() const { return date_; }

 private:
  void build_parts(view* v, element* el);
  tool::value mask(element* el);
  // The class has no field for the popup or the calendar. Both are looked up from the element on
  // each call, and the raw pointers carry no ownership.
  element* popup(element* el) const;
  element* calendar(element* el) const;
  bool popup_open(element* el) const;

  date_record date_;
  date_record saved_;
  int64_t zone_ = 0;
  int32_t order_ = 1;
};

// Built along the same lines as date_ctl, with the same set of overrides, but without popup or
// calendar helpers and without a saved second record.
class time_ctl : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("time"); }
  int type_code() const override { return CTL_TIME; }
  bool attach(view* v, element* el) override;
  bool on_script_call(view* v, element* el, const tool::string& name, unsigned argc, const tool::value* argv,
                      tool::value& result) override;
  bool wants_focus(const element*) const override { return true; }
  bool is_focusable(const element*) const override { return true; }
  bool set_value(view* v, element* el, const tool::value& val) override;
  bool get_value(view* v, element* el, tool::value& out) override;
  bool is_empty(const element* el, bool& empty) const override;
  void on_language_change(view* v, element* el) override;
  bool on_event(view* v, element* el, event_behavior* e) override;
  bool on_command(view* v, element* el, event_command* e) override;
  bool on_focus(view* v, element* el, event_focus* e) override;
  bool on_key(view* v, element* el, event_key* e) override;
  bool on_mouse(view* v, element* el, event_mouse* e) override;

  void show(view* v, element* el, const clock_record& t);
  void apply(view* v, element* el, const clock_record& t);
  // Reads a caption value; the indices of the hour, minute and second items come back (-1: none).
  bool read_value(element* el, const tool::value& val, clock_record& out, int32_t groups[3]) const;
  // As with date(), the reference follows the control and ends with it.
  const clock_record& time() const { return time_; }

 private:
  // The defaults describe a 24-hour clock with empty am and pm marks, so a form that nobody fills
  // in is still usable.
  struct clock_form {
    int clock_24 = 1;
    int mark_first = 0;
    tool::ustring am, pm;
  };
  // Returned by value and kept in no field of the class, so there is no stored form to refresh
  // when the language changes.
  clock_form form(element* el) const;
  bool no_seconds(element* el) const;
  void build_parts(view* v, element* el);
  // Const, as is read_value: turning a record into a caption value or back cannot touch time_, so
  // storing the result is a separate step.
  tool::value caption_value(element* el, const clock_record& t) const;
  void caption_focus(view* v, element* el, bool gained, int32_t cause);

  clock_record time_;
  int64_t zone_ = 0;
};

}  // namespace behavior
}  // namespace html
