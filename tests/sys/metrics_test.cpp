/*
 * Checks that system metrics and length keywords scale from their 96 dpi sizes, and that the
 * full-screen client size follows the monitor's work area. System dpi and monitor list are shared
 * state, so tests that change them set them back.
 */
#include "sys/user/metrics.h"
#include <gtest/gtest.h>
#include "sys/user/dpi.h"
#include "sys/user/headless.h"

namespace {

TEST(SystemMetrics, ScaleWithTheResolution) {
  EXPECT_EQ(GetSystemMetricsForDpi(SM_CXVSCROLL, 96), 17);
  EXPECT_EQ(GetSystemMetricsForDpi(SM_CXVSCROLL, 144), 26);  // 25.5 rounds up
  EXPECT_EQ(GetSystemMetricsForDpi(SM_CXBORDER, 192), 1);    // hairlines stay one pixel
  // A dpi of 0 gives the 96 dpi size, and an unknown index gives 0.
  EXPECT_EQ(GetSystemMetricsForDpi(SM_CXSMICON, 0), 16);
  EXPECT_EQ(GetSystemMetricsForDpi(12345, 96), 0);
  sys::set_system_dpi(192);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 46);
  // Setting 0 returns to the default, where the caption is 23 again and not 46.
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

namespace {

TEST(SystemMetrics, FullScreenClientIsTheWorkAreaLessACaption) {
  sys::headless::set_monitors({{{0, 0, 1600, 900}, {0, 0, 1600, 860}, 96, u"one"}});
  EXPECT_EQ(GetSystemMetricsForDpi(SM_CXFULLSCREEN, 96), 1600);
  EXPECT_EQ(GetSystemMetricsForDpi(SM_CYFULLSCREEN, 96), 860 - 23);
  // Only the caption scales; the work area's 860 pixels do not, which leaves 814.
  EXPECT_EQ(GetSystemMetricsForDpi(SM_CYFULLSCREEN, 192), 860 - 46);
  sys::headless::set_monitors({});
  // A desktop with a mouse and a wheel and no pen or touch digitiser.
  EXPECT_EQ(GetSystemMetrics(SM_MOUSEWHEELPRESENT), 1);
  EXPECT_EQ(GetSystemMetrics(SM_DIGITIZER), 0);
  EXPECT_EQ(GetSystemMetrics(SM_PENWINDOWS), 0);
}

}  // namespace
