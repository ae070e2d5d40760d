/*
 * Checks conversions between calendar fields and 100 ns ticks, and local time under daylight
 * saving rules. The zone tests set TZ and replace the wall clock with a manual one, so "now" is a
 * chosen UTC moment and no result depends on the machine. Times are compared as text that includes
 * the weekday, so one comparison covers all the fields. The fixture puts back the zone and the
 * clock after each test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "sys/kernel/clock.h"
#include "sys/kernel/error.h"
#include "sys/kernel/systime.h"

namespace {

// In a POSIX zone string the offset is what gets added to local time to reach UTC, so -1 is one
// hour ahead. M3.5.0 is the last Sunday of March, at 02:00 when no hour is given; /3 sets the
// return to 03:00.
constexpr const char* k_central_europe = "CET-1CEST,M3.5.0,M10.5.0/3";
// Summer time runs from the first Sunday of October to the first Sunday of April, so it spans the
// new year.
constexpr const char* k_east_australia = "AEST-10AEDT,M10.1.0,M4.1.0/3";

// The high half is widened before the shift; shifting a 32-bit value by 32 is undefined.
uint64_t ticks_of(const FILETIME& ft) { return uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime; }
FILETIME filetime(uint64_t ticks) { return {DWORD(ticks), DWORD(ticks >> 32)}; }

// The weekday is left at 0 whatever the date, which works because the conversion to ticks ignores
// it.
uint64_t utc_ticks(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0) {
  SYSTEMTIME st{y, mo, 0, d, h, mi, 0, 0};
  FILETIME ft;
  EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
  return ticks_of(ft);
}

std::string text(const SYSTEMTIME& st) {
  char b[64];
  snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u:%02u.%03u w%u", st.wYear, st.wMonth, st.wDay, st.wHour,
           st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek);
  return b;
}

// Cuts each character to one byte, which is enough for the ASCII zone names used here.
std::string narrow(const WCHAR* w) {
  std::string s;
  while (*w) s += char(*w++);
  return s;
}

// Pins the process's zone and the wall clock for one test.
class ZoneTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (had_tz_)
      setenv("TZ", old_tz_.c_str(), 1);
    else
      unsetenv("TZ");
    // The C library keeps the zone it last read, so changing TZ is followed by tzset.
    tzset();
  }
  void zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  // These initializers run in order and copy the old zone before zone() can call setenv, which may
  // invalidate the pointer.
  const char* saved_ = getenv("TZ");
  bool had_tz_ = saved_ != nullptr;
  std::string old_tz_ = saved_ ? saved_ : "";
  // Declared before use_wall_, so the replacement ends before the clock it refers to is destroyed.
  sys::manual_clock wall_;
  sys::scoped_wall_clock use_wall_{wall_};
};

TEST(SystemTime, FileTimeConversionsRoundTrip) {
  // Ticks count from the start of 1601. The second row is the start of 1970 plus three days of
  // 864'000'000'000 ticks, which is 4 January, a Sunday. The last row is the final millisecond of
  // the highest year accepted. Weekdays are filled in so that the way back can be compared too.
  struct row {
    SYSTEMTIME st;
    uint64_t ticks;
  } rows[] = {
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},  // a Monday
      {{1970, 1, 0, 4, 0, 0, 0, 0}, 116'444'736'000'000'000 + 3 * 864'000'000'000},
      {{2024, 2, 4, 29, 12, 34, 56, 789}, 133'536'836'967'890'000},
      {{30827, 12, 5, 31, 23, 59, 59, 999}, 0x7FFF35F4F06C58F0},
  };
  for (const row& r : rows) {
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&r.st, &ft)) << text(r.st);
    EXPECT_EQ(ticks_of(ft), r.ticks) << text(r.st);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(text(back), text(r.st));
  }
}

TEST(SystemTime, OutOfRangeFieldsAreRefused) {
  // Each row breaks one limit: the years on either side of 1601 to 30827, months 0 and 13, days
  // that their month lacks, and each time field one past its end. Second 60 is refused, so there
  // are no leap seconds.
  SYSTEMTIME rows[] = {
      {1600, 12, 0, 31, 0, 0, 0, 0}, {30828, 1, 0, 1, 0, 0, 0, 0},   {2024, 0, 0, 1, 0, 0, 0, 0},
      {2024, 13, 0, 1, 0, 0, 0, 0},  {2023, 2, 0, 29, 0, 0, 0, 0},   {2024, 4, 0, 31, 0, 0, 0, 0},
      {2024, 1, 0, 0, 0, 0, 0, 0},   {2024, 1, 0, 1, 24, 0, 0, 0},   {2024, 1, 0, 1, 0, 60, 0, 0},
      {2024, 1, 0, 1, 0, 0, 60, 0},  {2024, 1, 0, 1, 0, 0, 0, 1000},
  };
  for (const SYSTEMTIME& st : rows) {
    FILETIME ft;
    // Cleared so that the code checked below cannot be left over from the previous row.
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << text(st);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // With the top bit set, the count is negative as a signed 64-bit number and is refused.
  FILETIME negative = filetime(0x8000000000000000);
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&negative, &st));
}

TEST_F(ZoneTest, SystemTimeReadsTheWallClock) {
  zone("UTC0");
  // 56'789'000 ticks are 5.6789 seconds. The expected .678 shows that part milliseconds are
  // dropped, not rounded.
  wall_.set_100ns(utc_ticks(2024, 2, 29, 12, 34) + 5'678'9000);
  SYSTEMTIME st;
  GetSystemTime(&st);
  EXPECT_EQ(text(st), "2024-02-29 12:34:05.678 w4");
}

// 10:00 UTC is 11:00 in January at one hour ahead and 12:00 in July at two.
TEST_F(ZoneTest, LocalTimeUsesTheOffsetInEffect) {
  zone(k_central_europe);
  SYSTEMTIME st;
  wall_.set_100ns(utc_ticks(2024, 1, 15, 10));
  GetLocalTime(&st);
  EXPECT_EQ(text(st), "2024-01-15 11:00:00.000 w1");
  wall_.set_100ns(utc_ticks(2024, 7, 15, 10));
  GetLocalTime(&st);
  EXPECT_EQ(text(st), "2024-07-15 12:00:00.000 w1");
}

// Bias is UTC minus local time in minutes, so zones east of Greenwich are negative, and the
// daylight bias is added to it in summer. The change dates are full dates in the year of "now",
// each in the local time before the change. In Australia, January is daylight time although that
// year's start date is in October. A zone without summer time has zero dates and one name for
// both.
TEST_F(ZoneTest, ZoneInformationFollowsTheRules) {
  struct row {
    const char* tz;
    WORD month;  // of "now"
    DWORD id;
    LONG bias, daylight_bias;
    const char *standard_name, *daylight_name;
    const char *daylight_date, *standard_date;
  } rows[] = {
      {k_central_europe, 1, TIME_ZONE_ID_STANDARD, -60, -60, "CET", "CEST", "2024-03-31 02:00:00.000 w0",
       "2024-10-27 03:00:00.000 w0"},
      {k_central_europe, 7, TIME_ZONE_ID_DAYLIGHT, -60, -60, "CET", "CEST", "2024-03-31 02:00:00.000 w0",
       "2024-10-27 03:00:00.000 w0"},
      {k_east_australia, 1, TIME_ZONE_ID_DAYLIGHT, -600, -60, "AEST", "AEDT", "2024-10-06 02:00:00.000 w0",
       "2024-04-07 03:00:00.000 w0"},
      {"EST5", 7, TIME_ZONE_ID_UNKNOWN, 300, 0, "EST", "EST", "0000-00-00 00:00:00.000 w0",
       "0000-00-00 00:00:00.000 w0"},
  };
  for (const row& r : rows) {
    zone(r.tz);
    // The middle of the month keeps "now" well away from the change dates.
    wall_.set_100ns(utc_ticks(2024, r.month, 15));
    TIME_ZONE_INFORMATION tzi;
    EXPECT_EQ(GetTimeZoneInformation(&tzi), r.id) << r.tz;
    EXPECT_EQ(tzi.Bias, r.bias) << r.tz;
    EXPECT_EQ(tzi.StandardBias, 0) << r.tz;
    EXPECT_EQ(tzi.DaylightBias, r.daylight_bias) << r.tz;
    EXPECT_EQ(narrow(tzi.StandardName), r.standard_name);
    EXPECT_EQ(narrow(tzi.DaylightName), r.daylight_name);
    EXPECT_EQ(text(tzi.DaylightDate), r.daylight_date) << r.tz;
    EXPECT_EQ(text(tzi.StandardDate), r.standard_date) << r.tz;
  }
}

TEST_F(ZoneTest, SpecificLocalTimeUsesTheOffsetOfThatDate) {
  zone(k_central_europe);
  wall_.set_100ns(utc_ticks(2024, 1, 15));  // now is winter; the dates below are not
  // The inputs are UTC, and both changes fall at 01:00 UTC. In March, 00:59 gives 01:59 and 01:00
  // gives 03:00, skipping an hour. In October, 00:59 gives 02:59 and 01:00 gives 02:00, so local
  // time steps back.
  struct row {
    WORD month, day, hour, minute;
    const char* local;
  } rows[] = {
      {1, 2, 10, 0, "2024-01-02 11:00:00.000 w2"},  {7, 1, 10, 0, "2024-07-01 12:00:00.000 w1"},
      {3, 31, 0, 59, "2024-03-31 01:59:00.000 w0"},  // the minute before the change
      {3, 31, 1, 0, "2024-03-31 03:00:00.000 w0"},  {10, 27, 0, 59, "2024-10-27 02:59:00.000 w0"},
      {10, 27, 1, 0, "2024-10-27 02:00:00.000 w0"},
  };
  for (const row& r : rows) {
    SYSTEMTIME utc{2024, r.month, 0, r.day, r.hour, r.minute, 0, 0}, local;
    // A null zone means the process's own zone, the one set through TZ.
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
    EXPECT_EQ(text(local), r.local);
  }
  TIME_ZONE_INFORMATION other{};
  SYSTEMTIME utc{2024, 1, 0, 1, 0, 0, 0, 0}, local;
  // A zone passed in by the caller is refused here with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(&other, &utc, &local));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
