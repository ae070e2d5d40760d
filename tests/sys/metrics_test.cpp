#include "sys/user/metrics.h"
#include <gtest/gtest.h>
#include "sys/kernel/muldiv.h"
#include "sys/user/dpi.h"

namespace {

TEST(SystemMetrics, ScaleWithTheResolution) {
  EXPECT_EQ(GetSystemMetricsForDpi(SM_CXVSCROLL, 96), 17);
  EXPECT_EQ(GetSystemMetricsForDpi(SM_CXVSCROLL, 144), 26);  // 25.5 rounds up
  EXPECT_EQ(GetSystemMetricsForDpi(SM_CXBORDER, 192), 1);    // hairlines stay one pixel
  EXPECT_EQ(GetSystemMetricsForDpi(SM_CXSMICON, 0), 16);
  EXPECT_EQ(GetSystemMetricsForDpi(12345, 96), 0);
  sys::set_system_dpi(192);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 46);
  sys::set_system_dpi(0);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 23);
}

TEST(MulDiv, RoundsHalvesAwayFromZeroAndReportsFailure) {
  EXPECT_EQ(MulDiv(12000, 96, 72000), 16);
  EXPECT_EQ(MulDiv(1, 1, 2), 1);
  EXPECT_EQ(MulDiv(-1, 1, 2), -1);
  EXPECT_EQ(MulDiv(5, 1, -2), -3);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
  EXPECT_EQ(MulDiv(INT32_MAX, 4, 2), -1);
  EXPECT_EQ(MulDiv(INT32_MIN, 1, 1), INT32_MIN);
}

}  // namespace
