// The X11 driver under a private Xvfb server: windows shown as X windows with the pixels they
// painted, placement both ways, input from the server, window states and the failure to connect.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "sys/d2d/d2d1.h"
#include "sys/gdi/gdi.h"
#include "sys/kernel/thread.h"
#include "sys/shell/virtual_desktops.h"
#include "sys/user/driver.h"
#include "sys/user/headless.h"
#include "sys/user/input.h"
#include "sys/user/menu.h"
#include "sys/user/message.h"
#include "sys/user/paint.h"
#include "sys/user/syscolor.h"
#include "sys/user/window.h"
#include "sys/user/x11_driver.h"

namespace {

// Events are kept as text, so a failed comparison prints something readable. Null outside a test,
// when painting_proc notes nothing.
std::vector<std::string>* g_driver_log = nullptr;
// Makes the WM_PAINT branch destroy its own window between BeginPaint and EndPaint. TearDown
// switches it off again for the next test.
bool g_destroy_in_paint = false;
bool g_post_again = false;  // every posted step posts the next, as an animating window does
constexpr UINT step_message = WM_USER + 7;

// Paints the left half red and the right half blue; records sizes, keys, characters and clicks.
LRESULT CALLBACK painting_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto note = [](const std::string& s) {
    if (g_driver_log) g_driver_log->push_back(s);
  };
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (g_destroy_in_paint) DestroyWindow(hwnd);
      RECT c;
      GetClientRect(hwnd, &c);
      RECT left = c, right = c;
      // The halves meet at the integer middle, so for an odd width the right half is one pixel
      // wider and no column is left unpainted.
      left.right = right.left = c.right / 2;
      // A COLORREF keeps red in the low byte, so 0x0000FF is red and 0xFF0000 is blue. The pixels
      // read back have the opposite order.
      HGDIOBJ red = CreateSolidBrush(0x0000FF), blue = CreateSolidBrush(0xFF0000);
      FillRect(dc, &left, HBRUSH(red));
      FillRect(dc, &right, HBRUSH(blue));
      DeleteObject(red);
      DeleteObject(blue);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SIZE:
      note("size " + std::to_string(LOWORD(lparam)) + "x" + std::to_string(HIWORD(lparam)));
      return 0;
    case WM_KEYDOWN:
      // Bits 16 to 23 of lparam hold the scan code, and bit 24 marks an extended key such as the
      // arrow block.
      note("down " + std::to_string(wparam) + " scan " + std::to_string((lparam >> 16) & 0xFF) +
           ((lparam & (1 << 24)) ? " ext" : ""));
      return 0;
    case WM_CHAR:
      note("char " + std::to_string(wparam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      note(std::string(message == WM_LBUTTONDOWN ? "left " : "right ") +
           std::to_string(GET_X_LPARAM(lparam)) + "," + std::to_string(GET_Y_LPARAM(lparam)));
      return 0;
    case WM_MOUSEWHEEL:
      // The cast brings back the sign: one step down arrives as 65416 in the unsigned high word
      // and becomes -120.
      note("wheel " + std::to_string(short(HIWORD(wparam))));
      return 0;
    // Noted and not passed on, because the default handling would destroy the window and the tests
    // want to see the request alone.
    case WM_CLOSE:
      note("close");
      return 0;
    case step_message:
      if (g_post_again) PostMessageW(hwnd, step_message, 0, 0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

class X11DriverTest : public ::testing::Test {
 protected:
  // The tests share one server, as starting it is the slow part, while the driver is installed
  // afresh for each of them. What a test leaves on the server is therefore visible to the next.
  // The size matters too: the screenshot and full screen tests expect 640 by 480.
  static void SetUpTestSuite() { server = test::xvfb::start_new(640, 480); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    // Skipping or failing here leaves SetUp at once, but TearDown still runs, so its steps have to
    // work with no driver installed and no window made.
    if (!test::xvfb::available()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NE(server, nullptr) << "Xvfb did not start";
    std::string error;
    ASSERT_TRUE(server->install_driver(&error)) << error;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = painting_proc;
    wc.lpszClassName = u"x11-test";
    RegisterClassExW(&wc);
    g_driver_log = &log;
  }

  // The windows are destroyed and the queue is settled while the driver is still installed, so
  // what follows from their destruction is dealt with before the connection goes. The flags are
  // reset for the next test, whichever way this one ended.
  void TearDown() override {
    for (HWND h : made)
      if (IsWindow(h)) DestroyWindow(h);
    pump();
    g_driver_log = nullptr;
    g_destroy_in_paint = false;
    g_post_again = false;
    sys::x11::uninstall();
    sys::headless::reset_input();
  }

  // The rectangle gives edges, not sizes. A failed creation is recorded as null, which the
  // IsWindow check in TearDown passes over.
  HWND make(DWORD style, DWORD ex_style, RECT r, HWND owner = nullptr) {
    HWND h = CreateWindowExW(ex_style, u"x11-test", u"Halvir", style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, owner, nullptr, nullptr, nullptr);
    made.push_back(h);
    return h;
  }

  // Lets the server and the window manager settle: X events in, messages out, a few rounds.
  void pump() { test::settle_x11(); }

  // The whole line must match, so "size 300x200" is not found inside a longer entry.
  bool saw(const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); }

  static test::xvfb* server;
  std::vector<HWND> made;
  std::vector<std::string> log;
};

test::xvfb* X11DriverTest::server = nullptr;

TEST(X11DriverChoice, MissingServerIsReportedWithItsName) {
  std::string error;
  // This test stands outside the fixture, so no driver is installed when it starts. It relies on
  // no server listening under this display number.
  EXPECT_FALSE(sys::x11::install(":987", &error));
  EXPECT_NE(error.find("\":987\""), std::string::npos) << error;
  EXPECT_STREQ(sys::user::current_driver().name(), "headless");
  // Without DISPLAY the headless driver stays; with one that cannot be opened the choice fails.
  const char* saved = std::getenv("DISPLAY");
  // Copied because changing the environment can invalidate the pointer that getenv returned. The
  // end of the test restores the value, or removes the variable if there was none.
  std::string keep = saved ? saved : "";
  unsetenv("DISPLAY");
  EXPECT_TRUE(sys::user::choose_driver(&error));
  EXPECT_STREQ(sys::user::current_driver().name(), "headless");
  setenv("DISPLAY", ":986", 1);
  error.clear();
  EXPECT_FALSE(sys::user::choose_driver(&error));
  EXPECT_NE(error.find(":986"), std::string::npos);
  if (saved)
    setenv("DISPLAY", keep.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

TEST_F(X11DriverTest, WindowsBecomeXWindowsOfTheirKind) {
  HWND owner = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {40, 40, 240, 200});
  struct row {
    DWORD style, ex_style;
    bool owned;
    int depth;
    bool override_redirect;
  };
  const row rows[] = {
      {WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, false, 24, false},
      {WS_POPUP | WS_VISIBLE, WS_EX_LAYERED, false, 32, false},  // layered: an ARGB visual
      {WS_POPUP | WS_VISIBLE, 0, true, 24, true},                // an owned popup places itself
      {WS_POPUP | WS_VISIBLE, WS_EX_LAYERED, true, 32, true},
  };
  for (const row& r : rows) {
    HWND h = make(r.style, r.ex_style, {300, 100, 400, 180}, r.owned ? owner : nullptr);
    // Creating and mapping a window are requests the server answers later, so its state is read
    // only after things have settled. Without this the viewable check could run too early.
    pump();
    sys::x11::native_info n = sys::x11::describe(h);
    ASSERT_NE(n.id, 0u);
    EXPECT_EQ(n.depth, r.depth);
    EXPECT_EQ(n.override_redirect, r.override_redirect);
    EXPECT_TRUE(n.viewable);
    POINT origin{0, 0};
    // The X window begins at the client area and not at the outer frame, so its corner is compared
    // with the client origin on the screen.
    ClientToScreen(h, &origin);
    EXPECT_EQ(n.rect.left, origin.x);
    EXPECT_EQ(n.rect.top, origin.y);
    DestroyWindow(h);
    // An id of zero stands for a window that has no X window, here because it was destroyed with
    // its handle.
    EXPECT_EQ(sys::x11::describe(h).id, 0u);
  }
  SetWindowTextW(owner, u"Fenêtre ✓");
  EXPECT_EQ(sys::x11::describe(owner).title, "Fenêtre ✓");
}

// The server shows what the window painted, presented through memory shared with the server (which
// Xvfb offers) or, with sharing turned off, in plain image requests; a smaller repaint after the
// first frame reuses the shared image.
TEST_F(X11DriverTest, ScreenshotMatchesThePaintedPixels) {
  for (bool shared : {true, false}) {
    // SetUp has already installed the driver with the default setting, so it is removed and
    // installed again to run each pass under the wanted one.
    sys::x11::uninstall();
    sys::x11::use_shared_memory(shared);
    std::string error;
    ASSERT_TRUE(server->install_driver(&error)) << error;
    // Put back right after the installation, so a later failure cannot leave sharing off for other
    // tests. The driver just installed keeps its setting, as the presented_shared check shows.
    sys::x11::use_shared_memory(true);
    HWND h = make(WS_POPUP | WS_VISIBLE, 0, {20, 30, 220, 130});
    pump();
    InvalidateRect(h, nullptr, FALSE);
    UpdateWindow(h);
    // A part of the window well inside the first full frame. The screenshot must still agree
    // everywhere, so the partial update may not disturb the pixels around it.
    RECT part{10, 10, 60, 40};
    InvalidateRect(h, &part, FALSE);
    UpdateWindow(h);
    pump();
    EXPECT_EQ(sys::x11::describe(h).presented_shared, shared);
    int w = 0, hgt = 0;
    std::vector<uint32_t> painted = sys::headless::window_pixels(h, &w, &hgt);
    ASSERT_EQ(w, 200);
    ASSERT_EQ(hgt, 100);
    test_support::temp_dir dir;
    std::string png = dir.path() + "/shot.png";
    ASSERT_TRUE(server->screenshot(png));
    UINT sw = 0, sh = 0;
    std::vector<uint32_t> shot;
    ASSERT_TRUE(SUCCEEDED(sys::d2d::read_png(png.c_str(), &sw, &sh, &shot)));
    // The width is also the row length used to index the screenshot, so a wrong one would make the
    // comparison below meaningless.
    ASSERT_EQ(sw, 640u);
    int differing = 0;
    // The window sits at 20, 30 on the screen, so its pixel 0, 0 is entry 30 * 640 + 20 = 19220 of
    // the screenshot. The top byte is masked off so that colours alone are compared.
    for (int y = 0; y < hgt; ++y)
      for (int x = 0; x < w; ++x)
        if ((shot[size_t(30 + y) * sw + size_t(20 + x)] & 0xFFFFFF) != painted[size_t(y) * size_t(w) + size_t(x)])
          ++differing;
    EXPECT_EQ(differing, 0) << (shared ? "shared" : "plain");
    EXPECT_EQ(painted[0], 0xFF0000u);              // red at the left
    EXPECT_EQ(painted[size_t(w) - 1], 0x0000FFu);  // blue at the right
    DestroyWindow(h);
    pump();
  }
}

TEST_F(X11DriverTest, ServerPlacementReachesTheWindow) {
  HWND h = make(WS_POPUP | WS_VISIBLE, 0, {10, 10, 110, 60});
  pump();
  // Drops the size noted at creation, so the line found later must come from the move.
  log.clear();
  // Changes the X window directly, as a window manager would, without going through SetWindowPos.
  // The new rectangle is 300 by 200, and its last pixel lies outside the old 100 by 50 area, so it
  // is blue only if the window was painted again.
  sys::x11::move_native(h, RECT{50, 60, 350, 260});
  pump();
  RECT c;
  GetClientRect(h, &c);
  EXPECT_EQ(c.right, 300);
  EXPECT_EQ(c.bottom, 200);
  EXPECT_TRUE(saw("size 300x200"));
  POINT origin{0, 0};
  ClientToScreen(h, &origin);
  EXPECT_EQ(origin.x, 50);
  EXPECT_EQ(origin.y, 60);
  // The new area is painted and shown.
  EXPECT_EQ(sys::headless::window_pixel(h, 299, 199), 0x0000FFu);
}

TEST_F(X11DriverTest, InputFromTheServer) {
  HWND h = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 300, 200});
  pump();
  SetForegroundWindow(h);
  SetFocus(h);
  pump();
  log.clear();
  struct key_row {
    // The keycode is the X one, which for the main keys is the scan code plus 8: 38 gives scan 30
    // and 36 gives scan 28. The arrow key does not follow this, as 111 gives scan 72 with the
    // extended mark.
    unsigned keycode, modifiers;
    std::vector<std::string> expected;
  };
  const key_row keys[] = {
      {38, 0, {"down 65 scan 30", "char 97"}},                     // a
      {38, 1, {"down 16 scan 42", "down 65 scan 30", "char 65"}},  // Shift+a
      {111, 0, {"down 38 scan 72 ext"}},                           // Up: extended
      {10, 1, {"down 16 scan 42", "down 49 scan 2", "char 33"}},   // Shift+1: "!" from the layout
      {59, 0, {"down 188 scan 51", "char 44"}},                    // comma
      {36, 0, {"down 13 scan 28", "char 13"}},                     // Return
  };
  // Releases are sent too but painting_proc does not note them, so the expected lists hold presses
  // and characters. Each row must let go of Shift, or the next would start with it held.
  for (const key_row& k : keys) {
    // The modifier is down before the key's message is read, as with a person typing.
    if (k.modifiers) sys::x11::send_key(h, 50, true);  // left Shift
    pump();
    sys::x11::send_key(h, k.keycode, true, k.modifiers);
    // The release carries the same modifiers as the press, because Shift is still held at this
    // point and is let go only after the pump.
    sys::x11::send_key(h, k.keycode, false, k.modifiers);
    pump();
    if (k.modifiers) sys::x11::send_key(h, 50, false, k.modifiers);
    pump();
    EXPECT_EQ(log, k.expected) << k.keycode;
    log.clear();
  }
  sys::x11::send_button(h, 1, 15, 25, true);
  sys::x11::send_button(h, 1, 15, 25, false);
  // X numbers the right button 3, since 2 is the middle one.
  sys::x11::send_button(h, 3, 40, 5, true);
  sys::x11::send_button(h, 3, 40, 5, false);
  // X reports the wheel as buttons: a press of 4 is one step up and a press of 5 one step down,
  // which become 120 and -120.
  sys::x11::send_button(h, 4, 40, 5, true);
  sys::x11::send_button(h, 5, 40, 5, true);
  pump();
  EXPECT_EQ(log, (std::vector<std::string>{"left 15,25", "right 40,5", "wheel 120", "wheel -120"}));
  log.clear();
  sys::x11::send_close(h);
  pump();
  EXPECT_EQ(log, std::vector<std::string>{"close"});
}

// A thread that always has a message waiting (a window stepping an animation) still gets its
// input: taking a message reads what the server sent.
TEST_F(X11DriverTest, InputReachesAThreadThatIsNeverIdle) {
  HWND h = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 300, 200});
  pump();
  SetForegroundWindow(h);
  SetFocus(h);
  pump();
  log.clear();
  // From here each step posts the next one, so the queue does not run empty and GetMessageW never
  // gets to wait for the server.
  g_post_again = true;
  PostMessageW(h, step_message, 0, 0);
  sys::x11::send_button(h, 1, 15, 25, true);
  sys::x11::send_button(h, 1, 15, 25, false);
  MSG m;
  // Without a limit a driver that reads the server only when idle would keep this loop running for
  // ever. With it the test fails at the check below.
  for (int i = 0; i < 20000 && !saw("left 15,25"); ++i) {  // bounded
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    DispatchMessageW(&m);
  }
  EXPECT_TRUE(saw("left 15,25"));
  // The step still in the queue posts no successor once this is off, so the chain ends there.
  g_post_again = false;
}

// The pointer going out to the desktop moves the cursor position there, so whoever polls it
// sees the pointer leave the window.
TEST_F(X11DriverTest, PointerLeavingTheWindowMovesTheCursorPosition) {
  HWND h = make(WS_POPUP | WS_VISIBLE, 0, {100, 100, 300, 200});
  pump();
  // The window covers 100 to 300 across and 100 to 200 down, so this point is inside it and the
  // later one, at 500, 400, is outside.
  ASSERT_TRUE(server->warp_pointer(150, 150));
  pump();
  POINT p{};
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 150);
  EXPECT_EQ(p.y, 150);
  ASSERT_TRUE(server->warp_pointer(500, 400));
  pump();
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 500);
  EXPECT_EQ(p.y, 400);
  // No window lies under the new position, so the cursor is over the bare desktop.
  EXPECT_EQ(WindowFromPoint(p), nullptr);
  (void)h;
}

TEST_F(X11DriverTest, StatesArePublished) {
  HWND h = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {60, 60, 360, 260});
  pump();
  struct row {
    int command;
    DWORD set_style, clear_style, set_ex, clear_ex;
    const char* state;
  };
  const row rows[] = {
      {SW_SHOWMAXIMIZED, 0, 0, 0, 0, "_NET_WM_STATE_MAXIMIZED_VERT _NET_WM_STATE_MAXIMIZED_HORZ"},
      {SW_RESTORE, 0, 0, 0, 0, ""},
      {SW_SHOWMINIMIZED, 0, 0, 0, 0, "_NET_WM_STATE_HIDDEN"},
      {SW_RESTORE, 0, 0, 0, 0, ""},
      // Full screen: a caption-less topmost window, maximised.
      {SW_SHOWMAXIMIZED, WS_POPUP, WS_CAPTION | WS_THICKFRAME, WS_EX_TOPMOST, 0,
       "_NET_WM_STATE_FULLSCREEN _NET_WM_STATE_ABOVE"},
      {SW_RESTORE, WS_CAPTION | WS_THICKFRAME, WS_POPUP, 0, WS_EX_TOPMOST, ""},
  };
  // The rows build on each other: each changes the style and state the previous one left. That is
  // why a restore stands between the commands, and why the last row gives back the caption taken
  // away before it.
  for (const row& r : rows) {
    DWORD style = DWORD(GetWindowLongW(h, GWL_STYLE)), ex = DWORD(GetWindowLongW(h, GWL_EXSTYLE));
    // The styles are changed before ShowWindow, so the maximise command meets a window that has
    // already lost its caption. That makes the state full screen instead of maximised.
    SetWindowLongW(h, GWL_STYLE, LONG((style | r.set_style) & ~r.clear_style));
    SetWindowLongW(h, GWL_EXSTYLE, LONG((ex | r.set_ex) & ~r.clear_ex));
    ShowWindow(h, r.command);
    pump();
    // The state is one string of names, so their order has to match as well.
    EXPECT_EQ(sys::x11::describe(h).state, r.state) << r.command;
  }
  // Full screen covers the X screen.
  SetWindowLongW(h, GWL_STYLE, LONG((DWORD(GetWindowLongW(h, GWL_STYLE)) | WS_POPUP) & ~WS_CAPTION));
  ShowWindow(h, SW_SHOWMAXIMIZED);
  pump();
  sys::x11::native_info n = sys::x11::describe(h);
  // The expected size is that of the Xvfb screen, which the suite started as 640 by 480.
  EXPECT_EQ(n.rect.right - n.rect.left, 640);
  EXPECT_EQ(n.rect.bottom - n.rect.top, 480);
}

// A 2 x 2 icon of premultiplied pixels (the colour bitmap is a 32-bit DIB).
HICON make_icon(const uint32_t (&pixels)[4]) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = 2;
  // A negative height stores the rows from the top down, so the first pixel given is the upper
  // left one.
  bi.bmiHeader.biHeight = -2;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP colour = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::memcpy(bits, pixels, sizeof pixels);
  // An icon needs a mask beside its colours, one bit for each pixel and of the same size.
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, nullptr);
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect makes its own copies of both bitmaps, so they are deleted here and the
  // caller has just the icon to destroy.
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

TEST_F(X11DriverTest, StyleChangesAfterCreationReachTheServer) {
  HWND owner = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {40, 40, 240, 200});
  HWND h = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {300, 100, 500, 250});
  HWND owned = make(WS_POPUP | WS_VISIBLE, 0, {300, 300, 380, 340}, owner);
  pump();
  struct row {
    HWND target;
    DWORD style, ex_style;
    long decorations;  // border 2, resize 4, title 8, menu 16, minimise 32, maximise 64
    bool fixed_size, override_redirect;
    const char* state;
  };
  const row rows[] = {
      {h, WS_OVERLAPPEDWINDOW, 0, 126, false, false, ""},
      {h, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 0, 26, true, false, ""},  // not resizable
      {h, WS_POPUP, 0, 0, false, false, ""},                                 // engine-drawn frame
      {h, WS_POPUP, WS_EX_TOPMOST, 0, false, false, "_NET_WM_STATE_ABOVE"},
      {h, WS_OVERLAPPEDWINDOW, 0, 126, false, false, ""},
      // An owned popup is placed by the engine until it gets a caption of its own.
      {owned, WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0, 14, false, false, ""},
      {owned, WS_POPUP, 0, 0, false, true, ""},
  };
  // The decoration numbers are sums of the bits listed in the row type: 126 is all six, 26 is
  // border, title and menu (2 + 8 + 16), and 14 is border, resize and title (2 + 4 + 8). The rows
  // reuse the same windows, so going back to an earlier style is tested as well.
  for (const row& r : rows) {
    // Writing the style replaces all of it, so WS_VISIBLE has to be added or the window would lose
    // it. The final check expects the window to stay viewable through each change.
    SetWindowLongW(r.target, GWL_STYLE, LONG(r.style | WS_VISIBLE));
    SetWindowLongW(r.target, GWL_EXSTYLE, LONG(r.ex_style));
    // Moves and resizes nothing. SWP_FRAMECHANGED makes the window take up the style that was just
    // written.
    SetWindowPos(r.target, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    pump();
    sys::x11::native_info n = sys::x11::describe(r.target);
    EXPECT_EQ(n.decorations, r.decorations) << std::hex << r.style;
    EXPECT_EQ(n.fixed_size, r.fixed_size) << std::hex << r.style;
    EXPECT_EQ(n.override_redirect, r.override_redirect) << std::hex << r.style;
    EXPECT_EQ(n.state, r.state) << std::hex << r.style;
    EXPECT_TRUE(n.viewable) << std::hex << r.style;
  }
}

TEST_F(X11DriverTest, TitleAndIcons) {
  HWND h = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {40, 40, 240, 200});
  pump();
  EXPECT_TRUE(sys::x11::describe(h).icon.empty());
  SetWindowTextW(h, u"Notes");
  EXPECT_EQ(sys::x11::describe(h).title, "Notes");
  EXPECT_EQ(sys::x11::describe(h).name, "Notes");
  // Premultiplied half-transparent red becomes straight ARGB; the small icon follows the big one.
  HICON big = make_icon({0x80800000, 0xFF00FF00, 0x00000000, 0xFF0000FF});
  HICON small = make_icon({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
  SendMessageW(h, WM_SETICON, ICON_BIG, LPARAM(big));
  SendMessageW(h, WM_SETICON, ICON_SMALL, LPARAM(small));
  std::vector<unsigned long> icon = sys::x11::describe(h).icon;
  // Each image is its width, its height and then its pixels, so a 2 by 2 icon takes 2 + 4 = 6
  // values. The big one fills entries 0 to 5 and the small one 6 to 11, with its first pixel at 8.
  ASSERT_EQ(icon.size(), 12u);
  EXPECT_EQ(icon[0], 2u);
  EXPECT_EQ(icon[1], 2u);
  // The source pixel 0x80800000 has its red already multiplied by the alpha. Dividing it out gives
  // 0x80 * 0xFF / 0x80 = 0xFF, so the red is full while the alpha stays 0x80.
  EXPECT_EQ(icon[2], 0x80FF0000u);
  EXPECT_EQ(icon[3], 0xFF00FF00u);
  EXPECT_EQ(icon[4], 0u);
  EXPECT_EQ(icon[8], 0xFFFFFFFFu);
  // Sending zero takes the icon away again. The class of this window has no icon to fall back on,
  // so none must remain once both are gone.
  SendMessageW(h, WM_SETICON, ICON_BIG, 0);
  SendMessageW(h, WM_SETICON, ICON_SMALL, 0);
  EXPECT_TRUE(sys::x11::describe(h).icon.empty());
  // WM_SETICON does not hand over the icon, so the test destroys both, after the window has
  // stopped using them.
  DestroyIcon(big);
  DestroyIcon(small);

  // Without icons of its own a window shows its class's.
  HICON class_icon = make_icon({0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000});
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = painting_proc;
  wc.hIcon = class_icon;
  wc.lpszClassName = u"x11-test-icon";
  RegisterClassExW(&wc);
  HWND with_class_icon = CreateWindowExW(0, u"x11-test-icon", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                         100, 100, nullptr, nullptr, nullptr, nullptr);
  made.push_back(with_class_icon);
  // One image of 2 by 2: two sizes and four pixels.
  EXPECT_EQ(sys::x11::describe(with_class_icon).icon.size(), 6u);
  DestroyWindow(with_class_icon);
  DestroyIcon(class_icon);
}

TEST_F(X11DriverTest, WindowManagerStatesComeBack) {
  HWND h = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {60, 60, 360, 260});
  pump();
  struct row {
    std::vector<std::string> atoms;
    long wm_state;
    bool iconic, zoomed;
  };
  const row rows[] = {
      {{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}, 0, false, true},
      {{}, 0, false, false},
      {{"_NET_WM_STATE_HIDDEN"}, 0, true, false},
      {{}, 0, false, false},
      {{}, 3, true, false},  // WM_CHANGE_STATE answered: iconic
      {{}, 1, false, false},
  };
  // set_manager_state plays the window manager here. The rows run in order, and each plain row
  // brings the window back from the state before it, so every row is a real change.
  for (const row& r : rows) {
    // Emptied for each row, so the check at the end shows that this very change reached the window
    // as a message.
    log.clear();
    sys::x11::set_manager_state(h, r.atoms, r.wm_state);
    pump();
    EXPECT_EQ(bool(IsIconic(h)), r.iconic) << r.atoms.size() << " " << r.wm_state;
    EXPECT_EQ(bool(IsZoomed(h)), r.zoomed) << r.atoms.size() << " " << r.wm_state;
    EXPECT_FALSE(log.empty()) << "no WM_SIZE";
  }
  // The window's own changes are not taken back as the manager's.
  ShowWindow(h, SW_SHOWMAXIMIZED);
  pump();
  EXPECT_TRUE(IsZoomed(h));
}

TEST_F(X11DriverTest, BadSizesAndWindowsDestroyedWhilePainting) {
  // A zero-sized window exists on the server unmapped, and shows once it has a size.
  HWND h = make(WS_POPUP | WS_VISIBLE, 0, {10, 10, 10, 10});
  pump();
  EXPECT_FALSE(sys::x11::describe(h).viewable);
  // X has no windows of zero width or height, so the driver cannot simply map the first one.
  // Giving it a size is what makes it appear.
  SetWindowPos(h, nullptr, 10, 10, 80, 40, SWP_NOZORDER);
  pump();
  EXPECT_TRUE(sys::x11::describe(h).viewable);
  // The left edge 10 plus the new width 80.
  EXPECT_EQ(sys::x11::describe(h).rect.right, 90);

  // The first paint comes during the pump, after make has returned, so the handle is valid when it
  // is recorded and dead when it is checked.
  g_destroy_in_paint = true;
  HWND gone = make(WS_POPUP | WS_VISIBLE, 0, {100, 10, 200, 80});
  pump();
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_EQ(sys::x11::describe(gone).id, 0u);
}

}  // namespace

namespace {

// The X window holds the menu bar above the client area: the bar in the menu bar colour, the
// client's pixels below it; a press on a bar item opens its submenu as an override-redirect window.
TEST_F(X11DriverTest, TheMenuBarIsDrawnAboveTheClientAreaAndOpensItsMenus) {
  HWND h = make(WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0, {40, 20, 340, 220});
  HMENU bar = CreateMenu(), file = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, 7, u"Open");
  AppendMenuW(bar, MF_POPUP, UINT_PTR(file), u"File");
  ASSERT_TRUE(SetMenu(h, bar));
  pump();
  InvalidateRect(h, nullptr, FALSE);
  UpdateWindow(h);
  pump();
  const int bar_h = sys::menu_bar_height(h);
  // The rest divides this height to find points inside the bar, so a missing bar has to stop the
  // test here.
  ASSERT_GT(bar_h, 0);
  POINT client{0, 0};
  ClientToScreen(h, &client);
  sys::x11::native_info info = sys::x11::describe(h);
  EXPECT_EQ(info.rect.top, client.y - bar_h);
  EXPECT_EQ(info.rect.left, client.x);
  test_support::temp_dir dir;
  std::string png = dir.path() + "/menu.png";
  ASSERT_TRUE(server->screenshot(png));
  UINT sw = 0, sh = 0;
  std::vector<uint32_t> shot;
  ASSERT_TRUE(SUCCEEDED(sys::d2d::read_png(png.c_str(), &sw, &sh, &shot)));
  auto at = [&](LONG x, LONG y) { return shot[size_t(y) * sw + size_t(x)] & 0xFFFFFF; };
  COLORREF bar_colour = GetSysColor(COLOR_MENUBAR);
  // Swaps the outer bytes, since a COLORREF has red lowest and the screenshot has red highest.
  uint32_t bar_px = (bar_colour & 0xFF) << 16 | (bar_colour & 0xFF00) | (bar_colour >> 16 & 0xFF);
  RECT c{};
  GetClientRect(h, &c);
  // The only item sits at the left, so a point 3 pixels from the right edge shows the bar's own
  // colour and no text.
  EXPECT_EQ(at(client.x + c.right - 3, client.y - bar_h / 2), bar_px);  // the bar's empty end
  EXPECT_EQ(at(client.x + 5, client.y), 0xFF0000u);                     // the client's first row, red
  EXPECT_EQ(at(client.x + c.right - 3, client.y + 5), 0x0000FFu);

  // Button positions count from the client corner, so a negative y lies in the bar. Half its
  // height up is the middle of the bar, and x 10 falls on the item.
  sys::x11::send_button(h, 1, 10, -bar_h / 2, true);
  sys::x11::send_button(h, 1, 10, -bar_h / 2, false);
  pump();
  std::vector<HWND> open = sys::open_menu_windows();
  ASSERT_EQ(open.size(), 1u);
  sys::x11::native_info popup = sys::x11::describe(open[0]);
  EXPECT_TRUE(popup.viewable);
  EXPECT_TRUE(popup.override_redirect);
  // The submenu opens directly under the bar, which is where the client area starts.
  EXPECT_EQ(popup.rect.top, client.y);
  // The bar is taken off first, because a window destroys the menu it still holds when it is
  // destroyed itself. DestroyMenu then frees the bar together with its submenu.
  SetMenu(h, nullptr);
  DestroyMenu(bar);
}

// The window manager's desktops: their number and the current one, read from the root window as
// they change, and each window's desktop.
TEST_F(X11DriverTest, DesktopSwitchesOfTheWindowManagerReachTheShell) {
  // A second connection to the same server, which writes the properties a window manager would.
  // The driver has to learn of them from the server and not from this process.
  Display* other = XOpenDisplay(server->display().c_str());
  ASSERT_NE(other, nullptr);
  Window root = DefaultRootWindow(other);
  // Xlib takes properties of format 32 as an array of long, whatever the size of long, so the
  // value is passed as one. XSync makes sure the server has the change before the pump looks for
  // it.
  auto set_cardinal = [&](Window w, const char* name, long value) {
    XChangeProperty(other, w, XInternAtom(other, name, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
    XSync(other, False);
    pump();
  };
  set_cardinal(root, "_NET_NUMBER_OF_DESKTOPS", 3);
  // Desktops are counted from zero, so 2 is the last of the three.
  set_cardinal(root, "_NET_CURRENT_DESKTOP", 2);
  EXPECT_EQ(sys::shell::current_virtual_desktop(), 2);
  HWND h = make(WS_POPUP | WS_VISIBLE, 0, {10, 10, 110, 60});
  pump();
  // Puts the window on desktop 1 while desktop 2 is current, so the manager must say that it is
  // not on the current one.
  set_cardinal(Window(sys::x11::describe(h).id), "_NET_WM_DESKTOP", 1);
  sys::com_ptr<IServiceProvider> shell;
  ASSERT_EQ(CoCreateInstance(CLSID_ImmersiveShell, nullptr, CLSCTX_LOCAL_SERVER, IID_IServiceProvider,
                             reinterpret_cast<void**>(shell.put())),
            S_OK);
  sys::com_ptr<IVirtualDesktopManager> manager;
  ASSERT_EQ(shell->QueryService(IID_IVirtualDesktopManager, IID_IVirtualDesktopManager,
                                reinterpret_cast<void**>(manager.put())),
            S_OK);
  // Starts as TRUE, so the FALSE checked next must have been written by the call.
  BOOL on = TRUE;
  EXPECT_EQ(manager->IsWindowOnCurrentVirtualDesktop(h, &on), S_OK);
  EXPECT_FALSE(on);
  // The window stays where it is and the current desktop moves to it, which alone has to turn the
  // answer round.
  set_cardinal(root, "_NET_CURRENT_DESKTOP", 1);
  EXPECT_EQ(sys::shell::current_virtual_desktop(), 1);
  EXPECT_EQ(manager->IsWindowOnCurrentVirtualDesktop(h, &on), S_OK);
  EXPECT_TRUE(on);
  // The root window belongs to the server the suite shares, so properties left on it would be read
  // by later tests.
  XDeleteProperty(other, root, XInternAtom(other, "_NET_NUMBER_OF_DESKTOPS", False));
  XDeleteProperty(other, root, XInternAtom(other, "_NET_CURRENT_DESKTOP", False));
  XSync(other, False);
  XCloseDisplay(other);
  pump();
  // Comes after the pump, so the removed properties have been dealt with before the stored
  // desktops are reset.
  sys::shell::reset_virtual_desktops();
}

}  // namespace
