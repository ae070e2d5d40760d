// The input method manager: a window's context holds the composition fed to it, and the window
// gets the messages an input method sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sys/ime/imm.h"
#include "sys/user/message.h"
#include "sys/user/window.h"

namespace {

// One message as the window saw it, with both strings as they stood while it was being handled.
struct ime_message {
  UINT message;
  LPARAM lparam;
  std::u16string result, composition;
};
// The window procedure is a free function and reaches the running test's list through this
// pointer. While it is null, nothing is recorded.
std::vector<ime_message>* g_ime_seen = nullptr;

// Asks for the size first, then for the text. Sizes are in bytes, so u"nihon" reports 10 and gets
// 5 units. Zero and the negative error codes both give an empty string.
std::u16string read(HWND hwnd, DWORD index) {
  HIMC c = ImmGetContext(hwnd);
  LONG bytes = ImmGetCompositionStringW(c, index, nullptr, 0);
  std::u16string s(bytes > 0 ? size_t(bytes) / 2 : 0, u'\0');
  if (bytes > 0) ImmGetCompositionStringW(c, index, s.data(), DWORD(bytes));
  ImmReleaseContext(hwnd, c);
  return s;
}

LRESULT CALLBACK ime_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The end message's number lies between those of start and composition, so this range takes in
  // all three. The strings are read here, inside the handler, because a later message may change
  // them.
  if (g_ime_seen && message >= WM_IME_STARTCOMPOSITION && message <= WM_IME_COMPOSITION)
    g_ime_seen->push_back({message, lparam, read(hwnd, GCS_RESULTSTR), read(hwnd, GCS_COMPSTR)});
  if (g_ime_seen && message == WM_INPUTLANGCHANGE) g_ime_seen->push_back({message, lparam, {}, {}});
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

class ImeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::ime::reset();
    // Set before the window exists, since ime_proc already runs during CreateWindowExW.
    g_ime_seen = &seen;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ime_proc;
    wc.lpszClassName = u"ImeTest";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    hwnd =
        CreateWindowExW(0, u"ImeTest", nullptr, WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
  }
  void TearDown() override {
    // The window goes before its class, which can't be unregistered while a window uses it. The
    // pointer is cleared before the fixture, and with it the list, is destroyed.
    DestroyWindow(hwnd);
    UnregisterClassW(u"ImeTest", nullptr);
    g_ime_seen = nullptr;
    sys::ime::reset();
  }
  std::vector<UINT> messages() {
    std::vector<UINT> m;
    for (auto& s : seen) m.push_back(s.message);
    return m;
  }
  HWND hwnd = nullptr;
  std::vector<ime_message> seen;
};

TEST_F(ImeTest, CompositionThenCommitSendsTheInputMethodsMessages) {
  sys::ime::compose(hwnd, u"nihon", 3, 1, 4);
  // A composition is already open, so this sends only an update and no second start message.
  sys::ime::compose(hwnd, u"nihongo", 7);
  sys::ime::commit(hwnd, u"JP");
  EXPECT_EQ(messages(), (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_COMPOSITION,
                                           WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}));
  // seen[0] is the start, 1 and 2 are the two updates, 3 the commit and 4 the end.
  EXPECT_EQ(seen[1].composition, u"nihon");
  EXPECT_EQ(seen[1].lparam & GCS_COMPSTR, LPARAM(GCS_COMPSTR));
  EXPECT_EQ(seen[3].result, u"JP");
  EXPECT_EQ(seen[3].composition, u"");
  // Exact equality: the commit announces a result and sets no composition flag beside it.
  EXPECT_EQ(seen[3].lparam, LPARAM(GCS_RESULTSTR));
}

TEST_F(ImeTest, AttributesMarkTheTargetClauseAndTheCursorIsKept) {
  // The cursor is at 4 and the target clause runs from 2 up to but not including 5, so characters
  // 2, 3 and 4 carry the target attribute.
  sys::ime::compose(hwnd, u"abcdef", 4, 2, 5);
  HIMC c = ImmGetContext(hwnd);
  BYTE attributes[8] = {};
  // One attribute byte per character: 6 come back although the buffer holds 8.
  ASSERT_EQ(ImmGetCompositionStringW(c, GCS_COMPATTR, attributes, sizeof attributes), 6);
  const BYTE expected[6] = {
      ATTR_INPUT, ATTR_INPUT, ATTR_TARGET_CONVERTED, ATTR_TARGET_CONVERTED, ATTR_TARGET_CONVERTED,
      ATTR_INPUT};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(attributes[i], expected[i]) << i;
  // The cursor position is the return value itself, so no buffer is needed.
  EXPECT_EQ(ImmGetCompositionStringW(c, GCS_CURSORPOS, nullptr, 0), 4);
  // A short buffer gets what fits.
  char16_t two[2] = {};
  // Four bytes hold two UTF-16 units. The second is still 'b', so no terminator took its place.
  EXPECT_EQ(ImmGetCompositionStringW(c, GCS_COMPSTR, two, 4), 4);
  EXPECT_EQ(two[1], u'b');
  EXPECT_EQ(ImmGetCompositionStringW(c, 0x4000, nullptr, 0), IMM_ERROR_NODATA);
  ImmReleaseContext(hwnd, c);
}

TEST_F(ImeTest, NotifyCompletesOrCancelsTheComposition) {
  struct row {
    DWORD how;
    std::vector<UINT> after;
  } rows[] = {
      {CPS_COMPLETE, {WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}},
      {CPS_CANCEL, {WM_IME_ENDCOMPOSITION}},
  };
  for (const row& r : rows) {
    sys::ime::compose(hwnd, u"kana", 4);
    // Forgets what compose sent, leaving only the messages caused by the notification.
    seen.clear();
    HIMC c = ImmGetContext(hwnd);
    EXPECT_TRUE(ImmNotifyIME(c, NI_COMPOSITIONSTR, r.how, 0));
    EXPECT_EQ(messages(), r.after) << r.how;
    if (r.how == CPS_COMPLETE && !seen.empty()) {
      EXPECT_EQ(seen[0].result, u"kana");
    }
    EXPECT_EQ(sys::ime::composition(hwnd), u"");
    // Nothing in progress any more: nothing to say.
    seen.clear();
    // Still reports success with no composition open, but must send no messages.
    EXPECT_TRUE(ImmNotifyIME(c, NI_COMPOSITIONSTR, r.how, 0));
    EXPECT_TRUE(seen.empty());
    ImmReleaseContext(hwnd, c);
  }
}

TEST_F(ImeTest, ContextsBelongToLiveWindowsAndCanBeDetached) {
  EXPECT_EQ(ImmGetContext(nullptr), nullptr);
  HIMC own = ImmGetContext(hwnd);
  ASSERT_NE(own, nullptr);
  // A null context with no flags detaches the window; IACE_DEFAULT below brings back the very same
  // handle.
  EXPECT_TRUE(ImmAssociateContextEx(hwnd, nullptr, 0));
  EXPECT_EQ(ImmGetContext(hwnd), nullptr);
  EXPECT_TRUE(ImmAssociateContextEx(hwnd, nullptr, IACE_DEFAULT));
  EXPECT_EQ(ImmGetContext(hwnd), own);
  // A handle that is not a context is refused, not followed.
  HIMC bogus = reinterpret_cast<HIMC>(uintptr_t(0x1234));
  EXPECT_FALSE(ImmAssociateContextEx(hwnd, bogus, 0));
  EXPECT_EQ(ImmGetCompositionStringW(bogus, GCS_COMPSTR, nullptr, 0), IMM_ERROR_NODATA);
  EXPECT_FALSE(ImmNotifyIME(bogus, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
  COMPOSITIONFORM cf{CFS_POINT, POINT{5, 6}, RECT{}};
  EXPECT_FALSE(ImmSetCompositionWindow(bogus, &cf));
  EXPECT_TRUE(ImmSetCompositionWindow(own, &cf));
  EXPECT_EQ(sys::ime::composition_window(hwnd).ptCurrentPos.y, 6);
}

TEST_F(ImeTest, LayoutSwitchTellsTheWindowAndSaysWhetherItHasAnInputMethod) {
  HKL japanese = reinterpret_cast<HKL>(uintptr_t(0xE0010411));
  EXPECT_FALSE(ImmIsIME(GetKeyboardLayout(0)));
  sys::ime::switch_layout(hwnd, japanese, true);
  EXPECT_EQ(GetKeyboardLayout(0), japanese);
  EXPECT_TRUE(ImmIsIME(japanese));
  // An ASSERT, because seen[0] is read next.
  ASSERT_EQ(messages(), std::vector<UINT>{WM_INPUTLANGCHANGE});
  // The message carries the layout, whose low word is the language: 0xE0010411 gives 0x0411.
  EXPECT_EQ(LOWORD(seen[0].lparam), 0x0411);
}

}  // namespace
