// Pixel comparisons for tests of drawn output: 32-bit pixels equal channel by channel within a
// tolerance, since blurs and blends round differently by a level or two.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>

namespace test_support {

inline int channel(uint32_t p, int shift) { return int((p >> shift) & 0xFF); }

inline ::testing::AssertionResult near_pixel(uint32_t got, uint32_t want, int tolerance = 2) {
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(channel(got, shift) - channel(want, shift)) > tolerance)
      return ::testing::AssertionFailure() << std::hex << "got 0x" << got << ", want 0x" << want;
  return ::testing::AssertionSuccess();
}

}  // namespace test_support
