// The window manager through its Windows interface: classes, creation order, longs, geometry and
// the paint cycle read back from the window's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sys/kernel/error.h"
#include "sys/user/headless.h"
#include "sys/user/input.h"
#include "sys/user/message.h"
#include "sys/user/metrics.h"
#include "sys/user/paint.h"
#include "sys/user/sysparams.h"
#include "sys/user/window.h"

namespace {

std::vector<UINT>* g_log = nullptr;
// What logging_proc answers to WM_CREATE, where -1 refuses the creation. SetUp puts it back to 0,
// so a test that changes it need not.
LRESULT g_create_result = 0;
// A COLORREF keeps red in the low byte, while window_pixel reports red in the high one, so this
// value reads back as 0xFF0000. SetUp does not reset it, so a test that changes it must restore
// it.
COLORREF g_paint_color = 0x0000FF;  // red

LRESULT CALLBACK logging_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Logged before any handling, so messages that are sent while this one is being handled come
  // after it in the log.
  if (g_log) g_log->push_back(message);
  if (message == WM_CREATE) return g_create_result;
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HGDIOBJ brush = CreateSolidBrush(g_paint_color);
    // Covers one corner only, so a test can find the procedure's colour inside the square and the
    // class background outside it.
    RECT r{0, 0, 10, 10};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::headless::reset_input();
    g_log = &log;
    g_create_result = 0;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = logging_proc;
    // Room for two 8-byte values, at offsets 0 and 8. The test of window longs depends on this
    // size.
    wc.cbWndExtra = 16;
    wc.hbrBackground = CreateSolidBrush(0xFFFFFF);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = u"TestWindow";
    // Kept in the fixture because wc ends with this method, and TearDown deletes the brush once
    // the class is gone.
    brush = wc.hbrBackground;
    ASSERT_NE(RegisterClassExW(&wc), 0);
  }
  // The log pointer is cleared after the windows are destroyed, since destroying them still calls
  // logging_proc.
  void TearDown() override {
    for (HWND h : made)
      if (IsWindow(h)) DestroyWindow(h);
    UnregisterClassW(u"TestWindow", nullptr);
    DeleteObject(brush);
    g_log = nullptr;
  }
  // The rectangle holds edges, not sizes: the default makes a window of 400 by 300 at 100, 100,
  // numbers the geometry tests rely on. The parent argument becomes the parent of a WS_CHILD
  // window and the owner of other kinds.
  HWND make(DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr, RECT r = {100, 100, 500, 400}) {
    HWND h = CreateWindowExW(0, u"TestWindow", u"title", style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent, nullptr, nullptr, nullptr);
    made.push_back(h);
    return h;
  }
  // Runs the queue dry.
  void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  std::vector<UINT> log;
  std::vector<HWND> made;
  HGDIOBJ brush = nullptr;
};

TEST_F(WindowTest, CreationSendsTheMessagesInWindowsOrder) {
  HWND h = make();
  ASSERT_NE(h, nullptr);
  // The default style has no WS_VISIBLE, so no show, activation or paint messages mix with these
  // five.
  std::vector<UINT> expected = {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
  EXPECT_EQ(log, expected);
  log.clear();
  DestroyWindow(h);
  EXPECT_EQ(log, (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTest, CreateAnswerOfMinusOneFailsTheCreation) {
  g_create_result = -1;
  HWND h = make();
  EXPECT_EQ(h, nullptr);
  // The half-made window is taken down again, so its last message is the one that ends a window's
  // life. TearDown passes over the null handle recorded for it.
  EXPECT_EQ(log.back(), WM_NCDESTROY);
}

TEST_F(WindowTest, RegistrationRules) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = logging_proc;
  wc.lpszClassName = u"testwindow";  // names compare without case
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  HWND h = make();
  char16_t name[32];
  EXPECT_EQ(GetClassNameW(h, name, 32), 10);
  EXPECT_EQ(std::u16string(name), u"TestWindow");
}

TEST_F(WindowTest, WindowLongsAndExtraBytes) {
  HWND h = make();
  // The previous value is returned, and extra bytes start at zero. The 8 bytes written here end
  // exactly at the limit of 16, while the read at offset 12 would end at 20.
  EXPECT_EQ(SetWindowLongPtrW(h, 8, 0x1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(h, 8), 0x1234);
  EXPECT_EQ(GetWindowLongPtrW(h, 12), 0);  // would run past the 16 bytes
  EXPECT_EQ(GetLastError(), 1413u);
  SetWindowLongPtrW(h, GWLP_USERDATA, 77);
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 77);
  log.clear();
  LONG old = SetWindowLongW(h, GWL_EXSTYLE, WS_EX_LAYERED);
  EXPECT_EQ(old, 0);
  EXPECT_EQ(log, (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  EXPECT_EQ(GetWindowLongW(h, GWL_EXSTYLE), LONG(WS_EX_LAYERED));
  DWORD cls = GetClassLongW(h, GCL_STYLE);
  // A class long is shared by the windows of the class. The change does not reach other tests
  // because TearDown unregisters the class.
  SetClassLongW(h, GCL_STYLE, LONG(cls | CS_HREDRAW));
  EXPECT_EQ(GetClassLongW(h, GCL_STYLE), cls | CS_HREDRAW);
  EXPECT_EQ(GetWindowLongPtrW(reinterpret_cast<HWND>(0x999), GWLP_USERDATA), 0);
}

TEST_F(WindowTest, FrameMarginsFollowTheStyleAndResolution) {
  struct row {
    DWORD style, ex_style;
    UINT dpi;
    RECT expected;
  };
  const row rows[] = {
      {WS_OVERLAPPEDWINDOW, 0, 96, {-8, -31, 108, 108}},
      {WS_OVERLAPPEDWINDOW, 0, 192, {-16, -62, 116, 116}},
      {WS_POPUP, 0, 96, {0, 0, 100, 100}},
      {WS_POPUP | WS_BORDER, 0, 96, {-1, -1, 101, 101}},
      {WS_CAPTION | WS_SYSMENU, 0, 96, {-3, -26, 103, 103}},
      {WS_CHILD, WS_EX_CLIENTEDGE, 96, {-2, -2, 102, 102}},
  };
  // Each expected rectangle is the 100 by 100 client area grown by its frame. With a sizing border
  // at 96 dpi the sides take 8 and the top 8 + 23 = 31. At 192 dpi both double, to 16 and 62. A
  // thin caption frame gives 3 and 3 + 23 = 26.
  for (const row& r : rows) {
    RECT rc{0, 0, 100, 100};
    AdjustWindowRectExForDpi(&rc, r.style, FALSE, r.ex_style, r.dpi);
    EXPECT_EQ(rc.left, r.expected.left) << std::hex << r.style;
    EXPECT_EQ(rc.top, r.expected.top) << std::hex << r.style;
    EXPECT_EQ(rc.right, r.expected.right) << std::hex << r.style;
    EXPECT_EQ(rc.bottom, r.expected.bottom) << std::hex << r.style;
  }
}

TEST_F(WindowTest, GeometryOfTopLevelAndChildWindows) {
  HWND top = make();
  RECT wr, cr;
  GetWindowRect(top, &wr);
  GetClientRect(top, &cr);
  EXPECT_EQ(wr.left, 100);
  EXPECT_EQ(wr.right, 500);
  // The frame takes 8 on each side, 31 at the top and 8 at the bottom, so the client area is 384
  // by 261.
  EXPECT_EQ(cr.right, 400 - 16);
  EXPECT_EQ(cr.bottom, 300 - 39);
  HWND child = make(WS_CHILD | WS_VISIBLE, top, {10, 20, 110, 70});
  EXPECT_EQ(GetParent(child), top);
  EXPECT_TRUE(IsChild(top, child));
  EXPECT_EQ(GetAncestor(child, GA_ROOT), top);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  // The child is placed from its parent's client corner, not its window corner: 100 + 8 + 10 = 118
  // across and 100 + 31 + 20 = 151 down.
  EXPECT_EQ(p.x, 100 + 8 + 10);
  EXPECT_EQ(p.y, 100 + 31 + 20);
  ScreenToClient(top, &p);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  // Moving the parent moves the child on the screen.
  MoveWindow(top, 0, 0, 400, 300, TRUE);
  GetWindowRect(child, &wr);
  EXPECT_EQ(wr.left, 8 + 10);
  log.clear();
  // The position arguments are ignored under SWP_NOMOVE. Only the size changes, so a WM_SIZE must
  // be logged and a WM_MOVE must not.
  SetWindowPos(child, nullptr, 0, 0, 50, 40, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_NE(std::find(log.begin(), log.end(), UINT(WM_SIZE)), log.end());
  EXPECT_EQ(std::find(log.begin(), log.end(), UINT(WM_MOVE)), log.end());
}

TEST_F(WindowTest, ShowStatesAndPlacement) {
  HWND h = make();
  EXPECT_FALSE(IsWindowVisible(h));
  ShowWindow(h, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(GetFocus(), h);  // the default activation handling focuses the window
  ShowWindow(h, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(h));
  WINDOWPLACEMENT wp{sizeof wp, 0, 0, {}, {}, {}};
  // While the window is minimised its current rectangle does not tell where it will return, so the
  // normal position is read from the placement.
  GetWindowPlacement(h, &wp);
  EXPECT_EQ(wp.showCmd, UINT(SW_SHOWMINIMIZED));
  EXPECT_EQ(wp.rcNormalPosition.left, 100);  // where it returns when restored
  ShowWindow(h, SW_RESTORE);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.bottom, 400);
  ShowWindow(h, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(h));
  RECT c;
  GetClientRect(h, &c);
  // The 8 pixel borders lie outside the screen on both sides, which leaves the full width of 1920
  // to the client area.
  EXPECT_EQ(c.right, 1920);  // the border hangs off the work area
}

TEST_F(WindowTest, PaintCycleDrawsIntoTheWindowPixels) {
  HWND h = make(WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 40, 30});
  log.clear();
  pump();
  EXPECT_NE(std::find(log.begin(), log.end(), UINT(WM_PAINT)), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), UINT(WM_ERASEBKGND)), log.end());
  EXPECT_EQ(sys::headless::window_pixel(h, 5, 5), 0xFF0000u);    // the procedure's red square
  EXPECT_EQ(sys::headless::window_pixel(h, 20, 20), 0xFFFFFFu);  // the class background
  // Columns run from 0 to 39, so 40 is the first one outside. The value returned there has its top
  // byte set, which tells it from the white pixel read above.
  EXPECT_EQ(sys::headless::window_pixel(h, 40, 5), 0xFFFFFFFFu);
  RECT u;
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
  InvalidateRect(h, nullptr, FALSE);
  g_paint_color = 0x00FF00;
  // Sends WM_PAINT at once instead of leaving it to the queue, so the colour can be put back on
  // the next line without affecting this paint.
  UpdateWindow(h);
  g_paint_color = 0x0000FF;
  EXPECT_EQ(sys::headless::window_pixel(h, 5, 5), 0x00FF00u);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

LRESULT CALLBACK silent_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) return 0;  // neither paints nor validates
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST_F(WindowTest, AWindowThatIgnoresPaintIsNotAskedForever) {
  HWND h = make(WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 20, 20});
  SetWindowLongPtrW(h, GWLP_WNDPROC, LONG_PTR(&silent_proc));
  InvalidateRect(h, nullptr, TRUE);
  int paints = 0;
  MSG m;
  // The limit of five ends the test with a wrong count, instead of a hang, if the paint message
  // keeps coming back.
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE) && paints < 5) {
    if (m.message == WM_PAINT) ++paints;
    DispatchMessageW(&m);
  }
  EXPECT_EQ(paints, 1);
}

// A paint that invalidates part of the window again (an animation stepping while it paints) is
// painted once more; only a window that never began its paint is validated for it.
LRESULT CALLBACK reinvalidating_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint empties the update region before the new rectangle is added. In the other order
    // the rectangle would be validated with the rest and no further paint would follow.
    BeginPaint(hwnd, &ps);
    RECT next{0, 0, 4, 4};
    InvalidateRect(hwnd, &next, FALSE);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST_F(WindowTest, WhatAPaintInvalidatesIsPaintedNext) {
  HWND h = make(WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 20, 20});
  SetWindowLongPtrW(h, GWLP_WNDPROC, LONG_PTR(&reinvalidating_proc));
  InvalidateRect(h, nullptr, FALSE);
  int paints = 0;
  MSG m;
  // Each paint leaves a new region behind, so the queue does not run dry and the limit ends the
  // loop. The count is tested first, so no further message is taken once three paints are done.
  while (paints < 3 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_PAINT) ++paints;
    DispatchMessageW(&m);
  }
  EXPECT_EQ(paints, 3) << "the region invalidated during the paint was dropped";
  RECT u;
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
  // What remains is the 4 by 4 rectangle from the third paint, not the whole 20 by 20 window.
  EXPECT_EQ(u.right, 4);
}

TEST_F(WindowTest, DestroyingAParentDestroysChildrenAndOwnedWindows) {
  HWND top = make();
  HWND child = make(WS_CHILD, top, {0, 0, 10, 10});
  HWND owned = make(WS_POPUP, top, {0, 0, 10, 10});
  EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(owned));
  EXPECT_EQ(SendMessageW(child, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessageW(child, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // A message can be fetched before its window dies and dispatched afterwards, so dispatching has
  // to accept a handle that is no longer valid.
  MSG stale{child, WM_USER, 0, 0, 0, {0, 0}};
  EXPECT_EQ(DispatchMessageW(&stale), 0);
  EXPECT_FALSE(DestroyWindow(child));
}

TEST_F(WindowTest, SystemParametersAndMetricsTables) {
  RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.bottom, 1040);
  NONCLIENTMETRICSW ncm{};
  ncm.cbSize = sizeof ncm;
  ASSERT_TRUE(SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0, 144));
  // A negative height gives the character height in pixels: 9 points at 144 dpi is 9 * 144 / 72 =
  // 18.
  EXPECT_EQ(ncm.lfMessageFont.lfHeight, -18);
  EXPECT_EQ(std::u16string(ncm.lfMessageFont.lfFaceName), u"Segoe UI");
  // The size field tells the callee which layout it may fill in. A size that matches no layout
  // must be refused, not written to.
  ncm.cbSize = 100;
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 0, &ncm, 0));
  int lines = 0;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
}

}  // namespace
