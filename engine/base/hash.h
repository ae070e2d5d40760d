// Hashes and key rules shared by the keyed containers (dictionary, hash_table, pool).
#pragma once
#include <cstdint>
#include "base/char_table.h"
#include "base/string.h"

namespace tool {

// PJW/ELF hash of UTF-16 text.
inline uint32_t pjw_hash(wchars text) {
  uint32_t h = 0;
  for (char16_t c : text) {
    h = (h << 4) + c;
    uint32_t g = h & 0xF0000000u;
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}
// Narrow text adds each byte as a signed 8-bit value.
inline uint32_t pjw_hash(chars text) {
  uint32_t h = 0;
  for (char c : text) {
    h = (h << 4) + uint32_t(int32_t(int8_t(c)));
    uint32_t g = h & 0xF0000000u;
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}

inline uint32_t hash_value(const ustring& s) { return pjw_hash(s()); }
inline uint32_t hash_value(const string& s) { return pjw_hash(s()); }
inline uint32_t hash_value(uint32_t n) { return n; }
inline uint32_t hash_value(int32_t n) { return uint32_t(n); }
inline uint32_t hash_value(uint64_t n) {
  uint32_t lo = uint32_t(n), hi = uint32_t(n >> 32);
  return lo + (hi >> 2) + (hi << 6) + 0x9E3779B9u;
}
inline uint32_t hash_value(int64_t n) { return hash_value(uint64_t(n)); }

// A positional entry (an argument without a name) is stored in order and never looked up by key.
// Only value keys have such entries (the undefined value); value.h supplies that overload.
template <typename K>
constexpr bool is_positional_key(const K&) {
  return false;
}

// Interning rules of a pool: hash and equality of its items.
template <typename T>
struct pool_traits {
  static uint32_t hash(const T& item) { return hash_value(item); }
  static bool equal(const T& a, const T& b) { return a == b; }
};

// Wide strings that differ only in letter case intern once (case folded through the character tables).
struct ustring_ignore_case {
  static uint32_t hash(const ustring& s) {
    uint32_t h = 0;
    for (char16_t c : s) {
      h = (h << 4) + char_table::to_lower(c);
      uint32_t g = h & 0xF0000000u;
      if (g) h ^= g >> 24;
      h &= ~g;
    }
    return h;
  }
  static bool equal(const ustring& a, const ustring& b) { return a.shares_block_with(b) || eq_ci(a(), b()); }
};

}  // namespace tool
