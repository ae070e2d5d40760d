#include "sys/user/metrics.h"
#include <gtest/gtest.h>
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

TEST(SystemMetrics, LengthKeywordsAtAResolution) {
  struct row {
    int code;
    UINT dpi;
    int expect;
  };
  const row rows[] = {{19, 96, 17}, {20, 192, 34}, {21, 96, 20}, {22, 96, 20}, {23, 192, 1}, {24, 96, 2},
                      {25, 96, 23}, {26, 96, 22},  {27, 96, 36}, {28, 96, 8},  {5, 96, 10}};
  for (const row& r : rows) EXPECT_EQ(sys::length_keyword_metric(r.code, r.dpi), r.expect) << r.code;
}

}  // namespace
