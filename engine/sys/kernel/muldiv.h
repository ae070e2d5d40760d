// MulDiv: scaling by a ratio through a 64-bit product, as unit conversions use it.
#pragma once

#include "sys/wintypes.h"

// number * numerator / denominator rounded to the nearest integer, halves away from zero; -1 when
// the denominator is 0 or the result does not fit in 32 bits.
int WINAPI MulDiv(int number, int numerator, int denominator);
