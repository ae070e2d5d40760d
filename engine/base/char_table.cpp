#include "base/char_table.h"
#include <unicode/uchar.h>

namespace tool::char_table {

// ASCII and Latin-1 letters; the full Unicode case tables extend these.
uint32_t to_lower(uint32_t cp) {
  if ((cp >= 'A' && cp <= 'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)) return cp + 32;
  return cp;
}

uint32_t to_upper(uint32_t cp) {
  if ((cp >= 'a' && cp <= 'z') || (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)) return cp - 32;
  return cp;
}

namespace detail {

namespace {
constexpr class_table make_ascii_classes() {
  class_table t{};
  for (unsigned c = 0; c < 128; ++c) {
    uint8_t k = 0;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) k |= c_alpha;
    if (c >= '0' && c <= '9') k |= c_digit | c_xdigit;
    if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) k |= c_xdigit;
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) k |= c_space;
    t.v[c] = k;
  }
  return t;
}
}  // namespace

constinit const class_table ascii_classes = make_ascii_classes();

bool is_alpha_beyond_ascii(uint32_t cp) {
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  return u_hasBinaryProperty(UChar32(cp), UCHAR_ALPHABETIC);
}

bool is_space_beyond_ascii(uint32_t cp) { return u_isUWhiteSpace(UChar32(cp)); }

}  // namespace detail

}  // namespace tool::char_table
