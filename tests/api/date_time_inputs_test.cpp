// Date and time inputs as a page meets them: captions in the order and clock of the element's
// language, stepping groups through the step requests, the popup calendar of the date input, and
// the values scripts read back.
#include <gtest/gtest.h>
#include "controls/date_records.h"
#include "controls/date_time_inputs.h"
#include "controls/input_parts.h"
#include "controls/masked_edit.h"
#include "dom/element_state.h"
#include "dom/tag_table.h"
#include "input_page.h"
#include "style/selectors/selector_query.h"

namespace {

using namespace html::behavior;

const char date_time_page[] = R"(<html><head><style>
  body { margin: 0; font-family: sans-serif; font-size: 16px }
  #log { display: none }
</style></head><body>
<input id=de type=date lang="de-DE" value="2024-05-17" timezone=utc><br>
<input id=us type=date lang="en-US" timezone=utc><br>
<input id=t24 type=time lang="de-DE" no-seconds value="09:05"><br>
<input id=t12 type=time lang="en-US" value="13:30:00"><br>
<input id=tdef type=time lang="de-DE" default-group=minute value="10:20:30"><br>
<input id=tstyled type=time lang="de-DE" style="-no-seconds: true; -default-group: minute" value="09:05"><br>
<input id=tbig type=time lang="de-DE" value="99999999999:5"><br>
<input id=tzbad type=date lang="de-DE" timezone="+x:30 garbage" value="2024-01-01"><br>
<div id=log></div>
<script>
  const log = document.getElementById("log");
  for (const id of ["de", "us", "t24", "t12"])
    document.getElementById(id).addEventListener("input", (e) => {
      if (e.target.id == id) log.textContent += id + " " + e.reason + ";";
    });
</script></body></html>)";

class DateTimeInputs : public test_api::InputPage {
 protected:
  void SetUp() override {
    InputPage::SetUp();
    open(date_time_page);
  }
  template <class C>
  C* control(const char16_t* id) {
    html::element* e = by_id(id);
    for (html::ctl* c = e ? e->behaviors.ptr() : nullptr; c; c = c->next.ptr())
      if (auto* m = dynamic_cast<C*>(c)) return m;
    return nullptr;
  }
  html::element* caption(const char16_t* id) { return first_child_tagged(by_id(id), html::TAG_CAPTION); }
  masked_edit_ctl* masked(const char16_t* id) {
    html::element* c = caption(id);
    for (html::ctl* x = c ? c->behaviors.ptr() : nullptr; x; x = x->next.ptr())
      if (auto* m = dynamic_cast<masked_edit_ctl*>(x)) return m;
    return nullptr;
  }
  std::string group(const char16_t* id, int i) {
    masked_edit_ctl* m = masked(id);
    return m ? std::string(tool::ustring_to_utf8(m->trimmed_text(m->group(i))()).c_str()) : "no caption";
  }
  std::string date(const char16_t* id) {
    const date_record& d = control<date_ctl>(id)->date();
    return ymd_text(d.year, d.month, d.day).c_str();
  }
  std::string clock(const char16_t* id) {
    const clock_record& t = control<time_ctl>(id)->time();
    char buf[32];
    snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
  }
  void select_group(const char16_t* id, int i) { call_part(v, caption(id), "selectGroup", {tool::value(i)}); }
};

TEST_F(DateTimeInputs, DatesShowInTheLocaleOrder) {
  EXPECT_EQ(text_of(caption(u"de")), "17.05.2024");
  EXPECT_FALSE(by_id(u"de")->get_state(true) & html::state_bits::INVALID);
  EXPECT_EQ(run("var d = document.getElementById('de').value; d.getUTCFullYear() + '-' + (d.getUTCMonth() + 1) + '-' + d.getUTCDate()"),
            "2024-5-17");
  // Without a value the field starts invalid; a complete date typed in clears that.
  EXPECT_TRUE(by_id(u"us")->get_state(true) & html::state_bits::INVALID);
  focus(by_id(u"us"));
  type(u"07042024");
  EXPECT_EQ(date(u"us"), "2024-07-04");
  EXPECT_FALSE(by_id(u"us")->get_state(true) & html::state_bits::INVALID);
  EXPECT_EQ(text_of(caption(u"us")).substr(0, 2), "07");
}

TEST_F(DateTimeInputs, DateGroupsStepThroughTheirRanges) {
  focus(by_id(u"de"));
  struct {
    const char* set;  // a value set first, as the caption's items
    int group;        // day 0, month 1, year 2 in this locale
    uint32_t key;
    const char* shown;
  } cases[] = {
      {"[17, 12, 2024]", 1, 265, "01"},    // month up from 12 gives 1, the year stays
      {"[31, 5, 2024]", 0, 265, "01"},     // day up from the last day of May
      {"[null, 2, 2024]", 0, 265, "29"},   // an empty day steps up to the month's last day
      {"[17, 5, 2024]", 2, 268, "0000"},   // Home: year 0
      {"[17, 5, 2024]", 2, 269, "9999"},   // End: year 9999
  };
  for (auto& c : cases) {
    run(std::string("document.getElementById('de').firstElementChild.value = ") + c.set);
    select_group(u"de", c.group);
    key(c.key);
    EXPECT_EQ(group(u"de", c.group), c.shown) << c.set << " " << c.key;
  }
  EXPECT_EQ(group(u"de", 2), "9999");
}

TEST_F(DateTimeInputs, PopupCalendarPicksAndEscapeRestores) {
  html::element* de = by_id(u"de");
  focus(de);
  logged();
  key(257);  // Enter opens the popup
  html::element* pop = first_child_tagged(de, html::TAG_POPUP);
  ASSERT_NE(pop, nullptr);
  html::element* cal = pop->first_element_child();
  ASSERT_NE(cal, nullptr);
  EXPECT_TRUE(pop->state & html::state_bits::POPUP);
  key(262);  // Right in the calendar: the next day, shown in the caption at once
  EXPECT_EQ(date(u"de"), "2024-05-18");
  key(256);  // Escape: closed, the opening date is back
  EXPECT_FALSE(pop->state & html::state_bits::POPUP);
  EXPECT_EQ(date(u"de"), "2024-05-17");
  EXPECT_EQ(text_of(caption(u"de")), "17.05.2024");
  logged();
  // A mouse pick closes the popup and posts one "input" with reason 0 from the date element.
  EXPECT_EQ(run("document.getElementById('de').xcall('showPopup'); 1"), "1");
  ASSERT_TRUE(pop->state & html::state_bits::POPUP);
  draw();
  html::element* cell = html::select_first_element(v, cal, tool::wchars(u"td[value='2024-05-23']", 22), false, false);
  ASSERT_NE(cell, nullptr);
  click(cell);
  EXPECT_EQ(date(u"de"), "2024-05-23");
  EXPECT_EQ(text_of(caption(u"de")), "23.05.2024");
  EXPECT_FALSE(pop->state & html::state_bits::POPUP);
  EXPECT_EQ(logged(), "de 0;");
  EXPECT_EQ(run("try { document.getElementById('de').xcall('showPopup', 1); 'taken' } catch (e) { 'refused' }"), "refused");
}

TEST_F(DateTimeInputs, TimesShowInTheLocaleClock) {
  EXPECT_EQ(text_of(caption(u"t24")), " 9:05");
  EXPECT_EQ(clock(u"t24"), "09:05:00");
  std::string t12 = text_of(caption(u"t12"));
  EXPECT_EQ(t12.substr(0, 8), " 1:30:00");
  EXPECT_NE(t12.find("PM"), std::string::npos);
  EXPECT_EQ(clock(u"t12"), "13:30:00");
  EXPECT_EQ(run("var d = document.getElementById('t12').value; typeof d == 'object' ? 'date' : typeof d"), "date");
  // 12 with the AM designator reads as hour 0.
  run("document.getElementById('t12').firstElementChild.value = [12, 15, 0, 'AM']");
  focus(by_id(u"t12"));
  key(262);
  EXPECT_EQ(clock(u"t12"), "00:15:00");
}

TEST_F(DateTimeInputs, TimeGroupsCarryIntoTheHour) {
  html::element* t = by_id(u"t24");
  focus(t);
  logged();
  struct {
    const char* set;
    int group;
    uint32_t key;
    const char* time;
  } cases[] = {
      {"[9, 59]", 1, 265, "10:00:00"},  // minute 59 up gives the next hour
      {"[23, 10]", 0, 265, "00:10:00"},
      {"[0, 10]", 0, 264, "23:10:00"},
      {"[7, 30]", 1, 269, "07:59:00"},
  };
  for (auto& c : cases) {
    run(std::string("document.getElementById('t24').firstElementChild.value = ") + c.set);
    select_group(u"t24", c.group);
    key(c.key);
    EXPECT_EQ(clock(u"t24"), c.time) << c.set;
  }
  // The plus button steps whichever group is current.
  select_group(u"t24", 1);
  click(child_if(t, 1, html::TAG_BUTTON));
  EXPECT_EQ(clock(u"t24"), "08:00:00");
  // "default-group" makes the minute current when the field gains the focus.
  focus(by_id(u"tdef"));
  EXPECT_EQ(masked(u"tdef")->current_group(), 1);
  // Both named by the style instead of attributes.
  EXPECT_EQ(text_of(caption(u"tstyled")), " 9:05");
  focus(by_id(u"tstyled"));
  EXPECT_EQ(masked(u"tstyled")->current_group(), 1);
}

TEST_F(DateTimeInputs, BadValuesGiveDefinedStates) {
  for (const char* bad : {"'garbage'", "5", "[1, 2]", "{x: 1}", "new Date(NaN)"}) {
    run(std::string("document.getElementById('de').value = ") + bad);
    EXPECT_TRUE(by_id(u"de")->get_state(true) & html::state_bits::INVALID) << bad;
    run(std::string("document.getElementById('t24').value = ") + bad);
    bool empty = false;
    control<time_ctl>(u"t24")->is_empty(by_id(u"t24"), empty);
    EXPECT_TRUE(empty) << bad;
  }
  // Numbers beyond any clock leave the time unset; a zone that is no offset counts as UTC.
  bool empty = false;
  control<time_ctl>(u"tbig")->is_empty(by_id(u"tbig"), empty);
  EXPECT_TRUE(empty);
  EXPECT_EQ(text_of(caption(u"tzbad")), "01.01.2024");
  EXPECT_EQ(run("document.getElementById('tzbad').value.getUTCHours()"), "0");
  // A caption value of the wrong shape reads as no date.
  run("document.getElementById('de').firstElementChild.value = 'x'");
  date_record d;
  EXPECT_FALSE(control<date_ctl>(u"de")->read_caption(v, by_id(u"de"), d));
}

}  // namespace
