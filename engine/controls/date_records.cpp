/*
 * Turns date texts, instants and locale data into the plain records and strings that date controls
 * work with, and back. Local time is had by adding the zone to a UTC instant before it is split
 * into fields, and an instant by subtracting it again, so a record's zone must be set before today
 * or now is asked for. Whether a date is real is settled by a round trip through the datetime
 * type, not by a table of month lengths.
 */
#include "controls/date_records.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "base/locale.h"
#include "sys/nls/locale_info.h"

namespace html {
namespace behavior {

// The separator must follow the digits directly, while white space may stand before a number.
// Reading stops at the first piece that doesn't fit: "2024- 3-x" gives 2024 and 3 and answers 2.
// Entries past the answer are left as the caller set them.
int scan_numbers(tool::chars t, char separator, int32_t out[3]) {
  size_t i = 0;
  int n = 0;
  while (n < 3) {
    if (n > 0) {
      if (i >= t.length || t[i] != separator) break;
      ++i;
    }
    while (i < t.length && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < t.length && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    int64_t v = 0;
    size_t digits = 0;
    // Capping after each digit keeps the 64-bit sum small however long the digit run is, and the
    // capped value can still be negated within 32 bits.
    for (; i < t.length && t[i] >= '0' && t[i] <= '9'; ++i, ++digits) v = std::min<int64_t>(v * 10 + (t[i] - '0'), INT32_MAX);
    if (!digits) break;
    out[n++] = int32_t(negative ? -v : v);
  }
  return n;
}

bool parse_date_text(date_record& d, tool::chars text) {
  d.day = 0;
  if (!text.length) return false;
  if (text == tool::chars("today") || text == tool::chars("now")) {
    today_in_zone(d);
    return true;
  }
  int32_t values[3] = {0, 0, 0};
  int n = scan_numbers(text, '-', values);
  int32_t y = values[0], m = values[1], day = values[2];
  if (n >= 1) d.year = y;
  if (n >= 2) d.month = m;
  if (n >= 3) d.day = day;
  // A year and month pass on the month's range alone, since with day 0 date_exists would refuse
  // them.
  if (n == 2) return m >= 1 && m <= 12;
  if (n == 3) return m >= 1 && m <= 12 && date_exists(d);
  return false;
}

bool parse_date_text(date_record& d, tool::wchars text) {
  tool::array<char> narrow;
  // A '?' is no digit, sign, space or hyphen, so a non-ASCII character ends the scan there.
  for (char16_t c : text) narrow.push(c < 0x80 ? char(c) : '?');
  return parse_date_text(d, tool::chars(narrow.head(), size_t(narrow.length())));
}

date_record date_of(int64_t ticks, int64_t zone) {
  tool::datetime::parts p;
  tool::datetime::split(ticks + zone, p);
  date_record d;
  d.year = p.year, d.month = p.month, d.day = p.day, d.zone = zone;
  return d;
}

void today_in_zone(date_record& d) {
  date_record t = date_of(tool::datetime::now().ticks, d.zone);
  d.year = t.year, d.month = t.month, d.day = t.day;
}

void now_in_zone(clock_record& c) {
  tool::datetime::parts p;
  tool::datetime::split(tool::datetime::now().ticks + c.zone, p);
  c.hour = p.hour, c.minute = p.minute, c.second = p.second;
}

int64_t midnight_of(const date_record& d) {
  tool::datetime t;
  // 0 is also the tick value of the first day of 1601, so callers that must notice a bad date ask
  // date_exists first.
  if (!tool::datetime::make(d.year, d.month, d.day, 0, 0, 0, t)) return 0;
  return t.ticks;
}

bool date_exists(const date_record& d) {
  if (!d.year || !d.month || !d.day) return false;
  if (d.year < tool::datetime::min_year || d.year > tool::datetime::max_year) return false;
  tool::datetime t;
  if (!tool::datetime::make(d.year, d.month, d.day, 0, 0, 0, t)) return false;
  tool::datetime::parts p = t.split();
  // A date counts as real if its fields come back unchanged from the ticks.
  return p.day == d.day && p.month == d.month && p.year == d.year;
}

int64_t start_of_day(const date_record& d) { return midnight_of(d) - d.zone; }

tool::ustring month_name(const date_record& d, tool::wchars language) {
  date_record first = d;
  // Day 1 exists in each month, so a record with no day yet still gets its month name.
  first.day = 1;
  return tool::locale::format_date_picture(midnight_of(first), tool::wchars(u"MMMM", 4), language);
}

tool::ustring month_abbreviation(int32_t year, int32_t month, tool::wchars language) {
  date_record first{year, month, 1, 0};
  return tool::locale::format_date_picture(midnight_of(first), tool::wchars(u"MMM", 3), language);
}

tool::ustring weekday_abbreviation(int32_t weekday, tool::wchars language) {
  char16_t buf[32];
  LCID lcid = tool::locale::lcid_of(language);
  int n = GetLocaleInfoW(lcid, LOCALE_SABBREVDAYNAME1 + LCTYPE(weekday % 7), buf, 32);
  // The count includes the terminating null: 0 is a failure and 1 an empty name. The name is then
  // cut to three UTF-16 units.
  if (n <= 1) return tool::ustring();
  size_t len = std::min<size_t>(size_t(n - 1), 3);
  return tool::ustring(tool::wchars(buf, len));
}

int32_t locale_first_weekday(tool::wchars language) {
  char16_t buf[8];
  LCID lcid = tool::locale::lcid_of(language);
  if (GetLocaleInfoW(lcid, LOCALE_IFIRSTDAYOFWEEK, buf, 8) <= 0) return 0;
  int32_t n = buf[0] - u'0';
  return n >= 0 && n <= 6 ? n : 0;
}

tool::ustring short_date_text(const date_record& d, tool::wchars language) {
  return tool::locale::format_date(language, tool::datetime(midnight_of(d)), tool::wchars(u"short", 5));
}

tool::array<uint8_t>& escape_html_text(tool::array<uint8_t>& out, tool::wchars text) {
  auto put = [&](const char* s) {
    for (; *s; ++s) out.push(uint8_t(*s));
  };
  for (size_t i = 0; i < text.length; ++i) {
    uint32_t c = text[i];
    switch (c) {
      case u'"': put("&quot;"); continue;
      case u'&': put("&amp;"); continue;
      case u'\'': put("&apos;"); continue;
      case u'<': put("&lt;"); continue;
      case u'>': put("&gt;"); continue;
      default: break;
    }
    // A surrogate pair is one character: four bytes, not two three-byte halves.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as
      // F0 9F 98 80.
      uint32_t cp = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
      ++i;
      out.push(uint8_t(0xF0 | cp >> 18));
      out.push(uint8_t(0x80 | ((cp >> 12) & 0x3F)));
      out.push(uint8_t(0x80 | ((cp >> 6) & 0x3F)));
      out.push(uint8_t(0x80 | (cp & 0x3F)));
    } else if (c < 0x80) {
      out.push(uint8_t(c));
    } else if (c < 0x800) {
      out.push(uint8_t(0xC0 | c >> 6));
      out.push(uint8_t(0x80 | (c & 0x3F)));
    } else {
      out.push(uint8_t(0xE0 | c >> 12));
      out.push(uint8_t(0x80 | ((c >> 6) & 0x3F)));
      out.push(uint8_t(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

void append_ascii(tool::array<uint8_t>& out, const char* text) {
  for (; *text; ++text) out.push(uint8_t(*text));
}

tool::string ymd_text(int32_t year, int32_t month, int32_t day) {
  // Three unsigned numbers of up to ten digits, two hyphens and the null take 33 bytes at most.
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", unsigned(year), unsigned(month), unsigned(day));
  return tool::string(buf);
}

}  // namespace behavior
}  // namespace html
