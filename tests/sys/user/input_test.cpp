// Injected input becomes the messages Windows queues: key lParam layout, system keys, mouse flags,
// double clicks only for CS_DBLCLKS classes, capture, focus, and monitors with their resolution.
#include <gtest/gtest.h>

#include <vector>

#include "sys/kernel/clock.h"
#include "sys/user/dpi.h"
#include "sys/user/headless.h"
#include "sys/user/input.h"
#include "sys/user/message.h"
#include "sys/user/metrics.h"
#include "sys/user/monitor.h"
#include "sys/user/window.h"

namespace {

// Points at the running fixture's list, and is null between tests so that input_proc records
// nothing then.
std::vector<MSG>* g_got = nullptr;

// Records the input, focus, capture and DPI messages in the order they arrive, whether sent or
// dispatched, then hands every message to DefWindowProcW. The time and point of the record are
// left zero, so tests must not read them.
LRESULT CALLBACK input_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  bool input = (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
               (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_SETFOCUS ||
               message == WM_KILLFOCUS || message == WM_CAPTURECHANGED || message == WM_DPICHANGED ||
               (message >= WM_NCMOUSEMOVE && message <= WM_NCLBUTTONDBLCLK);
  if (input && g_got) g_got->push_back(MSG{hwnd, message, wparam, lparam, 0, {0, 0}});
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Gives each test fresh input state, two window classes and a clock that moves only when told to.
// Windows from make() are remembered and destroyed in TearDown.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::headless::reset_input();
    g_got = &got;
    // Two classes share one procedure and differ only in CS_DBLCLKS, so a difference in double
    // clicks can come only from the style.
    for (UINT style : {UINT(0), UINT(CS_DBLCLKS)}) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.style = style;
      wc.lpfnWndProc = input_proc;
      wc.lpszClassName = style ? u"InputDbl" : u"InputPlain";
      RegisterClassExW(&wc);
    }
    // Puts the manual clock in place until TearDown deletes this object, so click timing does not
    // depend on how fast the test runs.
    clock_use = new sys::scoped_clock(clock);
  }
  void TearDown() override {
    // Windows go before their classes, because a class with live windows cannot be unregistered.
    // The IsWindow check covers tests that have already destroyed their own.
    for (HWND h : made)
      if (IsWindow(h)) DestroyWindow(h);
    UnregisterClassW(u"InputDbl", nullptr);
    UnregisterClassW(u"InputPlain", nullptr);
    sys::headless::set_monitors({});
    // Monitor and DPI settings outlive a window, so they are put back here for the tests that
    // follow.
    sys::set_system_dpi(96);
    pump();
    delete clock_use;
    // Cleared last: the destroy calls and the pump above may still deliver messages to input_proc,
    // and got must be there to take them.
    g_got = nullptr;
  }
  // Takes screen edges and turns them into position and size. The default style has no frame, so
  // the client origin is the window's top left corner, (100, 100) for the default rectangle.
  HWND make(const char16_t* cls, RECT r = {100, 100, 300, 300}, DWORD style = WS_POPUP | WS_VISIBLE,
            HWND parent = nullptr) {
    HWND h = CreateWindowExW(0, cls, nullptr, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             parent, nullptr, nullptr, nullptr);
    made.push_back(h);
    return h;
  }
  // Leaves out TranslateMessage on purpose for the counts: WM_CHAR lies in the recorded key range
  // and would add entries to got.
  void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  std::vector<UINT> kinds() {
    std::vector<UINT> out;
    for (const MSG& m : got) out.push_back(m.message);
    return out;
  }
  std::vector<MSG> got;
  std::vector<HWND> made;
  sys::manual_clock clock;
  sys::scoped_clock* clock_use = nullptr;
};

TEST_F(InputTest, KeyMessagesCarryTheWindowsLParamLayout) {
  HWND h = make(u"InputPlain");
  // Drops the focus messages that creating the window may have caused, so the indexes below count
  // from the first key.
  got.clear();
  sys::headless::key_down(VK_RETURN, 0x1C);
  sys::headless::key_down(VK_RETURN, 0x1C);  // auto-repeat: previous state set
  sys::headless::key_up(VK_RETURN, 0x1C);
  sys::headless::key_down(VK_CONTROL, 0x1D, true);
  pump();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].hwnd, h);
  EXPECT_EQ(got[0].message, UINT(WM_KEYDOWN));
  // The low word is the repeat count, 1, and bits 16 to 23 hold the scan code, 0x1C. The repeat
  // adds bit 30 (key was already down), giving 0x401C0001, and the release adds bit 31 as well,
  // giving 0xC01C0001.
  EXPECT_EQ(DWORD(got[0].lParam), 0x001C0001u);
  EXPECT_EQ(DWORD(got[1].lParam), 0x401C0001u);
  EXPECT_EQ(DWORD(got[2].lParam), 0xC01C0001u);
  EXPECT_EQ(got[3].message, UINT(WM_KEYDOWN));
  EXPECT_EQ(DWORD(got[3].lParam), 0x011D0001u);  // extended: bit 24
  // A negative value means the key is held. The extended flag makes this the right Ctrl, so the
  // plain and right keys are down and the left one is not.
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  EXPECT_LT(GetKeyState(VK_RCONTROL), 0);
  EXPECT_GE(GetKeyState(VK_LCONTROL), 0);
  sys::headless::key_up(VK_CONTROL, 0x1D, true);
}

// Keys read while handling a key are the ones held when it was pressed, however far the
// keyboard has run ahead of the queue (Shift+Tab typed and released before the Tab is handled).
TEST_F(InputTest, KeyStateFollowsTheMessagesTaken) {
  make(u"InputPlain");
  sys::headless::key_down(VK_SHIFT, 0x2A);
  sys::headless::key_press(VK_TAB);
  sys::headless::key_up(VK_SHIFT, 0x2A);
  // The asynchronous state already shows Shift released, although none of the queued messages has
  // been taken yet.
  EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
  std::vector<std::pair<WPARAM, bool>> seen;  // key, shift held
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_KEYDOWN || m.message == WM_KEYUP)
      seen.push_back({m.wParam, GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_LSHIFT) < 0});
    DispatchMessageW(&m);
  }
  // Taking a message applies its key first: Shift's own press already reads as held, both Tab
  // messages fall inside it, and Shift's release reads as up.
  std::vector<std::pair<WPARAM, bool>> expected = {
      {VK_SHIFT, true}, {VK_TAB, true}, {VK_TAB, true}, {VK_SHIFT, false}};
  EXPECT_EQ(seen, expected);
  // Caught up: the state is the keyboard's again, also for keys that reached no window.
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  sys::headless::key_down(VK_CONTROL, 0x1D);
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);  // not yet taken
  pump();
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  sys::headless::key_up(VK_CONTROL, 0x1D);
  pump();
}

TEST_F(InputTest, AltAndF10MakeSystemKeys) {
  make(u"InputPlain");
  got.clear();
  // key_press queues a press and a release, so F10 fills entries 0 and 1. Alt down is entry 2, X
  // fills 3 and 4, and Alt up is 5.
  sys::headless::key_press(VK_F10);
  sys::headless::key_down(VK_MENU, 0x38);
  sys::headless::key_press('X');
  sys::headless::key_up(VK_MENU, 0x38);
  pump();
  std::vector<UINT> expected = {WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSKEYDOWN,
                                WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSKEYUP};
  EXPECT_EQ(kinds(), expected);
  // Bit 29 is the context code, set while Alt is held.
  EXPECT_FALSE(got[0].lParam & (1 << 29));  // F10 alone: no Alt context
  EXPECT_TRUE(got[3].lParam & (1 << 29));   // Alt+X
}

TEST_F(InputTest, TranslateMessageMakesCharacters) {
  make(u"InputPlain");
  sys::headless::key_press('A');
  MSG m;
  std::vector<UINT> chars;
  // Uses its own loop because pump() does not translate. TranslateMessage posts WM_CHAR to the
  // queue, so the character turns up in a later round; without Shift, the A key gives a lower-case
  // 'a'.
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    if (m.message == WM_CHAR) chars.push_back(UINT(m.wParam));
    DispatchMessageW(&m);
  }
  EXPECT_EQ(chars, std::vector<UINT>{'a'});
}

TEST_F(InputTest, MouseMessagesCarryClientPointsAndKeyFlags) {
  HWND h = make(u"InputPlain");
  got.clear();
  sys::headless::mouse_move(150, 120);
  sys::headless::key_down(VK_SHIFT, 0x2A);
  sys::headless::mouse_down(0);
  sys::headless::mouse_down(2);
  sys::headless::mouse_move(151, 120);
  sys::headless::mouse_up(2);
  sys::headless::mouse_up(0);
  sys::headless::mouse_down(3);
  sys::headless::key_up(VK_SHIFT, 0x2A);
  pump();
  // Shift's own key messages are recorded too, so they are filtered out. Seven remain: move, left
  // down, middle down, move, middle up, left up and X button down.
  std::vector<MSG> mouse;
  for (const MSG& m : got)
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) mouse.push_back(m);
  ASSERT_EQ(mouse.size(), 7u);
  EXPECT_EQ(mouse[0].hwnd, h);
  // Client coordinates: the window starts at (100, 100), so screen (150, 120) becomes (50, 20).
  EXPECT_EQ(GET_X_LPARAM(mouse[0].lParam), 50);
  EXPECT_EQ(GET_Y_LPARAM(mouse[0].lParam), 20);
  EXPECT_EQ(mouse[1].message, UINT(WM_LBUTTONDOWN));
  EXPECT_EQ(mouse[1].wParam, MK_LBUTTON | MK_SHIFT);
  // This is the second move, made with both buttons and Shift held, so its flags carry all three.
  EXPECT_EQ(mouse[3].wParam, MK_LBUTTON | MK_MBUTTON | MK_SHIFT);
  EXPECT_EQ(mouse[6].message, UINT(WM_XBUTTONDOWN));
  EXPECT_EQ(GET_XBUTTON_WPARAM(mouse[6].wParam), XBUTTON1);
}

TEST_F(InputTest, DoubleClicksOnlyForClassesThatAskAndOnlyInTime) {
  struct row {
    const char16_t* cls;
    uint64_t gap_ms;
    int dx;
    bool double_click;
  };
  // One row that must give a double click, then three that each break one condition: the class
  // does not ask for it, the 600 ms gap is over the 500 ms Windows default, or the second click is
  // 5 pixels away.
  const row rows[] = {
      {u"InputDbl", 100, 0, true},
      {u"InputPlain", 100, 0, false},
      {u"InputDbl", 600, 0, false},
      {u"InputDbl", 100, 5, false},
  };
  for (const row& r : rows) {
    // Forgets the previous row's clicks, which could otherwise pair with this row's first one.
    sys::headless::reset_input();
    HWND h = make(r.cls);
    sys::headless::click(150, 150);
    // The clock moves between the two injections, and both clicks are handled only after it, so
    // the gap has to be measured from when the input was made and not from when it is taken.
    clock.advance(r.gap_ms);
    sys::headless::click(150 + r.dx, 150);
    got.clear();
    pump();
    int doubles = 0;
    for (const MSG& m : got) doubles += m.message == WM_LBUTTONDBLCLK;
    EXPECT_EQ(doubles, r.double_click ? 1 : 0) << int(r.gap_ms) << " " << r.dx;
    DestroyWindow(h);
  }
}

TEST_F(InputTest, CaptureTakesTheMouseAndFocusMovesWithMessages) {
  HWND a = make(u"InputPlain", {0, 0, 100, 100});
  HWND b = make(u"InputPlain", {200, 0, 300, 100});
  pump();
  got.clear();
  SetCapture(a);
  sys::headless::mouse_move(250, 50);  // over b, yet a gets it
  pump();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().hwnd, a);
  // The point is relative to the capturing window even when it lies outside it; a starts at x 0,
  // so 250 stays 250.
  EXPECT_EQ(GET_X_LPARAM(got.back().lParam), 250);
  got.clear();
  SetCapture(b);
  // There is no pump before this check: the window losing the capture is told by a sent message,
  // within SetCapture.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, UINT(WM_CAPTURECHANGED));
  EXPECT_EQ(got[0].hwnd, a);
  ReleaseCapture();
  SetFocus(a);
  // Drops what ReleaseCapture and the first SetFocus recorded, leaving just the move from a to b.
  got.clear();
  SetFocus(b);
  std::vector<UINT> expected = {WM_KILLFOCUS, WM_SETFOCUS};
  EXPECT_EQ(kinds(), expected);
  EXPECT_EQ(got[0].hwnd, a);
  // WM_KILLFOCUS names the window that gains the focus in wParam.
  EXPECT_EQ(HWND(got[0].wParam), b);
}

TEST_F(InputTest, NonClientMouseMessagesOutsideTheClientArea) {
  HWND h = make(u"InputPlain", {100, 100, 400, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  pump();
  got.clear();
  sys::headless::mouse_move(200, 110);  // the caption
  pump();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().message, UINT(WM_NCMOUSEMOVE));
  EXPECT_EQ(got.back().wParam, WPARAM(HTCAPTION));
  // Hit tests take screen points. The window spans 100 to 400 by 100 to 300, so (101, 200) is just
  // inside the left border, (399, 299) is the last pixel of the corner, and (50, 50) is outside.
  EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(101, 200)), HTLEFT);
  EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(399, 299)), HTBOTTOMRIGHT);
  EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(50, 50)), HTNOWHERE);
}

TEST_F(InputTest, ConfiguredMonitors) {
  // The first monitor sits at the origin. The second lies at negative x, to the left of it,
  // whatever its name says.
  sys::headless::set_monitors({
      {RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 984}, 96, u"Left"},
      {RECT{-1920, 0, 0, 1080}, RECT{-1920, 0, 0, 1080}, 144, u"Right"},
  });
  std::vector<HMONITOR> list;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR m, HDC, LPRECT, LPARAM data) -> BOOL {
        // The callback captures nothing, so that it converts to a plain function pointer; the list
        // travels through the LPARAM.
        reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(m);
        return TRUE;
      },
      LPARAM(&list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(MonitorFromPoint({-10, 10}, MONITOR_DEFAULTTONULL), list[1]);
  EXPECT_EQ(MonitorFromPoint({5000, 10}, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(MonitorFromPoint({5000, 10}, MONITOR_DEFAULTTONEAREST), list[0]);
  // 100 pixels of its width fall on the second monitor and 300 on the first.
  RECT straddle{-100, 0, 300, 100};  // more of it on the first
  EXPECT_EQ(MonitorFromRect(&straddle, MONITOR_DEFAULTTONEAREST), list[0]);
  MONITORINFOEXW mi{};
  // The size tells GetMonitorInfoW that the larger structure was passed.
  mi.cbSize = sizeof mi;
  ASSERT_TRUE(GetMonitorInfoW(list[1], &mi));
  EXPECT_EQ(mi.rcMonitor.left, -1920);
  // No flags: the second monitor is not the primary one.
  EXPECT_EQ(mi.dwFlags, 0u);
  UINT x = 0, y = 0;
  ASSERT_EQ(GetDpiForMonitor(list[1], MDT_EFFECTIVE_DPI, &x, &y), S_OK);
  EXPECT_EQ(x, 144u);
  DISPLAY_DEVICEW dd{};
  dd.cb = sizeof dd;
  ASSERT_TRUE(EnumDisplayDevicesW(nullptr, 1, &dd, 0));
  // Copied because the next call writes into the same structure. With a null name the function
  // lists adapters; with an adapter's name it lists the monitors on it, whose DeviceString is the
  // configured name.
  std::u16string adapter(dd.DeviceName);
  ASSERT_TRUE(EnumDisplayDevicesW(adapter.c_str(), 0, &dd, 0));
  EXPECT_EQ(std::u16string(dd.DeviceString), u"Right");
  EXPECT_FALSE(EnumDisplayDevicesW(nullptr, 2, &dd, 0));
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  // From -1920 to 1280, 3200 pixels across both monitors.
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
  // A window made on the second monitor takes its resolution.
  HWND h = make(u"InputPlain", {-500, 100, -300, 300});
  EXPECT_EQ(GetDpiForWindow(h), 144u);
}

TEST_F(InputTest, MonitorResolutionChangeSendsDpiChanged) {
  HWND h = make(u"InputPlain", {100, 100, 300, 200});
  got.clear();
  sys::headless::set_monitor_dpi(0, 192);
  // Checked without a pump, so the message has to be sent to the window during set_monitor_dpi.
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().message, UINT(WM_DPICHANGED));
  EXPECT_EQ(LOWORD(got.back().wParam), 192);
  EXPECT_EQ(GetDpiForWindow(h), 192u);
  // The system DPI follows this monitor too, which is one reason TearDown sets it back to 96.
  EXPECT_EQ(GetDpiForSystem(), 192u);
}

// Scan codes of a US layout to virtual keys; the plain form names modifiers without their side.
TEST(VirtualKeys, ScanCodesMapToVirtualKeys) {
  // Scan codes with 0x100 added are the extended keys. 0x1D and 0x11D are the left and right Ctrl:
  // both give 0x11 in the plain form, but 0xA2 and 0xA3 in the sided one. Keys without sides
  // repeat the same value, and codes with no key, such as 0x00 and 0x200, give 0.
  struct row {
    UINT scan, plain, sided;
  } rows[] = {{0x01, 0x1B, 0x1B}, {0x1E, 'A', 'A'},   {0x0B, '0', '0'},   {0x2A, 0x10, 0xA0},
              {0x36, 0x10, 0xA1}, {0x1D, 0x11, 0xA2}, {0x11D, 0x11, 0xA3}, {0x38, 0x12, 0xA4},
              {0x3A, 0x14, 0x14}, {0x45, 0x90, 0x90}, {0x46, 0x91, 0x91}, {0x58, 0x7B, 0x7B},
              {0x148, 0x26, 0x26}, {0x11C, 0x0D, 0x0D}, {0x15B, 0x5B, 0x5B}, {0x145, 0x90, 0x90},
              {0x146, 0x13, 0x13}, {0x64, 0x7C, 0x7C}, {0x76, 0x87, 0x87}, {0x00, 0, 0},
              {0x200, 0, 0}};
  for (const row& r : rows) {
    EXPECT_EQ(MapVirtualKeyW(r.scan, MAPVK_VSC_TO_VK), r.plain) << std::hex << r.scan;
    EXPECT_EQ(MapVirtualKeyW(r.scan, MAPVK_VSC_TO_VK_EX), r.sided) << std::hex << r.scan;
  }
}

}  // namespace
