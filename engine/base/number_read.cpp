/*
 * Turns wide text into numbers and numbers into wide text. The 32-bit readers share one path:
 * read_int takes the sign, read_uint settles the radix and prefix, and read_digits gathers the
 * value. The readers scan with a copy of the slice or with plain pointers and store the advanced
 * slice only on success, which is what leaves the caller's text alone on failure. The writers put
 * digits down last first into a fixed buffer, then reverse them in place.
 */
#include "base/number_read.h"
#include <charconv>
#include <cmath>
#include <string>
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

// A digit must follow the x: with radix 0, "0xg" is no prefix, so it reads as octal 0 and leaves
// "xg".
bool hex_prefix(wchars t) {
  return t.length >= 3 && t.start[0] == u'0' && (t.start[1] == u'x' || t.start[1] == u'X') &&
         digit_of(t.start[2]) >= 0;
}

// Only the start of the trimmed slice is used, so trailing space stays in the text.
wchars skip_space(wchars t) { return t.sub(size_t(trim(t).start - t.start)); }

// Digits in the given radix; only radix 16 takes letters. The value wraps in 32 bits; `too_big`
// tells whether it went past them.
size_t read_digits(wchars t, unsigned radix, uint32_t& acc, bool& too_big) {
  size_t i = 0;
  for (; i < t.length; ++i) {
    int d = digit_of(t.start[i]);
    if (d < 0 || (radix != 16 && d > 9) || unsigned(d) >= radix) break;
    // The 64-bit product cannot overflow, as acc is below 2^32 and the radix at most 36. For
    // 4294967296 acc wraps to 0, and too_big stays set whatever digits follow.
    uint64_t wide = uint64_t(acc) * radix + uint32_t(d);
    if (wide > UINT32_MAX) too_big = true;
    acc = uint32_t(wide);
  }
  return i;
}

bool read_uint(wchars& text, uint32_t& out, unsigned radix, bool& too_big) {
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
  size_t n = read_digits(t, radix, acc, too_big);
  // With radix 0, "08" still succeeds: the 0 is read as octal and "8" is left in the text.
  if (n == 0) return false;
  out = acc;
  text = t.sub(n);
  return true;
}

bool read_int(wchars& text, int32_t& out, unsigned radix, bool saturate) {
  wchars t = skip_space(text);
  bool negative = false;
  if (t.first() == u'-' || t.first() == u'+') {
    negative = t.first() == u'-';
    t = t.sub(1);
  }
  uint32_t u = 0;
  bool too_big = false;
  if (!read_uint(t, u, radix, too_big)) return false;
  // The negative side reaches one further, since a magnitude of 0x80000000 is exactly INT32_MIN.
  // too_big is needed as well because u has already wrapped and may look small.
  if (saturate && (too_big || u > (negative ? 0x80000000u : 0x7FFFFFFFu)))
    out = negative ? INT32_MIN : INT32_MAX;
  else
    out = int32_t(negative ? 0u - u : u);
  text = t;
  return true;
}

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

bool to_uint(wchars& text, uint32_t& out, unsigned radix) {
  bool too_big = false;
  return read_uint(text, out, radix, too_big);
}

bool to_int(wchars& text, int32_t& out, unsigned radix) { return read_int(text, out, radix, false); }

bool to_int_saturated(wchars& text, int32_t& out, unsigned radix) { return read_int(text, out, radix, true); }

// Works in two passes: a scan by hand finds where the number ends, then std::from_chars converts
// that stretch. Leading white space is not skipped. "5." and ".5" are numbers, a lone "." is not,
// and "1..2" reads 1 and leaves "..2".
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
  // The exponent is taken only when a digit follows, so "2em" reads 2 and leaves "em" for a unit
  // parser.
  if (i < t.length && (t.start[i] == u'e' || t.start[i] == u'E')) {
    size_t j = i + 1;
    bool negative_exp = false;
    if (j < t.length && (t.start[j] == u'+' || t.start[j] == u'-')) negative_exp = t.start[j++] == u'-';
    if (j < t.length && t.start[j] >= u'0' && t.start[j] <= u'9') {
      long e = 0;
      // The cap keeps e below 1000000, so it cannot overflow a 32-bit long, while j still passes
      // over the remaining digits.
      for (; j < t.length && t.start[j] >= u'0' && t.start[j] <= u'9'; ++j)
        if (e < 100000) e = e * 10 + (t.start[j] - u'0');  // far past any finite double
      exponent += negative_exp ? -e : e;
      i = j;
    }
  }
  // The scanned text converts to the nearest double; the sum and exponent above only tell which
  // way a number beyond the doubles' range goes.
  size_t from = (t.first() == u'+' || t.first() == u'-') ? 1 : 0;
  // std::from_chars rejects a leading '+', so the sign is left out here and applied to the result.
  // Narrowing to char loses nothing, as the scan let only ASCII through.
  std::string narrow(i - from, '0');
  for (size_t k = from; k < i; ++k) narrow[k - from] = char(t.start[k]);
  double x = 0;
  std::from_chars_result r = std::from_chars(narrow.data(), narrow.data() + narrow.size(), x);
  // On this error from_chars leaves x unset by the text. 1e400 has log10(1) + 400 > 0 and becomes
  // infinity; 1e-400 becomes 0.
  if (r.ec == std::errc::result_out_of_range)
    x = sum != 0 && std::log10(sum) + double(exponent) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  out = negative ? -x : x;
  text = t.sub(i);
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
    // Tested before multiplying, so n never wraps. With n = 922337203685477580 a next digit 7 fits
    // the positive limit, while 8 fits only the negative one.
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
  // Negating as unsigned gives INT64_MIN its magnitude, which int64_t cannot hold.
  uint64_t m = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
  // The body runs at least once, so 0 gives "0" and length - 1 below cannot wrap.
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
  // The room is 48 - 1 - 14 = 33 characters, and the prefix claims it first: one of 20 leaves 13
  // for the suffix.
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
    // Drops zeros only until a digit is written: 12050 has the fraction 050, which loses its last
    // zero but keeps the inner one, giving 12.05. For 12000 nothing is written and the '.' is left
    // out too.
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
  // Starts at from so that the prefix, already in reading order, is not reversed.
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
