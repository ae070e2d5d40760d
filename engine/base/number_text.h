// Numbers as text: roman and alphabetic numbering (list markers), zero-padded decimals that need no
// allocation, integers and shortest floats written straight into a writer's buffer, and unique
// identifiers.
#pragma once
#include <cstddef>
#include <cstdint>
#include "base/slice.h"
#include "base/string.h"

namespace tool {

// Numbers of 4,000,000 and more give "???"; 0 gives "". A trailing '_' marks a thousandfold digit.
string to_roman(unsigned number, bool upper = false);
// Bijective base 26: 1 "a", 26 "z", 27 "aa". Numbers below 1 give "".
string to_alpha(int number, bool upper = false);

// The decimal text of a number, at least `min_digits` digits (the sign not counted; at most 32),
// held in the object itself: it cannot be copied while the text is in use.
class itoa {
 public:
  explicit itoa(int32_t number, int min_digits = 0);
  itoa(const itoa&) = delete;
  itoa& operator=(const itoa&) = delete;

  const char* text;
  size_t length;

  operator chars() const { return chars(text, length); }
  const char* c_str() const { return text; }

 private:
  char buffer_[48];
};

// Room a caller's buffer needs for write_integer and write_shortest_float.
constexpr size_t number_text_room = 32;

// The decimal digits of n, with a '-' before them when negative, written at `out` (no 0 after
// them). Answers the count of characters written.
size_t write_integer(int64_t n, char16_t* out);
// The shortest digits that read back as the same double: plain between 1e-6 and 1e21 (0.1,
// 4000000000), with an exponent outside (1e-07, 1e+21); NaN and the infinities give "nan", "inf".
// Written at `out` without a 0 after them; answers the count of characters written.
size_t write_shortest_float(double d, char16_t* out);

// A random identifier: 4 to 28 characters of '0' to '9' and 'A' to 'Z'; "" when the system has no
// random identifier to give.
string unique_id();

}  // namespace tool
