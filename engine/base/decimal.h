// Reading decimal numbers from narrow text, exactly and without the C library's locale.
#pragma once
#include <cstdint>
#include "base/slice.h"

namespace tool {

// ±digits × 10^exponent. Digits past the 19th are dropped (integer digits raise the exponent).
struct decimal {
  bool negative = false;
  uint64_t digits = 0;
  int exponent = 0;

  double to_double() const;
  // The value × 10^scale truncated toward zero; false when it does not fit into an int64_t.
  bool scaled(int scale, int64_t& out) const;
};

// Both skip leading white space and, on success, consume what they read; on failure the text is
// left as it was.
// One or more decimal digits; values past UINT64_MAX saturate.
bool scan_digits(chars& text, uint64_t& value);
// [sign] digits [. digits] [e|E [sign] digits], with at least one mantissa digit. An exponent
// marker without digits after it is not consumed.
bool scan_decimal(chars& text, decimal& value);

inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace tool
