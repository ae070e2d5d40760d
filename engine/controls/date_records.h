// What the calendar, date and time inputs share: the date and clock-time records they keep with
// their time zone, date texts ("today", "now", year-month[-day]), today and now in a zone, whether
// a date exists, the instant a day starts, locale names and facts, and the writer of escaped text
// into the UTF-8 markup of the calendar pages.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/datetime.h"
#include "base/string.h"
#include "controls/output_progress.h"

namespace html {

class element;

namespace behavior {

struct date_record {
  int32_t year = 0;  // 0 = not set
  int32_t month = 0;
  int32_t day = 0;
  int64_t zone = 0;  // added to a UTC instant to get the control's local time
};

struct clock_record {
  int32_t hour = -1;  // above 23 (unsigned) = not set
  int32_t minute = -1;
  int32_t second = -1;
  int64_t zone = 0;
};

// Up to three decimal numbers joined by the separator (each may have white space and a sign
// before it), as scanf reads "%d-%d-%d", but saturating instead of overflowing; answers how many.
int scan_numbers(tool::chars text, char separator, int32_t out[3]);

// Parses "today", "now" or year-month[-day] (trailing text after the day ignored); the day is 0
// for a year and month. Fields that were read are written even when the result is invalid.
bool parse_date_text(date_record& d, tool::chars text);
bool parse_date_text(date_record& d, tool::wchars text);
void today_in_zone(date_record& d);
void now_in_zone(clock_record& c);
bool date_exists(const date_record& d);
// The instant of 00:00 of the date at 1601-based ticks, without and with the zone applied.
int64_t midnight_of(const date_record& d);
int64_t start_of_day(const date_record& d);
// The date of an instant (ticks) after the zone is added.
date_record date_of(int64_t ticks, int64_t zone);

// Names and facts of the locale of a language.
tool::ustring month_name(const date_record& d, tool::wchars language);
tool::ustring month_abbreviation(int32_t year, int32_t month, tool::wchars language);
// The abbreviated name of a weekday, 0 Monday to 6 Sunday.
tool::ustring weekday_abbreviation(int32_t weekday, tool::wchars language);
// 0 Monday to 6 Sunday.
int32_t locale_first_weekday(tool::wchars language);
tool::ustring short_date_text(const date_record& d, tool::wchars language);

// Appends the text as UTF-8 with the markup characters escaped.
tool::array<uint8_t>& escape_html_text(tool::array<uint8_t>& out, tool::wchars text);
void append_ascii(tool::array<uint8_t>& out, const char* text);
// "%04u-%02u-%02u".
tool::string ymd_text(int32_t year, int32_t month, int32_t day);

}  // namespace behavior

}  // namespace html
