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

// Optional sign, decimal digits, an optional fraction after a '.' (a '.' followed by another '.'
// is not part of the number) and an optional exponent. Not correctly rounded for long digit runs.
bool to_double(wchars& text, double& out);

}  // namespace tool
