// Small readers and writers of decimal numbers in wide text, shared by the value text form and JSON.
#pragma once
#include <cstdint>
#include "base/slice.h"

namespace tool {

// Reads [+|-]digits[.digits][(e|E)[+|-]digits] and advances the slice past it. A '.' ends the
// number when it is last or followed by another '.'. Without a digit nothing is read and `out` keeps
// the caller's default. Not correctly rounded for long digit strings.
bool to_double(wchars& text, double& out);

// Reads white space, an optional sign and decimal digits into a signed 64-bit integer and advances
// the slice. False, with the slice unchanged, when no digit follows or when the digits do not fit
// in 64 bits (`overflow` then tells which).
bool read_integer(wchars& text, int64_t& out, bool* overflow = nullptr);

// Number text in a fixed buffer: no allocation on the hot paths of the writers.
struct number_wtext {
  char16_t text[48];
  size_t length = 0;
  wchars operator()() const { return wchars(text, length); }
  operator wchars() const { return (*this)(); }
  const char16_t* c_str() const { return text; }
};

number_wtext int_to_wstring(int64_t n);

// A count of thousandths written with at most three decimals and no trailing zeros between a
// prefix and a suffix: 12500 with "px" gives 12.5px, -500 gives -0.5px. Prefix and suffix are
// clipped to the buffer.
number_wtext thousandths_text(int32_t n, wchars prefix = wchars(), wchars suffix = wchars());

}  // namespace tool
