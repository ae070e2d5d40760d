#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "sys/kernel/guid.h"

namespace tool {

string to_roman(unsigned number, bool upper) {
  if (number >= 4'000'000) return string("???");
  struct place {
    const char *one, *five, *ten;
  };
  static constexpr place places[] = {
      {"m_", "", ""},  {"c_", "d_", "m_"}, {"x_", "l_", "c_"}, {"m", "v_", "x_"},
      {"c", "d", "m"}, {"x", "l", "c"},    {"i", "v", "x"},
  };
  string out;
  unsigned divisor = 1'000'000;
  for (const place& p : places) {
    unsigned digit = number / divisor % 10;
    divisor /= 10;
    if (digit == 9) {
      out += p.one;
      out += p.ten;
    } else if (digit == 4) {
      out += p.one;
      out += p.five;
    } else {
      if (digit >= 5) out += p.five;
      for (unsigned i = 0; i < digit % 5; ++i) out += p.one;
    }
  }
  if (upper) out.to_upper();
  return out;
}

string to_alpha(int number, bool upper) {
  char b[8];  // 26^7 exceeds any int
  size_t at = sizeof b;
  for (unsigned n = number > 0 ? unsigned(number) : 0; n; n = (n - 1) / 26)
    b[--at] = char((upper ? 'A' : 'a') + (n - 1) % 26);
  return string(b + at, sizeof b - at);
}

itoa::itoa(int32_t number, int min_digits) {
  constexpr int max_digits = 32;
  if (min_digits > max_digits) min_digits = max_digits;
  char* end = buffer_ + sizeof buffer_ - 1;
  *end = 0;
  char* p = end;
  // Unsigned, so the most negative value has an absolute value too.
  uint32_t magnitude = number < 0 ? 0u - uint32_t(number) : uint32_t(number);
  do {
    *--p = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  while (end - p < min_digits) *--p = '0';
  if (number < 0) *--p = '-';
  text = p;
  length = size_t(end - p);
}

namespace {

// "00" to "99": two digits per division.
struct digit_pair_table {
  char16_t pairs[200];
  constexpr digit_pair_table() : pairs() {
    for (int i = 0; i < 100; ++i) {
      pairs[2 * i] = char16_t(u'0' + i / 10);
      pairs[2 * i + 1] = char16_t(u'0' + i % 10);
    }
  }
};
constexpr digit_pair_table digit_pairs;

int digit_count(uint64_t m) {
  int n = 1;
  for (uint64_t p = 10; n < 20 && m >= p; p *= 10) ++n;
  return n;
}

// Digits of m ending just before `end`, two at a time.
void write_digits(uint64_t m, char16_t* end) {
  while (m >= 100) {
    unsigned r = unsigned(m % 100) * 2;
    m /= 100;
    *--end = digit_pairs.pairs[r + 1];
    *--end = digit_pairs.pairs[r];
  }
  if (m >= 10) {
    *--end = digit_pairs.pairs[m * 2 + 1];
    *--end = digit_pairs.pairs[m * 2];
  } else {
    *--end = char16_t(u'0' + m);
  }
}

// Numbers that some power of ten up to 10^8 turns into a unique whole number below 2^53, the
// common decimals of data: the digits of that whole number are the shortest text, with the point
// put back. 0 for anything else.
size_t write_short_decimal(double d, char16_t* out) {
  static const double powers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  double a = std::fabs(d);
  if (!(a >= 1e-6 && a < 1e7)) return 0;
  for (int k = 0; k <= 8; ++k) {
    double m = std::nearbyint(a * powers[k]);
    if (m >= 9007199254740992.0) return 0;
    // m is the only whole number that reads back as a; no fewer decimals had one
    bool here = m / powers[k] == a, below = m >= 1 && (m - 1) / powers[k] == a,
         above = (m + 1) / powers[k] == a;
    if (!here && !below && !above) continue;
    if (!here || below || above) return 0;  // a tie between neighbours: the general path decides
    uint64_t whole = uint64_t(m);
    int n = digit_count(whole);
    if (n <= k) n = k + 1;  // zeros before the point and after it
    char16_t* o = out;
    if (d < 0) *o++ = u'-';
    // the digits with room for the point, then the digits after the point moved over by one
    char16_t* end = o + n;
    for (char16_t* z = o; z < end; ++z) *z = u'0';
    write_digits(whole, end);
    if (k > 0) {
      for (int i = 0; i < k; ++i) end[-i] = end[-i - 1];
      end[-k] = u'.';
      ++end;
    }
    return size_t(end - out);
  }
  return 0;
}

}  // namespace

size_t write_integer(int64_t n, char16_t* out) {
  uint64_t m = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
  size_t length = size_t(digit_count(m));
  if (n < 0) *out++ = u'-';
  write_digits(m, out + length);
  return length + (n < 0);
}

size_t write_shortest_float(double d, char16_t* out) {
  if (size_t n = write_short_decimal(d, out)) return n;
  char digits[number_text_room];
  double a = std::fabs(d);
  std::to_chars_result c = a == 0 || (a >= 1e-6 && a < 1e21)
                               ? std::to_chars(digits, digits + sizeof digits, d, std::chars_format::fixed)
                               : std::to_chars(digits, digits + sizeof digits, d);
  size_t length = size_t(c.ptr - digits);
  for (size_t i = 0; i < length; ++i) out[i] = char16_t(digits[i]);
  return length;
}

string unique_id() {
  GUID guid;
  if (FAILED(CoCreateGuid(&guid))) return string();
  uint32_t words[4];
  std::memcpy(words, &guid, sizeof words);  // little-endian words in memory order
  static constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  char out[28];
  size_t length = 0;
  for (uint32_t w : words) {
    char b[7];
    size_t n = 0;
    do {
      b[n++] = digits[w % 36];
      w /= 36;
    } while (w);
    while (n) out[length++] = b[--n];
  }
  return string(out, length);
}

}  // namespace tool
