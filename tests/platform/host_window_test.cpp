// Top-level windows from host creation flags: styles, roles, placement, closing and window states.
#include "platform/windows/host_window.h"
#include "platform_fixture.h"
#include "sys/user/monitor.h"

namespace test {
namespace {

bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class HostWindowTest : public PlatformTest {
 protected:
  // Creates a top-level window and notes it in made, where a failed creation leaves no entry. The
  // fixture itself is passed as the delegate's parameter, so a delegate given here gets a
  // HostWindowTest and not some data of its own.
  HWND make(uint32_t flags, const RECT* rect = nullptr, mswin::delegate_proc delegate = nullptr) {
    HWND h = mswin::create_host_window(flags, rect, delegate, this, nullptr);
    if (h) made.push_back(h);
    return h;
  }
  // Drains the queue; true when WM_QUIT came (its code in *code).
  bool pump_for_quit(int* code) {
    // The loop goes on after WM_QUIT until the queue is empty, so nothing is left for the next
    // call. WM_QUIT belongs to no window and is not dispatched. Without one, *code keeps the
    // caller's value.
    MSG m;
    bool quit = false;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        quit = true;
        *code = int(m.wParam);
        continue;
      }
      DispatchMessageW(&m);
    }
    return quit;
  }
};

// Checks the translation twice: first the computed parameters alone, for many flag combinations,
// then a real window for the launcher's flags.
TEST_F(HostWindowTest, FlagsGiveStylesAndRoles) {
  struct row {
    uint32_t flags;
    DWORD style, ex_style;
    bool main;
  };
  constexpr DWORD overlapped = WS_OVERLAPPEDWINDOW;
  // The launcher's 150 is 0x80 + 0x10 + 0x04 + 0x02. In the extended styles 0x00040100 is
  // WS_EX_APPWINDOW with WS_EX_WINDOWEDGE; with the 0x08 bit WS_EX_TOOLWINDOW takes the place of
  // the first, which gives 0x180 and keeps the window off the taskbar.
  const row rows[] = {
      // The launcher's window: title bar, resizable, system menu, main window.
      {150, overlapped, 0x00040100, true},
      {150 | 0x200, overlapped, 0x00040100, true},
      // A frame keeps the caption of its overlapped style; sizing and the system menu go.
      {0x00, WS_CAPTION, 0x00040100, false},
      {0x08 | 0x10, WS_CAPTION | WS_SYSMENU, 0x00000180, false},
      // Layered without a title bar: a borderless popup.
      {0x40, WS_POPUP, 0x00040100 | WS_EX_LAYERED, false},
      {0x40 | 0x02 | 0x04, WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
       0x00040100 | WS_EX_LAYERED, false},
      {0x100 | 0x10, WS_POPUP | WS_SYSMENU, 0x00040100, false},
      // A child honours only the debug bit.
      {0x01 | 0x80 | 0x40, WS_CHILD, WS_EX_CLIENTEDGE, false},
  };
  for (const row& r : rows) {
    mswin::window_params p = mswin::host_window_params(r.flags, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(p.style, r.style) << std::hex << r.flags;
    EXPECT_EQ(p.ex_style, r.ex_style) << std::hex << r.flags;
    EXPECT_EQ(p.main_window, r.main) << std::hex << r.flags;
    // The 0x40 bit counts only without the child bit 0x01. For the last row, 0xC1 & 0x41 is 0x41
    // and not 0x40, so that child is not layered.
    EXPECT_EQ(p.layered, (r.flags & 0x41) == 0x40) << std::hex << r.flags;
    // The parameter holds 1 when the 0x200 bit is set and 255 when it is not, so it must not be
    // tested as a plain yes or no.
    EXPECT_EQ(p.debug, (r.flags & 0x200) ? 1 : 255) << std::hex << r.flags;
  }
  // The native window carries them, hidden.
  HWND h = make(150);
  ASSERT_NE(h, nullptr);
  // Windows adds WS_CLIPSIBLINGS to top-level windows by itself, so the bit is taken out before
  // comparing.
  EXPECT_EQ(DWORD(GetWindowLongW(h, GWL_STYLE)) & ~WS_CLIPSIBLINGS, WS_OVERLAPPEDWINDOW);
  EXPECT_EQ(DWORD(GetWindowLongW(h, GWL_EXSTYLE)), 0x00040100u);
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_TRUE(mswin::window::from_hwnd(h)->is_main_window());
  char16_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  EXPECT_EQ(std::u16string(cls), u"PORVANE-FRAME");
}

// A rectangle without a positive width and height counts as none: with left and right both 10, or
// bottom 19 above top 20, the width stays NOT_GIVEN. Negative coordinates are fine, as a window
// may lie partly off the screen.
TEST_F(HostWindowTest, RectanglesPlaceTheWindow) {
  struct row {
    RECT rect;
    bool given;
  };
  const row rows[] = {
      {{10, 20, 410, 320}, true},
      {{10, 20, 10, 320}, false},  // empty
      {{10, 20, 410, 19}, false},  // inverted
      {{-50, -40, 50, 60}, true},
  };
  for (const row& r : rows) {
    mswin::window_params p = mswin::host_window_params(150, &r.rect, nullptr, nullptr, nullptr);
    EXPECT_EQ(p.width != mswin::NOT_GIVEN, r.given);
    if (!r.given) continue;
    HWND h = make(150, &r.rect);
    ASSERT_NE(h, nullptr);
    RECT w;
    GetWindowRect(h, &w);
    EXPECT_EQ(w.left, r.rect.left);
    EXPECT_EQ(w.bottom, r.rect.bottom);
  }
}

// With client_size the four numbers describe the inside of the window: the client area is 400 x
// 300 and its corner lies at 30,40 on the screen. The frame and title bar are added around it.
TEST_F(HostWindowTest, ClientSizeRequestGivesThatClientArea) {
  mswin::window_params p = mswin::host_window_params(150, nullptr, nullptr, nullptr, nullptr);
  p.left = 30;
  p.top = 40;
  p.width = 400;
  p.height = 300;
  p.client_size = true;
  tool::handle<mswin::window> w = app->create_frame_window(p);
  ASSERT_TRUE(w);
  made.push_back(w->hwnd());
  RECT c, r;
  GetClientRect(w->hwnd(), &c);
  EXPECT_EQ(c.right, 400);
  EXPECT_EQ(c.bottom, 300);
  POINT origin{0, 0};
  ClientToScreen(w->hwnd(), &origin);
  EXPECT_EQ(origin.x, 30);
  EXPECT_EQ(origin.y, 40);
  // Without the flag the size is the window's.
  p.client_size = false;
  // The handle now holds the second window. The first one was noted in made by its HWND and does
  // not depend on the handle.
  w = app->create_frame_window(p);
  made.push_back(w->hwnd());
  GetWindowRect(w->hwnd(), &r);
  EXPECT_EQ(r.right - r.left, 400);
  EXPECT_EQ(r.bottom - r.top, 300);
}

// Ending the loop takes the main bit 0x80 on a window that is not a child. The second row has the
// bit together with 0x01 and must not quit; the third lacks it.
TEST_F(HostWindowTest, DestroyingTheMainWindowEndsTheLoop) {
  struct row {
    uint32_t flags;
    bool quits;
  };
  const row rows[] = {{150, true}, {0x01 | 0x80, false}, {0x02 | 0x10, false}};
  for (const row& r : rows) {
    HWND parent = (r.flags & 1) ? top : nullptr;
    // Called directly and not through make(), because the window is gone by the end of the row and
    // would leave a dead entry in made.
    HWND h = mswin::create_host_window(r.flags, nullptr, nullptr, nullptr, parent);
    ASSERT_NE(h, nullptr) << r.flags;
    // Closing (not cancelled by the document) destroys the window.
    SendMessageW(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h)) << r.flags;
    int code = -1;
    // This also empties the queue, so the WM_QUIT of the first row cannot be taken for one of a
    // later row.
    EXPECT_EQ(pump_for_quit(&code), r.quits) << r.flags;
    if (r.quits) EXPECT_EQ(code, 0);
  }
}

// A delegate that takes WM_CLOSE for itself. Setting *handled keeps the message from the usual
// handling, which would destroy the window; other messages pass through untouched. The parameter
// must point to an int, which counts the attempts.
LRESULT CALLBACK keep_open(HWND, UINT message, WPARAM, LPARAM, void* param, BOOL* handled) {
  if (message == WM_CLOSE) {
    *handled = TRUE;
    ++static_cast<int*>(param)[0];
  }
  return 0;
}

TEST_F(HostWindowTest, CloseKeptByTheDelegateOrTheDocument) {
  int closes = 0;
  HWND h = mswin::create_host_window(150, nullptr, keep_open, &closes, nullptr);
  ASSERT_NE(h, nullptr);
  made.push_back(h);
  SendMessageW(h, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(h));
  EXPECT_EQ(closes, 1);

  HWND g = make(0x02);
  // This window has no delegate, so the close request gets as far as the document's view, which
  // refuses it. The view is picked up right after make(), while it is still the last one created.
  app->last_view->cancel_close = true;
  SendMessageW(g, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(g));
}

// State 4 is that of a new window, still hidden. State 5 covers the whole monitor without a
// caption and stays on top; state 1 has the caption and the rectangle the window was made with; 0
// is the answer when the window is gone.
TEST_F(HostWindowTest, StatesRoundTrip) {
  RECT rect{50, 60, 450, 360};
  HWND h = make(150, &rect);
  ASSERT_NE(h, nullptr);
  tool::handle<mswin::window> w = mswin::window::from_hwnd(h);
  fake_window_view* view = app->last_view.ptr();
  EXPECT_EQ(w->window_state(), 4);
  struct row {
    int target, expected;
    bool popup_style, topmost;
  };
  // The rows are one path and not separate cases: each starts in the state the row before left. So
  // 5 is entered from 3 both times and left once to 1 and once to 3, and 4 is followed by a return
  // to 1. Reordering them changes what is tested.
  const row rows[] = {
      {1, 1, false, false}, {3, 3, false, false}, {5, 5, true, true},   {1, 1, false, false},
      {2, 2, false, false}, {1, 1, false, false}, {3, 3, false, false}, {5, 5, true, true},
      {3, 3, false, false}, {4, 4, false, false}, {1, 1, false, false},
  };
  RECT monitor{0, 0, 0, 0};
  for (const row& r : rows) {
    // Drops the calls recorded so far, so the check for state 2 sees what this step caused.
    view->take();
    EXPECT_TRUE(w->set_window_state(r.target));
    pump();
    EXPECT_EQ(w->window_state(), r.expected) << r.target;
    DWORD style = DWORD(GetWindowLongW(h, GWL_STYLE)), ex = DWORD(GetWindowLongW(h, GWL_EXSTYLE));
    EXPECT_EQ((style & WS_POPUP) != 0, r.popup_style) << r.target;
    EXPECT_EQ((style & WS_CAPTION) == WS_CAPTION, !r.popup_style) << r.target;
    EXPECT_EQ((ex & WS_EX_TOPMOST) != 0, r.topmost) << r.target;
    RECT now;
    GetWindowRect(h, &now);
    // State 1 has to find the first rectangle again, however many other states lie between.
    if (r.expected == 1) EXPECT_TRUE(same(now, rect)) << r.target;
    if (r.expected == 5) {
      // GetMonitorInfoW refuses a structure whose size field is not set.
      MONITORINFO mi{sizeof mi, {}, {}, 0};
      GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi);
      EXPECT_TRUE(same(now, mi.rcMonitor)) << r.target;
      monitor = mi.rcMonitor;
    }
    if (r.expected == 2) {
      // Hover states end before the window goes.
      std::vector<std::string> calls = view->take();
      ASSERT_FALSE(calls.empty());
      // The view hears that the mouse has left, at -1,-1, before anything else. Otherwise an
      // element could stay lit while the window is out of sight.
      EXPECT_EQ(calls.front(), "mouse 2 0 0 -1,-1");
    }
  }
  // Filled in by the rows for state 5, so this shows that the full-screen branch ran with a real
  // monitor.
  EXPECT_GT(monitor.right, 0);
  // Without a window nothing happens.
  DestroyWindow(h);
  // The handle still keeps the window object alive after its HWND is destroyed, so both calls are
  // legal and have to cope with having no native window.
  EXPECT_FALSE(w->set_window_state(1));
  EXPECT_EQ(w->window_state(), 0);
}

}  // namespace
}  // namespace test
