/*
 * Runs a date picker that keeps one date and shows it on one of four interchangeable pages. Keys,
 * mouse, wheel and script calls become calls on the current page object, which changes the date
 * through the view_parent callbacks and marks the matching cell. Pages reach date_ by reference,
 * so control and page work on one value. A page has to be drawn before its current cell is set,
 * because the cell is looked up in the loaded markup. Zooming asked for by a page is queued on the
 * view and ends in switch_page, which a script's mode change calls directly.
 */
#include "controls/calendar.h"
#include <iterator>
#include "base/symbol_table.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "controls/date_time_inputs.h"
#include "controls/input_parts.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "view/event.h"
#include "view/host_view.h"

namespace html {
namespace behavior {

namespace {

// Flags for a date without a time of day, which is how get_value hands out the start of the picked
// day.
constexpr uint32_t DATE_ONLY_LOCAL = tool::datetime::has_date | tool::datetime::has_zone;

// From the target upward, the first td, th or caption below the root.
element* find_cell(element* root, element* target) {
  for (element* e = target; e && e != root; e = e->parent_element())
    if (e->tag == TAG_TD || e->tag == TAG_TH || e->tag == TAG_CAPTION) return e;
  return nullptr;
}

// Indexed by mode_, so the order has to match the views_ slots filled in setup.
const char* const mode_names[] = {"days", "months", "years", "century"};

}  // namespace

// Needs views_ filled, as it also selects the page object. A name not in the table, the empty one
// included, selects the days page and returns false; setup leans on that when the element has no
// "mode".
bool calendar_ctl::mode_by_name(tool::wchars name) {
  for (int i = 0; i < 4; ++i)
    if (name == tool::utf8_to_ustring(tool::chars(mode_names[i]))()) {
      mode_ = i;
      current_ = views_[i];
      return true;
    }
  mode_ = 0;
  current_ = views_[0];
  return false;
}

// Runs on attach and again on a language change. The first run takes the mode from the attribute;
// a later one finds current_ set, keeps mode_ and only swaps in the newly made view, so the user
// stays on the same page.
void calendar_ctl::setup(view* v, element* el) {
  views_[0] = make_day_view(this);
  views_[1] = make_month_view(this);
  views_[2] = make_year_view(this);
  views_[3] = make_century_view(this);
  if (!current_)
    mode_by_name(el->attributes.find(tool::intern_symbol("mode"))());
  else
    current_ = views_[mode_];
  pressed_ = false;
  element* zone_element = el;
  // Inside a popup the time zone is asked of the popup's parent, the element the popup belongs to,
  // not of the calendar itself.
  if (element* p = el->parent_element(); p && p->tag == TAG_POPUP && p->parent_element()) zone_element = p->parent_element();
  zone_ = calendar_timezone_of(zone_element);
  date_ = date_record();
  date_.zone = zone_;
  parse_date_text(date_, el->attributes.find(ATTR_VALUE)());
  // A "value" that is absent or leaves the year, month or day at zero gives today in the
  // calendar's zone.
  if (!date_.day || !date_.month || !date_.year) today_in_zone(date_);
  current_->render(v, el, date_);
  current_->set_current(v, el, date_, NO_NOTICE);
  if (v) {
    measured_width_ = el->max_content_width(v);
    measured_height_ = 0;
  }
}

bool calendar_ctl::attach(view* v, element* el) {
  self_ = el;
  owner_ = v;
  clear_content(v, el);
  setup(v, el);
  return true;
}

bool calendar_ctl::wants_focus(const element* el) const {
  return !el || !el->attributes.exist(tool::intern_symbol("disabled"));
}

// Parses into a local record first, so text that is no date returns false with the old date and
// page intact. Setting a value from code raises no input event.
bool calendar_ctl::set_value(view* v, element* el, const tool::value& val) {
  if (!current_) return false;
  date_record d;
  d.zone = zone_;
  if (val.is_date()) {
    d = date_of(val.date_ticks(), zone_);
  } else {
    if (!parse_date_text(d, tool::value_to_text(val)())) return false;
  }
  date_ = d;
  current_->show(v, el, date_);
  current_->set_current(v, el, date_, NO_NOTICE);
  return true;
}

bool calendar_ctl::get_value(view*, element*, tool::value& out) {
  out = tool::value::make_date(start_of_day(date_), DATE_ONLY_LOCAL);
  return true;
}

bool calendar_ctl::is_empty(const element*, bool& empty) const {
  empty = !date_exists(date_);
  return true;
}

// The pages are rebuilt to get names in the new language. Setup reads the date from the "value"
// attribute again, so the user's date is saved before it and shown again after it.
void calendar_ctl::on_language_change(view* v, element* el) {
  date_record saved = date_;
  clear_content(v, el);
  setup(v, el);
  date_ = saved;
  current_->show(v, el, date_);
  current_->set_current(v, el, date_, NO_NOTICE);
  remeasure(v, el);
}

void calendar_ctl::switch_page(view* v, element* el, bool notify) {
  current_ = views_[mode_];
  current_->render(v, el, date_);
  current_->set_current(v, el, date_, NO_NOTICE);
  if (notify) post_behavior_event(v, el, el, STATE_CHANGE, 0);
}

void calendar_ctl::zoom(view* v, element* el, int32_t r) {
  // A nonzero r zooms out by that many levels, stopping at 3; zero zooms in by one level, stopping
  // at 0. From the days page r = 2 gives the years page, and from there r = 2 gives 3, not 4.
  mode_ = r != 0 ? std::min(mode_ + r, 3) : std::max(mode_ - 1, 0);
  switch_page(v, el, true);
}

// Zooming rebuilds the page a click is still running on: it waits for the view's next turn.
void calendar_ctl::zoom_out(view* v, element* el, int32_t count) {
  host_view* hv = live_view(v);
  // Without a live view there is no queue to wait in, so the zoom happens at once.
  if (!hv) return zoom(v, el, count);
  tool::handle<calendar_ctl> self(this);
  tool::handle<element> e(el);
  tool::weak_handle<view> wv(v);
  hv->post_functor(
      [self, e, wv, count]() {
        // The handles keep the control and element alive until the call runs, but the view is held
        // weakly: the zoom is dropped if the view is gone or the control now serves another
        // element.
        if (tool::handle<view> vv = wv.lock(); vv && self->self() == e) self->zoom(vv, e, count);
        return true;
      },
      false);
}

void calendar_ctl::zoom_in(view* v, element* el) { zoom_out(v, el, 0); }

bool calendar_ctl::value_changed(view* v, element* el, int32_t reason) {
  post_behavior_event(v, el, el, DATE_INPUT, reason);
  return true;
}

bool calendar_ctl::on_event(view*, element*, event_behavior*) { return false; }

bool calendar_ctl::on_key(view* v, element* el, event_key* e) {
  if (e->is_sinking() || e->type() != 0 || !current_) return false;
  tool::handle<element> hold(el);
  tool::handle<time_view> cv = current_;
  bool shift = e->key_state & SHIFT_KEY_PRESSED;
  switch (e->key) {
    case KEY_ENTER:
    case KEY_NUMPAD_ENTER:
      // On the days page there is nothing further in, so Enter is reported as not handled.
      if (mode_ == 0) return false;
      zoom_in(v, el);
      return true;
    case KEY_RIGHT: cv->move(v, el, 1, PICK_KEYS); return true;
    case KEY_LEFT: cv->move(v, el, -1, PICK_KEYS); return true;
    case KEY_DOWN: cv->move(v, el, cv->row_length(), PICK_KEYS); return true;
    case KEY_UP: cv->move(v, el, -cv->row_length(), PICK_KEYS); return true;
    case KEY_PAGE_UP:
      // On the days page Page Up goes back a month, and with Shift a year. The other three pages
      // move by the same step either way.
      shift ? cv->big_page(v, el, -1, PICK_KEYS) : cv->page(v, el, -1, PICK_KEYS);
      return true;
    case KEY_PAGE_DOWN:
      shift ? cv->big_page(v, el, 1, PICK_KEYS) : cv->page(v, el, 1, PICK_KEYS);
      return true;
    case KEY_HOME: cv->first(v, el, PICK_KEYS); return true;
    case KEY_END: cv->last(v, el, PICK_KEYS); return true;
    default: return false;
  }
}

bool calendar_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  if (e->is_sinking() || !current_) return false;
  tool::handle<element> hold(el);
  tool::handle<time_view> cv = current_;
  element* target = e->target;
  element* cell = find_cell(el, target);
  uint32_t type = e->type();
  bool left = e->button() == 1;
  if (type == 4) {
    if (host_view* hv = live_view(v)) hv->set_focus(el, 1, false);
    pressed_ = true;
  }
  if (type == 4 || type == 2) {
    if (cell && left && pressed_ && cell->tag == TAG_TD) {
      // Dragging with the button held moves the current cell without an input event; the click
      // branch below is what reports the pick.
      cv->track(v, el, cell, NO_NOTICE);
      return true;
    }
    return false;
  }
  if (type == 3 || type == 5) {
    if (type == 3 && !pressed_) return false;
    if (left) pressed_ = false;
    // Headers and captions count as cells here too; the view's click decides from the classes
    // whether anything happens.
    if (cell) {
      cv->click(v, el, cell, target, PICK_MOUSE);
      return true;
    }
    // Reached only outside the table cells and caption, so this finds the "today" text of the
    // footer and not a day cell that carries the same class.
    for (element* t = target; t && t != el; t = t->parent_element())
      if (t->has_class(tool::wchars(u"today", 5))) {
        date_record today;
        today.zone = zone_;
        today_in_zone(today);
        cv->show(v, el, today);
        cv->set_current(v, el, today, PICK_OTHER);
        return true;
      }
    return false;
  }
  if (type == 6) {
    if (!cell) return false;
    if (cell->tag == TAG_CAPTION) {
      if (target && target->has_class(tool::wchars(u"month", 5)))
        cv->page(v, el, int32_t(e->wheel_delta()), PICK_OTHER);
      else
        cv->big_page(v, el, e->wheel_delta() < 0 ? -1 : 1, PICK_OTHER);
    } else {
      // Turning the wheel by a negative delta goes forward one row: seven days on the days page,
      // four cells on the others.
      cv->move(v, el, e->wheel_delta() < 0 ? cv->row_length() : -cv->row_length(), PICK_OTHER);
    }
    return true;
  }
  return false;
}

// ---- script class ------------------------------------------------------------------------------

namespace {

calendar_ctl* calendar_of(hom_asset_t* a) { return dynamic_cast<calendar_ctl*>(ctl::from_asset(a)); }

int32_t step_count(unsigned argc, const tool::value* argv) {
  if (!argc) return 1;
  const tool::value& a = argv[0];
  // A missing or non-numeric argument counts as one step.
  return a.is_int() || a.is_float() || a.is_big_int() ? a.get_int(1) : 1;
}

// A step is one cell of the page on show: a day, month, year or decade. An asset that is no
// calendar fails the call, while a calendar without a view or element answers false to the script.
bool step_by(hom_asset_t* a, int32_t n, tool::value& r) {
  calendar_ctl* c = calendar_of(a);
  if (!c) return false;
  tool::handle<view> v = c->owner();
  if (!v || !c->self() || !c->current_view()) {
    r = tool::value(false);
    return true;
  }
  c->current_view()->move(v, c->self(), n, PICK_OTHER);
  r = tool::value(true);
  return true;
}

bool m_step_up(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& r) {
  return step_by(a, step_count(argc, argv), r);
}
bool m_step_down(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& r) {
  return step_by(a, -step_count(argc, argv), r);
}

bool p_mode_get(hom_asset_t* a, tool::value& out) {
  calendar_ctl* c = calendar_of(a);
  if (!c) return false;
  int32_t m = c->mode();
  out = tool::value(tool::utf8_to_ustring(tool::chars(mode_names[m >= 0 && m <= 3 ? m : 0])));
  return true;
}

bool p_mode_set(hom_asset_t* a, const tool::value& val) {
  calendar_ctl* c = calendar_of(a);
  if (!c) return false;
  tool::handle<view> v = c->owner();
  if (!c->mode_by_name(tool::value_to_text(val)()) || !v || !c->self()) return false;
  // A script that sets the mode gets the new page without a page change event, unlike a zoom by
  // the user.
  c->switch_page(v, c->self(), false);
  return true;
}

const hom_method_entry calendar_methods[] = {
    {nullptr, "stepUp", 1, m_step_up},
    {nullptr, "stepDown", 1, m_step_down},
};
const hom_property_entry calendar_properties[] = {
    {nullptr, "mode", p_mode_get, p_mode_set},
};

}  // namespace

const hom_class_record* calendar_ctl::script_class() {
  // Built on the first call and shared by all calendars, so the returned pointer stays valid.
  static const hom_class_record record = make_class_record("calendar", calendar_properties, calendar_methods);
  return &record;
}

}  // namespace behavior
}  // namespace html

namespace html {
namespace behavior {

void register_datetime_behaviors() {
  behavior_registry::register_factory(new control_factory<calendar_ctl>("calendar"));
  behavior_registry::register_factory(new control_factory<date_ctl>("date"));
  behavior_registry::register_factory(new control_factory<time_ctl>("time"));
}

}  // namespace behavior
}  // namespace html
