// The calendar ("calendar"): a month of days that the user zooms out to months, years and
// decades. Each page is written as markup by its view and loaded into the element; the views then
// move the "current" cell and update the calendar's date. calendar_pages.cpp: the four views;
// calendar.cpp: the control, its keys, mouse and script class.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/resource.h"
#include "controls/date_records.h"
#include "dom/element.h"
#include "dom/ports/control.h"

namespace html {
namespace behavior {

// Behavior events of the date controls: a date picked (scripts see "input"), a page change.
enum calendar_event_code : uint32_t { DATE_INPUT = 6, STATE_CHANGE = 149 };
// Reasons of the calendar's "input": a click on a cell, the keyboard, and wheel, navigation and script.
enum calendar_reason : int32_t { PICK_MOUSE = 0, PICK_KEYS = 1, PICK_OTHER = 2, NO_NOTICE = -1 };

// What the views call back on.
class view_parent {
 public:
  virtual date_record& date() = 0;
  virtual void zoom_out(view* v, element* el, int32_t count) = 0;
  virtual void zoom_in(view* v, element* el) = 0;
  virtual bool value_changed(view* v, element* el, int32_t reason) = 0;

 protected:
  ~view_parent() = default;
};

class time_view : public tool::resource {
 public:
  explicit time_view(view_parent* p) : parent(p) {}
  virtual void markup(view* v, element* el, const date_record& d, tool::array<uint8_t>& out) = 0;
  virtual void click(view* v, element* el, element* cell, element* target, int32_t reason) = 0;
  virtual const char16_t* cell_class() const = 0;
  void track(view* v, element* el, element* cell, int32_t reason);
  virtual void caption_content(element* el, tool::array<uint8_t>& out, const date_record& d) = 0;
  virtual void last(view* v, element* el, int32_t reason) = 0;
  virtual void first(view* v, element* el, int32_t reason) = 0;
  virtual void move(view* v, element* el, int32_t cells, int32_t reason) = 0;
  virtual void page(view* v, element* el, int32_t direction, int32_t reason) = 0;
  virtual void big_page(view* v, element* el, int32_t direction, int32_t reason);
  virtual int32_t row_length() const { return 4; }
  virtual void show(view* v, element* el, const date_record& d) { render(v, el, d); }
  void set_current(view* v, element* el, const date_record& d, int32_t reason);

  // The page written and loaded into the element.
  void render(view* v, element* el, date_record d);
  void caption(element* el, tool::array<uint8_t>& out, const date_record& d);
  void footer(element* el, tool::array<uint8_t>& out);
  // Moves by whole years (the page's step), then shows the page and the current cell.
  void change_year(view* v, element* el, int32_t years, int32_t reason);

  view_parent* parent;
};

// The four pages.
tool::handle<time_view> make_day_view(view_parent* p);
tool::handle<time_view> make_month_view(view_parent* p);
tool::handle<time_view> make_year_view(view_parent* p);
tool::handle<time_view> make_century_view(view_parent* p);

// The first day of the week for a calendar element: "firstdayofweek" (1 Monday to 7 Sunday) of
// the element (or of the date input that owns its popup), else the locale's; 0 Monday to 6 Sunday.
int32_t first_day_of_week(element* el);

class calendar_ctl : public ctl, public view_parent {
 public:
  const hom_class_record* script_class() override;
  tool::chars behavior_name() const override { return tool::chars("calendar"); }
  int type_code() const override { return CTL_DATE; }
  bool attach(view* v, element* el) override;
  bool wants_focus(const element* el) const override;
  bool is_focusable(const element* el) const override { return wants_focus(el); }
  bool set_value(view* v, element* el, const tool::value& val) override;
  bool get_value(view* v, element* el, tool::value& out) override;
  bool is_empty(const element* el, bool& empty) const override;
  void on_language_change(view* v, element* el) override;
  bool on_event(view* v, element* el, event_behavior* e) override;
  bool on_key(view* v, element* el, event_key* e) override;
  bool on_mouse(view* v, element* el, event_mouse* e) override;

  date_record& date() override { return date_; }
  void zoom_out(view* v, element* el, int32_t count) override;
  void zoom_in(view* v, element* el) override;
  bool value_changed(view* v, element* el, int32_t reason) override;

  void setup(view* v, element* el);
  bool mode_by_name(tool::wchars name);
  void switch_page(view* v, element* el, bool notify);
  int32_t mode() const { return mode_; }
  time_view* current_view() const { return current_.ptr(); }
  element* self() const { return self_; }
  tool::handle<view> owner() const { return owner_.lock(); }

 private:
  void zoom(view* v, element* el, int32_t r);
  date_record date_;
  element* self_ = nullptr;
  tool::weak_handle<view> owner_;
  tool::handle<time_view> views_[4];
  tool::handle<time_view> current_;
  int32_t mode_ = 0;
  bool pressed_ = false;
  int32_t measured_width_ = 0, measured_height_ = 0;
  int64_t zone_ = 0;
};

void register_datetime_behaviors();

}  // namespace behavior
}  // namespace html
