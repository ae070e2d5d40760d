// Character classification and case mapping on code points (UTF-16 text is read as code points).
#pragma once
#include <cstdint>

namespace tool::char_table {

uint32_t to_lower(uint32_t cp);
uint32_t to_upper(uint32_t cp);

// Wide-character classes: letters are the Unicode alphabetic characters (surrogate halves are none),
// digits and hex digits are ASCII only, space is the Unicode white-space set.
namespace detail {
enum : uint8_t { c_alpha = 1, c_digit = 2, c_xdigit = 4, c_space = 8 };
struct class_table {
  uint8_t v[128];
};
extern const class_table ascii_classes;
bool is_alpha_beyond_ascii(uint32_t cp);
bool is_space_beyond_ascii(uint32_t cp);
}  // namespace detail

inline bool is_alpha(uint32_t cp) {
  return cp < 128 ? (detail::ascii_classes.v[cp] & detail::c_alpha) != 0 : detail::is_alpha_beyond_ascii(cp);
}
inline bool is_digit(uint32_t cp) { return cp - '0' < 10; }
inline bool is_alnum(uint32_t cp) { return is_digit(cp) || is_alpha(cp); }
inline bool is_xdigit(uint32_t cp) { return cp < 128 && (detail::ascii_classes.v[cp] & detail::c_xdigit) != 0; }
inline bool is_space(uint32_t cp) {
  return cp < 128 ? (detail::ascii_classes.v[cp] & detail::c_space) != 0 : detail::is_space_beyond_ascii(cp);
}
// Value of a hex digit; -1 for any other character.
inline int hex_value(uint32_t cp) {
  if (cp - '0' < 10) return int(cp - '0');
  if ((cp | 0x20) - 'a' < 6) return int((cp | 0x20) - 'a' + 10);
  return -1;
}

}  // namespace tool::char_table
