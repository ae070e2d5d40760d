// Window geometry, resolution and frame metrics of an engine window.
#include "platform/windows/monitors.h"
#include "platform_fixture.h"
#include "sys/user/dpi.h"
#include "sys/user/metrics.h"

namespace test {
namespace {

// Checks what an engine window reports about its place: frame metrics, position, client area,
// mirrored coordinates and monitors. The tests change a native window or the headless monitors
// underneath and then ask the wrapper got from from_hwnd, so they compare its answers with a known
// native state.
TEST_F(PlatformTest, FrameMetricsAtTheWindowResolution) {
  tool::handle<mswin::window> w = mswin::window::from_hwnd(top);
  struct row {
    UINT dpi;
    int id;
    int expected;
  };
  const row rows[] = {
      {96, 26, 29},   // n = MulDiv(22, 31, 23) = 30: even, one less
      {192, 26, 58},  // n = 59, s = 2: 2 x 29
      {72, 26, 23},   // below 96 DPI the factor stays 1: n = MulDiv(17, 23, 17) = 23, odd
      {96, 25, 31},   // the top frame margin
      {96, 19, 17},  {96, 21, 20}, {96, 23, 1}, {96, 99, 10},
  };
  for (const row& r : rows) {
    // The new DPI goes to monitor 0, and the messages are pumped before the window is asked for
    // its resolution.
    sys::headless::set_monitor_dpi(0, r.dpi);
    pump();
    EXPECT_EQ(w->resolution().x, int(r.dpi));
    EXPECT_EQ(w->frame_metric(r.id), r.expected) << r.dpi << " " << r.id;
  }
  sys::set_system_dpi(96);
}

TEST_F(PlatformTest, PositionAndSizeOfMinimisedWindowsAreTheRestoredOnes) {
  tool::handle<mswin::window> w = mswin::window::from_hwnd(top);
  EXPECT_EQ(w->window_position().x, 100);
  ShowWindow(top, SW_MINIMIZE);
  EXPECT_EQ(w->window_position().x, 100);
  EXPECT_EQ(w->window_size().x, 400);
  // State 2 is minimised and 1 is normal.
  EXPECT_EQ(w->window_state(), 2);
  EXPECT_FALSE(w->is_shown());
  ShowWindow(top, SW_RESTORE);
  EXPECT_EQ(w->window_state(), 1);
  EXPECT_TRUE(w->is_shown());
}

TEST_F(PlatformTest, ClientSizeIsCachedAndAskedAgainWhenEmpty) {
  HWND child = make_child(0, 0);
  tool::handle<mswin::window> w = mswin::window::from_hwnd(child);
  // This first question meets an empty area; that answer must not hide the 120 x 80 which follows.
  EXPECT_EQ(w->client_size().x, 0);
  MoveWindow(child, 0, 0, 120, 80, TRUE);
  EXPECT_EQ(w->client_size().x, 120);
  EXPECT_EQ(w->client_size().y, 80);
}

TEST_F(PlatformTest, MovingWithTheClientFlagPlacesTheClientArea) {
  tool::handle<mswin::window> w = mswin::window::from_hwnd(top);
  RECT m = w->frame_margins();
  EXPECT_EQ(m.left, 8);
  EXPECT_EQ(m.top, 31);
  // With true the rectangle means the client area: it becomes 500 - 200 = 300 wide, and the
  // margins of 8 and 31 put the outer corner at 192, 169.
  w->move_to(RECT{200, 200, 500, 400}, true);
  POINT p{0, 0};
  ClientToScreen(top, &p);
  EXPECT_EQ(p.x, 200);
  EXPECT_EQ(p.y, 200);
  EXPECT_EQ(w->client_size().x, 300);
  gool::point origin = w->client_origin();
  EXPECT_EQ(origin.x, 200);
}

TEST_F(PlatformTest, CoordinatesOfRightToLeftWindowsAreMirrored) {
  HWND rtl = CreateWindowExW(WS_EX_LAYOUTRTL, mswin::CHILD_WINDOW_CLASS, nullptr, WS_POPUP | WS_VISIBLE, 0, 0,
                             100, 50, nullptr, nullptr, nullptr, nullptr);
  made.push_back(rtl);
  int x = 10;
  mswin::mirror_rtl_x(rtl, x);
  // In a window 100 wide x becomes 100 - x + 1, so 10 gives 91 and a second pass gives 10 again.
  EXPECT_EQ(x, 91);
  mswin::mirror_rtl_x(rtl, x);
  EXPECT_EQ(x, 10);
}

TEST_F(PlatformTest, MonitorsAndTheirNames) {
  sys::headless::set_monitors({{RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 984}, 96, u"Left screen"},
                               {RECT{1280, 0, 2560, 1024}, RECT{1280, 0, 2560, 1024}, 120, u"Right screen"}});
  mswin::monitor_info info;
  info.dpi_x = 7;
  ASSERT_TRUE(mswin::get_monitor_info(1, info));
  EXPECT_EQ(info.monitor.left, 1280);
  EXPECT_FALSE(info.primary);
  EXPECT_EQ(info.name, u"Right screen");
  EXPECT_EQ(info.dpi_x, 120u);
  mswin::monitor_info untouched;
  // A marker value: a refused index must leave the structure as it was. With two monitors -1 and 2
  // lie just outside the valid 0 and 1.
  untouched.dpi_x = 5;
  EXPECT_FALSE(mswin::get_monitor_info(-1, untouched));
  EXPECT_FALSE(mswin::get_monitor_info(2, untouched));
  EXPECT_EQ(untouched.dpi_x, 5u);
  // An index without a monitor still gets a name, built from the number.
  EXPECT_EQ(mswin::monitor_name(3), u"monitor 3");
  tool::handle<mswin::window> w = mswin::window::from_hwnd(top);
  EXPECT_EQ(w->monitor_index(), 0);
  // The rectangle starts at x = 1500, inside the second monitor, which begins at 1280.
  gool::rect area = w->monitor_area(gool::rect(1500, 10, 1600, 20));
  EXPECT_EQ(area.left, 1280);
  EXPECT_EQ(w->work_area_size().y, 984);
}

}  // namespace
}  // namespace test
