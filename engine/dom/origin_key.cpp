#include "dom/origin_key.h"

namespace html {

tool::string style_origin_key(uint32_t unit) {
  constexpr uint32_t single_letters = 25;      // 'A' to 'Y'; 'Z' opens the longer form
  uint32_t ordinal = unit - FIRST_STYLE_UNIT;  // units below the first wrap to the longest keys
  if (ordinal < single_letters) {
    char c = char('A' + ordinal);
    return tool::string(&c, 1);
  }
  uint32_t n = ordinal - single_letters;
  char digits[8];
  int count = 0;
  do {
    digits[count++] = char('A' + n % 26);
    n /= 26;
  } while (n);
  char key[10];
  key[0] = 'Z';
  key[1] = char('A' + count - 1);
  for (int i = 0; i < count; ++i) key[2 + i] = digits[count - 1 - i];
  return tool::string(key, size_t(2 + count));
}

}  // namespace html
