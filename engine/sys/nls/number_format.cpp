/*
 * Formats decimal text as a number or an amount of money in a locale's style. The four entry
 * points share format_in, which resolves the locale and turns a caller's record into options;
 * format fills the options from the locale data when no record is given. The value is then parsed,
 * rounded, grouped and set into a sign or currency pattern. All arithmetic works on digit strings,
 * so long values lose no precision to a binary type.
 */
#include "sys/nls/number_format.h"

#include <string>
#include <vector>

#include "sys/kernel/error.h"
#include "sys/nls/locale_data.h"

namespace {

// The common shape of both Windows format records. The negative and positive orders index the
// pattern tables below, and grouping holds one group size per decimal digit, rightmost group
// first. For plain numbers positive and symbol are unused.
struct options {
  unsigned digits, leading_zero, grouping;
  std::u16string decimal, thousand;
  unsigned negative, positive;
  std::u16string symbol;
};

// Windows' grouping text ("3;0", "3;2;0", "3") as the number its format records hold.
unsigned grouping_value(const std::u16string& text) {
  // "3;0" gives 3 and "3;2;0" gives 32, while "3" gives 30, where the final zero means the last
  // group does not repeat. "0" gives 0, no grouping.
  std::u16string digits;
  for (char16_t c : text)
    if (c >= '0' && c <= '9') digits += c;
  if (!digits.empty() && digits.back() == '0')
    digits.pop_back();  // "3;0": groups of 3 repeat
  else
    digits += u'0';  // "3": one group only
  unsigned v = 0;
  for (char16_t c : digits) v = v * 10 + unsigned(c - '0');
  return v;
}

struct parsed_number {
  bool negative = false;
  std::u16string whole, fraction;
};

// Accepts an optional leading minus, digits and one point, whatever the locale's separators are.
// ".5" and "5." pass; an empty string, "-" and "." fail for want of a digit, as do spaces and a
// plus sign.
bool parse(const char16_t* value, parsed_number& n) {
  const char16_t* p = value;
  if (*p == '-') {
    n.negative = true;
    ++p;
  }
  bool point = false, digit = false;
  for (; *p; ++p) {
    if (*p >= '0' && *p <= '9') {
      (point ? n.fraction : n.whole) += *p;
      digit = true;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

// Rounds half away from zero to `digits` decimals; the fraction then has exactly `digits` digits.
void round_to(parsed_number& n, unsigned digits) {
  // Decided before the resize, which cuts off the digit being looked at.
  bool up = n.fraction.size() > digits && n.fraction[digits] >= '5';
  n.fraction.resize(digits, u'0');
  size_t first = n.whole.find_first_not_of(u'0');
  // Leading zeros go, so a zero whole part becomes empty; number_text and all_zero rely on that.
  n.whole = first == std::u16string::npos ? std::u16string() : n.whole.substr(first);
  if (!up) return;
  std::u16string all = n.whole + n.fraction;
  // Carries through trailing nines over both parts at once. 9.996 to 2 digits: "999" turns to
  // "000", a 1 is put in front, and "1000" splits into 10 and 00. With no digits left, as for 0.5
  // to 0 digits, the inserted 1 is the whole result.
  int i = int(all.size()) - 1;
  for (; i >= 0 && all[size_t(i)] == '9'; --i) all[size_t(i)] = '0';
  if (i >= 0)
    ++all[size_t(i)];
  else
    all.insert(all.begin(), u'1');
  n.whole = all.substr(0, all.size() - digits);
  n.fraction = all.substr(all.size() - digits);
}

std::u16string group(const std::u16string& whole, unsigned grouping, const std::u16string& sep) {
  std::vector<unsigned> sizes;
  // Splits the value into sizes, rightmost group first: 32 gives 3 and 2 with the 2 repeating; 30
  // gives 3 once, as the final zero turns repeating off and is removed.
  for (unsigned g = grouping; g; g /= 10) sizes.insert(sizes.begin(), g % 10);
  bool repeat = !sizes.empty() && sizes.back() != 0;
  if (!repeat && !sizes.empty()) sizes.pop_back();
  if (sizes.empty() || sizes[0] == 0) return whole;
  // Group boundaries from the right, then the text from the left: linear in the digits.
  std::vector<size_t> starts;
  size_t end = whole.size(), k = 0;
  while (end > 0) {
    // For 1234567, grouping 3 gives 1,234,567, grouping 32 gives 12,34,567 and grouping 30 gives
    // 1234,567, where the rest forms one group.
    size_t size = k < sizes.size() ? sizes[k] : repeat ? sizes.back() : end;
    // A zero between other sizes also takes the whole rest; without this the loop would not
    // advance.
    if (size == 0) size = end;
    end = end > size ? end - size : 0;
    starts.push_back(end);
    ++k;
  }
  std::u16string out;
  out.reserve(whole.size() + starts.size() * sep.size());
  for (size_t i = starts.size(); i-- > 0;) {
    size_t from = starts[i], to = i > 0 ? starts[i - 1] : whole.size();
    if (from > 0) out += sep;
    out.append(whole, from, to - from);
  }
  return out;
}

// Works on its own copy of the digits, so the caller's value stays unrounded.
std::u16string number_text(parsed_number n, const options& o) {
  round_to(n, o.digits);
  // With no whole part, a 0 is still written when no decimals follow, or the result would be
  // empty.
  std::u16string text = n.whole.empty() ? (o.leading_zero || o.digits == 0 ? u"0" : u"")
                                        : group(n.whole, o.grouping, o.thousand);
  if (o.digits) text += o.decimal + n.fraction;
  return text;
}

bool all_zero(const parsed_number& n, unsigned digits) {
  // Tests the value after rounding: -0.004 to 2 digits counts as zero, so format shows it without
  // a sign.
  parsed_number r = n;
  round_to(r, digits);
  return r.whole.empty() && r.fraction.find_first_not_of(u'0') == std::u16string::npos;
}

// Pattern letters: n the number, $ the symbol, - the minus sign.
std::u16string apply(const char16_t* pattern, const std::u16string& number, const std::u16string& symbol) {
  std::u16string out;
  // One pass over the pattern only, so an n or $ inside the currency symbol is not replaced again.
  for (const char16_t* p = pattern; *p; ++p) {
    if (*p == 'n')
      out += number;
    else if (*p == '$')
      out += symbol;
    else
      out += *p;
  }
  return out;
}

// The position in each of these tables is the Windows order number, so entries must not be moved.
// Format checks the orders against the table lengths before indexing.
constexpr const char16_t* k_negative_number[] = {u"(n)", u"-n", u"- n", u"n-", u"n -"};
constexpr const char16_t* k_positive_currency[] = {u"$n", u"n$", u"$ n", u"n $"};
constexpr const char16_t* k_negative_currency[] = {u"($n)", u"-$n",  u"$-n",   u"$n-",  u"(n$)", u"-n$",
                                                   u"n-$",  u"n$-",  u"-n $",  u"-$ n", u"n $-", u"$ n-",
                                                   u"$ -n", u"n- $", u"($ n)", u"(n $)"};

int format(const char* icu_id, DWORD flags, LPCWSTR value, const options* given, bool currency, LPWSTR out,
           int size) {
  if (!value || size < 0 || (size > 0 && !out)) return fail_with_error(ERROR_INVALID_PARAMETER);
  if (flags & ~LOCALE_NOUSEROVERRIDE) return fail_with_error(ERROR_INVALID_FLAGS);
  // A caller's record excludes even the one flag accepted above.
  if (given && flags) return fail_with_error(ERROR_INVALID_FLAGS);
  options o;
  if (given) {
    o = *given;
  } else {
    const sys::nls::locale_data& d = sys::nls::data_of(icu_id);
    if (currency)
      o = {unsigned(d.currency_digits),
           unsigned(d.leading_zero),
           grouping_value(d.mon_grouping),
           d.mon_decimal,
           d.mon_thousand,
           unsigned(d.negative_currency),
           unsigned(d.positive_currency),
           d.currency};
    else
      o = {unsigned(d.digits),
           unsigned(d.leading_zero),
           grouping_value(d.grouping),
           d.decimal,
           d.thousand,
           unsigned(d.negative_number),
           0,
           u""};
  }
  // Applies to both sources of options. It keeps the orders inside the pattern tables and the
  // grouping to at most four sizes.
  if (o.digits > 9 || o.leading_zero > 1 || o.grouping > 9999 || o.negative > (currency ? 15u : 4u) ||
      o.positive > 3)
    return fail_with_error(ERROR_INVALID_PARAMETER);
  parsed_number n;
  if (!parse(value, n)) return fail_with_error(ERROR_INVALID_PARAMETER);
  std::u16string number = number_text(n, o);
  bool negative = n.negative && !all_zero(n, o.digits);
  std::u16string text;
  if (currency)
    text =
        apply(negative ? k_negative_currency[o.negative] : k_positive_currency[o.positive], number, o.symbol);
  else
    text = negative ? apply(k_negative_number[o.negative], number, u"") : number;
  return sys::nls::copy_out(text.c_str(), text.size(), out, size);
}

bool options_of(const NUMBERFMTW* f, options& o) {
  // The pointers become strings in the next statement, so a null one must be refused first.
  if (!f->lpDecimalSep || !f->lpThousandSep) return false;
  o = {f->NumDigits,     f->LeadingZero,   f->Grouping, f->lpDecimalSep,
       f->lpThousandSep, f->NegativeOrder, 0,           u""};
  return true;
}

bool options_of(const CURRENCYFMTW* f, options& o) {
  if (!f->lpDecimalSep || !f->lpThousandSep || !f->lpCurrencySymbol) return false;
  o = {f->NumDigits,     f->LeadingZero,   f->Grouping,      f->lpDecimalSep,
       f->lpThousandSep, f->NegativeOrder, f->PositiveOrder, f->lpCurrencySymbol};
  return true;
}

// L is a locale name or identifier.
template <typename L, typename F>
int format_in(L locale, DWORD flags, LPCWSTR value, const F* f, bool currency, LPWSTR out, int size) {
  char id[sys::nls::icu_id_size];
  // Runs even when the caller gives a record, so an unknown locale fails although its data would
  // not be used.
  if (!sys::nls::icu_id_of(locale, id, sizeof id)) return 0;
  // Lives to the end of the call, since format receives a pointer to it.
  options o;
  if (f && !options_of(f, o)) return fail_with_error(ERROR_INVALID_PARAMETER);
  return format(id, flags, value, f ? &o : nullptr, currency, out, size);
}

}  // namespace

int WINAPI GetNumberFormatEx(LPCWSTR locale_name, DWORD flags, LPCWSTR value, const NUMBERFMTW* format,
                             LPWSTR number, int size) {
  return format_in(locale_name, flags, value, format, false, number, size);
}

int WINAPI GetNumberFormatW(LCID locale, DWORD flags, LPCWSTR value, const NUMBERFMTW* format, LPWSTR number,
                            int size) {
  return format_in(locale, flags, value, format, false, number, size);
}

int WINAPI GetCurrencyFormatEx(LPCWSTR locale_name, DWORD flags, LPCWSTR value, const CURRENCYFMTW* format,
                               LPWSTR currency, int size) {
  return format_in(locale_name, flags, value, format, true, currency, size);
}

int WINAPI GetCurrencyFormatW(LCID locale, DWORD flags, LPCWSTR value, const CURRENCYFMTW* format,
                              LPWSTR currency, int size) {
  return format_in(locale, flags, value, format, true, currency, size);
}
