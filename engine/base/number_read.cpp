#include "base/number_read.h"
#include <cmath>
#include <limits>

namespace tool {

namespace {

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// 10^n by repeated squaring; n may run past the double range (the result is then infinite).
double power_of_ten(unsigned n) {
  double result = 1.0, base = 10.0;
  while (n) {
    if (n & 1) result *= base;
    n >>= 1;
    if (n) base *= base;
  }
  return result;
}

}  // namespace

bool to_double(wchars& text, double& out) {
  const char16_t* p = text.start;
  const char16_t* end = text.start + text.length;
  bool negative = false;
  if (p < end && (*p == u'+' || *p == u'-')) negative = *p++ == u'-';
  double sum = 0;
  bool digits = false;
  long exponent = 0;
  for (; p < end && is_digit(*p); ++p) {
    sum = sum * 10 + (*p - u'0');
    digits = true;
  }
  if (p < end && *p == u'.') {
    if (p + 1 == end) {
      ++p;
    } else if (p[1] != u'.') {
      for (++p; p < end && is_digit(*p); ++p) {
        sum = sum * 10 + (*p - u'0');
        --exponent;
        digits = true;
      }
    }
  }
  if (!digits) return false;
  if (p < end && (*p == u'e' || *p == u'E')) {
    const char16_t* q = p + 1;
    bool negative_exponent = false;
    if (q < end && (*q == u'+' || *q == u'-')) negative_exponent = *q++ == u'-';
    if (q < end && is_digit(*q)) {
      long e = 0;
      for (; q < end && is_digit(*q); ++q)
        if (e < 100000) e = e * 10 + (*q - u'0');  // far past the double range: stop growing
      exponent += negative_exponent ? -e : e;
      p = q;
    }
  }
  double sign = negative ? -1.0 : 1.0;
  if (exponent > 1024) {
    out = sign * std::numeric_limits<double>::infinity();
  } else if (exponent < -1021) {
    out = sign * 0.0;
  } else if (exponent > 0) {
    out = sign * sum * power_of_ten(unsigned(exponent));
  } else if (exponent < 0) {
    out = sign * sum / power_of_ten(unsigned(-exponent));
  } else {
    out = sign * sum;
  }
  text = wchars(p, size_t(end - p));
  return true;
}

bool read_integer(wchars& text, int64_t& out, bool* overflow) {
  if (overflow) *overflow = false;
  const char16_t* p = text.start;
  const char16_t* end = text.start + text.length;
  while (p < end && is_space(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == u'+' || *p == u'-')) negative = *p++ == u'-';
  if (p == end || !is_digit(*p)) return false;
  // The magnitude is gathered unsigned so that -9223372036854775808 still fits.
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  uint64_t n = 0;
  for (; p < end && is_digit(*p); ++p) {
    unsigned d = unsigned(*p - u'0');
    if (n > (limit - d) / 10) {
      if (overflow) *overflow = true;
      return false;
    }
    n = n * 10 + d;
  }
  out = negative ? int64_t(0 - n) : int64_t(n);
  text = wchars(p, size_t(end - p));
  return true;
}

number_wtext int_to_wstring(int64_t n) {
  number_wtext r;
  uint64_t m = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
  do {
    r.text[r.length++] = char16_t(u'0' + m % 10);
    m /= 10;
  } while (m);
  if (n < 0) r.text[r.length++] = u'-';
  for (size_t i = 0, j = r.length - 1; i < j; ++i, --j) {
    char16_t t = r.text[i];
    r.text[i] = r.text[j];
    r.text[j] = t;
  }
  r.text[r.length] = 0;
  return r;
}

number_wtext thousandths_text(int32_t n, wchars prefix, wchars suffix) {
  number_wtext r;
  constexpr size_t number_room = 14;  // "-2147483.648"
  constexpr size_t room = sizeof(r.text) / sizeof(r.text[0]) - 1 - number_room;
  if (prefix.length > room) prefix.length = room;
  if (suffix.length > room - prefix.length) suffix.length = room - prefix.length;
  for (size_t i = 0; i < prefix.length; ++i) r.text[r.length++] = prefix.start[i];

  // Digits are written from the last, then turned into reading order.
  size_t from = r.length;
  uint32_t m = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
  uint32_t fraction = m % 1000, whole = m / 1000;
  bool any_fraction = false;
  for (int i = 0; i < 3; ++i, fraction /= 10) {
    unsigned d = fraction % 10;
    if (d == 0 && !any_fraction) continue;
    r.text[r.length++] = char16_t(u'0' + d);
    any_fraction = true;
  }
  if (any_fraction) r.text[r.length++] = u'.';
  do {
    r.text[r.length++] = char16_t(u'0' + whole % 10);
    whole /= 10;
  } while (whole);
  if (n < 0) r.text[r.length++] = u'-';
  for (size_t i = from, j = r.length - 1; i < j; ++i, --j) {
    char16_t t = r.text[i];
    r.text[i] = r.text[j];
    r.text[j] = t;
  }

  for (size_t i = 0; i < suffix.length; ++i) r.text[r.length++] = suffix.start[i];
  r.text[r.length] = 0;
  return r;
}

}  // namespace tool
