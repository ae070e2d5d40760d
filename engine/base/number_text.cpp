#include "base/number_text.h"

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
