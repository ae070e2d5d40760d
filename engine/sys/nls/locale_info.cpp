/*
 * Answers questions about a locale by type number. Both entry points turn their locale, a name or
 * an LCID, into an ICU id and pass it to info, which checks the buffer, strips the flag bits and
 * has lookup pick the field from the cached record. The answer then leaves either as a raw DWORD
 * or as text through copy_out. Nothing is kept between calls here; the shared state is the cache
 * behind data_of.
 */
#include "sys/nls/locale_info.h"

#include <cstring>
#include <string>

#include "sys/kernel/error.h"
#include "sys/nls/locale_data.h"
#include "sys/nls/utf.h"

namespace {

// The ANSI code page of a language (ISO 639 code): the legacy single- or double-byte set that
// non-Unicode programs of that language use.
int ansi_code_page(const std::u16string& language) {
  static const struct {
    const char16_t* languages;  // space separated
    int code_page;
  } rows[] = {
      {u"ja", 932},
      {u"zh", 936},
      {u"ko", 949},
      {u"th", 874},
      {u"cs sk pl hu hr sl ro sq bs sr-Latn", 1250},
      {u"ru uk be bg mk sr kk ky tt mn", 1251},
      {u"el", 1253},
      {u"tr az uz", 1254},
      {u"he yi", 1255},
      {u"ar fa ur ps", 1256},
      {u"et lv lt", 1257},
      {u"vi", 1258},
  };
  // An entry must match in full: in "et lv lt" the entries at 0, 3 and 6 are compared one after
  // another, so "l" matches none. A language in no row gets 1252.
  for (const auto& r : rows) {
    std::u16string list = r.languages;
    size_t at = 0;
    while (at < list.size()) {
      size_t end = list.find(u' ', at);
      if (end == std::u16string::npos) end = list.size();
      if (list.compare(at, end - at, language) == 0) return r.code_page;
      at = end + 1;
    }
  }
  return 1252;
}

// The value of a type as text, or as a number (`is_number`); false for an unknown type.
bool lookup(const sys::nls::locale_data& d, LCTYPE type, std::u16string& text, bool& is_number, int& number) {
  is_number = false;
  // Numbers are stored as text too, so a numeric type can be read either way; the caller picks by
  // is_number and its own flag.
  auto num = [&](int v) {
    is_number = true;
    number = v;
    text = sys::to_utf16(std::to_string(v));
    return true;
  };
  auto txt = [&](const std::u16string& v) {
    text = v;
    return true;
  };
  // The types count from Monday, the arrays from Sunday. Offset 0 becomes index 1 (Monday), and
  // offset 6 becomes 7 % 7 = 0 (Sunday).
  if (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7)
    return txt(d.days[(type - LOCALE_SDAYNAME1 + 1) % 7]);
  if (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7)
    return txt(d.abbrev_days[(type - LOCALE_SABBREVDAYNAME1 + 1) % 7]);
  // Month names are given in the form used alone, not the one used inside dates, which differs in
  // languages that inflect the month.
  if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12)
    return txt(d.standalone_months[type - LOCALE_SMONTHNAME1]);
  if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12)
    return txt(d.standalone_abbrev_months[type - LOCALE_SABBREVMONTHNAME1]);
  switch (type) {
    case LOCALE_SLIST:
      // Not read from ICU but derived: where the comma is the decimal separator, a semicolon keeps
      // list items apart from decimals.
      return txt(d.decimal == u"," ? u";" : u",");
    case LOCALE_SDECIMAL:
      return txt(d.decimal);
    case LOCALE_STHOUSAND:
      return txt(d.thousand);
    case LOCALE_SGROUPING:
      return txt(d.grouping);
    case LOCALE_IDIGITS:
      return num(d.digits);
    case LOCALE_ILZERO:
      return num(d.leading_zero);
    case LOCALE_SNATIVEDIGITS:
      return txt(u"0123456789");
    case LOCALE_SCURRENCY:
      return txt(d.currency);
    case LOCALE_SMONDECIMALSEP:
      return txt(d.mon_decimal);
    case LOCALE_SMONTHOUSANDSEP:
      return txt(d.mon_thousand);
    case LOCALE_SMONGROUPING:
      return txt(d.mon_grouping);
    case LOCALE_ICURRDIGITS:
      return num(d.currency_digits);
    case LOCALE_ICURRENCY:
      return num(d.positive_currency);
    case LOCALE_INEGCURR:
      return num(d.negative_currency);
    case LOCALE_SDATE:
      return txt(d.date_separator);
    case LOCALE_STIME:
      return txt(d.time_separator);
    case LOCALE_SSHORTDATE:
      return txt(d.short_date);
    case LOCALE_SLONGDATE:
      return txt(d.long_date);
    case LOCALE_IDATE:
      return num(d.date_order);
    case LOCALE_ILDATE:
      return num(d.date_order);
    case LOCALE_ITIME:
      return num(d.time_24);
    case LOCALE_S1159:
      return txt(d.am);
    case LOCALE_S2359:
      return txt(d.pm);
    case LOCALE_SPOSITIVESIGN:
      return txt(d.positive_sign);
    case LOCALE_SNEGATIVESIGN:
      return txt(d.negative_sign);
    case LOCALE_SISO639LANGNAME:
      return txt(d.language);
    case LOCALE_SISO3166CTRYNAME:
      return txt(d.country);
    case LOCALE_SNAME:
      return txt(d.name);
    case LOCALE_IDEFAULTANSICODEPAGE:
      // Chinese is split by region: Taiwan, Hong Kong and Macao use 950, other regions get 936
      // from the table.
      return num(d.language == u"zh" && (d.country == u"TW" || d.country == u"HK" || d.country == u"MO")
                     ? 950
                     : ansi_code_page(d.language));
    case LOCALE_SMONTHDAY:
      return txt(d.month_day);
    case LOCALE_SSHORTTIME:
      return txt(d.short_time);
    case LOCALE_STIMEFORMAT:
      return txt(d.time_format);
    case LOCALE_ITIMEMARKPOSN:
      return num(d.time_mark_first);
    case LOCALE_SYEARMONTH:
      return txt(d.year_month);
    case LOCALE_IFIRSTDAYOFWEEK:
      return num(d.first_day_of_week);
    case LOCALE_INEGNUMBER:
      return num(d.negative_number);
    default:
      return false;
  }
}

int info(const char* icu_id, LCTYPE type, LPWSTR data, int size) {
  // A null buffer is accepted only with size 0, the call that asks for the needed size.
  if (size < 0 || (size > 0 && !data)) return fail_with_error(ERROR_INVALID_PARAMETER);
  bool as_number = (type & LOCALE_RETURN_NUMBER) != 0;
  // The flag bits must go before the lookup, since the cases there compare the bare type.
  LCTYPE base = type & ~(LOCALE_RETURN_NUMBER | LOCALE_NOUSEROVERRIDE);
  std::u16string text;
  bool is_number = false;
  int number = 0;
  if (!lookup(sys::nls::data_of(icu_id), base, text, is_number, number)) return fail_with_error(ERROR_INVALID_FLAGS);
  if (as_number) {
    // A type that yields only text, such as a day name, cannot be returned as a number.
    if (!is_number) return fail_with_error(ERROR_INVALID_FLAGS);
    // Sizes are counted in WCHARs: a 4-byte DWORD fills two 2-byte units, and no terminator is
    // added.
    constexpr int units = sizeof(DWORD) / sizeof(WCHAR);
    if (size == 0) return units;
    if (size < units) return fail_with_error(ERROR_INSUFFICIENT_BUFFER);
    DWORD v = DWORD(number);
    // Copied bytewise because a WCHAR buffer need not be aligned for a DWORD.
    std::memcpy(data, &v, sizeof v);
    return units;
  }
  return sys::nls::copy_out(text.c_str(), text.size(), data, size);
}

}  // namespace

int WINAPI GetLocaleInfoEx(LPCWSTR locale_name, LCTYPE type, LPWSTR data, int size) {
  char id[sys::nls::icu_id_size];
  // An unresolved name ends the call with 0 before any locale data is built.
  if (!sys::nls::icu_id_of_name(locale_name, id, sizeof id)) return 0;
  return info(id, type, data, size);
}

int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size) {
  char id[sys::nls::icu_id_size];
  if (!sys::nls::icu_id_of_lcid(locale, id, sizeof id)) return 0;
  return info(id, type, data, size);
}
