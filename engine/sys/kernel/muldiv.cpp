#include "sys/kernel/muldiv.h"
#include <cstdint>
#include <cstdlib>

int WINAPI MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t product = int64_t(number) * numerator;
  int64_t d = denominator;
  bool negative = (product < 0) != (d < 0);
  // |product| fits in 63 bits: both factors are 32-bit.
  uint64_t p = uint64_t(product < 0 ? -product : product);
  uint64_t q = uint64_t(d < 0 ? -d : d);
  uint64_t r = (p + q / 2) / q;
  if (r > (negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX))) return -1;
  return negative ? int(-int64_t(r)) : int(r);
}
