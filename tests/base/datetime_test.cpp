/*
 * Checks dates held as 64-bit counts of 100-nanosecond ticks since 1601: ISO text in and out,
 * time-zone offsets, and the split into calendar parts and back. Tests whose results depend on the
 * zone or the current time use the Dates fixture, which fixes both; the DateParts tests are pure
 * calendar arithmetic and need neither. Most comparisons go through the text helpers, which split
 * the ticks and print the parts, so a failure shows a readable date.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "base/datetime.h"
#include "base/utf.h"
#include "sys/kernel/clock.h"
#include "sys/kernel/systime.h"

namespace {

using tool::datetime;

// In these rules the sign is reversed, so CET-1 is one hour ahead of UTC. M3.5.0 means the last
// Sunday of March and M10.5.0/3 the last Sunday of October at 3:00.
constexpr const char* k_central_europe = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* k_us_east = "EST5EDT,M3.2.0,M11.1.0";

std::string text(const datetime::parts& p) {
  char b[64];
  // The width of four includes a minus sign, which is why year -1 appears as "-001" in the
  // expected strings.
  snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day, p.hour, p.minute,
           p.second, p.millisecond);
  return b;
}
std::string text(int64_t ticks) { return text(datetime(ticks).split()); }
std::string narrow_date(const tool::ustring& s) { return std::string(tool::ustring_to_utf8(s).c_str()); }

// A refused date is reported as a test failure, but the function still returns whatever make left
// in dt.
int64_t utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  datetime dt;
  EXPECT_TRUE(datetime::make(y, mo, d, h, mi, s, dt));
  return dt.ticks;
}

// Pins the zone (by rule, so no time-zone database is needed) and the wall clock for one test.
class Dates : public ::testing::Test {
 protected:
  void SetUp() override { zone(k_central_europe); }
  void TearDown() override {
    if (saved_)
      setenv("TZ", old_tz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  void zone(const char* tz) {
    // The C library reads TZ again only when told to, so tzset must follow each change.
    setenv("TZ", tz, 1);
    tzset();
  }
  // The manual clock takes the same 100-nanosecond units and the same origin as datetime ticks.
  void now_is(int64_t ticks) { wall_.set_100ns(uint64_t(ticks)); }

  // Member initializers run before SetUp, so this still sees the TZ of the outer environment.
  // After the first setenv the pointer may be stale; TearDown uses it only to tell whether TZ was
  // set.
  const char* saved_ = getenv("TZ");
  // Copies the value while the pointer is still good, and must be declared after saved_ because it
  // reads it.
  std::string old_tz_ = saved_ ? saved_ : "";
  // A winter date, so the current offset in Central Europe is one hour unless a test moves the
  // clock.
  sys::manual_clock wall_{uint64_t(utc(2024, 1, 15, 12))};
  // Declared after wall_, so it is destroyed first and never outlives the clock it was given.
  sys::scoped_wall_clock use_wall_{wall_};
};

TEST_F(Dates, ParsesIsoText) {
  // The flags record what the text contained: 0x1 a date, 0x2 a time, 0x4 seconds, 0x10 a zone.
  // "2024-01-02T10:00+02:00" has all but seconds, hence 0x13, and its offset is subtracted to give
  // 08:00 UTC. A time alone lands on the day that year, month and day of zero produce.
  struct row {
    const char* text;
    unsigned flags;
    const char* utc;
  } rows[] = {
      {"2024-02-29", 0x1, "2024-02-29 00:00:00.000"},
      {"2024-01-02T10:00:00Z", 0x17, "2024-01-02 10:00:00.000"},
      {"2024-01-02T10:00+02:00", 0x13, "2024-01-02 08:00:00.000"},
      {"2024-01-02T10:00+02", 0x13, "2024-01-02 08:00:00.000"},
      {"2024-01-02T10:00-01:30", 0x13, "2024-01-02 11:30:00.000"},
      {"2024-01-02 10:00", 0x3, "2024-01-02 10:00:00.000"},
      {"  2024-01-02t10:00\t", 0x3, "2024-01-02 10:00:00.000"},
      {"2024-01-02Z", 0x11, "2024-01-02 00:00:00.000"},
      {"2024-01-02-05:00", 0x11, "2024-01-02 05:00:00.000"},
      {"2024-01-02T10:00:30.5+01:00", 0x17, "2024-01-02 09:00:30.500"},
      {"10:00zone", 0x12, "-001-12-31 10:00:00.000"},  // text after the letter is ignored
      {"12:00:07.25", 0x6, "-001-12-31 12:00:07.250"},
      {"12:00:00.29", 0x6, "-001-12-31 12:00:00.290"},  // single precision would give 289
      {"12:00:07.001", 0x6, "-001-12-31 12:00:07.001"},
      {"12:00:0.75e1", 0x6, "-001-12-31 12:00:07.500"},
  };
  for (const row& r : rows) {
    datetime dt;
    // A value the parser cannot produce here, so a result left unset would show.
    unsigned flags = 99;
    ASSERT_TRUE(datetime::parse_iso(tool::utf8_to_ustring(r.text)(), dt, flags)) << r.text;
    EXPECT_EQ(flags, r.flags) << r.text;
    EXPECT_EQ(text(dt.ticks), r.utc) << r.text;
    EXPECT_EQ(dt.bias, 0);
  }
}

TEST_F(Dates, RejectsMalformedAndAbsurdText) {
  // Several rows aim at integer overflow: 2147483648 does not fit an int, while 2147483647 does
  // and must be refused later, when it is used as a day, hour or offset.
  const char* rows[] = {
      "",
      "2024",
      "2024-01",
      "-2024-01-01",
      "2024-01-02T10:00+02:00x",
      "2024/01/02",
      "2024-01-02T10",
      "2024-01-02T",
      "10:",
      "10:00:",
      "10:00:xx",
      "10:00x",
      "2024-01-02 10:00 x",
      "29001-01-01",
      "99999999999-01-01",
      "2024-01-2147483648",
      "2024-01-02T10:00:1e300",
      "2024-01-02T10:00+2147483647:00",
      "2024-01-2147483647T2147483647:2147483647",
      // months outside 1-12 and days outside their month
      "2024-00-05",
      "2024-13-01",
      "2024-01-00",
      "2024-04-31",
      "2023-02-29",
      "2024-02-30",
  };
  for (const char* r : rows) {
    // Starts from non-zero values, so the checks below prove that a failed parse resets both
    // outputs instead of leaving them alone.
    datetime dt(123, 456);
    unsigned flags = 99;
    EXPECT_FALSE(datetime::parse_iso(tool::chars(r), dt, flags)) << r;
    EXPECT_EQ(dt.ticks, 0) << r;
    EXPECT_EQ(dt.bias, 0) << r;
    EXPECT_EQ(flags, 0u) << r;
  }
}

TEST_F(Dates, FormatsIsoTextWithTheOffsetOfItsOwnDate) {
  // Only text with a zone is shifted to local time and given an offset; the other rows come back
  // unshifted. The shift can change the day: 2024-07-02Z is 20:00 on 1 July in the eastern zone.
  // At the March change, 00:59Z prints as 01:59+01:00 and one minute later as 03:00+02:00.
  // Fractions of a second are cut, so 59.9 prints as 59.
  struct row {
    const char* tz;
    const char* in;
    const char* out;
  } rows[] = {
      {k_central_europe, "2024-02-29", "2024-02-29"},
      {k_central_europe, "10:30", "10:30"},
      {k_central_europe, "10:30:05", "10:30:05"},
      {k_central_europe, "2024-01-02T10:00", "2024-01-02T10:00"},
      {k_central_europe, "2024-01-02T10:00:59.9", "2024-01-02T10:00:59"},
      {k_central_europe, "2024-01-02T10:00:00Z", "2024-01-02T11:00:00+01:00"},
      // Now is January, but these dates are in summer time.
      {k_central_europe, "2024-07-01T10:00:00Z", "2024-07-01T12:00:00+02:00"},
      {k_central_europe, "2024-03-31T00:59Z", "2024-03-31T01:59+01:00"},
      {k_central_europe, "2024-03-31T01:00Z", "2024-03-31T03:00+02:00"},
      {k_us_east, "2024-01-02T10:00Z", "2024-01-02T05:00-05:00"},
      {k_us_east, "2024-07-02Z", "2024-07-01-04:00"},
      {"IST-5:30", "2024-07-02T00:00Z", "2024-07-02T05:30+05:30"},
  };
  for (const row& r : rows) {
    zone(r.tz);
    datetime dt;
    unsigned flags;
    ASSERT_TRUE(datetime::parse_iso(tool::chars(r.in), dt, flags)) << r.in;
    EXPECT_EQ(narrow_date(datetime::format_iso(dt.ticks, flags)), r.out) << r.in;
  }
  now_is(utc(2024, 7, 15));  // and the other way round
  zone(k_central_europe);
  // 0x13 asks for date, time and zone without seconds. A January date keeps +01:00 although the
  // clock now stands in July.
  EXPECT_EQ(narrow_date(datetime::format_iso(utc(2024, 1, 2, 10), 0x13)), "2024-01-02T11:00+01:00");
}

TEST_F(Dates, LocalBiasNowAndAtADate) {
  // local_bias follows the wall clock, while local_bias_at looks only at the date it is given;
  // moving the clock to July therefore changes the first and not the second.
  EXPECT_EQ(datetime::local_bias(), 60 * datetime::ticks_per_minute);
  EXPECT_EQ(datetime::local_bias_at(utc(2024, 7, 1)), 120 * datetime::ticks_per_minute);
  now_is(utc(2024, 7, 15));
  EXPECT_EQ(datetime::local_bias(), 120 * datetime::ticks_per_minute);
  EXPECT_EQ(datetime::local_bias_at(utc(2024, 1, 1)), 60 * datetime::ticks_per_minute);

  datetime summer(utc(2024, 7, 1, 10));
  summer.to_local();
  EXPECT_EQ(text(summer.ticks), "2024-07-01 12:00:00.000");
  EXPECT_EQ(summer.bias, 120 * datetime::ticks_per_minute);
  // Converting twice must not add the offset twice.
  summer.to_local();
  EXPECT_EQ(text(summer.ticks), "2024-07-01 12:00:00.000");

  // Dates the system cannot convert take today's offset.
  datetime early(utc(1500, 1, 1));
  early.to_local();
  // 120 minutes because the clock was moved to July above; in January the same date would get 60.
  EXPECT_EQ(early.bias, 120 * datetime::ticks_per_minute);
}

TEST_F(Dates, NowReadsTheWallClock) {
  now_is(utc(2024, 2, 29, 23, 59, 58) + 1234567);
  // 1234567 ticks are 123.4567 milliseconds, and the part below 123 milliseconds is dropped.
  EXPECT_EQ(datetime::now().ticks, utc(2024, 2, 29, 23, 59, 58) + 1230000);  // milliseconds kept
  EXPECT_EQ(datetime::now().bias, 0);
}

TEST_F(Dates, ParsesOffsets) {
  // Summer time makes "local" 120 minutes, which cannot be confused with the fixture's winter
  // offset.
  now_is(utc(2024, 7, 15));
  // Text that cannot be read gives 0, the same result as "utc", so callers cannot tell the two
  // apart. A colon is required: "05" gives 0, "5:00" gives 300 minutes.
  struct row {
    const char* text;
    int minutes;
  } rows[] = {
      {"local", 120},
      {"utc", 0},
      {"UTC", 0},
      {"+05:30", 330},
      {"-01:00", -60},
      {"5:00", 300},
      {"05", 0},
      {"05:00x", 0},
      {"Utc", 0},
      {"", 0},
      {"abc", 0},
      {"+:30", 0},
      {"99999999999999999999:00", 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(datetime::parse_offset(tool::chars(r.text)), r.minutes * datetime::ticks_per_minute) << r.text;
}

TEST(DateParts, SplitAgreesWithTheSystemCalendar) {
  // Every 97th day for 2,000 years from 1601, at a varying time of day.
  for (int64_t day = 0; day < 730'000; day += 97) {
    // The added seconds stay below one day and the added ticks below one second, so the day number
    // is not disturbed.
    int64_t ticks =
        day * datetime::ticks_per_day + (day % 86'400) * datetime::ticks_per_second + day % 10'000 * 1000;
    // FILETIME holds the same tick count, split into a low and a high 32-bit half.
    FILETIME ft{DWORD(ticks), DWORD(uint64_t(ticks) >> 32)};
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    datetime::parts p = datetime(ticks).split();
    ASSERT_EQ(text(p), text(datetime::parts{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond,
                                            st.wMilliseconds}))
        << ticks;
    // The system counts weekdays from Sunday and split from Monday: Sunday is 0 there and (0 + 6)
    // % 7 = 6 here.
    ASSERT_EQ(p.weekday, (st.wDayOfWeek + 6) % 7) << ticks;
    int64_t back;
    ASSERT_TRUE(datetime::from_parts(p, back));
    ASSERT_EQ(back, ticks);
  }
}

TEST(DateParts, RoundTripsAcrossTheWholeRange) {
  // Before 1601 and before year 0 too; the day of year counts from 0.
  for (int64_t day = -10'500'000; day < 10'000'000; day += 9'973) {
    // The odd 12,345 ticks, 1.2345 milliseconds, make the round trip depend on the parts below a
    // millisecond as well.
    int64_t ticks = day * datetime::ticks_per_day + 7 * 3600 * datetime::ticks_per_second + 12'345;
    datetime::parts p = datetime(ticks).split();
    int64_t back;
    ASSERT_TRUE(datetime::from_parts(p, back)) << ticks;
    ASSERT_EQ(back, ticks) << text(p);
    datetime::parts next = datetime(ticks + datetime::ticks_per_day).split();
    ASSERT_EQ(next.weekday, (p.weekday + 1) % 7);
    // The day of year either grows by one or returns to 0 together with a new year, which also
    // covers leap years without a table.
    ASSERT_TRUE(next.day_of_year == p.day_of_year + 1 || (next.day_of_year == 0 && next.year == p.year + 1))
        << text(p);
  }
  EXPECT_EQ(text(datetime(0).split()), "1601-01-01 00:00:00.000");
  EXPECT_EQ(datetime(0).split().weekday, 0);  // a Monday
  // Negative ticks must round down, not towards zero, or the last tick of 1600 would land in 1601.
  EXPECT_EQ(text(datetime(-1).split()), "1600-12-31 23:59:59.999");
}

TEST(DateParts, FromPartsCarriesRoundsAndRefuses) {
  auto ticks_of = [](datetime::parts p) {
    int64_t t = -1;
    EXPECT_TRUE(datetime::from_parts(p, t));
    return t;
  };
  int64_t base = utc(2024, 1, 31);
  // Nanoseconds are rounded to the nearest tick of 100: 49 adds nothing, 50 adds one tick. In the
  // row after these two, one microsecond adds 10.
  EXPECT_EQ(ticks_of({2024, 1, 31, 0, 0, 0, 0, 0, 49}), base);
  EXPECT_EQ(ticks_of({2024, 1, 31, 0, 0, 0, 0, 0, 50}), base + 1);
  EXPECT_EQ(ticks_of({2024, 1, 31, 0, 0, 0, 0, 1, 0}), base + 10);
  // Seconds and days past their end carry into the next unit, so second 60 and day 32 both reach 1
  // February.
  EXPECT_EQ(text(ticks_of({2024, 1, 31, 23, 59, 60})), "2024-02-01 00:00:00.000");
  EXPECT_EQ(text(ticks_of({2024, 1, 32})), "2024-02-01 00:00:00.000");
  EXPECT_EQ(text(ticks_of({2024, 13, 1})), "2024-12-01 00:00:00.000");  // months past 12 count as December
  EXPECT_EQ(text(ticks_of({0, 0, 0, 10, 30})), "-001-12-31 10:30:00.000");  // a time without a date
  EXPECT_EQ(text(ticks_of({-1, 12, 31})), "-001-12-31 00:00:00.000");

  datetime::parts refused[] = {
      {29'001, 1, 1},
      {-29'001, 1, 1},
      {-29'000, 1, 1},  // within the year range, but before what 64-bit ticks reach
      {29'000, 12, 31, 0, 0, 0, 0, 0, 0},
      {2024, 1, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
  };
  // With day 31 this row would be accepted, as the last check of this test shows; the huge day is
  // what pushes it out of range.
  refused[3].day = INT32_MAX;
  for (const datetime::parts& p : refused) {
    // Unlike parse_iso, from_parts leaves its output untouched on failure, and 77 makes that
    // visible.
    int64_t t = 77;
    EXPECT_FALSE(datetime::from_parts(p, t)) << text(p);
    EXPECT_EQ(t, 77);
  }
  datetime dt;
  EXPECT_FALSE(datetime::make(30'000, 1, 1, 0, 0, 0, dt));
  EXPECT_TRUE(datetime::make(29'000, 12, 31, 23, 59, 59, dt));
  EXPECT_EQ(text(dt.ticks), "29000-12-31 23:59:59.000");
}

TEST(DateParts, SettersRollOver) {
  // Setters roll over in both directions, months included: month 13 becomes January of the next
  // year, where from_parts would take it as December. February 2024 has 29 days, so day 31 in it
  // becomes 2 March.
  struct row {
    bool (datetime::*set)(int);
    int value;
    const char* result;
  } rows[] = {
      {&datetime::set_second, 60, "2024-01-31 10:21:00.000"},
      {&datetime::set_minute, -1, "2024-01-31 09:59:30.000"},
      {&datetime::set_hour, 24, "2024-02-01 00:20:30.000"},
      {&datetime::set_day, 30, "2024-01-30 10:20:30.000"},
      {&datetime::set_year, 2023, "2023-01-31 10:20:30.000"},
      {&datetime::set_month, 2, "2024-03-02 10:20:30.000"},  // 31 February runs on
      {&datetime::set_month, 12, "2024-12-31 10:20:30.000"},
      {&datetime::set_month, 13, "2025-01-31 10:20:30.000"},
      {&datetime::set_month, 0, "2023-12-31 10:20:30.000"},
  };
  for (const row& r : rows) {
    // Each row starts from a fresh date, so the setters do not build on one another.
    datetime dt(utc(2024, 1, 31, 10, 20, 30));
    EXPECT_TRUE((dt.*r.set)(r.value));
    EXPECT_EQ(text(dt.ticks), r.result) << r.value;
  }
  datetime dt(utc(2024, 1, 31));
  EXPECT_FALSE(dt.set_year(29'001));
  // A refused setter must leave the date as it was.
  EXPECT_EQ(dt.ticks, utc(2024, 1, 31));
}

TEST(DateParts, CalendarRules) {
  // Months outside 1 to 12 have 0 days instead of causing an error. The leap rule holds for
  // negative years too: -4 is a leap year, but -100 is not, being divisible by 100 and not by 400.
  struct row {
    int year, month, days;
  } rows[] = {{2000, 2, 29},  {1900, 2, 28}, {2024, 2, 29}, {2023, 2, 28}, {2024, 4, 30},
              {2024, 12, 31}, {2024, 13, 0}, {2024, 0, 0},  {-4, 2, 29},   {-100, 2, 28}};
  for (const row& r : rows)
    EXPECT_EQ(datetime::days_in_month(r.year, r.month), r.days) << r.year << "-" << r.month;
}

}  // namespace
