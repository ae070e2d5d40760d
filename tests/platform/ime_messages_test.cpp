// Input-method compositions, input-language changes and character messages of a view window.
#include <algorithm>
#include <functional>

#include "platform/windows/ime_messages.h"
#include "platform_fixture.h"
#include "sys/ime/imm.h"
#include "sys/user/caret.h"
#include "sys/user/input.h"

namespace test {
namespace {

// The cast is unchecked: it holds for windows made by the test application, whose views are
// fake_window_view, and h must belong to such a window.
fake_window_view* view_of(HWND h) {
  return static_cast<fake_window_view*>(mswin::window::from_hwnd(h)->view());
}

// The low word of a layout id is the language: 0x0411 is Japanese, 0x0412 Korean, 0x0409 US
// English.
HKL layout(uintptr_t id) { return reinterpret_cast<HKL>(id); }

class ImeWindowTest : public PlatformTest {
 protected:
  // The input method and the caret outlive a single window, so both are cleared before the new
  // windows exist. Focus comes next, and taking the calls at the end leaves an empty record for
  // the test.
  void SetUp() override {
    sys::ime::reset();
    DestroyCaret();
    PlatformTest::SetUp();
    child = make_child();
    SetFocus(child);
    pump();
    view_of(child)->take();
  }
  // The windows go first, so that what their destruction does to the input method is cleared as
  // well.
  void TearDown() override {
    PlatformTest::TearDown();
    sys::ime::reset();
  }
  HWND child = nullptr;
};

// A recorded call gives the commit flag, the text, the target range and the cursor. compose()
// takes the range's end as exclusive and the view gets it inclusive, so 1, 3 becomes 1..2. A
// cursor of 9 in a text of two characters is recorded as "-". A commit sends the text, then an
// empty composition.
TEST_F(ImeWindowTest, CompositionsBecomeInputMethodText) {
  struct row {
    const char* what;
    uintptr_t layout;
    std::function<void(HWND)> act;
    std::vector<std::string> calls;
  } rows[] = {
      {"a Japanese target clause and cursor", 0xE0010411, [](HWND h) { sys::ime::compose(h, u"abcd", 2, 1, 3); },
       {"ime 0 'abcd' 1..2 2"}},
      {"Japanese without a target: the whole text", 0xE0010411, [](HWND h) { sys::ime::compose(h, u"ab", 1); },
       {"ime 0 'ab' 0..1 1"}},
      {"other languages mark no clause", 0x04090409, [](HWND h) { sys::ime::compose(h, u"abcd", 2, 1, 3); },
       {"ime 0 'abcd' -1..-1 2"}},
      {"no clause, cursor beyond the text", 0x04090409, [](HWND h) { sys::ime::compose(h, u"ab", 9); },
       {"ime 0 'ab' -1..-1 -"}},
      {"commit ends the composition", 0x04090409, [](HWND h) { sys::ime::commit(h, u"XY"); },
       {"ime 1 'XY' -1..-1 -", "ime 0 '' -1..-1 -"}},
      {"a commit without a composition", 0x04090409, [](HWND h) { sys::ime::commit(h, u"Z"); },
       {"ime 1 'Z' -1..-1 -", "ime 0 '' -1..-1 -"}},
  };
  // The window is shared by the rows: the fourth leaves "ab" uncommitted for the fifth to end, and
  // the sixth then commits without a composition. Their order is part of the test.
  for (const row& r : rows) {
    sys::ime::switch_layout(child, layout(r.layout), r.layout != 0x04090409);
    // The layout switch may tell the view about a new language, which is not part of the expected
    // calls.
    view_of(child)->take();
    r.act(child);
    EXPECT_EQ(view_of(child)->take(), r.calls) << r.what;
  }
}

TEST_F(ImeWindowTest, AKoreanCompositionThatKeepsTheCaretTargetsItsFirstCharacter) {
  sys::ime::switch_layout(child, layout(0xE0120412), true);
  view_of(child)->take();
  sys::ime::compose(child, u"\uD55C", 1);
  // Sent by hand, since compose() takes no flags. With CS_NOMOVECARET the syllable still being
  // built stays marked: it is a single character, so the inclusive range is 0..0.
  SendMessageW(child, WM_IME_COMPOSITION, 0, LPARAM(GCS_COMPSTR | GCS_CURSORPOS | CS_NOMOVECARET));
  std::vector<std::string> calls = view_of(child)->take();
  ASSERT_FALSE(calls.empty());
  EXPECT_NE(calls.back().find("0..0"), std::string::npos) << calls.back();
}

// If the button came first, the click could move the insertion point and the text would land in
// the wrong place. So the view must get the commit, the empty composition and then the button, in
// this order and with nothing between.
TEST_F(ImeWindowTest, AClickCommitsTheCompositionBeforeTheButtonArrives) {
  sys::ime::compose(child, u"kana", 4);
  view_of(child)->take();
  RECT r;
  GetWindowRect(child, &r);
  sys::headless::click(r.left + 3, r.top + 4);
  pump();
  std::vector<std::string> calls = view_of(child)->take();
  auto down = std::find(calls.begin(), calls.end(), "mouse 4 1 0 3,4");
  ASSERT_NE(down, calls.end());
  // Guards the two steps back from down, which would otherwise leave the vector.
  ASSERT_GE(down - calls.begin(), 2);
  EXPECT_EQ(*(down - 2), "ime 1 'kana' -1..-1 -");
  EXPECT_EQ(*(down - 1), "ime 0 '' -1..-1 -");
  EXPECT_EQ(sys::ime::composition(child), u"");
}

// The view's caret runs from y 20 to y 36. The candidate window gets x 10, the top edge and an
// area of 16 pixels to keep clear of. Korean moves the top to 21 and keeps the height of 16.
TEST_F(ImeWindowTest, TheCaretPlacesTheCandidateWindowNextToIt) {
  struct row {
    uintptr_t layout;
    LONG exclude_top;
    bool caret;
  } rows[] = {
      {0x04090409, 20, false},  // no input method caret
      {0xE0010411, 20, true},   // Japanese: a caret at the rectangle's bottom
      {0xE0120412, 21, false},  // Korean: one pixel lower
  };
  for (const row& r : rows) {
    // The fixture is run again by hand for the row, as a system caret, composition or candidate
    // position of the row before would spoil the checks. It also gives child a new window, so
    // older handles must not be used after this.
    ImeWindowTest::TearDown();
    ImeWindowTest::SetUp();
    sys::ime::switch_layout(child, layout(r.layout), r.layout != 0x04090409);
    view_of(child)->caret = gool::rect(10, 20, 12, 36);
    sys::ime::compose(child, u"a", 1);
    sys::ime::compose(child, u"ab", 2);
    CANDIDATEFORM c = sys::ime::candidate_window(child);
    EXPECT_EQ(c.dwStyle, CFS_EXCLUDE);
    EXPECT_EQ(c.ptCurrentPos.x, 10);
    EXPECT_EQ(c.ptCurrentPos.y, r.exclude_top) << std::hex << r.layout;
    EXPECT_EQ(c.rcArea.bottom - c.rcArea.top, 16);
    POINT caret{-1, -1};
    // The result of the call tells whether a system caret exists; the position is looked at just
    // for the layout that should have one.
    EXPECT_EQ(GetCaretPos(&caret) == TRUE, r.caret) << std::hex << r.layout;
    if (r.caret) {
      EXPECT_EQ(caret.y, 36);
    }
  }
  // Without a caret nothing is placed.
  ImeWindowTest::TearDown();
  ImeWindowTest::SetUp();
  sys::ime::compose(child, u"a", 1);
  EXPECT_EQ(sys::ime::candidate_window(child).ptCurrentPos.y, 0);
}

// Language and code page follow from the low word of the layout: 0x0411 gives ja-JP and 932,
// 0x0419 gives ru-RU and 1251. Whether there is an input method is a separate matter and is kept
// on the window, next to the layout.
TEST_F(ImeWindowTest, InputLanguageSetsCodePageLanguageAndImeFlag) {
  struct row {
    uintptr_t layout;
    bool has_ime;
    UINT code_page;
    const char* language;
  } rows[] = {
      {0xE0010411, true, 932, "language ja-JP"},
      {0x04190419, false, 1251, "language ru-RU"},
      {0x04090409, false, 1252, "language en-US"},
  };
  for (const row& r : rows) {
    sys::ime::switch_layout(child, layout(r.layout), r.has_ime);
    EXPECT_EQ(mswin::input_code_page(), r.code_page) << r.language;
    EXPECT_EQ(view_of(child)->take(), std::vector<std::string>{r.language});
    tool::handle<mswin::window> w = mswin::window::from_hwnd(child);
    EXPECT_EQ(w->ime_enabled, r.has_ime ? 1 : 0) << r.language;
    EXPECT_EQ(w->ime.layout, layout(r.layout));
  }
}

// Gaining the context while text is being composed commits that text first. The flag on the window
// then follows wParam, 1 for active and 0 for inactive, and the 0 returned shows that the message
// was answered here.
TEST_F(ImeWindowTest, SetContextCompletesTheCompositionAndIsHandled) {
  sys::ime::compose(child, u"ab", 2);
  view_of(child)->take();
  EXPECT_EQ(SendMessageW(child, WM_IME_SETCONTEXT, 1, LPARAM(0xC000000F)), 0);
  EXPECT_EQ(view_of(child)->take(), (std::vector<std::string>{"ime 1 'ab' -1..-1 -", "ime 0 '' -1..-1 -"}));
  EXPECT_EQ(mswin::window::from_hwnd(child)->ime_enabled, 1);
  SendMessageW(child, WM_IME_SETCONTEXT, 0, 0);
  EXPECT_EQ(mswin::window::from_hwnd(child)->ime_enabled, 0);
}

// A recorded key call holds the kind, the character's number and the modifiers, where 4 is Alt.
// WM_UNICHAR carries a whole code point, so 0x1F600 arrives as the single number 128512 and not as
// two surrogates.
TEST_F(ImeWindowTest, CharacterMessagesAndTheirFlags) {
  struct row {
    UINT message;
    WPARAM ch;
    std::string call;
  } rows[] = {
      {WM_CHAR, 'a', "key 2 97 0 -1"},
      {WM_SYSCHAR, 'x', "key 2 120 4 -1"},  // system characters come with Alt
      {WM_UNICHAR, 0x1F600, "key 2 128512 0 -1"},
  };
  for (const row& r : rows) {
    SendMessageW(child, r.message, r.ch, 0);
    EXPECT_EQ(view_of(child)->take(), std::vector<std::string>{r.call});
  }
}

TEST_F(PlatformTest, EnablingTheWindowTellsTheView) {
  HWND child = make_child();
  // Drops what creating the window recorded, so the comparison sees the two changes alone.
  view_of(child)->take();
  EnableWindow(child, FALSE);
  EnableWindow(child, TRUE);
  EXPECT_EQ(view_of(child)->take(), (std::vector<std::string>{"disabled", "enabled"}));
}

}  // namespace
}  // namespace test
