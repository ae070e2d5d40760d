#include "base/char_table.h"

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

}  // namespace tool::char_table
