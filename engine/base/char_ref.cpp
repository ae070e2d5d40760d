/*
 * Turns the text of a character reference into its code point, with one template serving wide and
 * narrow text. Text opening with '#' is parsed as a number; anything else is looked up by binary
 * search in the generated name table.
 */
#include "base/char_ref.h"
#include <algorithm>
#include <string_view>

namespace tool {
namespace {

struct reference_entry {
  const char* name;
  uint32_t code_point;
};

// Sorted by name (byte order) by the generator, for binary search.
constexpr reference_entry k_references[] = {
#include "base/char_ref_table.inc"
};

// What Windows-1252 puts at 128 to 159; 0 where it has nothing.
constexpr uint16_t k_windows_1252[32] = {0,    0,    8218, 402,  8222, 8230, 8224, 8225, 0,    8240, 352,
                                         8249, 338,  0,    0,    0,    0,    8216, 8217, 8220, 8221, 8226,
                                         8211, 8212, 732,  8482, 353,  8250, 339,  0,    0,    376};

// Also sizes the buffer for the name; a longer table entry would never be found.
constexpr size_t k_longest_name = 8;

template <typename C>
uint32_t reference_of(slice<C> text) {
  if (text.length < 2) return '?';
  if (text[0] == C('#')) {
    // Only a lower-case x marks hexadecimal: in #X41 the X fails as a decimal digit, and the
    // answer is 0.
    bool hex = text[1] == C('x');
    slice<C> digits = text.sub(hex ? 2 : 1);
    if (digits.empty()) return 0;
    uint32_t value = 0;
    for (C c : digits) {
      int d = c >= C('0') && c <= C('9')          ? int(c - C('0'))
              : hex && c >= C('a') && c <= C('f') ? int(c - C('a') + 10)
              : hex && c >= C('A') && c <= C('F') ? int(c - C('A') + 10)
                                                  : -1;
      if (d < 0) return 0;
      value = value * (hex ? 16 : 10) + uint32_t(d);
      // Checked after each digit, so the next multiplication by 16 still fits in 32 bits however
      // long the text is.
      if (value > 0x10FFFF) return 0;
    }
    // #150 reads entry 22 and gives 8211, the en dash.
    return value >= 128 && value <= 159 ? k_windows_1252[value - 128] : value;
  }
  if (text.length > k_longest_name) return 0;
  char name[k_longest_name];
  for (size_t i = 0; i < text.length; ++i) {
    // Refused before narrowing, so that a wide character cannot be cut down to a matching ASCII
    // letter.
    if (uint32_t(text[i]) > 127) return 0;
    name[i] = char(text[i]);
  }
  std::string_view key(name, text.length);
  auto it = std::lower_bound(
      std::begin(k_references), std::end(k_references), key,
      [](const reference_entry& e, std::string_view k) { return std::string_view(e.name) < k; });
  return it != std::end(k_references) && it->name == key ? it->code_point : 0;
}

}  // namespace

uint32_t html_character_reference(wchars name) { return reference_of(name); }
uint32_t html_character_reference(chars name) { return reference_of(name); }

}  // namespace tool
