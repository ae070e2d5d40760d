// Number readers over wide text. Each reads from the start of the slice, advances the slice past
// what it read and answers whether a number was read (the slice is left as it was when not).
#pragma once
#include <cstdint>
#include "base/slice.h"

namespace tool {

// Leading white space is skipped. Radix 0 picks the radix from the text: "0x" with a hexadecimal
// digit after it reads hexadecimal, another leading 0 reads octal, anything else decimal. Radix 16
// takes an optional "0x"; any other radix reads the decimal digits below it. Radixes 1 and above
// 36 read nothing. Overflow wraps in 32 bits.
bool to_uint(wchars& text, uint32_t& out, unsigned radix = 10);
// The same with an optional '+' or '-' before the digits.
bool to_int(wchars& text, int32_t& out, unsigned radix = 10);
// The same, but a value beyond 32 bits gives INT32_MAX or INT32_MIN, as a float does.
bool to_int_saturated(wchars& text, int32_t& out, unsigned radix = 10);

// Optional sign, decimal digits, an optional fraction after a '.' (a '.' followed by another '.'
// is not part of the number) and an optional exponent, read to the nearest double.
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
