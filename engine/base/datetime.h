// tool::datetime: a date and time as 100 ns ticks since 1 January 1601 (proleptic Gregorian), UTC
// unless converted to local time; its calendar parts and its ISO 8601 text.
#pragma once
#include <cstdint>
#include "base/slice.h"
#include "base/string.h"

namespace tool {

class datetime {
 public:
  static constexpr int64_t ticks_per_second = 10'000'000;
  static constexpr int64_t ticks_per_minute = 600'000'000;
  static constexpr int64_t ticks_per_day = 864'000'000'000;
  static constexpr int min_year = -29'000;
  static constexpr int max_year = 29'000;

  // ISO kind flags: what the text gave (the unit word of a date value).
  enum iso_kind : unsigned {
    has_date = 0x1,
    has_time = 0x2,
    has_seconds = 0x4,
    has_zone = 0x10,  // "Z" or an offset was given; the ticks are UTC
  };

  struct parts {
    int32_t year = 0;
    int32_t month = 0;  // 1 to 12
    int32_t day = 0;    // 1 to 31
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;
    int32_t microsecond = 0;
    int32_t nanosecond = 0;
    int32_t day_of_year = 0;  // 0-based
    int32_t weekday = 0;      // 0 Monday to 6 Sunday
  };

  int64_t ticks = 0;
  int64_t bias = 0;  // already added to ticks by a conversion to local time; 0 for UTC

  datetime() = default;
  explicit datetime(int64_t t, int64_t b = 0) : ticks(t), bias(b) {}

  static datetime now();
  // The local offset from UTC in effect now, in ticks.
  static int64_t local_bias();
  // The local offset from UTC in effect at a UTC date, in ticks (whole minutes).
  static int64_t local_bias_at(int64_t utc_ticks);
  // To local time at the offset of this date; applying it again changes nothing.
  void to_local();

  static bool is_leap_year(int year);
  static int days_in_month(int year, int month);

  // Out-of-range parts run on into the next larger unit. False for a year outside min_year to
  // max_year or a result beyond the 64-bit tick range.
  static bool from_parts(const parts& p, int64_t& ticks);
  static void split(int64_t ticks, parts& p);
  static bool make(int year, int month, int day, int hour, int minute, int second, datetime& out);
  parts split() const {
    parts p;
    split(ticks, p);
    return p;
  }

  // Each replaces one part and lets overflow roll over; false (unchanged) when the result is out
  // of range.
  bool set_second(int n);
  bool set_minute(int n);
  bool set_hour(int n);
  bool set_day(int n);
  bool set_year(int n);
  // A month count: 1 to 12 in the year; 13 is January of the next; 0 is December of the previous.
  bool set_month(int n);

  // On failure ticks, bias and flags are 0.
  static bool parse_iso(wchars text, datetime& out, unsigned& flags);
  static bool parse_iso(chars utf8, datetime& out, unsigned& flags);
  // A value with has_zone is written in local time with the offset of its own date.
  static ustring format_iso(int64_t ticks, unsigned flags);

  // "local", "utc"/"UTC" or [+|-]hours:minutes; anything else gives 0.
  static int64_t parse_offset(chars text);
};

}  // namespace tool
