/*
 * Formats numbers, money, dates and times, and compares text, by the conventions of a named locale
 * through the Windows NLS calls. These entry points first turn the name into an LCID with lcid_of,
 * then let the system fill a stack buffer whose text is returned as an owned string. System
 * failures come back as values: an empty string, false, -2, or the number text unchanged. The
 * language and country pair is cached for the whole process, and both functions that touch it hold
 * the global lock.
 */
#include "base/locale.h"
#include "base/func_proxy.h"
#include "base/global_lock.h"
#include "base/value.h"
#include "base/xjson.h"
#include "sys/nls/compare.h"
#include "sys/nls/date_format.h"
#include "sys/nls/locale.h"
#include "sys/nls/locale_info.h"
#include "sys/nls/mlang.h"
#include "sys/nls/number_format.h"
#include "sys/ole/bstr.h"

namespace tool::locale {

namespace {

using name_to_lcid_fn = LCID(WINAPI*)(LPCWSTR, DWORD);
mswin::func_proxy<name_to_lcid_fn> g_locale_name_to_lcid(u"kernel32.dll", "LocaleNameToLCID");

constexpr int k_buffer = 256;

// The text of a Windows call that filled `buffer`, or empty when it failed.
ustring result(int n, const char16_t* buffer) { return n > 0 ? ustring(buffer, size_t(n - 1)) : ustring(); }

// Used when LocaleNameToLCID cannot be bound: the MLang COM object resolves the tag instead. Any
// failure, including COM not being initialised on this thread, ends in LOCALE_USER_DEFAULT, so the
// caller gets a usable LCID either way.
LCID mlang_lcid(const ustring& name) {
  IMultiLanguage* ml = nullptr;
  if (FAILED(CoCreateInstance(CLSID_CMultiLanguage, nullptr, CLSCTX_INPROC_SERVER, IID_IMultiLanguage,
                              reinterpret_cast<void**>(&ml))) ||
      !ml)
    return LOCALE_USER_DEFAULT;
  LCID lcid = 0;
  BSTR tag = SysAllocStringLen(name.c_str(), UINT(name.length()));
  HRESULT hr = tag ? ml->GetLcidFromRfc1766(&lcid, tag) : E_OUTOFMEMORY;
  // Also reached with a null tag, which SysFreeString accepts.
  SysFreeString(tag);
  ml->Release();
  return SUCCEEDED(hr) && lcid ? lcid : LOCALE_USER_DEFAULT;
}

// The options as the system's format record wants them, with the defaults filled in.
struct format_record {
  // These strings own the text that the raw pointers in f refer to, so the record has to outlive
  // the system call that reads f.
  ustring decimal, group, symbol;
  CURRENCYFMTW f{};
  format_record(const number_format& o, bool currency)
      : decimal(o.decimal_separator), group(o.group_separator) {
    if (decimal.length() == 0) decimal = ustring(u".");
    if (group.length() == 0) group = ustring(u",");
    symbol = o.currency_symbol;
    // Here -1, or 255 for leading_zero, means unset. With nothing set, currency gets 2 digits, a
    // leading zero, groups of 3 and negative order 0; a plain number differs in having no leading
    // zero and negative order 1.
    f.NumDigits = UINT(o.precision == -1 ? 2 : o.precision);
    f.LeadingZero = UINT(o.leading_zero == 255 ? (currency ? 1 : 0) : o.leading_zero);
    f.Grouping = UINT(o.grouping == -1 ? 3 : o.grouping);
    f.lpDecimalSep = decimal.buffer();
    f.lpThousandSep = group.buffer();
    f.NegativeOrder = UINT(o.negative_order == -1 ? (currency ? 0 : 1) : o.negative_order);
    f.PositiveOrder = UINT(o.positive_order == -1 ? 0 : o.positive_order);
    f.lpCurrencySymbol = symbol.buffer();
  }
  NUMBERFMTW number() const {
    return NUMBERFMTW{f.NumDigits,    f.LeadingZero,   f.Grouping,
                      f.lpDecimalSep, f.lpThousandSep, f.NegativeOrder};
  }
};

// Shared by numbers and currency. The slice is copied into value because the system call needs
// terminated text, and that copy is also what is returned when the call fails.
ustring format_amount(wchars locale_name, wchars number, const number_format* options, bool currency) {
  LCID lcid = lcid_of(locale_name);
  ustring value(number);
  char16_t out[k_buffer];
  int n;
  if (options) {
    format_record r(*options, currency);
    // The record's texts are unique copies, so the system may hold writable pointers into them.
    r.decimal.make_unique();
    r.group.make_unique();
    r.symbol.make_unique();
    // make_unique may move the text, so the pointers stored by the constructor are taken again.
    // r.number() copies them and therefore has to come afterwards.
    r.f.lpDecimalSep = r.decimal.buffer();
    r.f.lpThousandSep = r.group.buffer();
    r.f.lpCurrencySymbol = r.symbol.buffer();
    NUMBERFMTW nf = r.number();
    n = currency ? GetCurrencyFormatW(lcid, 0, value.c_str(), &r.f, out, k_buffer)
                 : GetNumberFormatW(lcid, 0, value.c_str(), &nf, out, k_buffer);
  } else {
    // Without options the locale's stock format applies, ignoring what the user customised in the
    // system settings. This flag goes only with a null format; the calls above pass 0 because they
    // supply one.
    n = currency ? GetCurrencyFormatW(lcid, LOCALE_NOUSEROVERRIDE, value.c_str(), nullptr, out, k_buffer)
                 : GetNumberFormatW(lcid, LOCALE_NOUSEROVERRIDE, value.c_str(), nullptr, out, k_buffer);
  }
  return n > 0 ? result(n, out) : value;
}

SYSTEMTIME system_time_of(const datetime& d) {
  datetime::parts p;
  datetime::split(d.ticks, p);
  SYSTEMTIME t{};
  t.wYear = WORD(p.year);
  t.wMonth = WORD(p.month);
  // SYSTEMTIME counts weekdays from Sunday as 0, while the input has Sunday as 6: (6 + 1) % 7 = 0,
  // and Monday goes from 0 to 1.
  t.wDayOfWeek = WORD((p.weekday + 1) % 7);
  t.wDay = WORD(p.day);
  t.wHour = WORD(p.hour);
  t.wMinute = WORD(p.minute);
  t.wSecond = WORD(p.second);
  t.wMilliseconds = WORD(p.millisecond);
  return t;
}

// The 64-bit count is cut into halves through uint64_t, so the shift brings in no sign bits.
// Returns false when the system rejects the value.
bool split_file_time(int64_t file_time, SYSTEMTIME& t) {
  FILETIME ft;
  ft.dwLowDateTime = DWORD(uint64_t(file_time) & 0xFFFFFFFFu);
  ft.dwHighDateTime = DWORD(uint64_t(file_time) >> 32);
  return FileTimeToSystemTime(&ft, &t) != 0;
}

ustring picture_of(wchars style) { return ustring(style); }

// Allocated on first use and never freed, so no static destructor can take it away from code that
// runs during exit.
ustring& cached_language() {
  static auto* s = new ustring;
  return *s;
}
ustring& cached_country() {
  static auto* s = new ustring;
  return *s;
}
bool g_cache_filled = false;  // guarded by the global lock

int read_int(const value& map, const char* key, int32_t def) {
  value v = map.get_item(key);
  return v.is_undefined() ? def : v.get_int(def);
}

ustring read_text(const value& map, const char* key, const char16_t* def) {
  value v = map.get_item(key);
  return v.is_undefined() ? ustring(def) : v.get_string();
}

}  // namespace

// The name is copied first, since both ways of resolving it read terminated text.
LCID lcid_of(wchars locale_name) {
  ustring name(locale_name);
  if (g_locale_name_to_lcid.bind()) return g_locale_name_to_lcid(name.c_str(), DWORD(0));
  return mlang_lcid(name);
}

ustring format_number(wchars locale_name, wchars number, const number_format* options) {
  return format_amount(locale_name, number, options, false);
}

ustring format_currency(wchars locale_name, wchars number, const number_format* options) {
  return format_amount(locale_name, number, options, true);
}

// Leaves out untouched when the text does not parse or is not a map. Otherwise every field is
// written, missing keys getting concrete defaults, so the unset markers of format_record do not
// apply to them: a missing negative-order is 0, even for plain numbers.
bool parse_format_options(wchars text, number_format& out) {
  bool failed = false;
  value map = xjson::parse(text, true, [&failed](wchars) { failed = true; });
  if (failed || !map.is_map()) return false;
  out.currency_symbol = read_text(map, "currency", u"$");
  out.decimal_separator = read_text(map, "decimal-sep", u".");
  out.grouping = read_int(map, "grouping", 3);
  out.group_separator = read_text(map, "grouping-sep", u",");
  value lz = map.get_item("leading-zero");
  out.leading_zero = lz.is_undefined() ? 0 : (lz.get_bool() ? 1 : 0);
  out.negative_order = read_int(map, "negative-order", 0);
  out.positive_order = read_int(map, "positive-order", 0);
  out.precision = read_int(map, "precision", 2);
  return true;
}

// An empty style means short; anything other than short or long is passed to the system as a
// picture. A failed call, such as one for text that overflows the buffer, gives an empty string.
ustring format_date(wchars locale_name, const datetime& date, wchars style) {
  SYSTEMTIME t = system_time_of(date);
  char16_t out[k_buffer];
  LCID lcid = lcid_of(locale_name);
  int n;
  if (style.empty() || style == u"short"_ws)
    n = GetDateFormatW(lcid, DATE_SHORTDATE, &t, nullptr, out, k_buffer);
  else if (style == u"long"_ws)
    n = GetDateFormatW(lcid, DATE_LONGDATE, &t, nullptr, out, k_buffer);
  else
    n = GetDateFormatW(lcid, 0, &t, picture_of(style).c_str(), out, k_buffer);
  return result(n, out);
}

ustring format_time(wchars locale_name, const datetime& time, wchars style) {
  SYSTEMTIME t = system_time_of(time);
  char16_t out[k_buffer];
  LCID lcid = lcid_of(locale_name);
  int n;
  if (style.empty() || style == u"short"_ws)
    n = GetTimeFormatW(lcid, TIME_NOSECONDS, &t, nullptr, out, k_buffer);
  else if (style == u"long"_ws)
    n = GetTimeFormatW(lcid, 0, &t, nullptr, out, k_buffer);
  else
    n = GetTimeFormatW(lcid, 0, &t, picture_of(style).c_str(), out, k_buffer);
  return result(n, out);
}

ustring format_date_picture(int64_t file_time, wchars picture, wchars locale_name) {
  SYSTEMTIME t;
  if (!split_file_time(file_time, t)) return ustring();
  char16_t out[64];
  return result(GetDateFormatW(lcid_of(locale_name), 0, &t, picture_of(picture).c_str(), out, 64), out);
}

// Joins date and time in one buffer, parts choosing which appear. A date of 8 characters puts the
// time at index 9 with room for 54; a time of 7 then makes the length 9 + 7 = 16.
ustring format_date_time(int64_t file_time, int style, unsigned parts, wchars locale_name) {
  SYSTEMTIME t;
  if (!split_file_time(file_time, t)) return ustring();
  LCID lcid = lcid_of(locale_name);
  char16_t out[64];
  size_t length = 0;
  if (parts & DATE_PART) {
    int n = GetDateFormatW(lcid, style == SHORT_STYLE ? DATE_SHORTDATE : DATE_LONGDATE, &t, nullptr, out, 64);
    length = n > 0 ? size_t(n - 1) : 0;
  }
  if (parts & TIME_PART) {
    // One place is kept for the space, but it is written only once the time has succeeded. Until
    // then the date's terminator stands there.
    size_t at = length ? length + 1 : 0;
    int room = 63 - int(length ? length + 1 : 0);
    if (room > 0) {
      int n = GetTimeFormatW(lcid, style == SHORT_STYLE ? TIME_NOSECONDS : 0, &t, nullptr, out + at, room);
      // A time that does not fit leaves the date alone, without a dangling space.
      if (n > 0) {
        if (length) out[length] = u' ';
        length = at + size_t(n - 1);
      }
    }
  }
  return ustring(out, length);
}

// The order is the locale's digit as a number, and only the first character of the separator is
// kept. When false is returned, order may already have been written.
bool date_order(wchars locale_name, int& order, char16_t& separator) {
  LCID lcid = lcid_of(locale_name);
  char16_t buf[8];
  if (GetLocaleInfoW(lcid, LOCALE_IDATE, buf, 8) <= 0) return false;
  order = buf[0] - u'0';
  if (GetLocaleInfoW(lcid, LOCALE_SDATE, buf, 8) <= 0) return false;
  separator = buf[0];
  return true;
}

bool time_conventions(wchars locale_name, int& clock_24, int& mark_first, ustring& am, ustring& pm) {
  LCID lcid = lcid_of(locale_name);
  DWORD v = 0;
  // With LOCALE_RETURN_NUMBER the system writes a DWORD into the buffer, yet the size is still
  // counted in characters: 2 of them make its 4 bytes.
  if (GetLocaleInfoW(lcid, LOCALE_ITIME | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&v), 2) <= 0)
    return false;
  clock_24 = int(v);
  if (GetLocaleInfoW(lcid, LOCALE_ITIMEMARKPOSN | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&v), 2) <= 0)
    return false;
  mark_first = int(v);
  char16_t buf[13];
  // A failed query for either mark only leaves that text empty; the function still succeeds.
  int n = GetLocaleInfoW(lcid, LOCALE_S1159, buf, 13);
  am = result(n, buf);
  n = GetLocaleInfoW(lcid, LOCALE_S2359, buf, 13);
  pm = result(n, buf);
  return true;
}

// Lengths are passed explicitly, so the slices need no terminator, and a null start is replaced by
// an empty literal. Only the low 8 bits of flags reach the system.
int compare(wchars a, wchars b, unsigned flags, wchars locale_name) {
  if (a.length > size_t(INT32_MAX) || b.length > size_t(INT32_MAX)) return -2;
  int r = CompareStringW(lcid_of(locale_name), flags & 0xFF, a.start ? a.start : u"", int(a.length),
                         b.start ? b.start : u"", int(b.length));
  // The system answers 1, 2 or 3, which becomes -1, 0 or 1. Its failure value 0 becomes -2, so it
  // cannot be mistaken for less.
  return r == 0 ? -2 : r - CSTR_EQUAL;
}

bool language_and_country(ustring& language, ustring& country, bool user) {
  critical_section::guard lock(global_lock());
  if (!g_cache_filled) {
    // Set before the queries, so a failed one is not repeated: the empty text stays cached until
    // set_language_and_country replaces it.
    g_cache_filled = true;
    LCID lcid = user ? GetUserDefaultLCID() : GetSystemDefaultLCID();
    char16_t buf[k_buffer];
    cached_language() = result(GetLocaleInfoW(lcid, LOCALE_SISO639LANGNAME, buf, k_buffer), buf);
    cached_country() = result(GetLocaleInfoW(lcid, LOCALE_SISO3166CTRYNAME, buf, k_buffer), buf);
  }
  language = cached_language();
  country = cached_country();
  return language.length() != 0;
}

// Marking the cache as filled makes later calls of language_and_country return this pair without
// asking the system. An empty language makes them return false.
void set_language_and_country(const ustring& language, const ustring& country) {
  critical_section::guard lock(global_lock());
  g_cache_filled = true;
  cached_language() = language;
  cached_country() = country;
}

}  // namespace tool::locale
