// The calendar as a page meets it: the day, month, year and century pages with their cells,
// the first day of the week, keys, clicks and script steps, and the "input" and "statechange"
// notices.
#include <gtest/gtest.h>
#include "controls/calendar.h"
#include "controls/date_records.h"
#include "controls/input_parts.h"
#include "dom/attribute_names.h"
#include "dom/element_state.h"
#include "input_page.h"
#include "style/selectors/selector_query.h"

namespace {

using html::behavior::calendar_ctl;

const char calendar_page[] = R"(<html><head><style>
  body { margin: 0; font-family: sans-serif; font-size: 16px }
  #log { display: none }
</style></head><body>
<widget id=c type=calendar value="2024-05-17" timezone=utc></widget>
<widget id=feb type=calendar value="2024-02-10" timezone=utc></widget>
<widget id=y type=calendar mode=years value="2024-05-17" timezone=utc></widget>
<widget id=cent type=calendar mode=century value="2024-05-17" timezone=utc></widget>
<widget id=sun type=calendar firstdayofweek=7 value="2024-05-17"></widget>
<widget id=zero type=calendar firstdayofweek=0 value="2024-05-17"></widget>
<widget id=eight type=calendar firstdayofweek=8 value="2024-05-17"></widget>
<widget id=wed type=calendar style="-firstdayofweek: 3" value="2024-05-17"></widget>
<div id=log></div>
<script>
  const log = document.getElementById("log");
  for (const id of ["c", "feb"]) {
    const el = document.getElementById(id);
    el.addEventListener("input", (e) => { log.textContent += id + " input " + e.reason + ";"; });
    el.addEventListener("statechange", (e) => { log.textContent += id + " state;"; });
  }
</script></body></html>)";

class Calendar : public test_api::InputPage {
 protected:
  void SetUp() override {
    InputPage::SetUp();
    open(calendar_page);
  }
  calendar_ctl* control(const char16_t* id) {
    html::element* e = by_id(id);
    for (html::ctl* c = e ? e->behaviors.ptr() : nullptr; c; c = c->next.ptr())
      if (auto* m = dynamic_cast<calendar_ctl*>(c)) return m;
    return nullptr;
  }
  html::element* find(const char16_t* id, const char16_t* selector) {
    return html::select_first_element(v, by_id(id), tool::wchars(selector, std::char_traits<char16_t>::length(selector)),
                                      false, false);
  }
  std::string attr(html::element* e, const char* name) {
    return e ? std::string(tool::ustring_to_utf8(e->attributes.find(tool::intern_symbol(name))()).c_str()) : "missing";
  }
  std::string date(const char16_t* id) {
    html::behavior::date_record& d = control(id)->date();
    return html::behavior::ymd_text(d.year, d.month, d.day).c_str();
  }
  std::string current(const char16_t* id) { return attr(find(id, u"td:current"), "value"); }
  std::string mode(const char* id) { return run(std::string("document.getElementById('") + id + "').calendar.mode"); }
};

TEST_F(Calendar, PagesWriteTheirCells) {
  // Years around 2024: 2019 to 2030, both ends dimmed.
  html::element* first = find(u"y", u"tbody > tr:first-child > td:first-child");
  html::element* last = find(u"y", u"tbody > tr:last-child > td:last-child");
  EXPECT_EQ(text_of(first), "2019");
  EXPECT_EQ(text_of(last), "2030");
  for (html::element* e : {first, last}) EXPECT_TRUE(e->has_class(tool::wchars(u"other-year", 10)));
  EXPECT_FALSE(find(u"y", u"td[value='2024-05-17']")->has_class(tool::wchars(u"other-year", 10)));
  EXPECT_EQ(text_of(find(u"y", u"div.decade")), "2019-2030");
  EXPECT_EQ(current(u"y"), "2024-05-17");
  // Decades around the century: the first cell keeps the year's place in its decade.
  html::element* d = find(u"cent", u"tbody > tr:first-child > td:first-child");
  EXPECT_EQ(attr(d, "value"), "1994-05-17");
  EXPECT_NE(text_of(d).find("1990-"), std::string::npos);
  EXPECT_NE(text_of(d).find("1999"), std::string::npos);
  EXPECT_EQ(text_of(find(u"cent", u"div.century")), "1990-2100");
  // Days: six weeks, the month's own days not dimmed, today's date of the zone current.
  EXPECT_EQ(current(u"c"), "2024-05-17");
  EXPECT_EQ(attr(find(u"c", u"div.month"), "month"), "5");
  EXPECT_EQ(text_of(find(u"c", u"div.year")), "2024");
  EXPECT_NE(find(u"c", u"tbody > tr:nth-child(7) > td:last-child"), nullptr);
  EXPECT_TRUE(find(u"c", u"td[value='2024-05-17']")->has_class(tool::wchars(u"day", 3)));
  EXPECT_FALSE(find(u"c", u"td[value='2024-05-17']")->has_class(tool::wchars(u"other-month", 11)));
}

TEST_F(Calendar, FirstDayOfTheWeek) {
  std::string locale_first = text_of(find(u"zero", u"th"));
  EXPECT_EQ(text_of(find(u"eight", u"th")), locale_first);
  std::string sunday = tool::ustring_to_utf8(html::behavior::weekday_abbreviation(6, by_id(u"sun")->language()())()).c_str();
  EXPECT_FALSE(sunday.empty());
  EXPECT_EQ(text_of(find(u"sun", u"th")), sunday);
  // The grid starts on that weekday: May 2024 begins on a Wednesday, so the Sunday before is 28 April.
  EXPECT_EQ(attr(find(u"sun", u"tbody > tr:nth-child(2) > td:first-child"), "value"), "2024-04-28");
  // The style names the day as well: Wednesday, the first of May 2024.
  EXPECT_EQ(attr(find(u"wed", u"tbody > tr:nth-child(2) > td:first-child"), "value"), "2024-05-01");
}

TEST_F(Calendar, KeysScriptStepsAndTheirNotices) {
  focus(by_id(u"c"));
  logged();
  EXPECT_EQ(run("document.getElementById('c').calendar.stepDown(7)"), "true");
  EXPECT_EQ(current(u"c"), "2024-05-10");
  EXPECT_EQ(run("document.getElementById('c').calendar.stepUp()"), "true");
  EXPECT_EQ(current(u"c"), "2024-05-11");
  EXPECT_EQ(logged(), "c input 2;c input 2;");
  key(262);  // Right
  EXPECT_EQ(current(u"c"), "2024-05-12");
  key(264);  // Down: a week on
  EXPECT_EQ(current(u"c"), "2024-05-19");
  key(267);  // Page Down: the next month, updated in place
  EXPECT_EQ(date(u"c"), "2024-06-19");
  EXPECT_EQ(current(u"c"), "2024-06-19");
  EXPECT_EQ(logged(), "c input 1;c input 1;c state;c input 1;");
  // End selects the last day of a leap February.
  focus(by_id(u"feb"));
  key(269);
  EXPECT_EQ(current(u"feb"), "2024-02-29");
  // Enter on the days page is not taken; on the months page it returns to the days.
  EXPECT_EQ(run("document.getElementById('feb').calendar.mode = 'months'; 1"), "1");
  EXPECT_EQ(mode("feb"), "months");
  key(257);
  EXPECT_EQ(mode("feb"), "days");
  EXPECT_EQ(run("document.getElementById('feb').calendar.mode = 'weeks'; 1"), "1");
  EXPECT_EQ(mode("feb"), "days");
}

TEST_F(Calendar, ClicksPickDaysAndZoomThePages) {
  logged();
  click(find(u"c", u"td[value='2024-05-21']"));
  EXPECT_EQ(current(u"c"), "2024-05-21");
  EXPECT_EQ(logged(), "c input 0;");
  // The caption's year button shows the years; a year cell goes back one page down.
  click(find(u"c", u"div.year"));
  pump();
  EXPECT_EQ(mode("c"), "years");
  click(find(u"c", u"td[value='2026-05-21']"));
  pump();
  EXPECT_EQ(mode("c"), "months");
  EXPECT_EQ(date(u"c"), "2026-05-21");
  // Script values: a date text, a year and month alone, and texts that are no date.
  EXPECT_EQ(run("document.getElementById('c').value = '2023-07-04'; 1"), "1");
  EXPECT_EQ(date(u"c"), "2023-07-04");
  run("document.getElementById('c').value = '2024-02'");
  EXPECT_EQ(date(u"c"), "2024-02-00");
  for (const char* bad : {"'yesterday'", "'-99999999999-1-1'", "'2024-13-40'", "''"}) {
    run(std::string("document.getElementById('c').value = ") + bad);
    EXPECT_EQ(date(u"c"), "2024-02-00") << bad;
  }
}

}  // namespace
