/*
 * Converts between instants, counted as seconds since 1970 or 100 ns ticks since 1601, and
 * calendar fields. A file time is split into UTC seconds and milliseconds, the zone's offset for
 * that instant is added when local time is wanted, and the day count becomes a date. Zone rules
 * come from the C library, so the entry points that need them call tzset before the first zone_at,
 * and daylight changes are found by probing instants.
 */
#include "sys/kernel/systime.h"

#include <time.h>

#include <cstring>
#include <utility>

#include "sys/kernel/clock.h"
#include "sys/kernel/error.h"

namespace {

constexpr int64_t k_ticks_per_second = 10'000'000;
constexpr int64_t k_ticks_per_ms = 10'000;
constexpr int64_t k_seconds_per_day = 86'400;
// Days from 1 January 1601 to 1 January 1970.
constexpr int64_t k_unix_epoch_days = 134'774;
constexpr int64_t k_unix_epoch_seconds = k_unix_epoch_days * k_seconds_per_day;
// The last whole year whose ticks stay below 2^63, so FileTimeToSystemTime accepts what
// SystemTimeToFileTime writes.
constexpr int k_max_year = 30827;

// Rounds down where C++ division rounds toward zero, so instants before 1970 land on the right
// day: -1 / 86400 gives -1, not 0.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Proleptic Gregorian calendar over days since 1 January 1970, counted in 400-year eras that start
// on 1 March so that the leap day falls at the end of each year.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months 10 and 11 of the year before.
  y -= m <= 2;
  const int64_t era = floor_div(y, 400);
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1 January 1970: era 4, year 369 of the era, day 306 of that year, so 584388 + 135080 -
  // 719468 = 0.
  return era * 146097 + int64_t(doe) - 719468;
}

void civil_from_days(int64_t days, int64_t& y, unsigned& m, unsigned& d) {
  days += 719468;
  const int64_t era = floor_div(days, 146097);
  const unsigned doe = unsigned(days - era * 146097);
  // Takes the leap days out before dividing by 365; the last term keeps day 146096, the era's
  // closing 29 February, in year 399 instead of 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = int64_t(yoe) + era * 400 + (m <= 2);
}

bool is_leap(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int month_days(int y, int m) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

// Fields of a time given as seconds since 1970 (as the zone sees them: UTC seconds plus the
// offset) and milliseconds.
void fill_systemtime(int64_t seconds, int ms, SYSTEMTIME& st) {
  int64_t days = floor_div(seconds, k_seconds_per_day);
  // Never negative, as days was rounded down: second -1 is day -1, 23:59:59.
  int64_t sod = seconds - days * k_seconds_per_day;
  int64_t y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  st.wYear = WORD(y);
  st.wMonth = WORD(m);
  st.wDay = WORD(d);
  st.wDayOfWeek = WORD(days + 4 - floor_div(days + 4, 7) * 7);  // 1970-01-01 was a Thursday
  st.wHour = WORD(sod / 3600);
  st.wMinute = WORD(sod / 60 % 60);
  st.wSecond = WORD(sod % 60);
  st.wMilliseconds = WORD(ms);
}

// UTC seconds since 1970 and the milliseconds of a file time.
void split_ticks(uint64_t ticks, int64_t& seconds, int& ms) {
  seconds = int64_t(ticks / k_ticks_per_second) - k_unix_epoch_seconds;
  ms = int(ticks % k_ticks_per_second / k_ticks_per_ms);
}

// The zone's view of an instant: its offset in seconds east of UTC and whether that is daylight time.
struct zone_state {
  long offset;
  bool daylight;
  char name[16];
};

zone_state zone_at(int64_t seconds) {
  time_t t = time_t(seconds);
  tm fields;
  zone_state z{0, false, "UTC"};
  if (!localtime_r(&t, &fields)) return z;
  z.offset = fields.tm_gmtoff;
  z.daylight = fields.tm_isdst > 0;
  if (fields.tm_zone) {
    std::strncpy(z.name, fields.tm_zone, sizeof z.name - 1);
    z.name[sizeof z.name - 1] = 0;
  }
  return z;
}

void local_systemtime(uint64_t ticks, SYSTEMTIME& st) {
  int64_t seconds;
  int ms;
  split_ticks(ticks, seconds, ms);
  // The offset is the one in force at that instant, so a January time converted in July gets the
  // January offset.
  fill_systemtime(seconds + zone_at(seconds).offset, ms, st);
}

void copy_name(WCHAR (&dst)[32], const char* src) {
  size_t i = 0;
  for (; src[i] && i < 31; ++i) dst[i] = WCHAR(static_cast<unsigned char>(src[i]));
  dst[i] = 0;
}

// The instant in (lo, hi] where the daylight flag changes, given that it differs at lo and hi.
int64_t find_change(int64_t lo, int64_t hi) {
  bool at_lo = zone_at(lo).daylight;
  // lo keeps the old flag and hi the new one until they are a second apart, about 24 halvings for
  // half a year.
  while (hi - lo > 1) {
    int64_t mid = lo + (hi - lo) / 2;
    (zone_at(mid).daylight == at_lo ? lo : hi) = mid;
  }
  return hi;
}

}  // namespace

void WINAPI GetSystemTime(LPSYSTEMTIME time) {
  if (!time) return;
  int64_t seconds;
  int ms;
  split_ticks(sys::wall_now_100ns(), seconds, ms);
  fill_systemtime(seconds, ms, *time);
}

void WINAPI GetLocalTime(LPSYSTEMTIME time) {
  if (!time) return;
  tzset();
  local_systemtime(sys::wall_now_100ns(), *time);
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  // The month must pass before month_days uses it as an array index.
  if (!st || !ft || st->wYear < 1601 || st->wYear > k_max_year || st->wMonth < 1 || st->wMonth > 12 ||
      st->wDay < 1 || st->wDay > month_days(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
      st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t days = days_from_civil(st->wYear, st->wMonth, st->wDay) + k_unix_epoch_days;
  int64_t seconds = days * k_seconds_per_day + st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
  uint64_t ticks = uint64_t(seconds) * k_ticks_per_second + uint64_t(st->wMilliseconds) * k_ticks_per_ms;
  ft->dwLowDateTime = DWORD(ticks);
  ft->dwHighDateTime = DWORD(ticks >> 32);
  return TRUE;
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  if (!ft || !st || (ft->dwHighDateTime & 0x80000000u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t seconds;
  int ms;
  split_ticks(uint64_t(ft->dwHighDateTime) << 32 | ft->dwLowDateTime, seconds, ms);
  fill_systemtime(seconds, ms, *st);
  return TRUE;
}

DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION zone) {
  if (!zone) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  tzset();  // localtime_r need not read TZ again on its own
  std::memset(zone, 0, sizeof *zone);
  int64_t now;
  int ms;
  split_ticks(sys::wall_now_100ns(), now, ms);
  zone_state current = zone_at(now);

  // The year's two halves: a zone with daylight time is in it in one of them.
  SYSTEMTIME today;
  fill_systemtime(now + current.offset, 0, today);
  // Midnights by the current offset, possibly off in the other half of the year; they only need to
  // fall on either side of a change.
  int64_t jan = (days_from_civil(today.wYear, 1, 1)) * k_seconds_per_day - current.offset;
  int64_t jul = (days_from_civil(today.wYear, 7, 1)) * k_seconds_per_day - current.offset;
  int64_t next_jan = (days_from_civil(today.wYear + 1, 1, 1)) * k_seconds_per_day - current.offset;
  // The current state comes first, so its name and offset win over a January or July probe of the
  // same kind.
  zone_state probes[3] = {current, zone_at(jan), zone_at(jul)};
  const zone_state* standard = nullptr;
  const zone_state* daylight = nullptr;
  for (const zone_state& z : probes) {
    if (!z.daylight && !standard) standard = &z;
    if (z.daylight && !daylight) daylight = &z;
  }
  if (!standard) standard = &current;

  // Seconds east become minutes to add: an offset of 3600 gives -60.
  zone->Bias = LONG(-standard->offset / 60);
  copy_name(zone->StandardName, standard->name);
  if (!daylight) {
    copy_name(zone->DaylightName, standard->name);
    return TIME_ZONE_ID_UNKNOWN;
  }
  zone->DaylightBias = LONG(-(daylight->offset - standard->offset) / 60);
  copy_name(zone->DaylightName, daylight->name);
  // A half with the same flag at both ends adds no date. Otherwise a change out of standard time
  // fills DaylightDate, and one out of daylight time StandardDate.
  for (auto [lo, hi] : {std::pair{jan, jul}, std::pair{jul, next_jan}}) {
    if (zone_at(lo).daylight == zone_at(hi).daylight) continue;
    int64_t change = find_change(lo, hi);
    // The second before the change supplies the old offset: a switch at 01:00 UTC from offset 3600
    // is recorded as 02:00, not 03:00.
    zone_state before = zone_at(change - 1);
    fill_systemtime(change + before.offset, 0, before.daylight ? zone->StandardDate : zone->DaylightDate);
  }
  return current.daylight ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

BOOL WINAPI SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* utc,
                                            LPSYSTEMTIME local) {
  FILETIME ft;
  // Going through a file time checks utc, a null pointer included, before local is written.
  if (zone || !local || !SystemTimeToFileTime(utc, &ft)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  tzset();
  local_systemtime(uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime, *local);
  return TRUE;
}
