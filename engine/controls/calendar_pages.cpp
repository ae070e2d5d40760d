// The four pages of the calendar: days of a month, months of a year, years around a decade and
// decades around a century. Each writes its page as markup and moves the "current" cell.
#include <cstdio>
#include "base/symbol_table.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "controls/calendar.h"
#include "controls/control_support.h"
#include "controls/input_parts.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "style/selectors/selector_query.h"
#include "view/html_text.h"

namespace html {
namespace behavior {

namespace {

element* first_match(view* v, element* root, const char* selector) {
  tool::ustring s = tool::utf8_to_ustring(tool::chars(selector));
  return select_first_element(v, root, s(), false, false);
}

void put(tool::array<uint8_t>& out, const char* s) { append_ascii(out, s); }
void put_int(tool::array<uint8_t>& out, int64_t n) { put(out, tool::string::format("%lld", (long long)n).c_str()); }

// Accepts a null element, which lets the click handlers pass a missing target or parent without
// testing it first.
bool has_class(element* e, const char16_t* cls) {
  return e && e->has_class(tool::wchars(cls, std::char_traits<char16_t>::length(cls)));
}

void set_element_text(view* v, element* e, const tool::ustring& t) {
  if (!e) return;
  // The old children go first, so the new text replaces what was there instead of following it.
  if (e->children.length()) e->remove_children(0, e->children.length(), v);
  e->append_child(new html::text(t), v);
  remeasure(v, e);
}

// Parses a cell's "value" in the calendar's zone.
bool cell_date(view_parent* p, element* cell, date_record& out) {
  // The zone is set before parsing, so the cell's date carries the same zone as the calendar's own
  // date. The result is false when the value is no date.
  out = date_record();
  out.zone = p->date().zone;
  return parse_date_text(out, cell->attributes.find(ATTR_VALUE)());
}

// Gives the first year of a decade or century: 1987 with unit 10 becomes 1980, with unit 100 it
// becomes 1900.
int32_t floor_to(int32_t y, int32_t unit) { return y / unit * unit; }

// Steps a date by whole months, carrying years.
date_record add_months(date_record d, int32_t n) {
  int64_t m = int64_t(d.month) - 1 + n;
  // Division in C++ rounds toward zero, so negative month counts need their own rounding down.
  // January minus 1 gives m = -1, hence years = -(12 / 12) = -1 and month = -1 + 12 + 1 = 12,
  // December of the year before.
  int64_t years = m >= 0 ? m / 12 : -((11 - m) / 12);
  d.year = int32_t(d.year + years);
  d.month = int32_t(m - years * 12 + 1);
  return d;
}

date_record from_ticks(int64_t ticks, int64_t zone) {
  date_record r = date_of(ticks, 0);
  r.zone = zone;
  return r;
}

}  // namespace

// ---- shared -------------------------------------------------------------------------------------

void time_view::track(view* v, element* el, element* cell, int32_t reason) {
  // Ignores cells that are no choices of this page, such as those of another class, so dragging
  // across them changes nothing.
  if (!has_class(cell, cell_class())) return;
  date_record d;
  if (cell_date(parent, cell, d)) set_current(v, el, d, reason);
}

void time_view::big_page(view* v, element* el, int32_t direction, int32_t reason) {
  change_year(v, el, direction < 0 ? -1 : 1, reason);
}

void time_view::change_year(view* v, element* el, int32_t years, int32_t reason) {
  // Changes the shared date in place and redraws before marking, because the cell for the new year
  // exists only once the page shows it.
  parent->date().year += years;
  show(v, el, parent->date());
  set_current(v, el, parent->date(), reason);
}

// The one place where a date becomes current. The old mark is cleared first so that two cells are
// never marked, and the date is stored even when the page has no cell for it; in that case nothing
// is marked and no input event goes out.
void time_view::set_current(view* v, element* el, const date_record& d, int32_t reason) {
  if (element* cur = first_match(v, el, "td:current")) clear_states(v, cur, state_bits::CURRENT);
  parent->date() = d;
  // The lookup compares text, so the pages must write their cell values with the same ymd_text
  // that is used here.
  tool::string sel = tool::string::format("td[value='%s']", ymd_text(d.year, d.month, d.day).c_str());
  element* cell = first_match(v, el, sel.c_str());
  if (cell) {
    set_states(v, cell, state_bits::CURRENT);
    if (reason != NO_NOTICE) parent->value_changed(v, el, reason);
  }
}

void time_view::render(view* v, element* el, date_record d) {
  tool::array<uint8_t> out;
  // The UTF-8 byte order mark, telling the loader how to read the bytes that follow.
  out.push(0xEF), out.push(0xBB), out.push(0xBF);
  // The record is a copy, so falling back to today affects only what is drawn, not the caller's
  // date.
  if (!date_exists(d)) today_in_zone(d);
  markup(v, el, d, out);
  load_html_into(v, el, tool::bytes(out.head(), size_t(out.length())), INSERT_CONTENT, tool::string());
  remeasure(v, el);
}

void time_view::caption(element* el, tool::array<uint8_t>& out, const date_record& d) {
  // In right-to-left layouts the two arrows swap places in the markup. The click handlers look at
  // the classes "prev" and "next", not at the position, so they need no change.
  bool rtl = (el->get_state(true) & state_bits::RTL) != 0;
  put(out, "<caption>");
  put(out, rtl ? "<div.next.nav></div>" : "<div.prev.nav></div>");
  caption_content(el, out, d);
  put(out, rtl ? "<div.prev.nav></div>" : "<div.next.nav></div>");
  put(out, "</caption>");
}

void time_view::footer(element* el, tool::array<uint8_t>& out) {
  date_record today;
  today.zone = parent->date().zone;
  today_in_zone(today);
  // The mouse handler of the control finds this element by its "today" class and jumps to the
  // current day.
  put(out, "<footer><label>:</label><div.today>");
  escape_html_text(out, short_date_text(today, el->language())());
  put(out, "</div></footer>");
}

int32_t first_day_of_week(element* el) {
  element* consulted = el;
  element* p = el ? el->parent_element() : nullptr;
  // A calendar that drops down from a date input takes the setting and the language from that
  // input, two levels up through the popup.
  if (el && el->tag == TAG_WIDGET && p && p->tag == TAG_POPUP && p->parent_element() &&
      p->parent_element()->tag == TAG_INPUT)
    consulted = p->parent_element();
  int32_t locale_day = locale_first_weekday(consulted->language()());
  tool::ustring t;
  if (!attribute_or_constant(nullptr, consulted, "firstdayofweek", t)) return locale_day;
  tool::wchars w = t();
  while (w.length && (w[0] == u' ' || w[0] == u'\t')) ++w;
  while (w.length && (w[w.length - 1] == u' ' || w[w.length - 1] == u'\t')) --w.length;
  // At most nine digits are accepted, which keeps n below one billion and so within 32 bits. Blank
  // text counts as no setting.
  if (!w.length || w.length > 9) return locale_day;
  int32_t n = 0;
  for (char16_t c : w) {
    if (c < u'0' || c > u'9') return locale_day;
    n = n * 10 + (c - u'0');
  }
  // The attribute counts from 1 and the result from 0, so 7 becomes 6, Sunday. Anything outside 1
  // to 7 falls back to the locale.
  return n >= 1 && n <= 7 ? n - 1 : locale_day;
}

namespace {

// ---- days ---------------------------------------------------------------------------------------

class day_view : public time_view {
 public:
  using time_view::time_view;
  const char16_t* cell_class() const override { return u"day"; }
  int32_t row_length() const override { return 7; }

  // The first date shown for a month: its 1st, back to the first day of the week.
  static int64_t first_shown(const date_record& d, int32_t f) {
    date_record first = d;
    first.day = 1;
    int64_t t = midnight_of(first);
    // Steps back one day at a time until the weekday fits. If the 1st is a Wednesday (2) and weeks
    // start on Monday (0), two steps are taken; with f from 0 to 6 it never needs more than six.
    for (int i = 0; i < 35; ++i) {
      tool::datetime::parts p;
      tool::datetime::split(t, p);
      if (p.weekday == f) break;
      t -= tool::datetime::ticks_per_day;
    }
    return t;
  }
  // Taken through midnight_of like the cells' own ticks, so a cell can be compared with today by
  // plain equality.
  int64_t today_midnight() {
    date_record t;
    t.zone = parent->date().zone;
    today_in_zone(t);
    return midnight_of(t);
  }

  void caption_content(element* el, tool::array<uint8_t>& out, const date_record& d) override {
    put(out, "<div .month .button month=");
    put_int(out, d.month);
    put(out, " >");
    escape_html_text(out, month_name(d, el->language())());
    put(out, "</div><div .year .button>");
    put_int(out, d.year);
    put(out, "</div>");
  }

  void markup(view*, element* el, const date_record& d, tool::array<uint8_t>& out) override {
    int32_t f = first_day_of_week(el);
    int64_t today = today_midnight();
    caption(el, out, d);
    put(out, "<table><tbody><tr>");
    tool::ustring lang = el->language();
    for (int i = 0; i < 7; ++i) {
      // Begins with the configured first weekday and wraps round: with f = 6 the headers run 6, 0,
      // 1 up to 5.
      put(out, "<th .weekday>");
      escape_html_text(out, weekday_abbreviation((f + i) % 7, lang())());
      put(out, "</th>");
    }
    put(out, "</tr>");
    int64_t t = first_shown(d, f);
    last_day = 0;
    // Six rows hold any month: at most 6 leading days plus 31 make 37 of the 42 cells. The fixed
    // size is what lets show reuse the rows for another month.
    for (int row = 0; row < 6; ++row) {
      put(out, "<tr>");
      for (int col = 0; col < 7; ++col, t += tool::datetime::ticks_per_day) {
        tool::datetime::parts p;
        tool::datetime::split(t, p);
        put(out, "<td .day");
        // Weekdays count from Monday as 0, so 5 and 6 are Saturday and Sunday, wherever the week
        // starts.
        if (p.weekday >= 5) put(out, " .off");
        if (t == today)
          put(out, " .today");
        else if (t < today)
          put(out, " .past");
        // Days come in ascending order, so the last one written here for the shown month is its
        // last day, which the End key uses.
        if (p.year == d.year && p.month == d.month)
          last_day = p.day;
        else
          put(out, " .other-month");
        put(out, " value=");
        put(out, ymd_text(p.year, p.month, p.day).c_str());
        put(out, " >");
        put_int(out, p.day);
        put(out, "</td>");
      }
      put(out, "</tr>");
    }
    put(out, "</tbody></table>");
    footer(el, out);
  }

  // The page stays; its cells take the new month's dates.
  void show(view* v, element* el, const date_record& d) override {
    int32_t f = first_day_of_week(el);
    int64_t today = today_midnight();
    int64_t t = first_shown(d, f);
    set_element_text(v, first_match(v, el, "div.button.month"), month_name(d, el->language()));
    if (element* m = first_match(v, el, "div.button.month"))
      m->attributes.set(tool::intern_symbol("month"), tool::value_to_text(tool::value(d.month)));
    set_element_text(v, first_match(v, el, "div.button.year"), tool::value_to_text(tool::value(d.year)));
    last_day = 0;
    for (int i = 0; i < 6; ++i) {
      // The first row of the tbody holds the weekday names, so week i is child i + 2, counting
      // from 1.
      tool::string sel = tool::string::format("tbody > tr:nth-child(%d)", i + 2);
      element* row = first_match(v, el, sel.c_str());
      if (!row || row->element_child_count() < 6) return;
      // t runs on from row to row, so each row has to use up its own seven days for the next one
      // to start right.
      for (element* cell = row->first_element_child(); cell; cell = cell->next_element_sibling(), t += tool::datetime::ticks_per_day) {
        tool::datetime::parts p;
        tool::datetime::split(t, p);
        // set_current finds cells by this value, so show has to run before it when the month
        // changes.
        cell->attributes.set(ATTR_VALUE, tool::utf8_to_ustring(ymd_text(p.year, p.month, p.day)()));
        set_element_text(v, cell, tool::value_to_text(tool::value(p.day)));
        tool::ustring cls(u"day");
        if (p.weekday >= 5) cls = cls + tool::ustring(u" off");
        if (t == today)
          cls = cls + tool::ustring(u" today");
        else if (t < today)
          cls = cls + tool::ustring(u" past");
        if (p.year == d.year && p.month == d.month)
          last_day = p.day;
        else
          cls = cls + tool::ustring(u" other-month");
        // Most cells keep their classes from month to month; only those that differ are restyled.
        if (cls != cell->attributes.find(ATTR_CLASS)) {
          cell->attributes.set(ATTR_CLASS, cls);
          cell->request_restyle(v);
        }
      }
    }
    remeasure(v, el);
    send_behavior_event(v, el, el, STATE_CHANGE, 0);
  }

  void click(view* v, element* el, element* cell, element* target, int32_t reason) override {
    // The arrows lie inside the caption, so they are tested before the caption branch, which would
    // otherwise zoom out.
    bool prev = has_class(target, u"prev") && has_class(target, u"nav");
    bool next = has_class(target, u"next") && has_class(target, u"nav");
    if (prev || next) {
      date_record& d = parent->date();
      date_record moved = add_months(d, prev ? -1 : 1);
      // Only year and month are copied from the moved date: back from January 2024 gives December
      // 2023.
      d.year = moved.year, d.month = moved.month;
      show(v, el, d);
      set_current(v, el, d, PICK_OTHER);
    } else if (has_class(cell, u"day")) {
      date_record d;
      if (cell_date(parent, cell, d)) set_current(v, el, d, reason);
    } else if (cell && cell->tag == TAG_CAPTION) {
      // The target may be a child of the year button, hence the look at its parent. The year leads
      // two levels out, to the years page; the rest of the caption leads to the months page.
      bool year = has_class(target, u"year") || (target && has_class(target->parent_element(), u"year"));
      parent->zoom_out(v, el, year ? 2 : 1);
    }
  }

  void last(view* v, element* el, int32_t reason) override {
    date_record d = parent->date();
    // last_day is 0 until a page has been filled in, and then the length of the month is computed
    // instead.
    d.day = last_day ? last_day : tool::datetime::days_in_month(d.year, d.month);
    set_current(v, el, d, reason);
  }
  void first(view* v, element* el, int32_t reason) override {
    date_record d = parent->date();
    d.day = 1;
    set_current(v, el, d, reason);
  }
  void move(view* v, element* el, int32_t cells, int32_t reason) override {
    date_record& d = parent->date();
    tool::datetime t(midnight_of(d));
    // A step that the date arithmetic refuses leaves the date, page and current cell as they were.
    if (!t.set_day(d.day + cells)) return;
    date_record n = from_ticks(t.ticks, d.zone);
    // Arrow keys can leave the month. The page is then redrawn for the new one before its cell is
    // marked.
    if (n.month != d.month) {
      d = n;
      show(v, el, d);
    }
    set_current(v, el, n, reason);
  }
  void page(view* v, element* el, int32_t direction, int32_t reason) override {
    date_record& d = parent->date();
    // Only the sign of direction counts, so one call turns one month.
    date_record moved = add_months(d, direction < 0 ? -1 : 1);
    d.year = moved.year, d.month = moved.month;
    show(v, el, d);
    set_current(v, el, d, reason);
  }

  int32_t last_day = 0;
};

// ---- months, years and decades ------------------------------------------------------------------

// The pages of twelve cells; `step` is the years one page moves by.
class cell_page_view : public time_view {
 public:
  // The years a page turn covers: 1 for months, 10 for years and 100 for decades.
  cell_page_view(view_parent* p, int32_t step) : time_view(p), step(step) {}
  void click(view* v, element* el, element* cell, element* target, int32_t) override {
    bool prev = has_class(target, u"prev") && has_class(target, u"nav");
    bool next = has_class(target, u"next") && has_class(target, u"nav");
    if (prev || next) {
      parent->date().year += prev ? -step : step;
      render(v, el, parent->date());
      set_current(v, el, parent->date(), PICK_OTHER);
    } else if (has_class(cell, cell_class())) {
      date_record d;
      if (!cell_date(parent, cell, d)) return;
      parent->date() = d;
      // Picking a month, year or decade only narrows the choice, so it raises no input event; the
      // page one level further in opens next. A month cell holds the 1st, so the days page then
      // opens on that day.
      set_current(v, el, d, NO_NOTICE);
      parent->zoom_in(v, el);
    } else if (cell && cell->tag == TAG_CAPTION && step != 100) {
      parent->zoom_out(v, el, 1);
    }
  }
  void page(view* v, element* el, int32_t direction, int32_t reason) override {
    change_year(v, el, direction < 0 ? -step : step, reason);
  }
  void big_page(view* v, element* el, int32_t direction, int32_t reason) override {
    change_year(v, el, direction < 0 ? -step : step, reason);
  }
  int32_t step;
};

class month_view : public cell_page_view {
 public:
  explicit month_view(view_parent* p) : cell_page_view(p, 1) {}
  const char16_t* cell_class() const override { return u"month"; }
  void caption_content(element*, tool::array<uint8_t>& out, const date_record& d) override {
    put(out, "<div .year .button>");
    put_int(out, d.year);
    put(out, "</div>");
  }
  void markup(view*, element* el, const date_record& d, tool::array<uint8_t>& out) override {
    date_record now = date_of(tool::datetime::now().ticks, 0);
    caption(el, out, d);
    put(out, "<table><tbody>");
    tool::ustring lang = el->language();
    // m runs on through the rows, from 1 in the first cell to 12 in the last.
    for (int row = 0, m = 1; row < 3; ++row) {
      put(out, "<tr>");
      for (int col = 0; col < 4; ++col, ++m) {
        put(out, "<td .month");
        if (now.year == d.year && now.month == m) put(out, " .today");
        put(out, " value=");
        put(out, ymd_text(d.year, m, 1).c_str());
        put(out, " >");
        escape_html_text(out, month_abbreviation(d.year, m, lang())());
        put(out, "</td>");
      }
      put(out, "</tr>");
    }
    put(out, "</tbody></table>");
    footer(el, out);
  }
  // Takes the date from the cell itself, so a missing cell or an unreadable value leaves the date
  // alone.
  void pick(view* v, element* el, const char* selector, int32_t reason) {
    element* cell = first_match(v, el, selector);
    date_record d;
    if (cell && cell_date(parent, cell, d)) set_current(v, el, d, reason);
  }
  void last(view* v, element* el, int32_t reason) override {
    pick(v, el, "tbody > tr:last-child > td:last-child", reason);
  }
  void first(view* v, element* el, int32_t reason) override {
    pick(v, el, "tbody > tr:first-child > td:first-child", reason);
  }
  void move(view* v, element* el, int32_t cells, int32_t reason) override {
    date_record& d = parent->date();
    // An empty record offers no month to count from, so the move starts from today.
    if (!d.year && !d.month && !d.day) today_in_zone(d);
    date_record n = d;
    int32_t m = d.month + cells;
    bool year_changed = false;
    if (m >= 13) n.year += 1, m -= 12, year_changed = true;
    if (m <= 0) n.year -= 1, m += 12, year_changed = true;
    // The two lines above carry one year; add_months carries what is left of a larger step. March
    // 2024 plus 30 gives m = 33, then 2025 with m = 21, and 20 months after January 2025 is
    // September 2026.
    date_record carried = add_months(date_record{n.year, 1, n.day, n.zone}, m - 1);
    n.year = carried.year, n.month = carried.month;
    // The page shows a single year, so it is redrawn only when the year has changed.
    if (year_changed) {
      d = n;
      render(v, el, d);
    }
    set_current(v, el, n, reason);
  }
};

// Years (step 1 per cell) and decades (10 per cell) around a round year.
class year_switcher_view : public cell_page_view {
 public:
  year_switcher_view(view_parent* p, int32_t s) : cell_page_view(p, s * 10), s(s) {}
  const char16_t* cell_class() const override { return s == 1 ? u"year" : u"decade"; }
  void caption_content(element*, tool::array<uint8_t>& out, const date_record& d) override {
    int32_t unit = s * 10;
    put(out, s == 1 ? "<div .decade .button>" : "<div .century .button>");
    // The range includes the neighbour cell on each side: for 2024 the years page says 2019-2030
    // and the decades page 1990-2100.
    put_int(out, int64_t(d.year) / unit * unit - s);
    put(out, "-");
    put_int(out, int64_t(d.year) / unit * unit + unit);
    put(out, "</div>");
  }
  void markup(view*, element* el, const date_record& d, tool::array<uint8_t>& out) override {
    date_record now = date_of(tool::datetime::now().ticks, 0);
    int32_t unit = s * 10;
    // The twelve cells are the ten of the decade or century and one neighbour before and after.
    // For 2024 with s = 1 they run from 2019 to 2030, with s = 10 from 1990 to 2100.
    int32_t base = floor_to(d.year, unit) - s;
    // Decade cells carry the last digit of the shown year: for 2024 the cell 2020 has a value in
    // 2024, so set_current finds it by the full date.
    int32_t place = s == 1 ? 0 : d.year % 10;
    caption(el, out, d);
    put(out, "<table><tbody>");
    for (int row = 0, k = 0; row < 3; ++row) {
      put(out, "<tr>");
      for (int col = 0; col < 4; ++col, ++k) {
        int32_t y = base + k * s;
        put(out, s == 1 ? "<td .year" : "<td .decade");
        if (s == 1 ? now.year == y : (now.year >= y && now.year <= y + 9)) put(out, " .today");
        // Marks the first and the twelfth cell, which belong to the neighbouring decade or
        // century.
        if (y == base || y >= base + 11 * s) put(out, s == 1 ? " .other-year" : " .other-decade");
        put(out, " value=");
        put(out, ymd_text(y + place, d.month, d.day).c_str());
        put(out, " >");
        if (s == 1) {
          put_int(out, y);
          put(out, "</td>");
        } else {
          put(out, tool::string::format("%d-<br>%d</td>", y, y + 9).c_str());
        }
      }
      put(out, "</tr>");
    }
    put(out, "</tbody></table>");
    footer(el, out);
  }
  void set_year(view* v, element* el, int32_t y, int32_t reason) {
    date_record d = parent->date();
    d.year = y;
    set_current(v, el, d, reason);
  }
  void last(view* v, element* el, int32_t reason) override {
    // On the years page 2024 leads to 2020 + 9 = 2029, the last year of the decade, not to the
    // neighbour 2030 in the corner.
    set_year(v, el, floor_to(parent->date().year, s * 10) + 9 * s, reason);
  }
  void first(view* v, element* el, int32_t reason) override {
    set_year(v, el, floor_to(parent->date().year, s * 10), reason);
  }
  void move(view* v, element* el, int32_t a, int32_t reason) override {
    element* cur = first_match(v, el, "td:current");
    element* c1 = first_match(v, el, "tbody > tr:first-child > td:first-child");
    element* cl = first_match(v, el, "tbody > tr:last-child > td:last-child");
    element* e = first_match(v, el, "tbody > tr:last-child > td:first-child");
    element* f = first_match(v, el, "tbody > tr:first-child > td:last-child");
    date_record& d = parent->date();
    // The old year is kept, as d refers to the shared date and is overwritten two lines below.
    int32_t g = d.year;
    int32_t h = g + s * a;
    d.year = h;
    int32_t unit = 10 * s, start = floor_to(g, unit);
    bool outside = h < start - s || h > start + unit;
    // The corner cells need their own test, because their year belongs to the neighbouring page.
    // With 2019 to 2030 on show and 2030 current, start is already 2030, so 2031 would not count
    // as outside although the page lacks it.
    if (outside || (cur && cur == cl && a > 0) || (cur && cur == c1 && a < 0)) {
      // Adjacent pages overlap by two cells, so a row step across the edge gives back two to stay
      // in its column: 2028 + 4 = 2032 becomes 2030, second in its row on both pages. From the
      // first cell the target lies on the page already shown, so nothing is given back.
      if (a > 1 && cur != c1) h -= 2 * s;
      if (a < -1 && cur != cl) h += 2 * s;
      d.year = h;
      date_record shown = d;
      // From the outer corners of the row the corrected year still belongs to the old decade: 2027
      // + 4 - 2 = 2029 would draw the 2020s again. Drawing for 2029 + 4 = 2033 brings up the next
      // page, whose first cell is 2029.
      if ((cur && cur == e && a > 1) || (cur && cur == f && a < -1)) shown.year = h + s * a;
      render(v, el, shown);
    }
    set_current(v, el, d, reason);
  }
  int32_t s;
};

}  // namespace

tool::handle<time_view> make_day_view(view_parent* p) { return tool::handle<time_view>(new day_view(p)); }
tool::handle<time_view> make_month_view(view_parent* p) { return tool::handle<time_view>(new month_view(p)); }
// The same class serves both outer pages: 1 gives a year per cell and ten years per page turn, 10
// gives a decade per cell and a hundred years.
tool::handle<time_view> make_year_view(view_parent* p) { return tool::handle<time_view>(new year_switcher_view(p, 1)); }
tool::handle<time_view> make_century_view(view_parent* p) {
  return tool::handle<time_view>(new year_switcher_view(p, 10));
}

}  // namespace behavior
}  // namespace html
