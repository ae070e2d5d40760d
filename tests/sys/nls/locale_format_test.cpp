/*
 * Checks locale-dependent formatting and lookup against fixed expected texts, mostly as tables of
 * rows run through one loop. Small helpers wrap the number, currency, date and time calls into
 * functions that return a string, and the tests feed them a locale, flags and either the locale's
 * own format or an explicit record or picture. Other tests call the API directly to check returned
 * sizes, last-error codes and the mapping between names and identifiers. The default locale is
 * state that outlives a single call, so the test that changes it also has to put it back.
 */
#include <gtest/gtest.h>

#include <string>

#include "sys/kernel/error.h"
#include "sys/nls/date_format.h"
#include "sys/nls/locale.h"
#include "sys/nls/utf.h"
#include "sys/nls/locale_info.h"
#include "sys/nls/number_format.h"

namespace {

// Lets comparisons and SCOPED_TRACE work on std::string, which gtest prints as readable text.
std::string utf8(const std::u16string& s) { return sys::to_utf8(s); }

// Returns "<fail>" when the call gives 0. Success with an empty text is still distinct, because
// the returned count includes the terminator and is then 1. The last error is left for the caller
// to read. Results must fit in 256 units, or they too come back as "<fail>".
std::u16string number(const char16_t* locale, const char16_t* value, const NUMBERFMTW* f = nullptr) {
  char16_t buf[256];
  int n = GetNumberFormatEx(locale, 0, value, f, buf, 256);
  return n ? std::u16string(buf) : u"<fail>";
}

std::u16string currency(const char16_t* locale, const char16_t* value, const CURRENCYFMTW* f = nullptr) {
  char16_t buf[256];
  int n = GetCurrencyFormatEx(locale, 0, value, f, buf, 256);
  return n ? std::u16string(buf) : u"<fail>";
}

// With a null picture the flags choose the locale's own layout; with a picture, the layout flags
// must be left out.
std::u16string date(const char16_t* locale, DWORD flags, const SYSTEMTIME& t,
                    const char16_t* picture = nullptr) {
  char16_t buf[256];
  int n = GetDateFormatEx(locale, flags, &t, picture, buf, 256, nullptr);
  return n ? std::u16string(buf) : u"<fail>";
}

std::u16string time(const char16_t* locale, DWORD flags, const SYSTEMTIME& t,
                    const char16_t* picture = nullptr) {
  char16_t buf[256];
  int n = GetTimeFormatEx(locale, flags, &t, picture, buf, 256);
  return n ? std::u16string(buf) : u"<fail>";
}

// Thursday 7 March 2024, 14:05:09.
constexpr SYSTEMTIME k_afternoon = {2024, 3, 0, 7, 14, 5, 9, 0};
// The third field, the day of the week, is 0 (Sunday) in both constants although the date is a
// Thursday. Long dates are still expected to say Thursday, so the formatter has to work the day
// out from the date and ignore this field.
constexpr SYSTEMTIME k_morning = {2024, 3, 0, 7, 9, 5, 9, 0};

// What the Windows functions give for these locales (Windows 10 data).
TEST(LocaleFormatting, MatchesWindowsForTheCheckedLocales) {
  // One row per locale, all fed the same inputs, so differences come from locale data alone. The
  // yen has no decimals, so 1234.567 rounds to 1,235. The morning column shows the hour's width:
  // 9:05 for a one-digit hour picture, 09:05 for a two-digit one.
  const struct {
    const char16_t* locale;
    std::u16string number, negative, currency, negative_currency;
    std::u16string short_date, long_date, time, short_time, morning;
  } cases[] = {
      {u"en-US", u"1,234,567.57", u"-1,234.50", u"$1,234.57", u"($1,234.57)", u"3/7/2024",
       u"Thursday, March 7, 2024", u"2:05:09 PM", u"2:05 PM", u"9:05 AM"},
      {u"de-DE", u"1.234.567,57", u"-1.234,50", u"1.234,57 \u20AC", u"-1.234,57 \u20AC", u"07.03.2024",
       u"Donnerstag, 7. M\u00E4rz 2024", u"14:05:09", u"14:05", u"09:05"},
      {u"fr-FR", u"1\u202F234\u202F567,57", u"-1\u202F234,50", u"1\u202F234,57 \u20AC",
       u"-1\u202F234,57 \u20AC", u"07/03/2024", u"jeudi 7 mars 2024", u"14:05:09", u"14:05", u"09:05"},
      {u"ja-JP", u"1,234,567.57", u"-1,234.50", u"\u00A51,235", u"-\u00A51,235", u"2024/03/07",
       u"2024\u5E743\u67087\u65E5", u"14:05:09", u"14:05", u"9:05"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.locale));
    EXPECT_EQ(utf8(number(c.locale, u"1234567.567")), utf8(c.number));
    EXPECT_EQ(utf8(number(c.locale, u"-1234.5")), utf8(c.negative));
    EXPECT_EQ(utf8(currency(c.locale, u"1234.567")), utf8(c.currency));
    EXPECT_EQ(utf8(currency(c.locale, u"-1234.567")), utf8(c.negative_currency));
    EXPECT_EQ(utf8(date(c.locale, DATE_SHORTDATE, k_afternoon)), utf8(c.short_date));
    EXPECT_EQ(utf8(date(c.locale, DATE_LONGDATE, k_afternoon)), utf8(c.long_date));
    EXPECT_EQ(utf8(time(c.locale, 0, k_afternoon)), utf8(c.time));
    EXPECT_EQ(utf8(time(c.locale, TIME_NOSECONDS, k_afternoon)), utf8(c.short_time));
    EXPECT_EQ(utf8(time(c.locale, TIME_NOSECONDS, k_morning)), utf8(c.morning));
  }
}

// Names match without regard to case. A bare language such as "en" resolves to a full locale,
// 0x0409, unless LOCALE_ALLOW_NEUTRAL_NAMES asks for the neutral 0x0009. The empty name is the
// invariant locale, not an error, while unknown, malformed or extended names give 0.
TEST(LocaleNames, MapNamesAndIdentifiers) {
  const struct {
    const char16_t* name;
    DWORD flags;
    LCID lcid;
  } cases[] = {
      {u"en-US", 0, 0x0409},
      {u"de-DE", 0, 0x0407},
      {u"fr-FR", 0, 0x040C},
      {u"ja-JP", 0, 0x0411},
      {u"EN-us", 0, 0x0409},
      {u"", 0, LOCALE_INVARIANT},
      {u"en", 0, 0x0409},
      {u"en", LOCALE_ALLOW_NEUTRAL_NAMES, 0x0009},
      {u"xx-XX", 0, 0},
      {u"en US", 0, 0},
      {u"en-US-u-co-phonebk", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.name));
    EXPECT_EQ(LocaleNameToLCID(c.name, c.flags), c.lcid);
  }
  char16_t name[LOCALE_NAME_MAX_LENGTH];
  EXPECT_EQ(LCIDToLocaleName(0x0407, name, LOCALE_NAME_MAX_LENGTH, 0), 6);
  EXPECT_EQ(std::u16string(name), u"de-DE");
  // A null buffer of size 0 asks for the size needed: five characters of "de-DE" plus the
  // terminator make 6, which is why the buffer of 3 below fails.
  EXPECT_EQ(LCIDToLocaleName(0x0407, nullptr, 0, 0), 6);
  EXPECT_EQ(LCIDToLocaleName(0x0407, name, 3, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(LCIDToLocaleName(LOCALE_NEUTRAL, name, LOCALE_NAME_MAX_LENGTH, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(LocaleNames, DefaultLocaleCanBeSet) {
  ASSERT_TRUE(sys::set_default_locale(u"de-DE"));
  EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
  char16_t name[LOCALE_NAME_MAX_LENGTH];
  EXPECT_EQ(GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH), 6);
  EXPECT_EQ(std::u16string(name), u"de-DE");
  // LOCALE_NAME_USER_DEFAULT is a null pointer, so this shows that formatting without a named
  // locale follows the default just set.
  EXPECT_EQ(number(LOCALE_NAME_USER_DEFAULT, u"1234.5"), u"1.234,50");
  EXPECT_FALSE(sys::set_default_locale(u"xx-XX"));
  EXPECT_TRUE(sys::set_default_locale(u"en-US"));
  EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
  // Without this last call the en-US set above would stay in force for tests that run later in the
  // same process.
  sys::set_default_locale(nullptr);
}

// Every fact comes back as text, even numeric ones. LOCALE_IDATE gives the order of short dates: 0
// is month first, 1 day first, 2 year first. Weekdays count from Monday, so LOCALE_SDAYNAME1 + 6
// is Sunday and a first day of week of "6" also means Sunday.
TEST(LocaleInfo, ReadsFacts) {
  const struct {
    const char16_t* locale;
    LCTYPE type;
    std::u16string text;
  } cases[] = {
      {u"en-US", LOCALE_SDECIMAL, u"."},
      {u"de-DE", LOCALE_STHOUSAND, u"."},
      {u"fr-FR", LOCALE_STHOUSAND, u"\u202F"},
      {u"en-US", LOCALE_SGROUPING, u"3;0"},
      {u"en-US", LOCALE_SSHORTDATE, u"M/d/yyyy"},
      {u"en-US", LOCALE_SLONGDATE, u"dddd, MMMM d, yyyy"},
      {u"en-US", LOCALE_STIMEFORMAT, u"h:mm:ss tt"},
      {u"de-DE", LOCALE_SSHORTDATE, u"dd.MM.yyyy"},
      {u"en-US", LOCALE_IDATE, u"0"},
      {u"de-DE", LOCALE_IDATE, u"1"},
      {u"ja-JP", LOCALE_IDATE, u"2"},
      {u"de-DE", LOCALE_SDATE, u"."},
      {u"en-US", LOCALE_ITIME, u"0"},
      {u"de-DE", LOCALE_ITIME, u"1"},
      {u"en-US", LOCALE_S1159, u"AM"},
      {u"en-US", LOCALE_S2359, u"PM"},
      {u"en-US", LOCALE_SDAYNAME1, u"Monday"},
      {u"en-US", LOCALE_SDAYNAME1 + 6, u"Sunday"},
      {u"de-DE", LOCALE_SMONTHNAME1 + 2, u"M\u00E4rz"},
      {u"en-US", LOCALE_SABBREVMONTHNAME1, u"Jan"},
      {u"de-DE", LOCALE_SISO639LANGNAME, u"de"},
      {u"de-DE", LOCALE_SISO3166CTRYNAME, u"DE"},
      {u"fr-FR", LOCALE_SNAME, u"fr-FR"},
      {u"en-US", LOCALE_SCURRENCY, u"$"},
      {u"de-DE", LOCALE_ICURRENCY, u"3"},
      {u"en-US", LOCALE_IFIRSTDAYOFWEEK, u"6"},
      {u"", LOCALE_SSHORTDATE, u"MM/dd/yyyy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.locale) + " " + std::to_string(c.type));
    char16_t buf[128];
    // Fatal on failure, because buf is uninitialized until the call has filled it.
    ASSERT_GT(GetLocaleInfoEx(c.locale, c.type, buf, 128), 0);
    EXPECT_EQ(utf8(buf), utf8(c.text));
  }
  // LOCALE_RETURN_NUMBER writes a binary DWORD into the buffer instead of text. Sizes are still
  // counted in 16-bit units, so the four bytes are passed, and returned, as 2.
  DWORD value = 0;
  EXPECT_EQ(
      GetLocaleInfoEx(u"de-DE", LOCALE_ITIME | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value), 2), 2);
  EXPECT_EQ(value, 1u);
  char16_t buf[8];
  EXPECT_EQ(GetLocaleInfoW(0x0411, LOCALE_SISO639LANGNAME, buf, 8), 3);
  EXPECT_EQ(std::u16string(buf), u"ja");
  EXPECT_EQ(GetLocaleInfoEx(u"xx-XX", LOCALE_SDECIMAL, buf, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetLocaleInfoEx(u"en-US", 0x7777, buf, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  // A locale's name has no numeric form, so asking for it as a number has to fail.
  EXPECT_EQ(GetLocaleInfoEx(u"en-US", LOCALE_SNAME | LOCALE_RETURN_NUMBER, buf, 8), 0);
}

TEST(NumberFormat, FollowsTheFormatRecord) {
  // The record's separator fields are non-const pointers, so these are writable arrays, and they
  // must outlive every call that uses the records.
  char16_t dot[] = u".", comma[] = u",", euro[] = u"EUR";
  // Record fields are decimals, leading zero, grouping, the two separators and the negative order.
  // Grouping 3 repeats; 32 means a group of three and then twos (1,23,45,678); 30 means one group
  // of three and no more (12345,678). Rounding works on the decimal text, so 9.995 becomes 10.00,
  // and a value that rounds to zero loses its minus sign.
  const struct {
    const char16_t* value;
    NUMBERFMTW f;
    std::u16string expected;
  } cases[] = {
      {u"1234567.891", {2, 1, 3, dot, comma, 1}, u"1,234,567.89"},
      {u"0.5", {2, 0, 3, dot, comma, 1}, u".50"},
      {u"0.5", {2, 1, 3, dot, comma, 1}, u"0.50"},
      {u"0.5", {0, 0, 3, dot, comma, 1}, u"1"},
      {u"0.4", {0, 0, 3, dot, comma, 1}, u"0"},
      {u"9.995", {2, 1, 3, dot, comma, 1}, u"10.00"},
      {u"999.5", {0, 1, 3, dot, comma, 1}, u"1,000"},
      {u"12345678", {0, 1, 32, dot, comma, 1}, u"1,23,45,678"},
      {u"12345678", {0, 1, 30, dot, comma, 1}, u"12345,678"},
      {u"12345678", {0, 1, 0, dot, comma, 1}, u"12345678"},
      {u"007", {1, 1, 3, dot, comma, 1}, u"7.0"},
      {u"-5", {0, 1, 3, dot, comma, 0}, u"(5)"},
      {u"-5", {0, 1, 3, dot, comma, 2}, u"- 5"},
      {u"-5", {0, 1, 3, dot, comma, 3}, u"5-"},
      {u"-5", {0, 1, 3, dot, comma, 4}, u"5 -"},
      {u"-0.001", {2, 1, 3, dot, comma, 1}, u"0.00"},
      {u".5", {1, 1, 3, dot, comma, 1}, u"0.5"},
      {u"5.", {1, 1, 3, dot, comma, 1}, u"5.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.value));
    // The locale is de-DE, yet the results use a dot for decimals: a given record replaces the
    // locale's own separators.
    EXPECT_EQ(utf8(number(u"de-DE", c.value, &c.f)), utf8(c.expected));
  }
  // Negative order 15 puts the amount and symbol in parentheses, and positive order 2 puts the
  // symbol first with a space.
  CURRENCYFMTW cf = {2, 1, 3, dot, comma, 15, 2, euro};
  EXPECT_EQ(currency(u"en-US", u"-3.5", &cf), u"(3.50 EUR)");
  EXPECT_EQ(currency(u"en-US", u"3.5", &cf), u"EUR 3.50");
}

// The value may hold only an optional minus, digits and one dot, with at least one digit. In a
// record, decimals stop at 9, the leading zero is 0 or 1, the negative order ends at 4, and
// separators must not be null. LOCALE_NOUSEROVERRIDE is refused alongside a record.
TEST(NumberFormat, RejectsBadInput) {
  char16_t dot[] = u".", comma[] = u",";
  NUMBERFMTW ok = {2, 1, 3, dot, comma, 1};
  const struct {
    const char16_t* locale;
    DWORD flags;
    const char16_t* value;
    NUMBERFMTW f;
    bool use_format;
    DWORD error;
  } cases[] = {
      {u"en-US", 0, u"1e5", ok, false, ERROR_INVALID_PARAMETER},
      {u"en-US", 0, u"abc", ok, false, ERROR_INVALID_PARAMETER},
      {u"en-US", 0, u"", ok, false, ERROR_INVALID_PARAMETER},
      {u"en-US", 0, u"-", ok, false, ERROR_INVALID_PARAMETER},
      {u"en-US", 0, u"1.2.3", ok, false, ERROR_INVALID_PARAMETER},
      {u"en-US", 0, u" 1", ok, false, ERROR_INVALID_PARAMETER},
      {u"xx-XX", 0, u"1", ok, false, ERROR_INVALID_PARAMETER},
      {u"en-US", 0, u"1", {10, 1, 3, dot, comma, 1}, true, ERROR_INVALID_PARAMETER},
      {u"en-US", 0, u"1", {1000000, 1, 3, dot, comma, 1}, true, ERROR_INVALID_PARAMETER},
      {u"en-US", 0, u"1", {2, 2, 3, dot, comma, 1}, true, ERROR_INVALID_PARAMETER},
      {u"en-US", 0, u"1", {2, 1, 3, dot, comma, 5}, true, ERROR_INVALID_PARAMETER},
      {u"en-US", 0, u"1", {2, 1, 3, nullptr, comma, 1}, true, ERROR_INVALID_PARAMETER},
      {u"en-US", LOCALE_NOUSEROVERRIDE, u"1", ok, true, ERROR_INVALID_FLAGS},
      {u"en-US", 0x40, u"1", ok, false, ERROR_INVALID_FLAGS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.value));
    char16_t buf[64];
    // Clears the code left by the previous row, which often expects the same one and could hide a
    // call that sets none.
    SetLastError(0);
    EXPECT_EQ(GetNumberFormatEx(c.locale, c.flags, c.value, c.use_format ? &c.f : nullptr, buf, 64), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // A text that does not fit: the size needed, then a clear failure.
  std::u16string huge(100000, u'9');
  // 100000 digits need 33333 commas, then ".00" and the terminator: 100000 + 33333 + 3 + 1 =
  // 133337.
  EXPECT_EQ(GetNumberFormatEx(u"en-US", 0, huge.c_str(), &ok, nullptr, 0), 133337);
  char16_t small[256];
  EXPECT_EQ(GetNumberFormatEx(u"en-US", 0, huge.c_str(), &ok, small, 256), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetNumberFormatW(0x0407, 0, u"1234.5", nullptr, small, 256), 9);
  EXPECT_EQ(std::u16string(small), u"1.234,50");
}

// Quoted text is copied, a doubled quote inside it gives one quote, and an unclosed quote runs to
// the end. Time letters mean nothing to the date formatter, so "h:mm" passes through unchanged.
TEST(DateFormat, InterpretsPictures) {
  const struct {
    const char16_t* locale;
    const char16_t* picture;
    std::u16string expected;
  } cases[] = {
      {u"en-US", u"dddd, MMMM d, yyyy", u"Thursday, March 7, 2024"},
      {u"en-US", u"ddd MMM dd yy", u"Thu Mar 07 24"},
      {u"en-US", u"d/M/y", u"7/3/24"},
      {u"en-US", u"yyyyy", u"2024"},
      {u"en-US", u"'day' d 'of' MMMM", u"day 7 of March"},
      {u"en-US", u"'it''s' d", u"it's 7"},
      {u"en-US", u"d 'unclosed MMMM", u"7 unclosed MMMM"},
      {u"en-US", u"h:mm d", u"h:mm 7"},
      {u"en-US", u"", u""},
      {u"de-DE", u"MMMM", u"M\u00E4rz"},
      {u"fr-FR", u"dddd d MMMM", u"jeudi 7 mars"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.picture));
    EXPECT_EQ(utf8(date(c.locale, 0, k_afternoon, c.picture)), utf8(c.expected));
  }
  // 2023 is not a leap year, so 29 February does not exist and the date is refused.
  SYSTEMTIME leap = {2023, 2, 0, 29, 0, 0, 0, 0};
  EXPECT_EQ(date(u"en-US", 0, leap), u"<fail>");
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(date(u"en-US", DATE_SHORTDATE, k_afternoon, u"d"), u"<fail>");
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  EXPECT_EQ(date(u"en-US", DATE_SHORTDATE | DATE_LONGDATE, k_afternoon), u"<fail>");
  // With neither flags nor a picture, the short date is used.
  EXPECT_EQ(date(u"en-US", 0, k_afternoon), u"3/7/2024");
  char16_t buf[64];
  EXPECT_EQ(GetDateFormatW(0x0407, DATE_LONGDATE, &k_afternoon, nullptr, buf, 64), 25);
  EXPECT_EQ(GetDateFormatW(0x0407, DATE_LONGDATE, &k_afternoon, nullptr, buf, 5), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

// Dropping seconds, minutes or the marker also drops the separator next to it, whichever side the
// marker is on. TIME_FORCE24HOURFORMAT changes only the hour and keeps the marker, giving "14:05
// PM".
TEST(TimeFormat, InterpretsPicturesAndFlags) {
  const struct {
    const char16_t* picture;
    DWORD flags;
    std::u16string expected;
  } cases[] = {
      {u"hh:mm:ss tt", 0, u"02:05:09 PM"},
      {u"H:m:s t", 0, u"14:5:9 P"},
      {u"h:mm:ss tt", TIME_NOSECONDS, u"2:05 PM"},
      {u"h:mm:ss tt", TIME_NOMINUTESORSECONDS, u"2 PM"},
      {u"h:mm:ss tt", TIME_NOTIMEMARKER, u"2:05:09"},
      {u"tt h:mm", TIME_NOTIMEMARKER, u"2:05"},
      {u"h:mm tt", TIME_FORCE24HOURFORMAT, u"14:05 PM"},
      {u"'at' HH'h'mm", 0, u"at 14h05"},
      {u"HH 'open", 0, u"14 open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.picture));
    EXPECT_EQ(utf8(time(u"en-US", c.flags, k_afternoon, c.picture)), utf8(c.expected));
  }
  // Hour 0 shows as 12 on the 12-hour clock; hours run from 0 to 23, so 24 below is refused.
  SYSTEMTIME midnight = {2024, 1, 0, 1, 0, 30, 0, 0};
  EXPECT_EQ(time(u"en-US", 0, midnight, u"h:mm tt"), u"12:30 AM");
  SYSTEMTIME bad = {2024, 1, 0, 1, 24, 0, 0, 0};
  EXPECT_EQ(time(u"en-US", 0, bad), u"<fail>");
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(time(u"xx-XX", 0, k_afternoon), u"<fail>");
  EXPECT_EQ(utf8(time(u"ja-JP", 0, k_afternoon, u"tt h:mm")), utf8(u"\u5348\u5F8C 2:05"));
}

}  // namespace
