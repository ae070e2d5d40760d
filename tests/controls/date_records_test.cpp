// The date helpers of the calendar, date and time inputs: element time zones, date texts, dates
// that exist, the instant a day starts in a zone, and escaping text into page markup.
#include "controls_fixture.h"
#include "controls/date_records.h"

namespace controls_test {
namespace {

using namespace html::behavior;

// These tests feed texts to the date helpers and compare the zone, date, instant or bytes that
// come back. Zones and instants are counted in ticks of 100 nanoseconds, so one hour is
// 36,000,000,000. The zone cases go through an element's attribute, while the others call the
// helpers directly.
class DateRecords : public ControlsTest {};

TEST_F(DateRecords, TimeZoneOfAnElement) {
  html::element* e = make(html::TAG_DIV, nullptr);
  uint32_t tz = tool::intern_symbol("timezone");
  // Read before the attribute exists, this is the default zone that "local" has to match at the
  // end.
  int64_t system = html::calendar_timezone_of(e);
  // An offset needs a sign, hours, a colon and minutes: "-03:30" is -3.5 hours, or
  // -126,000,000,000 ticks. Minutes above 59 carry over, so "+5:90" is 6.5 hours. Text that
  // doesn't fit, including hours too large to hold, yields zero rather than the default zone.
  struct {
    const char16_t* text;
    int64_t zone;
  } cases[] = {
      {u"-03:30", -126'000'000'000},
      {u"+0:0", 0},
      {u"+5:90", 6 * 36'000'000'000 + 18'000'000'000},
      {u"Local", 0},
      {u"utc", 0},
      {u"UTC+1", 0},
      {u"+5", 0},
      {u"05:30 ", 0},
      {u"99999999999999999999:1", 0},
      {u"--1:00", 0},
  };
  for (auto& c : cases) {
    e->attributes.set(tz, tool::ustring(c.text));
    EXPECT_EQ(html::calendar_timezone_of(e), c.zone) << tool::ustring_to_utf8(tool::ustring(c.text)()).c_str();
  }
  e->attributes.set(tz, tool::ustring(u"local"));
  EXPECT_EQ(html::calendar_timezone_of(e), system);
}

TEST_F(DateRecords, DateTexts) {
  // A rejected text still leaves the parts that were read, as "2024-02-30" does, so callers must
  // check the result before using the record. A month without a day is accepted with day 0, and a
  // year too large stops at 2147483647.
  struct {
    const char* text;
    bool valid;
    int32_t year, month, day;
  } cases[] = {
      {"2024-2", true, 2024, 2, 0},
      {"2024-02-30", false, 2024, 2, 30},
      {"2024-05-17T10:00", true, 2024, 5, 17},
      {"2023-02-29", false, 2023, 2, 29},
      {"2024-13-01", false, 2024, 13, 1},
      {"", false, 0, 0, 0},
      {"99999999999-1-1", false, 2147483647, 1, 1},
      {"-5-1-1", true, -5, 1, 1},
      {"2024", false, 2024, 0, 0},
      {"garbage", false, 0, 0, 0},
  };
  for (auto& c : cases) {
    date_record d;
    EXPECT_EQ(parse_date_text(d, tool::chars(c.text, strlen(c.text))), c.valid) << c.text;
    EXPECT_EQ(d.year, c.year) << c.text;
    EXPECT_EQ(d.month, c.month) << c.text;
    EXPECT_EQ(d.day, c.day) << c.text;
  }
  // "today" takes the record's zone: 23:30 UTC plus one hour is tomorrow.
  date_record utc, ahead;
  ahead.zone = 14 * 36'000'000'000;
  ASSERT_TRUE(parse_date_text(utc, tool::chars("today")));
  ASSERT_TRUE(parse_date_text(ahead, tool::chars("now")));
  // The days differ just when the run falls at 10:00 UTC or later, hence "not later" instead of
  // "earlier".
  EXPECT_LE(midnight_of(utc), midnight_of(ahead));
  EXPECT_FALSE(parse_date_text(utc, tool::chars("Today")));
}

TEST_F(DateRecords, DaysStartInTheirZone) {
  date_record d{2024, 5, 17, 2 * 36'000'000'000};
  tool::datetime expected;
  // Midnight on the 17th at two hours ahead is 22:00 UTC on the 16th. Converting back needs the
  // same zone, or the day would come out as 16.
  ASSERT_TRUE(tool::datetime::make(2024, 5, 16, 22, 0, 0, expected));
  EXPECT_EQ(start_of_day(d), expected.ticks);
  date_record back = date_of(start_of_day(d), d.zone);
  EXPECT_EQ(back.day, 17);
}

TEST_F(DateRecords, EscapedTextIsUtf8WithMarkupCharactersNamed) {
  tool::array<uint8_t> out;
  const char16_t text[] = u"<a href=\"x\">&'\u00e9\u20ac\U0001F600";
  escape_html_text(out, tool::wchars(text, std::char_traits<char16_t>::length(text)));
  // The output is bytes without a terminating zero, so the length has to be passed along.
  std::string got(reinterpret_cast<const char*>(out.head()), size_t(out.length()));
  // A character outside the basic plane is one four-byte sequence.
  EXPECT_EQ(got, "&lt;a href=&quot;x&quot;&gt;&amp;&apos;\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace controls_test
