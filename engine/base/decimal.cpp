/*
 * Reads numbers from narrow text and converts them to floating point or scaled integers. Both
 * scanners advance a copy of the caller's slice and store it back only on success. A scanned
 * decimal is at most 19 significant digits and a power of ten, and both conversions start from
 * that pair.
 */
#include "base/decimal.h"

namespace tool {
namespace {

constexpr int k_max_digits = 19;  // 10^19 - 1 still fits into 64 bits
constexpr int k_max_exponent = 100'000;

void skip_space(chars& text) {
  while (text.length && is_space(text.start[0])) ++text;
}

uint64_t power10(int n) {
  uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

}  // namespace

bool scan_digits(chars& text, uint64_t& value) {
  chars t = text;
  skip_space(t);
  if (!t.length || !is_digit(t.start[0])) return false;
  uint64_t v = 0;
  for (; t.length && is_digit(t.start[0]); ++t) {
    unsigned d = unsigned(t.start[0] - '0');
    // Tested before multiplying, so nothing wraps: 1844674407370955161 followed by 5 gives
    // UINT64_MAX exactly, while followed by 6 it saturates.
    v = v > (UINT64_MAX - d) / 10 ? UINT64_MAX : v * 10 + d;
  }
  value = v;
  text = t;
  return true;
}

bool scan_decimal(chars& text, decimal& value) {
  chars t = text;
  skip_space(t);
  decimal v;
  if (t.length && (t.start[0] == '+' || t.start[0] == '-')) {
    v.negative = t.start[0] == '-';
    ++t;
  }
  int kept = 0;
  bool any = false;
  auto digit = [&](char c, bool fraction) {
    any = true;
    // Leading zeros take none of the 19 places: in 0.05 both are dropped, the second lowering the
    // exponent, and the result is 5 with exponent -2.
    if (v.digits == 0 && c == '0') {
      if (fraction) --v.exponent;
      return;
    }
    if (kept < k_max_digits) {
      v.digits = v.digits * 10 + unsigned(c - '0');
      ++kept;
      if (fraction) --v.exponent;
    } else if (!fraction) {
      ++v.exponent;
    }
  };
  for (; t.length && is_digit(t.start[0]); ++t) digit(t.start[0], false);
  if (t.length && t.start[0] == '.') {
    ++t;
    for (; t.length && is_digit(t.start[0]); ++t) digit(t.start[0], true);
  }
  if (!any) return false;
  if (t.length && (t.start[0] == 'e' || t.start[0] == 'E')) {
    // A separate slice looks ahead, so 3em reads as 3 and leaves em in the text.
    chars e = t.sub(1);
    bool negative = false;
    if (e.length && (e.start[0] == '+' || e.start[0] == '-')) {
      negative = e.start[0] == '-';
      ++e;
    }
    if (e.length && is_digit(e.start[0])) {
      int n = 0;
      for (; e.length && is_digit(e.start[0]); ++e)
        if (n < k_max_exponent) n = n * 10 + (e.start[0] - '0');
      v.exponent += negative ? -n : n;
      t = e;
    }
  }
  value = v;
  text = t;
  return true;
}

double decimal::to_double() const {
  double d = double(digits);
  int e = exponent;
  // Exact powers of ten up to 10^22 keep the result correctly rounded for the usual short inputs.
  for (; e > 22; e -= 22) d *= 1e22;
  for (; e < -22; e += 22) d /= 1e22;
  static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  d = e >= 0 ? d * powers[e] : d / powers[-e];
  return negative ? -d : d;
}

bool decimal::scaled(int scale, int64_t& out) const {
  int e = exponent + scale;
  uint64_t magnitude = digits;
  if (e < 0) {
    // Scanned digits are below 10^19, so a larger divisor leaves 0. 12345 with exponent -3 and
    // scale 2 gives 1234.
    magnitude = -e > k_max_digits ? 0 : magnitude / power10(-e);
  } else if (magnitude) {
    // Zero skips this branch and so fits at any exponent; a nonzero value times 10^20 cannot fit.
    if (e > k_max_digits) return false;
    uint64_t p = power10(e);
    if (magnitude > uint64_t(INT64_MAX) / p) return false;
    magnitude *= p;
  }
  if (magnitude > uint64_t(INT64_MAX)) return false;
  out = negative ? -int64_t(magnitude) : int64_t(magnitude);
  return true;
}

}  // namespace tool
