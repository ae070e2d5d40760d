// Locale formatting: locale names to Windows locale identifiers, numbers, currency amounts, dates
// and times in a named locale through the system's national-language functions, the options of
// the number and currency inputs, locale facts and the locale-aware comparison. Every failure of
// the system degrades to a harmless result: the number text unchanged, an empty date or time, -2
// from a comparison.
#pragma once
#include <cstdint>
#include "base/datetime.h"
#include "base/slice.h"
#include "base/string.h"
#include "sys/wintypes.h"

namespace tool::locale {

// Options of number and currency formatting. Fields at their "unset" values take the built-in
// defaults when formatting: precision 2, leading zero 0 for numbers and 1 for currency, grouping
// 3, separators "." and ",", negative order 1 for numbers and 0 for currency, positive order 0.
struct number_format {
  int32_t precision = -1;
  int32_t leading_zero = 255;
  int32_t grouping = -1;
  ustring decimal_separator;
  ustring group_separator;
  int32_t negative_order = -1;
  int32_t positive_order = -1;
  ustring currency_symbol;  // used as it is
};

// The Windows identifier of a locale name: the system's own answer (0 for a name it rejects, which
// the formatting functions then refuse), or, where the system lacks that lookup, MLang's; the user
// default locale when neither answers. The empty name is the invariant locale.
LCID lcid_of(wchars locale_name);

// Null options: the locale's own conventions.
ustring format_number(wchars locale_name, wchars number, const number_format* options = nullptr);
ustring format_currency(wchars locale_name, wchars number, const number_format* options = nullptr);

// Reads the body of a map (no braces), e.g. "precision:3, decimal-sep:','"; every key absent from
// the text takes its default ("$", ".", ",", grouping 3, no leading zero, orders 0, precision 2).
// False, leaving `out` unchanged, when the text is not a map body.
bool parse_format_options(wchars text, number_format& out);

// Style "short" or empty: the short date; "long": the long date; anything else is a picture.
ustring format_date(wchars locale_name, const datetime& date, wchars style);
// Style "short" or empty: without seconds; "long": with seconds; anything else is a picture.
ustring format_time(wchars locale_name, const datetime& time, wchars style);
ustring format_date_picture(int64_t file_time, wchars picture, wchars locale_name);

enum date_time_style { SHORT_STYLE = 0, LONG_STYLE = 1 };
enum date_time_parts { DATE_PART = 1, TIME_PART = 2 };
// The date, then a space and the time, as the parts ask; at most 63 characters.
ustring format_date_time(int64_t file_time, int style, unsigned parts, wchars locale_name);

// 0 month-day-year, 1 day-month-year, 2 year-month-day, and the date separator's first character.
// False when the locale is unknown.
bool date_order(wchars locale_name, int& order, char16_t& separator);
// The clock (0 12-hour, 1 24-hour), whether the AM/PM mark precedes the time, and the marks.
bool time_conventions(wchars locale_name, int& clock_24, int& mark_first, ustring& am, ustring& pm);

// -1, 0 or 1 for less, equal and greater; -2 when the system rejects the locale or the flags
// (Windows comparison flags, low byte).
int compare(wchars a, wchars b, unsigned flags, wchars locale_name);

// The user's (or system's) ISO 639 language and ISO 3166 country, read once and cached for the
// process; false when the language is not known.
bool language_and_country(ustring& language, ustring& country, bool user = true);
void set_language_and_country(const ustring& language, const ustring& country);

}  // namespace tool::locale
