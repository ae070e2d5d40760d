// A child window hosting a view: injected input, size, activation, resolution and the engine's
// registered messages become view calls and window events.
#include <algorithm>
#include <thread>

#include "base/func_proxy.h"
#include "platform/windows/key_input.h"
#include "platform_fixture.h"
#include "sys/kernel/module.h"
#include "sys/user/dpi.h"
#include "sys/user/input.h"
#include "sys/user/paint.h"

namespace test {
namespace {

// The cast holds because test_application creates no other kind of view. The pointer is borrowed:
// the local handle is gone on return, so a caller that goes on after the window is destroyed needs
// another owner. An unknown window gives null.
fake_window_view* handler_view_of(HWND h) {
  tool::handle<mswin::window> w = mswin::window::from_hwnd(h);
  return w ? static_cast<fake_window_view*>(w->view()) : nullptr;
}

TEST_F(PlatformTest, ChildWindowGetsAViewOnCreateAndLosesItOnDestroy) {
  HWND child = make_child();
  fake_window_view* v = handler_view_of(child);
  ASSERT_NE(v, nullptr);
  // The log is still read after DestroyWindow, so the test holds the view itself and not only
  // through the window.
  tool::handle<fake_window_view> keep(v);
  EXPECT_TRUE(v->saw("window"));
  EXPECT_TRUE(v->saw("reset resolution"));
  EXPECT_EQ(mswin::window::from_hwnd(child)->kind(), 4);
  DestroyWindow(child);
  EXPECT_FALSE(mswin::window::from_hwnd(child));
  EXPECT_TRUE(v->saw("no window"));
}

TEST_F(PlatformTest, CreationFailsWhenNoViewCanBeMade) {
  // Both factories of test_application return an empty handle while this is set, and
  // CreateWindowExW must then fail as a whole. It is set after SetUp, which needed a view for top.
  app->refuse = true;
  EXPECT_EQ(CreateWindowExW(0, mswin::CHILD_WINDOW_CLASS, nullptr, WS_CHILD, 0, 0, 10, 10, top, nullptr,
                            nullptr, nullptr),
            nullptr);
}

TEST_F(PlatformTest, KeysBecomeEngineKeyCodesWithModifierFlags) {
  HWND child = make_child();
  SetFocus(child);
  fake_window_view* v = handler_view_of(child);
  // Drops what creation and the focus change logged, so that calls.front() below belongs to the
  // key.
  v->take();
  struct row {
    UINT vk, scan;
    bool extended;
    std::string expected;
  };
  // In the expected text the second number is the engine's code, the third the flags and the last
  // the virtual key: 13 is VK_RETURN, 17 VK_CONTROL, 121 VK_F10.
  const row rows[] = {
      {VK_RETURN, 0x1C, false, "key 0 257 0 13"},
      {VK_CONTROL, 0x1D, true, "key 0 345 33 17"},  // right Control: flags Control | extended
      {VK_F10, 0x44, false, "key 0 299 0 121"},     // F10 comes as a system key, without Alt
  };
  for (const row& r : rows) {
    sys::headless::key_down(r.vk, r.scan, r.extended);
    pump();
    // Only the first call is compared: pump translates messages, so a key such as Return may add a
    // character call.
    std::vector<std::string> calls = v->take();
    ASSERT_FALSE(calls.empty()) << r.expected;
    EXPECT_EQ(calls.front(), r.expected);
    // Released before the next row, or a held Control would add its flag to F10, which expects 0.
    sys::headless::key_up(r.vk, r.scan, r.extended);
    pump();
    v->take();
  }
  // Any other system key carries the Alt flag.
  sys::headless::key_down(VK_MENU, 0x38);
  // Alt is still down here and its own key-down comes first, hence the search with saw instead of
  // front. Flag 4 is Alt, and 88 is 'X' both as code and as virtual key.
  sys::headless::key_down('X', 0x2D);
  pump();
  EXPECT_TRUE(v->saw("key 0 88 4 88"));
  sys::headless::key_up('X', 0x2D);
  sys::headless::key_up(VK_MENU, 0x38);
  pump();
}

TEST_F(PlatformTest, KeyTranslationTable) {
  int code = 0;
  // The scan code sits in bits 16 to 23 of the LPARAM and the extended bit is bit 24. It tells the
  // two Control keys apart: 0x1D alone gives 341, with the bit 345. Shifting 0x11D by 16 sets the
  // same bits at once, and works even with virtual key 0.
  EXPECT_TRUE(mswin::translate_key_code(VK_RETURN, LPARAM(0x1C) << 16, code));
  EXPECT_EQ(code, 257);
  EXPECT_TRUE(mswin::translate_key_code(VK_CONTROL, (LPARAM(0x1D) << 16) | (LPARAM(1) << 24), code));
  EXPECT_EQ(code, 345);
  EXPECT_TRUE(mswin::translate_key_code(VK_CONTROL, LPARAM(0x1D) << 16, code));
  EXPECT_EQ(code, 341);
  EXPECT_TRUE(mswin::translate_key_code(0, LPARAM(0x11D) << 16, code));  // index with the extended bit
  EXPECT_EQ(code, 345);
  EXPECT_FALSE(mswin::translate_key_code(VK_PROCESSKEY, 0, code));
}

TEST_F(PlatformTest, AltGrDeliversNoLeftControl) {
  HWND child = make_child();
  SetFocus(child);
  fake_window_view* v = handler_view_of(child);
  pump();
  v->take();
  // Windows sends a left Control and a right Alt with the same time for AltGr.
  LONG t = GetTickCount();
  LPARAM ctrl = (LPARAM(0x1D) << 16) | 1, alt = (LPARAM(0x38) << 16) | (LPARAM(1) << 24) | 1;
  PostMessageW(child, WM_KEYDOWN, VK_CONTROL, ctrl);
  PostMessageW(child, WM_KEYDOWN, VK_MENU, alt);
  MSG m;
  // Dispatching one message at a time leaves the Alt in the queue while the Control is handled.
  // Both get the same time by hand, since two posts may fall on different ticks. Without
  // TranslateMessage no character messages arise.
  while (PeekMessageW(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
    m.time = DWORD(t);
    DispatchMessageW(&m);
  }
  std::vector<std::string> calls = v->take();
  // The one call left is the right Alt, so the Control was swallowed. rfind from position 0 tests
  // the start of the text only, leaving flags and virtual key open.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("key 0 346", 0), 0u) << calls[0];
}

TEST_F(PlatformTest, MouseInputSetsFocusAndReachesTheView) {
  HWND child = make_child();
  fake_window_view* v = handler_view_of(child);
  RECT r;
  GetWindowRect(child, &r);
  v->take();
  // Injected positions are screen coordinates. The child has no border, so its window corner is
  // also its client corner, and left + 5, top + 6 reaches the view as 5,6. The first logged number
  // is the event (2 move, 3 release, 4 press, 5 double click), the second the button (1 left, 2
  // right).
  sys::headless::mouse_move(r.left + 5, r.top + 6);
  sys::headless::mouse_down(0);
  sys::headless::mouse_move(r.left + 7, r.top + 6);
  sys::headless::mouse_up(0);
  sys::headless::mouse_down(1);
  sys::headless::mouse_up(1);
  pump();
  // The test never calls SetFocus, so the press itself must have moved the focus.
  EXPECT_EQ(GetFocus(), child);
  EXPECT_TRUE(v->saw("mouse 2 0 0 5,6"));
  EXPECT_TRUE(v->saw("mouse 4 1 0 5,6"));
  EXPECT_TRUE(v->saw("mouse 2 1 0 7,6"));  // the left button held
  EXPECT_TRUE(v->saw("mouse 3 1 0 7,6"));
  EXPECT_TRUE(v->saw("mouse 4 2 0 7,6"));
  EXPECT_TRUE(v->saw("focus gained"));
  // Child windows double-click: the handler's attach step asks for CS_DBLCLKS.
  v->take();
  sys::headless::click(r.left + 7, r.top + 6);
  sys::headless::click(r.left + 7, r.top + 6);
  pump();
  EXPECT_TRUE(v->saw("mouse 5 1 0 7,6"));
  // A move with only the middle button held reports no buttons.
  v->take();
  sys::headless::mouse_down(2);
  sys::headless::mouse_move(r.left + 8, r.top + 6);
  sys::headless::mouse_up(2);
  pump();
  EXPECT_TRUE(v->saw("mouse 2 0 0 8,6"));
}

TEST_F(PlatformTest, WheelCarriesItsDeltaWord) {
  HWND child = make_child();
  SetFocus(child);
  fake_window_view* v = handler_view_of(child);
  v->take();
  RECT r;
  GetWindowRect(child, &r);
  sys::headless::mouse_move(r.left + 1, r.top + 2);
  pump();
  v->take();
  sys::headless::wheel(120);
  // The second call's delta arrives negated in the high word, with the low word zero: WORD(-120)
  // is 0xFF88, which shifted by 16 is 0xFF880000, logged unsigned as 4287102976.
  sys::headless::wheel(120, true);
  pump();
  std::vector<std::string> calls = v->take();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "mouse 6 120 0 1,2");
  EXPECT_EQ(calls[1], "mouse 6 " + std::to_string(uint32_t(WORD(-120)) << 16) + " 0 1,2");
}

TEST_F(PlatformTest, SizeAndMoveBecomeViewCallsAndEvents) {
  HWND child = make_child();
  fake_window_view* v = handler_view_of(child);
  v->take();
  // Position and size both differ from make_child's 10,10 and 200 x 100, so both events are due.
  // The calls are read without pumping, since these messages are sent and not posted.
  SetWindowPos(child, nullptr, 20, 30, 150, 90, SWP_NOZORDER);
  std::vector<std::string> calls = v->take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "size 150x90"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "send size"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "send move"), calls.end());
  // A restored size of 0 x 0 asks the window; a 0 x 0 window sends no resize.
  SetWindowPos(child, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOMOVE);
  v->take();
  SendMessageW(child, WM_SIZE, SIZE_RESTORED, 0);
  EXPECT_FALSE(v->saw("size 0x0"));
  // Minimised, the same zero size is passed on as it is.
  SendMessageW(child, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_TRUE(v->saw("size 0x0"));
}

TEST_F(PlatformTest, ActivationByClickPostsReasonTwo) {
  fake_window_view* v = handler_view_of(top);
  // This window starts at x = 900, clear of top, which ends at 500. It becomes active when shown,
  // so the click on top is a real change of activation.
  HWND other = CreateWindowExW(0, mswin::CHILD_WINDOW_CLASS, u"other", WS_POPUP | WS_VISIBLE, 900, 100, 100,
                               100, nullptr, nullptr, nullptr, nullptr);
  made.push_back(other);
  pump();
  v->take();
  RECT r;
  GetWindowRect(top, &r);
  sys::headless::click(r.left + 50, r.top + 100);
  EXPECT_TRUE(v->saw("post activate 2"));
  EXPECT_TRUE(v->saw("active"));
  SendMessageW(top, WM_ACTIVATE, MAKELONG(WA_ACTIVE, 1), 0);  // activated while minimised counts as 0
  EXPECT_TRUE(v->saw("inactive"));
}

TEST_F(PlatformTest, ResolutionChangeReachesTheView) {
  HWND child = make_child();
  fake_window_view* v = handler_view_of(top);
  v->take();
  sys::headless::set_monitor_dpi(0, 144);
  EXPECT_TRUE(v->saw("resolution 144x144"));
  EXPECT_TRUE(v->saw("post resolutionchange"));
  EXPECT_TRUE(v->saw("environment"));
  EXPECT_EQ(mswin::window::from_hwnd(top)->resolution().x, 144);
  (void)child;
  // TearDown resets the monitors but not the system DPI.
  sys::set_system_dpi(96);
}

TEST_F(PlatformTest, DialogCodeCloseAndEraseAnswers) {
  HWND child = make_child();
  fake_window_view* v = handler_view_of(child);
  // 6 is DLGC_WANTTAB (2) plus DLGC_WANTALLKEYS (4): a dialog leaves these keys to the view.
  EXPECT_EQ(SendMessageW(child, WM_GETDLGCODE, 0, 0), 6);
  EXPECT_EQ(SendMessageW(child, WM_ERASEBKGND, 0, 0), 1);
  v->cancel_close = true;
  // A nonzero WPARAM is logged as a close by the engine, zero, as the system sends it, as one by
  // the user. The view can veto either way of closing through cancel_close.
  SendMessageW(child, WM_CLOSE, WPARAM(child), 0);
  EXPECT_TRUE(IsWindow(child));
  EXPECT_TRUE(v->saw("close engine"));
  v->cancel_close = false;
  // This destroys the window, yet v stays valid: the child's view was the last one made, so
  // app->last_view holds it.
  SendMessageW(child, WM_CLOSE, 0, 0);
  EXPECT_TRUE(v->saw("close user"));
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(PlatformTest, WhoisAnswersWithoutWritingThroughForeignPointers) {
  HWND child = make_child();
  UINT whois = mswin::whois_message();
  ASSERT_NE(whois, 0u);
  // Registering the same name again returns the same number, which proves the name in use.
  EXPECT_EQ(RegisterWindowMessageW(u"HalvirWhois"), whois);
  EXPECT_EQ(SendMessageW(child, whois, 0, 0), 175);
  // An address the engine did not hand out is never written.
  uintptr_t victim = 0xABCD;
  EXPECT_EQ(SendMessageW(child, whois, 0, LPARAM(&victim)), 175);
  EXPECT_EQ(victim, 0xABCDu);
  // The engine's own question gets the root element.
  EXPECT_EQ(mswin::window::query_root(child), handler_view_of(child)->root());
  HWND plain = CreateWindowExW(0, u"Static", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(plain, nullptr);  // no such class: windows without a view answer nothing
  EXPECT_EQ(mswin::window::query_root(reinterpret_cast<HWND>(0x77)), nullptr);
}

TEST_F(PlatformTest, SetCursorShowsTheViewsCursorOverTheClientArea) {
  HWND child = make_child();
  fake_window_view* v = handler_view_of(child);
  // No row expects the wait cursor from the view, so seeing it afterwards means the handler left
  // the cursor alone.
  HCURSOR before = LoadCursorW(nullptr, IDC_WAIT);
  struct row {
    int hit;
    bool own_window;
    int32_t view_cursor;
    int handled;
    LRESULT result;
    HCURSOR shown;  // after the message
  } rows[] = {
      {HTCLIENT, true, 13, 1, 1, LoadCursorW(nullptr, IDC_HAND)},
      {HTCLIENT, true, 1, 1, 1, LoadCursorW(nullptr, IDC_IBEAM)},
      {HTCLIENT, true, 7, 1, 1, LoadCursorW(nullptr, IDC_SIZEWE)},
      {HTCLIENT, true, 16, 1, 1, nullptr},                          // no cursor at all
      {HTCLIENT, true, 99, 1, 1, LoadCursorW(nullptr, IDC_ARROW)},  // unknown: the arrow
      {HTCLIENT, true, -1, 0, 1, before},                           // the view names none
      {HTCAPTION, true, 13, 0, 0, before},
      {HTCLIENT, false, 13, 0, 0, before},  // a child's request passed up
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.view_cursor);
    SetCursor(before);
    v->cursor = r.view_cursor;
    // Neither 0 nor 1, so the handler must write the flag itself. The flag is separate from the
    // result: for a view cursor of -1 the result is 1 while handled stays 0.
    int handled = -1;
    LRESULT got = mswin::window_message_handler(child, WM_SETCURSOR, WPARAM(r.own_window ? child : top),
                                                MAKELPARAM(r.hit, WM_MOUSEMOVE), &handled);
    EXPECT_EQ(got, r.result);
    EXPECT_EQ(handled, r.handled);
    EXPECT_EQ(GetCursor(), r.shown);
  }
  // While a non-client mouse message is delivered, the cursor stays.
  tool::handle<mswin::window> w = mswin::window::from_hwnd(child);
  SetCursor(before);
  w->non_client_input = 1;
  w->set_cursor(13);
  EXPECT_EQ(GetCursor(), before);
  // Must be cleared before the injected move, or the hand would not be shown.
  w->non_client_input = 0;
  // The injected mouse asks the window, which answers with the view's cursor.
  v->cursor = 13;
  RECT rc;
  GetWindowRect(child, &rc);
  sys::headless::mouse_move(rc.left + 5, rc.top + 5);
  pump();
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
}

TEST_F(PlatformTest, WindowObjectsAndUnknownMenuCommandsAreLeftToTheSystem) {
  HWND child = make_child();
  // The window's own object (OBJID_WINDOW) and a command no menu bar has; the client object is
  // the document's (tests/api/accessibility_test.cpp).
  const std::pair<UINT, LPARAM> messages[] = {{WM_GETOBJECT, 0}, {WM_GETOBJECT, -25}, {WM_COMMAND, -4}};
  for (const auto& [message, lparam] : messages) {
    int handled = -1;
    EXPECT_EQ(mswin::window_message_handler(child, message, 0, lparam, &handled), 0);
    EXPECT_EQ(handled, 0);
  }
}

TEST_F(PlatformTest, MessagesForWindowsWithoutAViewAreLeftAlone) {
  // Starts at 1 to prove that the handler clears it.
  int handled = 1;
  EXPECT_EQ(mswin::window_message_handler(reinterpret_cast<HWND>(0x55), WM_PAINT, 0, 0, &handled), 0);
  EXPECT_EQ(handled, 0);
}

TEST_F(PlatformTest, MinimumSizeLimitsTracking) {
  tool::handle<mswin::window> w = mswin::window::from_hwnd(top);
  EXPECT_TRUE(w->set_min_size({300, 0}));
  gool::size s;
  EXPECT_FALSE(w->min_size(s));  // a zero part unsets it
  w->set_min_size({300, 200});
  // 50 x 50 is below the minimum, so the window ends up 316 x 239.
  MoveWindow(top, 100, 100, 50, 50, TRUE);
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r.right - r.left, 300 + 16);  // the frame comes on top of the view's minimum
  EXPECT_EQ(r.bottom - r.top, 200 + 39);
}

}  // namespace
}  // namespace test

namespace test {
namespace {

TEST_F(PlatformTest, DeviceOfTheMessageBeingHandled) {
  struct row {
    UINT message;
    int device;
  } rows[] = {{WM_KEYDOWN, 1}, {WM_CHAR, 1}, {WM_LBUTTONDOWN, 2}, {WM_NCMOUSEMOVE, 2}, {WM_USER + 3, 0}};
  for (const row& r : rows) {
    // The source belongs to the message last taken from the queue, so each one is posted and
    // removed, and need not be dispatched.
    PostMessageW(top, r.message, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, top, r.message, r.message, PM_REMOVE));
    EXPECT_EQ(mswin::current_input_device_type(), r.device) << r.message;
  }
  // A system without the function cannot say.
  sys::remove_function(u"user32.dll", "GetCurrentInputMessageSource");
  // Drops bindings already resolved, so the next call looks for the function again and misses it.
  mswin::reset_bindings();
  PostMessageW(top, WM_KEYDOWN, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, top, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_EQ(mswin::current_input_device_type(), 0);
  // Modules first, then the bindings, so that later lookups find the function. The fixture's
  // TearDown does neither.
  sys::restore_modules();
  mswin::reset_bindings();
}

}  // namespace
}  // namespace test
