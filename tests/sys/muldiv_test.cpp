/*
 * Checks MulDiv's rounding, signs and overflow against a table of worked results.
 */
#include <gtest/gtest.h>

#include <climits>
#include "sys/kernel/muldiv.h"

namespace {

struct muldiv_row {
  int number, numerator, denominator, result;
};

TEST(MulDiv, RoundsHalvesAwayFromZeroThroughA64BitProduct) {
  // 5 * 144 / 96 is 7.5 and gives 8, while -7.5 gives -8. A zero denominator or a quotient beyond
  // 32 bits gives -1.
  const muldiv_row rows[] = {
      {10, 144, 96, 15},
      {5, 144, 96, 8},
      {-5, 144, 96, -8},
      {1, 3, 2, 2},
      {-1, 3, 2, -2},
      {1, 1, 3, 0},
      {2, 1, 3, 1},
      {7, -1, 2, -4},
      {-7, -1, -2, -4},
      {100000, 100000, 10, 1000000000},
      {INT_MAX, 2, 2, INT_MAX},
      {INT_MIN, 1, 1, INT_MIN},
      {INT_MAX, 2, 1, -1},
      {5, 5, 0, -1},
  };
  for (const muldiv_row& r : rows)
    EXPECT_EQ(MulDiv(r.number, r.numerator, r.denominator), r.result)
        << r.number << "*" << r.numerator << "/" << r.denominator;
}

}  // namespace
