/*
 * Reads a locale from ICU once, rewrites it in Windows terms and keeps the result for the rest of
 * the process. A request goes through data_of, which holds one lock over the cache and calls build
 * on a miss. Build collects symbols, patterns and names from ICU, and the small helpers translate
 * patterns into Windows pictures, grouping text and currency order numbers. Windows' own values
 * are then laid over ICU's, and only after that are the separators, field order and clock flags
 * derived, so they agree with the final pictures.
 */
#include "sys/nls/locale_data.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uloc.h>

#include <map>
#include <memory>
#include <mutex>

namespace sys::nls {

namespace {

std::u16string str(const icu::UnicodeString& s) { return std::u16string(s.getBuffer(), size_t(s.length())); }

bool is_ascii_letter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// An ICU date or time pattern in the picture language of the Windows formatting functions. Fields
// Windows has no picture for (zones, fractions of seconds) are dropped; the narrow no-break spaces
// ICU puts before day periods become plain spaces, as in Windows pictures.
std::u16string windows_picture(const icu::UnicodeString& pattern, bool full_years = false) {
  std::u16string p = str(pattern), out;
  size_t i = 0;
  while (i < p.size()) {
    char16_t c = p[i];
    // Quoted text is copied with its quotes, so letters in it are not taken for fields. A doubled
    // quote inside stays part of the literal: 'o''clock' passes through whole. If the closing
    // quote is absent, append stops at the end of the pattern and the loop ends.
    if (c == '\'') {
      size_t end = i + 1;
      while (end < p.size()) {
        if (p[end] == '\'') {
          if (end + 1 < p.size() && p[end + 1] == '\'') {
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      out.append(p, i, end + 1 - i);
      i = end + 1;
      continue;
    }
    if (!is_ascii_letter(c)) {
      out += c == 0x202F || c == 0x00A0 ? u' ' : c;
      ++i;
      continue;
    }
    // The length of a run of one letter selects the form, so the whole run is consumed before the
    // switch.
    size_t n = 1;
    while (i + n < p.size() && p[i + n] == c) ++n;
    i += n;
    switch (c) {
      case 'G':
        out += n >= 4 ? u"gg" : u"g";
        break;
      case 'y':
      case 'Y':
      case 'u':
        // A single y is a full year in ICU, so every length but 2 becomes yyyy. With full_years
        // set, yy is widened too: M/d/yy gives M/d/yyyy.
        out += n == 2 && !full_years ? u"yy" : u"yyyy";
        break;
      case 'M':
      case 'L':
        // Three letters, and the narrow form of five, both become MMM.
        out += n == 1 ? u"M" : n == 2 ? u"MM" : n == 4 ? u"MMMM" : u"MMM";
        break;
      case 'd':
        out += n == 1 ? u"d" : u"dd";
        break;
      case 'E':
      case 'c':
      case 'e':
        if (c != 'E' && n <= 2) break;  // numeric weekday: Windows has none
        out += n == 4 ? u"dddd" : u"ddd";
        break;
      case 'h':
      // Windows pictures have just h and H, so ICU's 0-11 hour (K) and 1-24 hour (k) fold into the
      // 12-hour and 24-hour fields.
      case 'K':
        out += n == 1 ? u"h" : u"hh";
        break;
      case 'H':
      case 'k':
        out += n == 1 ? u"H" : u"HH";
        break;
      case 'm':
        out += n == 1 ? u"m" : u"mm";
        break;
      case 's':
        out += n == 1 ? u"s" : u"ss";
        break;
      case 'a':
      case 'b':
      case 'B':
        out += u"tt";
        break;
      default:
        break;
    }
  }
  // Dropped fields may leave spaces at the ends.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  while (!out.empty() && out.front() == ' ') out.erase(0, 1);
  return out;
}

// Takes ownership of the formatter and frees it. A null pointer or a formatter of another class
// fails the cast and gives an empty picture.
std::u16string pattern_of(icu::DateFormat* f, bool full_years = false) {
  icu::UnicodeString p;
  if (auto* s = dynamic_cast<icu::SimpleDateFormat*>(f)) s->toPattern(p);
  delete f;
  return windows_picture(p, full_years);
}

// The first character after the first field of a picture that is neither a letter nor a quote.
std::u16string separator_of(const std::u16string& picture) {
  // Skips to the first field, over it, and over a quote that follows: MM/dd/yyyy gives "/". The
  // result is empty when the picture ends there or another letter comes next.
  size_t i = 0;
  while (i < picture.size() && !is_ascii_letter(picture[i])) ++i;
  while (i < picture.size() && is_ascii_letter(picture[i])) ++i;
  while (i < picture.size() && picture[i] == '\'') ++i;
  return i < picture.size() && !is_ascii_letter(picture[i]) ? std::u16string(1, picture[i]) : std::u16string();
}

// Sizes come from ICU with 0 meaning no grouping. 3 with secondary 0 or 3 gives "3;0", 3 with
// secondary 2 gives "3;2;0". Each size is written as one character, so it must be below 10.
std::u16string grouping_text(int primary, int secondary) {
  if (primary <= 0) return u"0";
  std::u16string g(1, char16_t('0' + primary));
  if (secondary > 0 && secondary != primary) g += u";" + std::u16string(1, char16_t('0' + secondary));
  return g + u";0";
}

// Windows' currency pattern indexes from ICU's currency pattern (positive part, then negative).
void currency_orders(const std::u16string& pattern, int& positive, int& negative) {
  std::u16string pos = pattern.substr(0, pattern.find(';'));
  std::u16string neg = pattern.find(';') == std::u16string::npos ? u"" : pattern.substr(pattern.find(';') + 1);
  size_t sym = pos.find(u'\u00A4');
  size_t digit = pos.find_first_of(u"#0");
  // Without a symbol or a digit there is no placement to read, so the plain orders $n and -$n are
  // used.
  if (sym == std::u16string::npos || digit == std::u16string::npos) {
    positive = 0;
    negative = 1;
    return;
  }
  bool before = sym < digit;
  auto is_space = [](char16_t c) { return c == ' ' || c == 0xA0 || c == 0x202F; };
  // Only the character next to the symbol on the side of the number counts as spacing, and the
  // bounds are tested before it is read.
  bool spaced = before ? sym + 1 < pos.size() && is_space(pos[sym + 1]) : sym > 0 && is_space(pos[sym - 1]);
  // The results are indexes into the pattern tables of number_format.cpp. A symbol directly before
  // the digits gives 0 ($n) and 1 (-$n); a symbol after them with a space gives 3 (n $) and 8 (-n
  // $). Parentheses in the negative part select the bracketed orders instead.
  positive = before ? (spaced ? 2 : 0) : (spaced ? 3 : 1);
  if (neg.find('(') != std::u16string::npos)
    negative = before ? (spaced ? 14 : 0) : (spaced ? 15 : 4);
  else
    negative = before ? (spaced ? 9 : 1) : (spaced ? 8 : 5);
}

// Where Windows' data differs from ICU's for the locales the engine is checked against, the
// Windows value wins: people compare the engine's output with what Windows programs show.
void apply_windows_values(locale_data& d) {
  // Matching is on the exact ICU id, so en_GB keeps what ICU gave. The invariant locale keeps its
  // English names and separators; only the fields set here are replaced.
  if (d.icu_id.empty()) {
    d.short_date = u"MM/dd/yyyy";
    d.long_date = u"dddd, dd MMMM yyyy";
    d.time_format = u"HH:mm:ss";
    d.short_time = u"HH:mm";
    d.year_month = u"yyyy MMMM";
    d.month_day = u"MMMM dd";
    d.currency = u"\u00A4";
    d.positive_currency = 0;
    d.negative_currency = 0;
    d.name = u"";
    d.language = u"iv";
    d.country = u"IV";
  } else if (d.icu_id == "en_US") {
    d.negative_currency = 0;  // ($1.1)
  } else if (d.icu_id == "ja_JP") {
    d.currency = u"\u00A5";                           // ICU has the full-width yen sign
    d.long_date = u"yyyy'\u5E74'M'\u6708'd'\u65E5'";  // without ICU's weekday
  }
}

// Fills a new record step by step. A step that fails leaves its fields at the struct's defaults or
// at a fallback, and the record is still returned.
std::unique_ptr<locale_data> build(const std::string& id) {
  auto d = std::make_unique<locale_data>();
  d->icu_id = id;
  // The invariant locale reads as English with its own pictures.
  icu::Locale loc(id.empty() ? "en_US" : id.c_str());
  UErrorCode status = U_ZERO_ERROR;

  d->language = str(icu::UnicodeString(loc.getLanguage(), -1, US_INV));
  d->country = str(icu::UnicodeString(loc.getCountry(), -1, US_INV));
  {
    char tag[96];
    UErrorCode s = U_ZERO_ERROR;
    // The length n is passed on, so the tag does not depend on a terminator. If the conversion
    // fails, the name stays empty.
    int32_t n = uloc_toLanguageTag(id.c_str(), tag, sizeof tag, true, &s);
    if (U_SUCCESS(s) && n > 0) d->name = str(icu::UnicodeString(tag, n, US_INV));
  }

  icu::DecimalFormatSymbols sym(loc, status);
  if (U_SUCCESS(status)) {
    d->decimal = str(sym.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    d->thousand = str(sym.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    d->negative_sign = str(sym.getSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol));
    // Windows writes the hyphen-minus where ICU has U+2212 or bidi marks around the sign.
    if (d->negative_sign.find_first_of(u"-\u2212") != std::u16string::npos) d->negative_sign = u"-";
    d->positive_sign = u"";  // Windows writes no plus sign by default
    d->mon_decimal = str(sym.getSymbol(icu::DecimalFormatSymbols::kMonetarySeparatorSymbol));
    d->mon_thousand = str(sym.getSymbol(icu::DecimalFormatSymbols::kMonetaryGroupingSeparatorSymbol));
    d->currency = str(sym.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol));
  }

  // ICU functions do nothing when handed a status that already holds an error, so it is cleared
  // before each new service. Otherwise one failure would carry over to the rest.
  status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> nf(icu::NumberFormat::createInstance(loc, status));
  // The cast also yields null when creation failed, which leads to the "3;0" fallback.
  if (auto* df = dynamic_cast<icu::DecimalFormat*>(nf.get())) {
    d->grouping =
        grouping_text(df->isGroupingUsed() ? df->getGroupingSize() : 0, df->getSecondaryGroupingSize());
    icu::UnicodeString p;
    df->toPattern(p);
    std::u16string pattern = str(p);
    size_t semi = pattern.find(';');
    // Order 3 is the number with a trailing minus (n-). Otherwise the default 1 (-n) stands.
    if (semi != std::u16string::npos && pattern.back() == '-') d->negative_number = 3;
  } else {
    d->grouping = u"3;0";
  }
  d->digits = 2;  // Windows' default precision, not ICU's three optional digits

  status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> cf(icu::NumberFormat::createCurrencyInstance(loc, status));
  if (auto* df = dynamic_cast<icu::DecimalFormat*>(cf.get())) {
    d->mon_grouping =
        grouping_text(df->isGroupingUsed() ? df->getGroupingSize() : 0, df->getSecondaryGroupingSize());
    // Follows the locale's currency: 2 for the dollar, 0 for the yen.
    d->currency_digits = df->getMaximumFractionDigits();
    icu::UnicodeString p;
    df->toPattern(p);
    currency_orders(str(p), d->positive_currency, d->negative_currency);
  } else {
    d->mon_grouping = u"3;0";
  }

  // Windows' short dates write the whole year.
  d->short_date = pattern_of(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, loc), true);
  d->long_date = pattern_of(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, loc));
  d->time_format = pattern_of(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, loc));
  d->short_time = pattern_of(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, loc));
  status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> gen(icu::DateTimePatternGenerator::createInstance(loc, status));
  if (U_SUCCESS(status)) {
    // The argument is a skeleton that names only the wanted fields; ICU returns them in the
    // locale's own order with its own literals.
    d->year_month = windows_picture(gen->getBestPattern(u"yMMMM", status));
    d->month_day = windows_picture(gen->getBestPattern(u"MMMMd", status));
  }

  status = U_ZERO_ERROR;
  icu::DateFormatSymbols names(loc, status);
  if (U_SUCCESS(status)) {
    using S = icu::DateFormatSymbols;
    int32_t n = 0;
    auto fill = [](std::u16string* out, const icu::UnicodeString* in, int32_t count, int first, int total) {
      // Stops at the shorter of the two lists: a thirteenth month is ignored, and missing names
      // stay empty. Each getter sets n to the length of its list, so fill must run before the next
      // getter call.
      for (int i = 0; i < total && first + i < count; ++i) out[i] = str(in[first + i]);
    };
    const icu::UnicodeString* list = names.getMonths(n, S::FORMAT, S::WIDE);
    fill(d->months, list, n, 0, 12);
    list = names.getMonths(n, S::FORMAT, S::ABBREVIATED);
    fill(d->abbrev_months, list, n, 0, 12);
    list = names.getMonths(n, S::STANDALONE, S::WIDE);
    fill(d->standalone_months, list, n, 0, 12);
    list = names.getMonths(n, S::STANDALONE, S::ABBREVIATED);
    fill(d->standalone_abbrev_months, list, n, 0, 12);
    list = names.getWeekdays(n, S::FORMAT, S::WIDE);
    fill(d->days, list, n, 1, 7);  // ICU counts Sunday as 1
    list = names.getWeekdays(n, S::FORMAT, S::ABBREVIATED);
    fill(d->abbrev_days, list, n, 1, 7);
    const icu::UnicodeString* am_pm = names.getAmPmStrings(n);
    if (n >= 2) {
      d->am = str(am_pm[0]);
      d->pm = str(am_pm[1]);
    }
    const icu::UnicodeString* eras = names.getEras(n);
    // In the Gregorian list entry 0 is the era before the common era and entry 1 the current one.
    // A calendar with a single era leaves the field empty.
    if (n >= 2) d->era = str(eras[1]);
  }

  status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(loc, status));
  // ICU numbers the days from Sunday as 1, the record from Monday as 0: Sunday gives (1 + 5) % 7 =
  // 6, Monday (2 + 5) % 7 = 0.
  if (U_SUCCESS(status)) d->first_day_of_week = (int(cal->getFirstDayOfWeek(status)) + 5) % 7;

  // Must come before the derivations below, which read the pictures it may replace.
  apply_windows_values(*d);

  // The first field letter decides the order: yyyy/MM/dd stops at y and gives 2. With none of the
  // three letters the default 0 remains.
  for (char16_t c : d->short_date) {
    if (c == 'M') {
      d->date_order = 0;
      break;
    }
    if (c == 'd') {
      d->date_order = 1;
      break;
    }
    if (c == 'y') {
      d->date_order = 2;
      break;
    }
  }
  d->date_separator = separator_of(d->short_date);
  d->time_separator = separator_of(d->time_format);
  d->time_24 = d->time_format.find('H') != std::u16string::npos;
  // The mark comes first only if both it and an hour field are present: tth:mm:ss gives 1, h:mm:ss
  // tt gives 0.
  size_t mark = d->time_format.find('t'), hour = d->time_format.find_first_of(u"hH");
  d->time_mark_first = mark != std::u16string::npos && hour != std::u16string::npos && mark < hour;
  return d;
}

}  // namespace

const locale_data& data_of(const char* icu_id) {
  static std::mutex mutex;
  // The map is never deleted, so references handed out stay valid even while static objects are
  // destroyed at exit.
  static auto* cache = new std::map<std::string, std::unique_ptr<locale_data>>;
  // Held through build as well, so a locale is built once even if several threads ask for it
  // together; requests for other locales wait meanwhile.
  std::lock_guard<std::mutex> lock(mutex);
  // Null and "" share the invariant entry. The record lives behind its own pointer, so later
  // insertions do not move it.
  auto& slot = (*cache)[icu_id ? icu_id : ""];
  if (!slot) slot = build(icu_id ? icu_id : "");
  return *slot;
}

}  // namespace sys::nls
