/*
 * Converts between counts of 100 ns ticks from 1 January 1601 and calendar parts, local time and
 * ISO 8601 text. split and from_parts are the core: the setters split the ticks, change a part and
 * join them again, and a day or time part beyond its range carries into the next. parse_iso
 * gathers parts and joins them with from_parts, while format_iso starts from split. The current
 * time and the zone offsets come from the system, with offsets counted east of UTC.
 */
#include "base/datetime.h"

#include <cstdio>
#include <cstdlib>

#include "base/decimal.h"
#include "base/utf.h"
#include "sys/kernel/systime.h"

namespace tool {
namespace {

constexpr int32_t k_days_before_month[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
// Day numbers: 1 January of year 0 is 0 before the epoch shift; 1 January 1601 is 584,754.
constexpr int64_t k_epoch_day = 584'754;
// The day number of a time without a date.
constexpr int64_t k_no_date_day = -584'755;

// C++ division truncates toward zero, which is wrong for dates before the epoch: -1 / 4 is 0,
// while this gives -1, and floor_mod(-1, 7) gives 6.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

// a += b * c without overflow, else false.
bool add_product(int64_t& a, int64_t b, int64_t c) {
  int64_t p;
  return !__builtin_mul_overflow(b, c, &p) && !__builtin_add_overflow(a, p, &a);
}

int64_t filetime_ticks(const FILETIME& ft) {
  return int64_t(uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime);
}

}  // namespace

datetime datetime::now() {
  SYSTEMTIME st;
  FILETIME ft;
  GetSystemTime(&st);
  return SystemTimeToFileTime(&st, &ft) ? datetime(filetime_ticks(ft)) : datetime();
}

int64_t datetime::local_bias() {
  TIME_ZONE_INFORMATION tz;
  DWORD id = GetTimeZoneInformation(&tz);
  if (id == TIME_ZONE_ID_INVALID) return 0;
  // Windows defines its bias as UTC minus local time, so the signs are turned. A Bias of -60 with
  // a DaylightBias of -60 gives 120 minutes east in summer.
  int64_t minutes = -int64_t(tz.Bias);
  if (id == TIME_ZONE_ID_STANDARD) minutes -= tz.StandardBias;
  if (id == TIME_ZONE_ID_DAYLIGHT) minutes -= tz.DaylightBias;
  return minutes * ticks_per_minute;
}

int64_t datetime::local_bias_at(int64_t utc_ticks) {
  // Dates the system cannot convert (before 1601 or near the end of its range) take today's offset.
  if (utc_ticks < 0) return local_bias();
  FILETIME ft{DWORD(uint64_t(utc_ticks)), DWORD(uint64_t(utc_ticks) >> 32)};
  SYSTEMTIME utc, local;
  FILETIME local_ft;
  // The UTC side goes through SYSTEMTIME and back as well. That type stops at milliseconds, so
  // both sides lose the same finer ticks and their difference is purely the offset.
  if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) ||
      !SystemTimeToFileTime(&utc, &ft) || !SystemTimeToFileTime(&local, &local_ft))
    return local_bias();
  // Whole minutes, as the system's biases are: a historical offset in seconds would otherwise shift
  // the written time away from the offset written beside it.
  return (filetime_ticks(local_ft) - filetime_ticks(ft)) / ticks_per_minute * ticks_per_minute;
}

void datetime::to_local() {
  // Returns to UTC first, so calling this on a time that is already local does not add the offset
  // twice.
  ticks -= bias;
  bias = local_bias_at(ticks);
  ticks += bias;
}

bool datetime::is_leap_year(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int datetime::days_in_month(int year, int month) {
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return is_leap_year(year) ? 29 : 28;
    default:
      return 0;
  }
}

bool datetime::from_parts(const parts& p, int64_t& out) {
  if (p.year < min_year || p.year > max_year) return false;
  // The month is clamped, not carried, because it indexes the table below; set_month does its own
  // carrying before it gets here.
  int month = p.month < 1 ? 1 : p.month > 12 ? 12 : p.month;
  int64_t y = p.year;
  int64_t day;
  // A time without a date is placed on the day before 1 January of year 0, which split reads back
  // as 31 December of year -1.
  if (p.year == 0 && p.month == 0 && p.day == 0) {
    day = k_no_date_day;
  } else {
    // Floor division keeps the leap-day count right for years before 0.
    day = k_days_before_month[month - 1] + 365 * y + floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400);
    // With month 0 the epoch shift is skipped and the result is a plain length of time: day 5 with
    // year 0 gives exactly five days of ticks.
    if (p.month != 0) {
      // The year's own leap day is already in the sum, so January and February take it back. For 1
      // January 1601 the sum is 584,753, the day adds 1 and the epoch shift brings it to 0.
      if (is_leap_year(p.year) && month <= 2) --day;
      day -= k_epoch_day;
    }
  }
  // The parts carry into each other linearly; nanoseconds round to the nearest 100 ns.
  int64_t t = 0;
  bool ok = add_product(t, day, ticks_per_day) && add_product(t, p.day, ticks_per_day) &&
            add_product(t, p.hour, 3600 * ticks_per_second) && add_product(t, p.minute, ticks_per_minute) &&
            add_product(t, p.second, ticks_per_second) && add_product(t, p.millisecond, 10'000) &&
            add_product(t, p.microsecond, 10) && add_product(t, (int64_t(p.nanosecond) + 50) / 100, 1);
  // After an overflow t holds a wrapped value, so out is written on success alone.
  if (ok) out = t;
  return ok;
}

void datetime::split(int64_t t, parts& p) {
  p = parts();
  int64_t days = floor_div(t, ticks_per_day);
  // Flooring the day count keeps the time of day at 0 or above for ticks before 1601 too.
  int64_t tod = t - days * ticks_per_day;
  // 584,752 is a multiple of 7, so 1 January 1601, a Monday, gives 0 and a Sunday gives 6.
  p.weekday = int32_t(floor_mod(days + 584'752, 7));

  // From here the day number is narrowed to cycle, century, four-year block and year. Day 0 of
  // 1601 gives n = 584,754, c = 366, f = 0, e = 0 and g = 366, then h = 1 and g = 0, so the year
  // is 1600 + 1.
  int64_t n = days + k_epoch_day;
  int64_t c = floor_mod(n, 146'097);  // day in the 400-year cycle
  // The cycle's first century has 36,525 days and the others 36,524; subtracting 1 puts the extra
  // day in the first. Day 0 stays there because -1 / 36,524 truncates to 0.
  int64_t f = (c - 1) / 36'524;       // century in the cycle
  int64_t d = (c - 1) % 36'524;
  int64_t e = f != 0 ? (d + 1) / 1'461 : c / 1'461;  // four-year block in the century
  int64_t g = f != 0 ? (e == 0 ? d : (d + 1) % 1'461) : c % 1'461;
  bool short_block = e == 0 && f != 0;  // a century's first block has no leap year
  int64_t h;
  if (short_block) {
    h = g / 365;
    g %= 365;
  } else {
    // The first year of a normal block has 366 days, so g from 0 to 365 belongs to it and 366
    // starts the second year.
    h = (g - 1) / 365;
    if (h != 0) g = (g - 1) % 365;
  }
  p.year = int32_t(400 * floor_div(n, 146'097) + 100 * f + 4 * e + h);
  // Counted from 0, so 1 January is day 0.
  p.day_of_year = int32_t(g);

  bool leap = h == 0 && !short_block;
  // Day 59, counted from 0, is 29 February in a leap year. Later days are moved back by one below,
  // so the table for ordinary years fits them.
  if (leap && g == 59) {
    p.month = 2;
    p.day = 29;
  } else {
    int64_t k = (leap && g > 59 ? g - 1 : g) + 1;
    // A first guess that cannot overshoot, since no month is longer than 31 days; the loop then
    // steps forward to the right month.
    int m = int(k / 32) + 1;
    while (m < 12 && k_days_before_month[m] < k) ++m;
    p.month = m;
    p.day = int32_t(k - k_days_before_month[m - 1]);
  }

  int64_t seconds = tod / ticks_per_second;
  p.hour = int32_t(seconds / 3600);
  p.minute = int32_t(seconds / 60 % 60);
  p.second = int32_t(seconds % 60);
  // The rest of the second in 100 ns units: 1,234,567 splits into 123 ms, 456 microseconds and 700
  // ns.
  int64_t r = tod % ticks_per_second;
  p.nanosecond = int32_t(r % 10 * 100);
  p.microsecond = int32_t(r / 10 % 1000);
  p.millisecond = int32_t(r / 10'000);
}

// Parts are not checked against the calendar: 31 April gives 1 May. A year outside the limits or
// an overflow returns false and leaves out alone.
bool datetime::make(int year, int month, int day, int hour, int minute, int second, datetime& out) {
  parts p;
  p.year = year;
  p.month = month;
  p.day = day;
  p.hour = hour;
  p.minute = minute;
  p.second = second;
  int64_t t;
  if (!from_parts(p, t)) return false;
  out = datetime(t);
  return true;
}

namespace {

// When the changed parts cannot be joined, ticks keeps its old value, because from_parts writes
// its result on success alone.
template <typename F>
bool change_part(int64_t& ticks, F change) {
  datetime::parts p;
  datetime::split(ticks, p);
  change(p);
  return datetime::from_parts(p, ticks);
}

}  // namespace

bool datetime::set_second(int n) {
  return change_part(ticks, [n](parts& p) { p.second = n; });
}
bool datetime::set_minute(int n) {
  return change_part(ticks, [n](parts& p) { p.minute = n; });
}
bool datetime::set_hour(int n) {
  return change_part(ticks, [n](parts& p) { p.hour = n; });
}
bool datetime::set_day(int n) {
  return change_part(ticks, [n](parts& p) { p.day = n; });
}
// The day is kept as it is and may carry: 29 February moved to 2023 becomes 1 March.
bool datetime::set_year(int n) {
  return change_part(ticks, [n](parts& p) { p.year = n; });
}

bool datetime::set_month(int n) {
  return change_part(ticks, [n](parts& p) {
    // Floor division so that a remainder of 0 (and counts below 1) land in the year before.
    int64_t m = int64_t(n) - 1;
    p.year = int32_t(p.year + floor_div(m, 12));
    p.month = int32_t(floor_mod(m, 12) + 1);
  });
}

namespace {

// The reader of ISO 8601 text; every step consumes what it accepts.
class iso_reader {
 public:
  explicit iso_reader(chars text) : t_(text) {}

  bool at_end() const { return t_.length == 0; }
  bool at(char c) const { return t_.length && t_.start[0] == c; }
  bool at_zone_letter() const { return at('Z') || at('z'); }
  bool at_sign() const { return at('+') || at('-'); }
  bool eat(char c) {
    if (!at(c)) return false;
    ++t_;
    return true;
  }
  bool number(int32_t& v) {
    uint64_t n;
    if (!scan_digits(t_, n) || n > uint64_t(INT32_MAX)) return false;
    v = int32_t(n);
    return true;
  }
  // Reads seconds with a fraction as whole milliseconds and splits them: "5.25" becomes 5250, then
  // 5 s and 250 ms.
  bool seconds(int32_t& second, int32_t& millisecond) {
    decimal d;
    int64_t ms;
    if (!scan_decimal(t_, d) || !d.scaled(3, ms) || ms / 1000 > INT32_MAX || ms / 1000 < INT32_MIN)
      return false;
    second = int32_t(ms / 1000);
    millisecond = int32_t(ms % 1000);
    return true;
  }
  // [+|-]hours[:minutes] up to the end of the text, in ticks east of UTC.
  bool offset(int64_t& ticks) {
    bool negative = at('-');
    if (!at_sign()) return false;
    ++t_;
    int32_t hours = 0, minutes = 0;
    if (!number(hours)) return false;
    // After the hours the text must either end or go on with a colon and minutes that reach the
    // end.
    if (!at_end() && !(eat(':') && number(minutes) && at_end())) return false;
    int64_t t = minutes;
    if (!add_product(t, hours, 60) || __builtin_mul_overflow(t, datetime::ticks_per_minute, &t)) return false;
    ticks = negative ? -t : t;
    return true;
  }

 private:
  chars t_;
};

}  // namespace

bool datetime::parse_iso(chars text, datetime& out, unsigned& flags) {
  // Both outputs are reset first, so a failed parse leaves a default time and no flags.
  out = datetime();
  flags = 0;
  iso_reader r(trim(text));
  parts p;
  unsigned f = 0;
  int64_t zone = 0;
  bool time = false;

  int32_t first;
  if (!r.number(first)) return false;
  // The first number is an hour if a colon follows it and a year otherwise.
  if (r.at(':')) {
    p.hour = first;
    f = has_time;
    time = true;
  } else {
    if (!r.eat('-') || !r.number(p.month) || !r.eat('-') || !r.number(p.day)) return false;
    p.year = first;
    // month 0 or day 40 would roll into another date: such a text is no date
    if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > days_in_month(p.year, p.month)) return false;
    f = has_date;
    if (r.eat('T') || r.eat('t') || r.eat(' ')) {
      if (!r.number(p.hour)) return false;
      f = has_date | has_time;
      time = true;
    }
  }
  if (time) {
    if (!r.eat(':') || !r.number(p.minute)) return false;
    // Minutes are required but seconds are not: the end, a zone letter or a sign may follow the
    // minutes directly.
    if (!r.at_end() && !r.at_zone_letter() && !r.at_sign()) {
      if (!r.eat(':') || !r.seconds(p.second, p.millisecond)) return false;
      f |= has_seconds;
    }
  }
  if (r.at_zone_letter()) {  // anything after the letter is ignored
    f |= has_zone;
  } else if (!r.at_end()) {
    if (!r.offset(zone)) return false;
    f |= has_zone;
  }
  int64_t t;
  // An offset east of UTC is subtracted to reach UTC: 02:00+02:00 becomes 00:00. Without a zone
  // the written time is kept unshifted.
  if (!from_parts(p, t) || __builtin_sub_overflow(t, zone, &t)) return false;
  out = datetime(t);
  flags = f;
  return true;
}

bool datetime::parse_iso(wchars text, datetime& out, unsigned& flags) {
  return parse_iso(ustring_to_utf8(text)(), out, flags);
}

ustring datetime::format_iso(int64_t ticks, unsigned flags) {
  char zone[8] = "";
  // The ticks are moved to local time before split, so the printed time agrees with the offset
  // printed after it.
  if (flags & has_zone) {
    datetime local(ticks);
    local.to_local();
    ticks = local.ticks;
    int64_t minutes = local.bias / ticks_per_minute;
    int64_t a = minutes < 0 ? -minutes : minutes;
    // Both remainders are below 60, so the text is six characters and a terminator, within the
    // buffer.
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", minutes < 0 ? '-' : '+', int(a / 60 % 60), int(a % 60));
  }
  parts p;
  split(ticks, p);
  char b[96];
  switch (flags & 0xF) {
    case has_time:
      std::snprintf(b, sizeof b, "%02d:%02d%s", p.hour, p.minute, zone);
      break;
    case has_date | has_time:
      std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d%s", p.year, p.month, p.day, p.hour, p.minute, zone);
      break;
    case has_time | has_seconds:
      std::snprintf(b, sizeof b, "%02d:%02d:%02d%s", p.hour, p.minute, p.second, zone);
      break;
    case has_date | has_time | has_seconds:
      std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d%s", p.year, p.month, p.day, p.hour, p.minute,
                    p.second, zone);
      break;
    // Flag combinations not listed above, such as a date alone, are written as a date.
    default:
      std::snprintf(b, sizeof b, "%04d-%02d-%02d%s", p.year, p.month, p.day, zone);
      break;
  }
  return utf8_to_ustring(chars(b));
}

int64_t datetime::parse_offset(chars text) {
  if (text == chars("local")) return local_bias();
  if (text == chars("utc") || text == chars("UTC")) return 0;
  bool negative = text.length && text.start[0] == '-';
  if (text.length && (text.start[0] == '+' || text.start[0] == '-')) ++text;
  uint64_t hours, minutes;
  // Unlike the ISO reader, this needs the minutes. Malformed text gives 0, the same as UTC, so a
  // caller cannot tell them apart.
  if (!scan_digits(text, hours) || !text.length || text.start[0] != ':') return 0;
  ++text;
  if (!scan_digits(text, minutes) || text.length || hours > 1'000'000 || minutes > 1'000'000) return 0;
  // The limits above keep this product well inside 64 bits. "-05:30" gives 330 minutes, negated
  // below.
  int64_t ticks = int64_t(hours * 60 + minutes) * ticks_per_minute;
  return negative ? -ticks : ticks;
}

}  // namespace tool
