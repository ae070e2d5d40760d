/*
 * Works on 64-bit magnitudes and restores the sign last, so halves round away from zero: -7 * 1 /
 * 2 gives (7 + 1) / 2 = 4, then -4.
 */
#include "sys/kernel/muldiv.h"

#include <cstdint>

int WINAPI MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t product = int64_t(number) * numerator;
  bool negative = (product < 0) != (denominator < 0);
  uint64_t p = product < 0 ? uint64_t(-product) : uint64_t(product);
  uint64_t d = denominator < 0 ? uint64_t(-int64_t(denominator)) : uint64_t(denominator);
  uint64_t q = (p + d / 2) / d;  // p < 2^62, so the sum cannot overflow
  // The negative range reaches one further, to -2^31.
  if (q > uint64_t(INT32_MAX) + (negative ? 1 : 0)) return -1;
  return negative ? int(-int64_t(q)) : int(q);
}
