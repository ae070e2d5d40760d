// Unicode character classes, case mapping and script groups on code points.
//
// A character's classes are two 32-bit masks: bit n of the first for classes 0 to 31, bit (n - 32)
// of the second for classes 32 to 50.
#pragma once
#include <cstdint>

namespace tool::char_table {

enum char_class : unsigned {
  NONSPACING_MARK = 0,
  SPACING_MARK = 1,
  ENCLOSING_MARK = 2,
  DECIMAL_DIGIT = 3,
  LETTER_NUMBER = 4,
  OTHER_NUMBER = 5,
  SPACE_SEPARATOR = 6,
  LINE_SEPARATOR = 7,
  PARAGRAPH_SEPARATOR = 8,
  CONTROL = 9,
  FORMAT = 10,
  ABOVE_BMP = 11,  // code points above U+FFFF
  PRIVATE_USE = 12,
  UNASSIGNED = 13,  // no members
  UPPERCASE_LETTER = 14,
  LOWERCASE_LETTER = 15,
  TITLECASE_LETTER = 16,
  MODIFIER_LETTER = 17,
  OTHER_LETTER = 18,
  CONNECTOR_PUNCTUATION = 19,
  DASH_PUNCTUATION = 20,
  OPEN_PUNCTUATION = 21,
  CLOSE_PUNCTUATION = 22,
  OTHER_PUNCTUATION = 23,
  MATH_SYMBOL = 24,
  CURRENCY_SYMBOL = 25,
  MODIFIER_SYMBOL = 26,
  OTHER_SYMBOL = 27,
  BIDI_L = 28,
  BIDI_R = 29,
  BIDI_EN = 30,
  BIDI_ES = 31,
  BIDI_ET = 32,
  BIDI_AN = 33,
  BIDI_CS = 34,
  BIDI_B = 35,
  BIDI_S = 36,
  BIDI_WS = 37,
  BIDI_ON = 38,
  CANONICAL_DECOMPOSITION = 39,
  // 40 to 45 have no members
  ASSIGNED = 46,
  INITIAL_QUOTE = 47,
  FINAL_QUOTE = 48,
  BIDI_AL = 49,
  CASED_LETTER = 50,  // letters that have a case mapping
  CLASS_COUNT = 51,
};

constexpr uint32_t mask1(char_class c) { return c < 32 ? uint32_t(1) << c : 0; }
constexpr uint32_t mask2(char_class c) { return c >= 32 && c < CLASS_COUNT ? uint32_t(1) << (c - 32) : 0; }

// Whether the character is in any class of either mask; false when both masks are 0.
bool is_class(uint32_t cp, uint32_t first_mask, uint32_t second_mask);
inline bool is(uint32_t cp, char_class c) { return is_class(cp, mask1(c), mask2(c)); }

// Upper- and title-case letters map to their lower form, lower- and title-case letters to their
// upper form; everything else, including surrogates and letters without a single-character
// mapping (U+00DF), comes back unchanged.
uint32_t to_lower(uint32_t cp);
uint32_t to_upper(uint32_t cp);

enum script : int {
  SCRIPT_OTHER = 0,
  SCRIPT_CYRILLIC = 1,
  SCRIPT_HAN = 2,  // and full-width forms
  SCRIPT_KANA = 3,
  SCRIPT_ARABIC = 4,
  SCRIPT_HEBREW = 5,
  SCRIPT_KOREAN = 6,
  SCRIPT_SYMBOLS = 7,
};
// The script group the fallback-font choice goes by.
int script_group(uint32_t cp);

// Predicates the text scanners use. ASCII is answered from a table; beyond it letters are the
// Unicode letter classes (and letter numbers), space is the separator classes. Digits and hex
// digits are ASCII only. Surrogate halves are neither.
namespace detail {
enum : uint8_t { c_alpha = 1, c_digit = 2, c_xdigit = 4, c_space = 8 };
struct class_table {
  uint8_t v[128];
};
extern const class_table ascii_classes;
}  // namespace detail

inline bool is_alpha(uint32_t cp) {
  if (cp < 128) return (detail::ascii_classes.v[cp] & detail::c_alpha) != 0;
  return is_class(cp,
                  mask1(UPPERCASE_LETTER) | mask1(LOWERCASE_LETTER) | mask1(TITLECASE_LETTER) |
                      mask1(MODIFIER_LETTER) | mask1(OTHER_LETTER) | mask1(LETTER_NUMBER),
                  0);
}
inline bool is_digit(uint32_t cp) { return cp - '0' < 10; }
inline bool is_alnum(uint32_t cp) { return is_digit(cp) || is_alpha(cp); }
inline bool is_xdigit(uint32_t cp) {
  return cp < 128 && (detail::ascii_classes.v[cp] & detail::c_xdigit) != 0;
}
inline bool is_space(uint32_t cp) {
  if (cp < 128) return (detail::ascii_classes.v[cp] & detail::c_space) != 0;
  return cp == 0x85 ||
         is_class(cp, mask1(SPACE_SEPARATOR) | mask1(LINE_SEPARATOR) | mask1(PARAGRAPH_SEPARATOR), 0);
}
// Value of a hex digit; -1 for any other character.
inline int hex_value(uint32_t cp) {
  if (cp - '0' < 10) return int(cp - '0');
  if ((cp | 0x20) - 'a' < 6) return int((cp | 0x20) - 'a' + 10);
  return -1;
}

}  // namespace tool::char_table
