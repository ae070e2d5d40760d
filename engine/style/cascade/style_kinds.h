// The value kinds of computed style fields: their undefined and inherit markers and the per-kind
// rules for equality, hashing, overlaying (a defined value replaces) and inheriting.
//
// A length slot is present when its value unit is set. Its payload does not take part: an explicit
// 0 ("width: 0") is a value of its own and differs from an undefined length everywhere (equality,
// hashing, change classification).
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include "base/hash.h"
#include "base/resource.h"
#include "base/string.h"
#include "base/value.h"
#include "dom/ports/style.h"
#include "style/values/length_triple.h"

namespace html {

constexpr uint64_t COLOR_UNDEFINED = 0x8000000000000000ull;
constexpr uint64_t COLOR_INHERIT = 0x8000000000000001ull;
constexpr int32_t OPACITY_UNDEFINED = -1;
constexpr int32_t OPACITY_INHERIT = -2;
constexpr int32_t DURATION_UNDEFINED = -1;
constexpr float REAL_UNDEFINED = std::numeric_limits<float>::infinity();
// The unit word of a null value that stands for "inherit".
constexpr uint32_t INHERIT_UNIT = 0xFFFF;

// Hash primitives (unsigned, wrapping).
constexpr uint32_t hash_combine(uint32_t h, uint32_t x) { return (h >> 2) + (h << 6) + x + 0x9E3779B9u; }
constexpr uint32_t hash_mix(uint32_t x) {
  x += ~(x << 16);
  x ^= x >> 5;
  x *= 9;
  x ^= x >> 13;
  x += ~(x << 9);
  x ^= x >> 17;
  return x;
}
constexpr uint32_t hash_word64(uint32_t h, uint64_t w) {
  return hash_combine(h, hash_combine(uint32_t(w >> 32), uint32_t(w)));
}
inline uint32_t text_hash(tool::wchars s) { return tool::pjw_hash(s); }
inline uint32_t text_hash(tool::chars s) { return tool::pjw_hash(s); }

// Keywords: undefined and inherit both fold to 0 (both ask for the parent's or the default value).
constexpr int32_t fold_keyword(int32_t v) { return is_set(v) ? v : 0; }
// Only the inherit marker folds.
constexpr int32_t fold_inherit(int32_t v) { return v == INHERIT_VALUE ? 0 : v; }
constexpr bool color_is_defined(uint64_t c) { return !(int64_t(c) < 0 && uint32_t(c) == 0); }
constexpr bool color_is_inherit(uint64_t c) { return int64_t(c) < 0 && uint32_t(c) == 1; }
// Undefined or inherit: the colour asks for the parent's.
constexpr bool color_is_marker(uint64_t c) { return int64_t(c) < 0 && uint32_t(c) <= 1; }
constexpr int32_t fold_opacity(int32_t v) { return v == -1 || v == -2 ? 255 : v; }
constexpr int32_t fold_duration(int32_t v) { return v == -1 || v == -2 ? 0 : v; }
constexpr int32_t fold_iterations(int32_t v) { return v == 0 || v == -2 ? 1 : v; }
inline float fold_real(float v) { return std::isinf(v) && v > 0 ? 0.0f : v; }

// Lengths.
inline bool length_present(const length_triple& l) { return !l.is_undefined(); }
bool length_equal(const length_triple& a, const length_triple& b);
uint32_t length_hash(const length_triple& l);

// Values.
inline bool field_is_inherit(const tool::value& v) { return v.is_null() && v.units() == INHERIT_UNIT; }
inline bool value_is_marker(const tool::value& v) { return v.is_undefined() || field_is_inherit(v); }

// Strings: the same block or the same characters.
template <typename C, typename OC>
bool text_equal(const tool::string_t<C, OC>& a, const tool::string_t<C, OC>& b) {
  return a.shares_block_with(b) || a() == b();
}

}  // namespace html
