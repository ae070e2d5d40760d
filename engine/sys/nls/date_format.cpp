/*
 * Formats a SYSTEMTIME as text by a picture, the caller's or the locale's. The exported calls
 * forward to date_text or time_text, which resolve the locale, check the arguments and choose the
 * picture. split then cuts it into fields and literal text, format_date or format_time writes the
 * pieces in order, and copy_out delivers the result or the size needed. Dates must be validated
 * before formatting, since month numbers index the name tables directly.
 */
#include "sys/nls/date_format.h"

#include <string>
#include <vector>

#include "sys/kernel/error.h"
#include "sys/nls/locale_data.h"

namespace {

// One piece of a picture: a run of one field letter, or literal text.
struct piece {
  char16_t letter = 0;  // 0: literal
  size_t count = 0;
  std::u16string text;
};

// Adjacent quoted and plain text end up in one literal piece: "d 'de' MMMM" gives d once, " de ",
// then M four times. drop_field relies on this, as it takes a single neighbour along.
std::vector<piece> split(const char16_t* picture, const char16_t* letters) {
  std::vector<piece> out;
  // The reference points into out and lasts until the next push_back, so text must be appended
  // before another piece is added.
  auto literal = [&]() -> std::u16string& {
    if (out.empty() || out.back().letter) out.push_back(piece{});
    return out.back().text;
  };
  for (const char16_t* p = picture; *p;) {
    if (*p == '\'') {
      ++p;
      std::u16string& text = literal();
      while (*p) {
        if (*p == '\'') {
          // Inside quotes a doubled quote stands for one: 'o''clock' gives o'clock. Reading p[1]
          // stays in bounds because *p is not the terminator.
          if (p[1] == '\'') {
            text += u'\'';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        text += *p++;
      }
      continue;
    }
    bool field = false;
    for (const char16_t* l = letters; *l; ++l) field |= *p == *l;
    if (!field) {
      literal() += *p++;
      continue;
    }
    piece f{*p, 0, {}};
    while (*p == f.letter) {
      ++f.count;
      ++p;
    }
    out.push_back(f);
  }
  return out;
}

// width is a minimum: 7 with width 2 gives "07", while 2024 keeps its four digits. The do loop
// makes 0 print as "0" instead of nothing.
std::u16string digits(unsigned v, size_t width) {
  std::u16string s;
  do {
    s.insert(s.begin(), char16_t('0' + v % 10));
    v /= 10;
  } while (v);
  while (s.size() < width) s.insert(s.begin(), u'0');
  return s;
}

bool leap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool valid_date(const SYSTEMTIME& t) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked here before it indexes days below.
  if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1) return false;
  return t.wDay <= days[t.wMonth - 1] + (t.wMonth == 2 && leap(t.wYear) ? 1 : 0);
}

bool valid_time(const SYSTEMTIME& t) {
  return t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000;
}

// 0 Sunday to 6 Saturday.
unsigned weekday(unsigned y, unsigned m, unsigned d) {
  static const unsigned t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as months of the year before, which puts the leap day at the end of
  // the counted year. For 1 January 2024, y becomes 2023, the sum is 2023 + 505 - 20 + 5 + 0 + 1 =
  // 2514, and 2514 % 7 = 1, Monday.
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

std::u16string format_date(const sys::nls::locale_data& d, const SYSTEMTIME& t, const char16_t* picture) {
  std::vector<piece> pieces = split(picture, u"dMyg");
  // Months next to a day number take their form in a date; alone, their name form.
  bool with_day = false;
  // Found before any output because the day may follow the month. "MMMM d" takes the in-date form
  // and "MMMM yyyy" the standalone one, which differ in languages that inflect month names; ddd
  // and dddd are weekday names and do not count.
  for (const piece& p : pieces) with_day |= p.letter == 'd' && p.count <= 2;
  std::u16string out;
  for (const piece& p : pieces) {
    switch (p.letter) {
      case 0:
        out += p.text;
        break;
      case 'd':
        if (p.count <= 2)
          out += digits(t.wDay, p.count);
        else if (p.count == 3)
          out += d.abbrev_days[weekday(t.wYear, t.wMonth, t.wDay)];
        else
          out += d.days[weekday(t.wYear, t.wMonth, t.wDay)];
        break;
      case 'M':
        if (p.count <= 2)
          out += digits(t.wMonth, p.count);
        else if (p.count == 3)
          out += (with_day ? d.abbrev_months : d.standalone_abbrev_months)[t.wMonth - 1];
        else
          out += (with_day ? d.months : d.standalone_months)[t.wMonth - 1];
        break;
      case 'y':
        // 2005 gives "5" for y, "05" for yy and "2005" for three or more.
        if (p.count == 1)
          out += digits(t.wYear % 100, 1);
        else if (p.count == 2)
          out += digits(t.wYear % 100, 2);
        else
          out += digits(t.wYear, 4);
        break;
      case 'g':
        out += d.era;
        break;
    }
  }
  return out;
}

// Drops field `letter` with the literal text that joins it to the field before it (or, when it
// comes first, to the one after it).
void drop_field(std::vector<piece>& pieces, char16_t letter) {
  // In "h:mm:ss tt", dropping s removes the second ":" with ss and leaves "h:mm tt"; in "tt h:mm",
  // dropping t takes the space after it. A field directly after another field also takes the
  // literal that follows.
  for (size_t i = 0; i < pieces.size();) {
    if (pieces[i].letter != letter) {
      ++i;
      continue;
    }
    size_t from = i, to = i + 1;
    if (i > 0 && !pieces[i - 1].letter)
      from = i - 1;
    else if (i + 1 < pieces.size() && !pieces[i + 1].letter)
      to = i + 2;
    pieces.erase(pieces.begin() + long(from), pieces.begin() + long(to));
    // What came after the erased pieces now starts at from, so the scan resumes there.
    i = from;
  }
}

std::u16string format_time(const sys::nls::locale_data& d, const SYSTEMTIME& t, const char16_t* picture,
                           DWORD flags) {
  std::vector<piece> pieces = split(picture, u"hHmst");
  if (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS)) drop_field(pieces, 's');
  if (flags & TIME_NOMINUTESORSECONDS) drop_field(pieces, 'm');
  if (flags & TIME_NOTIMEMARKER) drop_field(pieces, 't');
  const std::u16string& mark = t.wHour < 12 ? d.am : d.pm;
  std::u16string out;
  for (const piece& p : pieces) {
    // h is read as H, but the marker stays unless TIME_NOTIMEMARKER is set as well.
    char16_t letter = p.letter == 'h' && (flags & TIME_FORCE24HOURFORMAT) ? u'H' : p.letter;
    size_t width = p.count >= 2 ? 2 : 1;
    switch (letter) {
      case 0:
        out += p.text;
        break;
      case 'h':
        // Midnight and noon both print 12; 15 prints 3.
        out += digits(t.wHour % 12 == 0 ? 12 : t.wHour % 12, width);
        break;
      case 'H':
        out += digits(t.wHour, width);
        break;
      case 'm':
        out += digits(t.wMinute, width);
        break;
      case 's':
        out += digits(t.wSecond, width);
        break;
      case 't':
        out += p.count == 1 ? mark.substr(0, 1) : mark;
        break;
    }
  }
  return out;
}

// L is a locale name or identifier.
template <typename L>
int date_text(L locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out, int size) {
  char icu_id[sys::nls::icu_id_size];
  if (!sys::nls::icu_id_of(locale, icu_id, sizeof icu_id)) return 0;
  if (size < 0 || (size > 0 && !out)) return fail_with_error(ERROR_INVALID_PARAMETER);
  constexpr DWORD kinds = DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH | DATE_MONTHDAY;
  constexpr DWORD known = kinds | DATE_USE_ALT_CALENDAR | DATE_LTRREADING | DATE_RTLREADING |
                          DATE_AUTOLAYOUT | LOCALE_NOUSEROVERRIDE;
  DWORD kind = flags & kinds;
  // kind & (kind - 1) clears the lowest set bit, so it is nonzero when two kinds are given: 3 & 2
  // = 2, but 2 & 1 = 0. No kind at all falls through to the short date below.
  if ((flags & ~known) || (kind & (kind - 1)) || (format && kind)) return fail_with_error(ERROR_INVALID_FLAGS);
  SYSTEMTIME t;
  if (date)
    t = *date;
  else
    GetLocalTime(&t);
  if (!valid_date(t)) return fail_with_error(ERROR_INVALID_PARAMETER);
  const sys::nls::locale_data& d = sys::nls::data_of(icu_id);
  std::u16string picture = format                   ? std::u16string(format)
                           : kind == DATE_LONGDATE  ? d.long_date
                           : kind == DATE_YEARMONTH ? d.year_month
                           : kind == DATE_MONTHDAY  ? d.month_day
                                                    : d.short_date;
  std::u16string text = format_date(d, t, picture.c_str());
  return sys::nls::copy_out(text.c_str(), text.size(), out, size);
}

template <typename L>
int time_text(L locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out, int size) {
  char icu_id[sys::nls::icu_id_size];
  if (!sys::nls::icu_id_of(locale, icu_id, sizeof icu_id)) return 0;
  if (size < 0 || (size > 0 && !out)) return fail_with_error(ERROR_INVALID_PARAMETER);
  constexpr DWORD known = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER |
                          TIME_FORCE24HOURFORMAT | LOCALE_NOUSEROVERRIDE;
  // Unlike on the date side, a caller's picture is refused together with LOCALE_NOUSEROVERRIDE. It
  // may come with the TIME_ flags, because they edit the picture's fields.
  if ((flags & ~known) || (format && (flags & LOCALE_NOUSEROVERRIDE))) return fail_with_error(ERROR_INVALID_FLAGS);
  SYSTEMTIME t;
  if (time)
    t = *time;
  else
    GetLocalTime(&t);
  if (!valid_time(t)) return fail_with_error(ERROR_INVALID_PARAMETER);
  const sys::nls::locale_data& d = sys::nls::data_of(icu_id);
  std::u16string picture = format ? std::u16string(format) : d.time_format;
  std::u16string text = format_time(d, t, picture.c_str(), flags);
  return sys::nls::copy_out(text.c_str(), text.size(), out, size);
}

}  // namespace

int WINAPI GetDateFormatEx(LPCWSTR locale_name, DWORD flags, const SYSTEMTIME* date, LPCWSTR format,
                           LPWSTR out, int size, LPCWSTR calendar) {
  if (calendar) return fail_with_error(ERROR_INVALID_PARAMETER);
  // The argument's type picks the icu_id_of overload: a name here, where null is the user default,
  // and an identifier in the W form.
  return date_text(locale_name, flags, date, format, out, size);
}

int WINAPI GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out,
                          int size) {
  return date_text(locale, flags, date, format, out, size);
}

int WINAPI GetTimeFormatEx(LPCWSTR locale_name, DWORD flags, const SYSTEMTIME* time, LPCWSTR format,
                           LPWSTR out, int size) {
  return time_text(locale_name, flags, time, format, out, size);
}

int WINAPI GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out,
                          int size) {
  return time_text(locale, flags, time, format, out, size);
}
