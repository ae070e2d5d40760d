/*
 * Checks how a total length is shared among segments with a base, a maximum and a weight. Segments
 * are added first, then distribute settles their sizes and returns the sum used, and value_at
 * reads them back by index. The table covers the sharing rules; the tests below it cover indexes
 * out of range, lists that need too much and a maximum below the base.
 */
#include "layout/flex_list.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

using html::flex_list;

// Marks a segment without a maximum; 0 could not do so, as it could be a real limit.
constexpr int32_t NONE = int32_t(0x80000000);

struct seg {
  int32_t base, max, weight;
};

struct flex_row {
  const char* what;
  std::vector<seg> segments;
  int32_t total;
  // When set, weights that add up to less than 1000, one star, take a matching part: 500 gets 100
  // of 200. When not set, they take the whole 200.
  bool floor;
  std::vector<int32_t> values;
  int32_t used;
};

class flex_distribution : public ::testing::TestWithParam<flex_row> {};

TEST_P(flex_distribution, shares_the_total) {
  const flex_row& r = GetParam();
  flex_list fl(7);
  for (const seg& s : r.segments) fl.add(s.base, s.max, s.weight);
  EXPECT_EQ(fl.distribute(r.total, r.floor), r.used) << r.what;
  for (size_t i = 0; i < r.values.size(); ++i)
    EXPECT_EQ(fl.value_at(int32_t(i)), r.values[i]) << r.what << " #" << i;
}

// Equal weights split 101 into 50 and the remaining 51, so no pixel is lost to rounding. A maximum
// of 30 leaves 70 for the other segment, and a base of 60, above the equal share of 50, leaves 40.
INSTANTIATE_TEST_SUITE_P(
    rows, flex_distribution,
    ::testing::Values(
        flex_row{"the later segment takes the remainder", {{0, NONE, 1000}, {0, NONE, 1000}}, 101, false, {50, 51}, 101},
        flex_row{"half a star with the floor", {{0, NONE, 500}}, 200, true, {100}, 100},
        flex_row{"half a star without the floor", {{0, NONE, 500}}, 200, false, {200}, 200},
        flex_row{"fixed segments keep their bases", {{10, NONE, 0}, {20, NONE, 0}}, 100, false, {10, 20}, 30},
        flex_row{"a maximum freezes its segment", {{0, 30, 1000}, {0, NONE, 1000}}, 100, false, {30, 70}, 100},
        flex_row{"a base holds against a small share", {{60, NONE, 1000}, {0, NONE, 1000}}, 100, false, {60, 40}, 100},
        flex_row{"fixed parts leave the rest to share",
            {{10, NONE, 0}, {0, NONE, 1000}, {10, NONE, 0}},
            100,
            false,
            {10, 80, 10},
            100},
        flex_row{"one and two stars", {{0, NONE, 1000}, {0, NONE, 2000}}, 300, true, {100, 200}, 300},
        // A negative weight counts as none: the sum of weights never reaches zero by it.
        flex_row{"negative weights are clamped", {{0, NONE, -1000}, {0, NONE, 1000}}, 100, false, {0, 100}, 100},
        flex_row{"only negative weights share nothing", {{5, NONE, -1000}, {7, NONE, -2000}}, 100, false, {5, 7}, 12},
        // Shares are formed in 64 bits: 2,000,000 px times a weight of 3,000,000 does not wrap.
        flex_row{"large products do not overflow",
            {{0, NONE, 3000000}, {0, NONE, 1000000}},
            2000000,
            false,
            {1500000, 500000},
            2000000}));

// Nothing has been distributed yet, so the one valid index reads as its base.
TEST(flex_list, value_past_the_end_reads_zero) {
  flex_list fl(2);
  fl.add(5, 0);
  EXPECT_EQ(fl.value_at(1), 0);
  EXPECT_EQ(fl.value_at(-1), 0);
  EXPECT_EQ(fl.value_at(0), 5);
}

// Fixed segments do not shrink: 80 + 40 = 120 counts as used, and 100 - 120 = -20 is left.
TEST(flex_list, fixed_only_reports_negative_free_space) {
  flex_list fl(2);
  fl.add(80, 0);
  fl.add(40, 0);
  EXPECT_EQ(fl.distribute(100, true), 120);
  EXPECT_EQ(fl.free_space, -20);
}

// The raised maximum equals the base, so the segment can't grow either and stays at 20 with 100 on
// offer.
TEST(flex_list, a_maximum_below_the_base_becomes_the_base) {
  flex_list fl(1);
  int32_t max = 5;
  fl.add(20, max, 1000);
  EXPECT_EQ(fl.segments[0].max_size, 20);
  fl.distribute(100, false);
  EXPECT_EQ(fl.value_at(0), 20);
}

}  // namespace
