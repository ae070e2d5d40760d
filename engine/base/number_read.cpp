#include "base/number_read.h"
#include <cmath>
#include <limits>
#include "base/string.h"

namespace tool {

namespace {

int digit_of(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool hex_prefix(wchars t) {
  return t.length >= 3 && t.start[0] == u'0' && (t.start[1] == u'x' || t.start[1] == u'X') &&
         digit_of(t.start[2]) >= 0;
}

// Digits in the given radix; only radix 16 takes letters.
size_t read_digits(wchars t, unsigned radix, uint32_t& acc) {
  size_t i = 0;
  for (; i < t.length; ++i) {
    int d = digit_of(t.start[i]);
    if (d < 0 || (radix != 16 && d > 9) || unsigned(d) >= radix) break;
    acc = acc * radix + uint32_t(d);
  }
  return i;
}

wchars skip_space(wchars t) { return t.sub(size_t(trim(t).start - t.start)); }

// 10 to the power n by repeated squaring.
double power_of_ten(unsigned n) {
  double result = 1, base = 10;
  for (; n; n >>= 1, base *= base)
    if (n & 1) result *= base;
  return result;
}

}  // namespace

bool to_uint(wchars& text, uint32_t& out, unsigned radix) {
  if (radix == 1 || radix > 36) return false;
  wchars t = skip_space(text);
  if (radix == 0) {
    if (hex_prefix(t)) {
      radix = 16;
    } else {
      radix = t.first() == u'0' ? 8 : 10;  // the leading 0 counts as an octal digit
    }
  }
  if (radix == 16 && hex_prefix(t)) t = t.sub(2);
  uint32_t acc = 0;
  size_t n = read_digits(t, radix, acc);
  if (n == 0) return false;
  out = acc;
  text = t.sub(n);
  return true;
}

bool to_int(wchars& text, int32_t& out, unsigned radix) {
  wchars t = skip_space(text);
  bool negative = false;
  if (t.first() == u'-' || t.first() == u'+') {
    negative = t.first() == u'-';
    t = t.sub(1);
  }
  uint32_t u = 0;
  if (!to_uint(t, u, radix)) return false;
  out = int32_t(negative ? 0u - u : u);
  text = t;
  return true;
}

bool to_double(wchars& text, double& out) {
  wchars t = text;
  size_t i = 0;
  bool negative = false;
  if (t.first() == u'+' || t.first() == u'-') {
    negative = t.first() == u'-';
    ++i;
  }
  double sum = 0;
  long exponent = 0;
  bool digits = false;
  for (; i < t.length && t.start[i] >= u'0' && t.start[i] <= u'9'; ++i, digits = true)
    sum = sum * 10 + (t.start[i] - u'0');
  if (i < t.length && t.start[i] == u'.') {
    if (i + 1 == t.length) {
      ++i;  // a final '.' is part of the number
    } else if (t.start[i + 1] != u'.') {
      for (++i; i < t.length && t.start[i] >= u'0' && t.start[i] <= u'9'; ++i, digits = true) {
        sum = sum * 10 + (t.start[i] - u'0');
        --exponent;
      }
    }
  }
  if (!digits) return false;
  if (i < t.length && (t.start[i] == u'e' || t.start[i] == u'E')) {
    size_t j = i + 1;
    bool negative_exp = false;
    if (j < t.length && (t.start[j] == u'+' || t.start[j] == u'-')) negative_exp = t.start[j++] == u'-';
    if (j < t.length && t.start[j] >= u'0' && t.start[j] <= u'9') {
      long e = 0;
      for (; j < t.length && t.start[j] >= u'0' && t.start[j] <= u'9'; ++j)
        if (e < 100000) e = e * 10 + (t.start[j] - u'0');  // far past any finite double
      exponent += negative_exp ? -e : e;
      i = j;
    }
  }
  double x;
  if (sum == 0)
    x = 0;  // 0 times an infinite power would be NaN
  else if (exponent > 1024)
    x = std::numeric_limits<double>::infinity();
  else if (exponent < -1021)
    x = 0;
  else if (exponent > 0)
    x = sum * power_of_ten(unsigned(exponent));
  else
    x = sum / power_of_ten(unsigned(-exponent));
  out = negative ? -x : x;
  text = t.sub(i);
  return true;
}

}  // namespace tool
