/*
 * Runs the date input and the time input, each built around a masked caption in which the user
 * edits groups of numbers. The control keeps its value in a record: setting a value writes the
 * record and then the caption, while edits, keys and clicks change the caption first and are read
 * back into the record. The layout of the groups follows the element's language, so writing,
 * reading and stepping must agree on the same order. The date input also opens a popup calendar,
 * whose choice is copied into the caption. Focus, keys and commands that reach the control itself
 * are passed on to the caption, or to the calendar while it is open.
 */
#include "controls/date_time_inputs.h"
#include <algorithm>
#include "base/locale.h"
#include "base/symbol_table.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "controls/behavior_registry.h"
#include "controls/calendar.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "controls/input_parts.h"
#include "controls/masked_edit.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "style/selectors/selector_query.h"
#include "view/event.h"
#include "view/event_dispatch.h"
#include "view/host_view.h"

namespace html {
namespace behavior {

namespace {

// "focusout" reaches the element losing the focus and names the one taking it; "focus" comes to
// the element that took it.
constexpr uint32_t FOCUS_OUT = 0, FOCUS_IN = 1, FOCUS_GOT = 2, FOCUS_LOST = 3;
// The zone flag without the time flags marks a whole day; the time input adds has_time to its own
// values.
constexpr uint32_t DATE_VALUE = tool::datetime::has_zone;
// The sign gives the direction; a magnitude of 2 jumps to the end of the group's range instead of
// moving by one.
constexpr int32_t STEP_LOWEST = -2, STEP_DOWN = -1, STEP_UP = 1, STEP_HIGHEST = 2;

tool::value text_value(const char16_t* t) { return tool::value(tool::ustring(t)); }

// A bound equal to NO_BOUND is left out of the map altogether, so the mask gets no limit on that
// side.
tool::value integer_group(const char16_t* cls, int32_t min, int32_t max, int32_t width, bool zeros) {
  tool::value g = tool::value::make_map();
  g.set_prop("type", text_value(u"integer"));
  g.set_prop("class", text_value(cls));
  if (min != NO_BOUND) g.set_prop("min", tool::value(min));
  if (max != NO_BOUND) g.set_prop("max", tool::value(max));
  if (zeros) g.set_prop("leading-zero", tool::value(true));
  g.set_prop("width", tool::value(width));
  return g;
}

// Whether the element is the element or lies inside it, counting a popup as inside its owner.
bool inside(view* v, element* el, element* target) {
  host_view* hv = live_view(v);
  for (element* e = target; e; e = hv ? event_parent(hv, e) : e->parent_element())
    if (e == el) return true;
  return false;
}

// The target check matters because step requests from other elements, such as those inside the
// popup, can pass through the control too.
bool is_step_request(event_behavior* e, element* caption) {
  return !e->is_sinking() && e->type() == STEP_REQUEST && caption && e->target == caption;
}

// The step and the group index a step request carries.
void step_of(event_behavior* e, int32_t& group, int32_t& step) {
  // The low 16 bits hold the group and the high 16 bits a signed step: 0xFFFF0002 is group 2, step
  // -1. Without the int16_t cast the step would read as 65535.
  uint32_t r = uint32_t(e->reason());
  group = int32_t(r & 0xFFFF);
  step = int16_t(uint16_t(r >> 16));
}

}  // namespace

// ---- date ---------------------------------------------------------------------------------------

tool::value date_ctl::mask(element* el) {
  // Builds the five mask items, with the three groups at 0, 2 and 4 and the separator at 1 and 3.
  // It also sets order_, which show, read_caption and on_event use to find day, month and year in
  // the caption's three values: 0 is month-day-year, 1 day-month-year, 2 year-month-day. So the
  // mask must be built before any of them runs.
  int order = 1;
  char16_t sep = u'.';
  if (!tool::locale::date_order(el->language()(), order, sep)) order = 1, sep = u'/';
  order_ = order;
  tool::value day = integer_group(u"day", 1, 31, 2, true);
  tool::value month = integer_group(u"month", 1, 12, 2, true);
  tool::value year = integer_group(u"year", NO_BOUND, NO_BOUND, 4, true);
  tool::value s(tool::ustring(tool::wchars(&sep, 1)));
  tool::value items[5];
  if (order == 0)
    items[0] = month, items[2] = day, items[4] = year;
  else if (order == 2)
    items[0] = year, items[2] = month, items[4] = day;
  else
    items[0] = day, items[2] = month, items[4] = year;
  items[1] = items[3] = s;
  return tool::value::make_array(tool::slice<tool::value>(items, 5));
}

void date_ctl::build_parts(view* v, element* el) {
  element* caption = first_child_tagged(el, TAG_CAPTION);
  element* button = first_child_tagged(el, TAG_BUTTON);
  // A caption and button that are already there are kept and only turned into engine parts outside
  // the tab order, so that the input is a single tab stop. The mask is set again even then,
  // because that is what fills order_. With a popup present the count is 3 and the content is
  // rebuilt.
  if (el->element_child_count() == 2 && caption && button) {
    for (element* p : {caption, button}) p->state = (p->state | ENGINE_PART | OUT_OF_TAB_ORDER) & ~TAB_STOP;
    if (v) caption->used_style_for(v);
    call_part(v, caption, "mask", {mask(el)});
    return;
  }
  clear_content(v, el);
  caption = append_part(v, el, TAG_CAPTION);
  call_part(v, caption, "mask", {mask(el)});
  append_part(v, el, TAG_BUTTON);
  remeasure(v, el);
}

bool date_ctl::attach(view* v, element* el) {
  zone_ = calendar_timezone_of(el);
  date_ = saved_ = date_record();
  date_.zone = saved_.zone = zone_;
  build_parts(v, el);
  // The input starts out invalid, and show takes the flag away once it gets a date that exists. A
  // missing or unreadable value attribute therefore leaves it invalid.
  el->state |= state_bits::INVALID;
  tool::ustring text;
  if (el->attributes.get(ATTR_VALUE, text)) {
    date_record d;
    d.zone = zone_;
    // A year-month text such as "2024-03" parses too; show then keeps its year and month in date_,
    // but with day 0 the caption stays empty and the input invalid.
    if (parse_date_text(d, text())) show(v, el, d);
  }
  return true;
}

// Puts a record into both date_ and the caption. Without a caption nothing changes, not even
// date_. A date that doesn't exist is still stored, while the caption is emptied.
void date_ctl::show(view* v, element* el, const date_record& d) {
  element* caption = first_child_tagged(el, TAG_CAPTION);
  if (!caption) return;
  date_ = d;
  if (date_exists(d)) {
    // The values are laid out as the mask's groups are, without the separators: with order_ 0, 5
    // March 2024 becomes 3, 5, 2024.
    tool::value items[3];
    if (order_ == 0)
      items[0] = tool::value(d.month), items[1] = tool::value(d.day), items[2] = tool::value(d.year);
    else if (order_ == 1)
      items[0] = tool::value(d.day), items[1] = tool::value(d.month), items[2] = tool::value(d.year);
    else if (order_ == 2)
      items[0] = tool::value(d.year), items[1] = tool::value(d.month), items[2] = tool::value(d.day);
    else
      return;
    el->state &= ~state_bits::INVALID;
    set_part_value(v, caption, tool::value::make_array(tool::slice<tool::value>(items, 3)));
  } else {
    el->state |= state_bits::INVALID;
    set_part_value(v, caption, tool::value());
  }
  if (v) el->request_restyle(v);
  remeasure(v, el);
}

// Fills the record from the caption's three values and answers whether they form a real date.
// Three filled groups are stored in date_ even for 31 February; the caller must have set the
// record's zone, since it is copied along.
bool date_ctl::read_caption(view* v, element* el, date_record& out) {
  element* caption = first_child_tagged(el, TAG_CAPTION);
  if (!caption) return false;
  tool::value val = part_value(v, caption);
  if (!val.is_array() || val.size() != 3) return false;
  int32_t* fields[3];
  if (order_ == 0)
    fields[0] = &out.month, fields[1] = &out.day, fields[2] = &out.year;
  else if (order_ == 1)
    fields[0] = &out.day, fields[1] = &out.month, fields[2] = &out.year;
  else if (order_ == 2)
    fields[0] = &out.year, fields[1] = &out.month, fields[2] = &out.day;
  else
    return false;
  for (int i = 0; i < 3; ++i) {
    tool::value item = val.get_item(i);
    // An empty group ends the reading: fields before it are already written to the caller's
    // record, but date_ keeps its former value. Callers that want the partial date copy it
    // themselves.
    if (item.is_undefined()) return false;
    *fields[i] = item.get_int(0);
  }
  date_ = out;
  return date_exists(out);
}

element* date_ctl::popup(element* el) const { return first_child_tagged(el, TAG_POPUP); }
element* date_ctl::calendar(element* el) const {
  element* p = popup(el);
  return p ? p->first_element_child() : nullptr;
}
bool date_ctl::popup_open(element* el) const {
  element* p = popup(el);
  return p && (p->state & state_bits::POPUP) && p->first_element_child();
}

// The popup and its calendar are created on the first opening and reused later. A reused calendar
// still has the value attribute of its creation, which is why the current date is also set as its
// value on each opening.
void date_ctl::open_popup(view* v, element* el) {
  host_view* hv = live_view(v);
  element* p = popup(el);
  if (!p) {
    date_record d;
    d.zone = zone_;
    bool ok = read_caption(v, el, d);
    tool::handle<element> pop(new element(TAG_POPUP));
    el->append_child(pop, v);
    tool::handle<element> cal(new element(TAG_WIDGET));
    cal->attributes.set(ATTR_TYPE, tool::ustring(u"calendar"));
    if (ok) cal->attributes.set(ATTR_VALUE, tool::utf8_to_ustring(ymd_text(d.year, d.month, d.day)()));
    pop->append_child(cal, v);
    if (v) pop->used_style_for(v), cal->used_style_for(v);
    p = pop.ptr();
  }
  // Remembers the date from before the popup, so that Escape in on_key can bring it back. The
  // record is reset first because read_caption may fill just a part of it.
  saved_ = date_record();
  saved_.zone = zone_;
  read_caption(v, el, saved_);
  // The caption is told that it loses the focus before the calendar takes it.
  notify_caption_focus(v, first_child_tagged(el, TAG_CAPTION), false, 0, FOCUS_OUT);
  if (!(p->state & state_bits::POPUP) && hv) {
    hv->show_popup(p, el, 2, 18, nullptr, 1);
    if (element* cal = p->first_element_child()) {
      // The check is needed because midnight_of answers 0 for a date that doesn't exist, which
      // would show up as a day in 1601.
      if (date_exists(saved_)) set_part_value(v, cal, tool::value::make_date(start_of_day(saved_), DATE_VALUE));
      hv->set_focus(cal, 0, false);
    }
  }
}

void date_ctl::close_popup(view* v, element* el) {
  element* p = popup(el);
  if (host_view* hv = live_view(v); hv && p && (p->state & state_bits::POPUP)) hv->close_popup(p, false);
}

bool date_ctl::on_script_call(view* v, element* el, const tool::string& name, unsigned argc, const tool::value*,
                              tool::value& result) {
  // None of the calls takes arguments; one with arguments, or with an unknown name, is reported as
  // not handled and leaves the result alone.
  if (argc) return false;
  if (name == "now" || name == "today") {
    date_record d;
    d.zone = zone_;
    today_in_zone(d);
    show(v, el, d);
  } else if (name == "showPopup") {
    open_popup(v, el);
  } else {
    return false;
  }
  result = tool::value(true);
  return true;
}

bool date_ctl::set_value(view* v, element* el, const tool::value& val) {
  // The zone is read again on each assignment, so that a later change of it takes effect here.
  zone_ = calendar_timezone_of(el);
  date_record d;
  d.zone = zone_;
  // Any value that isn't a date leaves the record blank, so show empties the caption and marks the
  // input invalid.
  if (val.is_date()) d = date_of(val.date_ticks(), zone_);
  show(v, el, d);
  return true;
}

bool date_ctl::get_value(view*, element*, tool::value& out) {
  if (!date_exists(date_))
    out = tool::value();
  else
    out = tool::value::make_date(start_of_day(date_), DATE_VALUE);
  return true;
}

bool date_ctl::is_empty(const element*, bool& empty) const {
  // One missing field is enough to be empty. 31 February has all three, so it isn't empty,
  // although get_value answers undefined for it.
  empty = !date_.year || !date_.month || !date_.day;
  return true;
}

void date_ctl::on_language_change(view* v, element* el) {
  // The date is kept in a record because the caption's content is thrown away and its groups may
  // come back in another order; show then lays the same date out for the new one.
  date_record saved = date_;
  clear_content(v, el);
  build_parts(v, el);
  show(v, el, saved);
}

bool date_ctl::on_event(view* v, element* el, event_behavior* e) {
  if (e->is_sinking()) return false;
  element* caption = first_child_tagged(el, TAG_CAPTION);
  if (e->type() == 4 && caption && e->target == caption) {
    date_record d;
    d.zone = zone_;
    bool exists = read_caption(v, el, d);
    // Needed when a group was left empty: read_caption then doesn't touch date_, and the old full
    // date would remain. With just the month typed, date_ now has no year, so the input counts as
    // empty.
    if (!exists) date_ = d;
    if (exists)
      clear_states(v, el, state_bits::INVALID);
    else
      set_states(v, el, state_bits::INVALID);
    post_behavior_event(v, el, el, DATE_INPUT, 1);
    return true;
  }
  // Stepping works on the three values the request carries, not on date_. One of them is replaced
  // and the array is handed back in the event's data; the other groups stay as they are.
  if (is_step_request(e, caption)) {
    int32_t group, step;
    step_of(e, group, step);
    int32_t iy, im, id;
    if (order_ == 0)
      im = 0, id = 1, iy = 2;
    else if (order_ == 2)
      iy = 0, im = 1, id = 2;
    else
      id = 0, im = 1, iy = 2;
    tool::value items = e->data;
    if (!items.is_array() || items.size() != 3) return false;
    tool::value yv = items.get_item(iy), mv = items.get_item(im), dv = items.get_item(id);
    int32_t year = yv.is_undefined() ? date_of(tool::datetime::now().ticks, 0).year : std::clamp(yv.get_int(0), 0, 9999);
    int32_t month = mv.is_undefined() ? 1 : std::clamp(mv.get_int(1), 1, 12);
    int32_t day = dv.is_undefined() ? 1 : std::clamp(dv.get_int(1), 1, 31);
    int32_t days = tool::datetime::days_in_month(year, month);
    if (group == iy) {
      // The year stops at 0 and 9999, unlike month and day, which wrap around.
      int32_t y = step == STEP_LOWEST ? 0 : step == STEP_DOWN ? std::max(year - 1, 0)
                : step == STEP_UP ? std::min(year + 1, 9999) : 9999;
      items.set_item(iy, tool::value(y));
    } else if (group == im) {
      // On an empty month, a step down gives 1 and a step up 12. Wrapping leaves the year alone:
      // December 2024 stepped up is January 2024.
      int32_t m = step == STEP_LOWEST ? 1 : step == STEP_DOWN ? (mv.is_undefined() ? 1 : month - 1)
                : step == STEP_UP ? (mv.is_undefined() ? 12 : month + 1) : 12;
      // Month 0 is December and 13 is January.
      m = m < 1 ? 12 : m > 12 ? 1 : m;
      items.set_item(im, tool::value(m));
    } else if (group == id) {
      int32_t n = step == STEP_LOWEST ? 1 : step == STEP_DOWN ? (dv.is_undefined() ? 1 : day - 1)
                : step == STEP_UP ? (dv.is_undefined() ? days : day + 1) : days;
      // Below 1 the day becomes the length of the month before, with the month group unchanged:
      // stepping down from 1 May gives 30, from April. In January the month before is December of
      // the previous year. Past the last day it returns to 1.
      n = n < 1 ? tool::datetime::days_in_month(month == 1 ? year - 1 : year, month == 1 ? 12 : month - 1) : n > days ? 1 : n;
      items.set_item(id, tool::value(n));
    }
    e->data = items;
    post_behavior_event(v, el, el, DATE_INPUT, 1);
    return true;
  }
  element* cal = calendar(el);
  if (e->type() == VALUE_CHANGE && cal && e->target == cal) {
    // From here on the event counts as coming from the input, so the calendar inside stays hidden
    // from handlers further up.
    e->target = el;
    // A read-only input ignores the chosen day, but the popup is still closed and the event posted
    // below.
    if (!el->is_read_only()) {
      // The chosen day is taken from the value attribute of the calendar's current cell and parsed
      // like the input's own attribute.
      if (element* cell = select_first_element(v, cal, tool::wchars(u"td:current", 10), false, false)) {
        date_record d;
        d.zone = zone_;
        if (parse_date_text(d, cell->attributes.find(ATTR_VALUE)())) show(v, el, d);
      }
    }
    // Reason 0 ends the choice: the popup closes and the focus returns to the input and its
    // caption. With another reason the date is taken over while the calendar stays open.
    if (e->reason() == 0) {
      close_popup(v, el);
      if (host_view* hv = live_view(v)) hv->set_focus(el, 0, false);
      notify_caption_focus(v, caption, true, 0, FOCUS_IN);
    }
    // Reason 0 tells a calendar choice from an edit or step in the caption, which is posted with
    // reason 1.
    post_behavior_event(v, el, el, DATE_INPUT, 0);
    e->code |= PREVENTED;
    return true;
  }
  return false;
}

bool date_ctl::on_command(view* v, element* el, event_command* e) {
  element* caption = first_child_tagged(el, TAG_CAPTION);
  // A command aimed at the caption or its content has its own way there, so passing it on would
  // deliver it twice.
  if (!caption || e->target == caption || (e->target && e->target->is_inside(caption, false))) return false;
  return offer_command_to(v, caption, e);
}

bool date_ctl::on_focus(view* v, element* el, event_focus* e) {
  if (e->is_sinking()) return false;
  element* caption = first_child_tagged(el, TAG_CAPTION);
  if (e->type() == FOCUS_GOT && e->target == el) {
    notify_caption_focus(v, caption, true, e->cause, FOCUS_IN);
    return true;
  }
  if (e->type() == FOCUS_OUT) {
    // The target is the element taking the focus. As inside() counts the popup as part of its
    // owner, moving into the calendar doesn't close it, while leaving the input for another
    // element does.
    if (!e->target || !inside(v, el, e->target)) close_popup(v, el);
    notify_caption_focus(v, caption, false, e->cause, FOCUS_OUT);
    return true;
  }
  return false;
}

// With the popup open, keys drive the calendar, apart from Enter, Tab and Escape, which close it.
// With the popup closed they go to the caption, and date_ is refreshed from it afterwards.
bool date_ctl::on_key(view* v, element* el, event_key* e) {
  if (e->is_sinking()) return false;
  element* caption = first_child_tagged(el, TAG_CAPTION);
  bool down = e->type() == KEY_DOWN_EVENT;
  if (popup_open(el)) {
    element* cal = calendar(el);
    // No date is copied here, because the calendar's value changes have already passed through
    // on_event.
    if (down && (e->key == KEY_ENTER || e->key == KEY_TAB)) {
      close_popup(v, el);
      notify_caption_focus(v, caption, true, 0, FOCUS_IN);
      if (host_view* hv = live_view(v)) hv->set_focus(el, 2, false);
      // Enter is used up by closing the popup; Tab is reported as unhandled so that it can still
      // move the focus on.
      return e->key == KEY_ENTER;
    }
    if (down && e->key == KEY_ESCAPE) {
      close_popup(v, el);
      // Undoes what was picked while the popup was open, using the date stored by open_popup.
      show(v, el, saved_);
      notify_caption_focus(v, caption, true, 0, FOCUS_IN);
      return true;
    }
    // Keys aimed inside the calendar came to it already.
    if (e->target && (e->target == cal || e->target->is_inside(cal, false))) return e->is_handled();
    return offer_key_to(v, cal, e);
  }
  if (down && (e->key == KEY_ENTER || (e->key == KEY_DOWN && (e->key_state & CONTROL_KEY_PRESSED)))) {
    open_popup(v, el);
    return true;
  }
  // A key that already went through the caption is not offered again; its handled flag is taken
  // instead.
  bool handled = e->target && (e->target == caption || e->target->is_inside(caption, false)) ? e->is_handled()
                                                                                             : offer_key_to(v, caption, e);
  if (!handled) return false;
  date_record d;
  d.zone = zone_;
  read_caption(v, el, d);
  // Covers the case of an empty group, in which read_caption leaves date_ as it was.
  date_ = d;
  return true;
}

bool date_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  uint32_t type = e->type();
  element* button = first_child_tagged(el, TAG_BUTTON);
  element* caption = first_child_tagged(el, TAG_CAPTION);
  if (!e->is_sinking() && (type == 4 || type == 5)) {
    // OWNS_POPUP keeps a click on the button from opening the popup a second time while it is up.
    if (button && e->target && (e->target == button || e->target->is_inside(button, false)) &&
        !(el->state & state_bits::OWNS_POPUP)) {
      open_popup(v, el);
      return true;
    }
    return false;
  }
  // This is done while the event is sinking, so the input has the focus before the caption handles
  // the click. The answer is false in order to let the event travel on.
  if (e->is_sinking() && type == 4 && caption && e->target &&
      (e->target == caption || e->target->is_inside(caption, false))) {
    if (host_view* hv = live_view(v)) hv->set_focus(el, 1, false);
    notify_caption_focus(v, caption, true, 1, FOCUS_IN);
  }
  return false;
}

// ---- time ---------------------------------------------------------------------------------------

time_ctl::clock_form time_ctl::form(element* el) const {
  // Falls back to 24 hours when the language's conventions can't be had. The marks are cut to 12
  // UTF-16 units here, in one place, because read_value compares the caption's mark with f.pm and
  // both must be cut alike.
  clock_form f;
  if (!tool::locale::time_conventions(el->language()(), f.clock_24, f.mark_first, f.am, f.pm)) {
    f.clock_24 = 1;
    f.mark_first = 0;
  }
  if (f.am.length() > 12) f.am = tool::ustring(f.am().sub(0, 12));
  if (f.pm.length() > 12) f.pm = tool::ustring(f.pm().sub(0, 12));
  return f;
}

bool time_ctl::no_seconds(element* el) const {
  tool::ustring t;
  return attribute_or_constant(nullptr, el, "no-seconds", t);
}

void time_ctl::build_parts(view* v, element* el) {
  // Existing parts are kept together with their mask, so a caller that needs a new mask has to
  // clear the content first, as on_language_change does.
  if (children_are(el, {TAG_CAPTION, TAG_BUTTON, TAG_BUTTON})) return;
  clear_content(v, el);
  element* caption = append_part(v, el, TAG_CAPTION);
  clock_form f = form(el);
  bool secs = !no_seconds(el);
  tool::value hour = integer_group(u"hour", f.clock_24 == 1 ? 0 : 1, f.clock_24 == 1 ? 23 : 12, 2, false);
  tool::value minute = integer_group(u"minute", 0, 59, 2, true);
  tool::value second = integer_group(u"second", 0, 59, 2, true);
  tool::value mark = tool::value::make_map();
  mark.set_prop("type", text_value(u"enum"));
  mark.set_prop("class", text_value(u"ampm"));
  tool::value marks[2] = {tool::value(f.am), tool::value(f.pm)};
  mark.set_prop("items", tool::value::make_array(tool::slice<tool::value>(marks, 2)));
  tool::value m = tool::value::make_array(0);
  tool::value colon = text_value(u":"), blank = text_value(u" ");
  bool twelve = f.clock_24 != 1;
  // The mark stands first or last, set off by a blank. Separators carry no value, so a mask of
  // hour, colon, minute, colon, second, blank and mark yields four values, the layout
  // caption_value writes and read_value expects.
  if (twelve && f.mark_first == 1) m.push(mark), m.push(blank);
  m.push(hour), m.push(colon), m.push(minute);
  if (secs) m.push(colon), m.push(second);
  if (twelve && f.mark_first != 1) m.push(blank), m.push(mark);
  call_part(v, caption, "mask", {m});
  // The order matters: on_event knows the buttons by position, plus at 1 and minus at 2.
  append_part(v, el, TAG_BUTTON, "plus");
  append_part(v, el, TAG_BUTTON, "minus");
}

tool::value time_ctl::caption_value(element* el, const clock_record& t) const {
  clock_form f = form(el);
  bool secs = !no_seconds(el);
  tool::value out = tool::value::make_array(0);
  if (f.clock_24 == 1) {
    out.push(tool::value(t.hour)), out.push(tool::value(t.minute));
    if (secs) out.push(tool::value(t.second));
    return out;
  }
  // Hours 0 and 12 both show as 12, and the mark tells them apart: 0:30 is 12:30 with the am mark,
  // 15:30 is 3:30 with the pm mark.
  int32_t h12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  tool::value mark(t.hour < 12 ? f.am : f.pm);
  if (f.mark_first == 1) {
    out.push(mark), out.push(tool::value(h12)), out.push(tool::value(t.minute));
    if (secs) out.push(tool::value(t.second));
  } else if (f.mark_first == 0) {
    out.push(tool::value(h12)), out.push(tool::value(t.minute));
    if (secs) out.push(tool::value(t.second));
    out.push(mark);
  } else {
    return tool::value();
  }
  return out;
}

// The reverse of caption_value. It also reports at which position of the value the hour, minute
// and second stand, so that step requests can be matched to them. Fields start at -1 and keep it
// when their group is empty, and the answer is true for a complete time only. The zone is not
// touched.
bool time_ctl::read_value(element* el, const tool::value& val, clock_record& out, int32_t groups[3]) const {
  out.hour = out.minute = out.second = -1;
  groups[0] = groups[1] = groups[2] = -1;
  if (!val.is_array()) return false;
  clock_form f = form(el);
  int n = no_seconds(el) ? 1 : 0;
  int first, mark_at = -1;
  if (f.clock_24 == 1) {
    if (val.size() != 3 - n) return false;
    first = 0;
  } else if (f.mark_first == 1) {
    if (val.size() != 4 - n) return false;
    first = 1, mark_at = 0;
  } else if (f.mark_first == 0) {
    if (val.size() != 4 - n) return false;
    first = 0, mark_at = val.size() - 1;
  } else {
    return false;
  }
  // Hidden seconds get position -1, which no step can match, and count as 0, so a time without
  // them is still complete.
  groups[0] = first, groups[1] = first + 1, groups[2] = n ? -1 : first + 2;
  tool::value h = val.get_item(first), m = val.get_item(first + 1), s = n ? tool::value(0) : val.get_item(first + 2);
  if (h.is_undefined()) return false;
  out.hour = h.get_int(-1);
  if (m.is_undefined()) return false;
  out.minute = m.get_int(-1);
  if (!s.is_undefined()) out.second = s.get_int(-1);
  if (mark_at >= 0) {
    tool::value mk = val.get_item(mark_at);
    if (mk.is_string()) {
      // Turning 12 into 0 first makes one rule fit all hours: 12 pm is 0 + 12 = 12, 12 am is 0 and
      // 3 pm is 15.
      if (out.hour == 12) out.hour = 0;
      if (mk.get_string() == f.pm) out.hour += 12;
    }
  }
  // The casts turn -1 into a huge number, so one comparison catches both unset and too large
  // fields.
  return uint32_t(out.hour) <= 23 && uint32_t(out.minute) <= 59 && uint32_t(out.second) <= 59;
}

void time_ctl::show(view* v, element* el, const clock_record& t) {
  element* caption = first_child_tagged(el, TAG_CAPTION);
  if (!caption) return;
  time_ = t;
  // One field out of range empties the whole caption, though the record is stored as it came.
  bool unset = uint32_t(t.hour) > 23 || uint32_t(t.minute) > 59 || uint32_t(t.second) > 59;
  set_part_value(v, caption, unset ? tool::value() : caption_value(el, t));
}

void time_ctl::apply(view* v, element* el, const clock_record& t) {
  show(v, el, t);
  // Needed when there is no caption, since show then returns before it stores the time.
  time_ = t;
  remeasure(v, el);
}

bool time_ctl::attach(view* v, element* el) {
  zone_ = calendar_timezone_of(el);
  time_ = clock_record();
  time_.zone = zone_;
  build_parts(v, el);
  bool found = false;
  tool::string text = narrow_attribute(el, "value", &found);
  if (found && text.length()) {
    clock_record t = time_;
    if (text == tool::string("now")) {
      now_in_zone(t);
      show(v, el, t);
    } else {
      int32_t parts[3] = {0, 0, 0};
      // Seconds start at 0 rather than -1, so that "14:30" is a complete time.
      t.second = 0;
      int n = scan_numbers(text(), ':', parts);
      if (n >= 2) {
        t.hour = parts[0], t.minute = parts[1];
        if (n == 3) t.second = parts[2];
        // The numbers aren't checked here; show treats a text such as "25:00" as no time and
        // leaves the caption empty.
        show(v, el, t);
      } else {
        now_in_zone(t);
        time_ = t;
      }
    }
  }
  if (v) v->queue_element_update(el, UPDATE_REMEASURE);
  return true;
}

bool time_ctl::on_script_call(view* v, element* el, const tool::string& name, unsigned argc, const tool::value*,
                              tool::value& result) {
  if (argc || name != "now") return false;
  clock_record t;
  t.zone = calendar_timezone_of(el);
  now_in_zone(t);
  apply(v, el, t);
  result = tool::value(true);
  return true;
}

bool time_ctl::set_value(view* v, element* el, const tool::value& val) {
  // The fields of a new record are -1, so a value that isn't a date clears the input.
  clock_record t;
  t.zone = zone_;
  if (val.is_date()) {
    tool::datetime::parts p;
    tool::datetime::split(val.date_ticks() + zone_, p);
    t.hour = p.hour, t.minute = p.minute, t.second = p.second;
  }
  apply(v, el, t);
  return true;
}

bool time_ctl::get_value(view*, element* el, tool::value& out) {
  bool unset = uint32_t(time_.hour) > 23 || uint32_t(time_.minute) > 59 || uint32_t(time_.second) > 59;
  if (unset) {
    out = tool::value();
    return true;
  }
  date_record today;
  today.zone = zone_;
  today_in_zone(today);
  // The time is placed on today's date in the zone and then taken back to UTC: with +2 hours, 1:30
  // becomes 23:30 of the day before.
  int64_t t = midnight_of(today) + int64_t(time_.hour) * 36'000'000'000 + int64_t(time_.minute) * tool::datetime::ticks_per_minute +
              int64_t(time_.second) * tool::datetime::ticks_per_second - zone_;
  uint32_t unit = tool::datetime::has_time | tool::datetime::has_zone | (no_seconds(el) ? 0 : tool::datetime::has_seconds);
  out = tool::value::make_date(t, unit);
  return true;
}

bool time_ctl::is_empty(const element*, bool& empty) const {
  empty = uint32_t(time_.hour) > 23 || uint32_t(time_.minute) > 59 || uint32_t(time_.second) > 59;
  return true;
}

void time_ctl::on_language_change(view* v, element* el) {
  clock_record saved = time_;
  // Without clearing, build_parts would find its three children and keep the mask of the old
  // language.
  clear_content(v, el);
  build_parts(v, el);
  show(v, el, saved);
  remeasure(v, el);
}

bool time_ctl::on_event(view* v, element* el, event_behavior* e) {
  if (e->is_sinking()) return false;
  element* caption = first_child_tagged(el, TAG_CAPTION);
  if (e->type() == 4 && caption && e->target == caption) {
    int32_t groups[3];
    // An incomplete caption sets the missing fields of time_ to -1, so the input then counts as
    // empty.
    read_value(el, part_value(v, caption), time_, groups);
    post_behavior_event(v, el, el, 4, e->reason());
    return true;
  }
  if (is_step_request(e, caption)) {
    int32_t group, step;
    step_of(e, group, step);
    clock_record t;
    int32_t groups[3];
    read_value(el, e->data, t, groups);
    tool::datetime base;
    // The day is arbitrary; it just gives the time fields a datetime to be set and stepped in.
    if (!tool::datetime::make(2000, 1, 1, 0, 0, 0, base)) return false;
    tool::datetime::parts p0;
    base.set_hour(t.hour);
    base.set_minute(t.minute);
    base.set_second(std::max(t.second, 0));
    tool::datetime::split(base.ticks, p0);
    // A single step may go one past either end, such as 24 for the hour. It isn't clamped here;
    // the fields shown are those that split reads back from base.
    auto pick = [&](int32_t cur, int32_t top) {
      return step == STEP_LOWEST ? 0 : step == STEP_DOWN ? cur - 1 : step == STEP_UP ? cur + 1 : top;
    };
    if (group == groups[0] && group >= 0)
      base.set_hour(pick(p0.hour, 23));
    else if (group == groups[1] && group >= 0)
      base.set_minute(pick(p0.minute, 59));
    else if (group == groups[2] && group >= 0)
      base.set_second(pick(p0.second, 59));
    else
      return false;
    tool::datetime::parts p;
    tool::datetime::split(base.ticks, p);
    clock_record n;
    n.hour = p.hour, n.minute = p.minute, n.second = p.second;
    // The stepped time goes back in the event's data, laid out as the caption's groups are; time_
    // isn't changed here.
    e->data = caption_value(el, n);
    return true;
  }
  if (e->type() == 1 && e->target) {
    // The buttons act as arrow keys sent to the caption, plus as up and minus as down, so that
    // clicks and keys step the current group in the same way. The caption is read back into time_
    // right after.
    uint32_t key = e->target == child_if(el, 2, TAG_BUTTON) ? KEY_DOWN : e->target == child_if(el, 1, TAG_BUTTON) ? KEY_UP : 0;
    if (!key || !caption) return false;
    bool done = send_key_to(v, caption, KEY_DOWN_EVENT, key);
    int32_t groups[3];
    read_value(el, part_value(v, caption), time_, groups);
    return done;
  }
  return false;
}

bool time_ctl::on_command(view* v, element* el, event_command* e) {
  element* caption = first_child_tagged(el, TAG_CAPTION);
  if (!caption || e->target == caption || (e->target && e->target->is_inside(caption, false))) return false;
  return offer_command_to(v, caption, e);
}

void time_ctl::caption_focus(view* v, element* el, bool gained, int32_t cause) {
  element* caption = first_child_tagged(el, TAG_CAPTION);
  if (!caption) return;
  // A group already current before the focus came stays current.
  bool had_group = select_first_element(v, el, tool::wchars(u"span:current", 12), false, false) != nullptr;
  notify_caption_focus(v, caption, gained, cause, gained ? FOCUS_IN : FOCUS_OUT);
  tool::ustring group;
  if (gained && attribute_or_constant(v, el, "default-group", group) && !had_group) {
    // The default group is matched as the beginning of a span's class, so "minute" finds the
    // minute group of the mask.
    tool::ustring sel = tool::ustring(u"span[class^='") + group() + tool::wchars(u"']", 2);
    if (element* span = select_first_element(v, el, sel(), false, false))
      call_part(v, caption, "selectGroup", {tool::value(span->element_index())});
  }
}

bool time_ctl::on_focus(view* v, element* el, event_focus* e) {
  if (e->is_sinking()) return false;
  if (e->type() == FOCUS_GOT && e->target == el) {
    caption_focus(v, el, true, e->cause);
    return true;
  }
  // With no popup to look after, it is enough to react when the input itself loses the focus.
  if (e->type() == FOCUS_LOST && e->target == el) {
    caption_focus(v, el, false, e->cause);
    return true;
  }
  return false;
}

bool time_ctl::on_key(view* v, element* el, event_key* e) {
  if (e->is_sinking()) return false;
  element* caption = first_child_tagged(el, TAG_CAPTION);
  if (!caption) return false;
  // Keys that came through the caption have been dealt with there; others are offered to it now,
  // before its value is read.
  if (!(e->target && (e->target == caption || e->target->is_inside(caption, false)))) offer_key_to(v, caption, e);
  int32_t groups[3];
  clock_record t;
  read_value(el, part_value(v, caption), t, groups);
  repaint(v, el);
  // The fields are copied one by one because t has a zone of 0, which would replace the one in
  // time_.
  time_.hour = t.hour, time_.minute = t.minute, time_.second = t.second;
  return false;
}

bool time_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  uint32_t type = e->type();
  if (e->is_sinking() || !(type == 4 || type == 5)) return false;
  if (!e->target || !(e->target == el || e->target->is_inside(el, false))) return false;
  // A click anywhere in the input, its buttons included, gives it the focus; the caption is told
  // just when the click fell inside it. The event is never used up here, so the parts can still
  // react.
  if (host_view* hv = live_view(v)) hv->set_focus(el, 1, false);
  element* caption = first_child_tagged(el, TAG_CAPTION);
  if (caption && (e->target == caption || e->target->is_inside(caption, false))) {
    caption_focus(v, el, true, 1);
    return false;
  }
  return false;
}

}  // namespace behavior
}  // namespace html
