// A window's own scroll bars: range, page and position, and the client area they take.
#include <gtest/gtest.h>

#include <vector>

#include "sys/user/headless.h"
#include "sys/user/message.h"
#include "sys/user/metrics.h"
#include "sys/user/scroll.h"
#include "sys/user/window.h"

namespace {

std::vector<std::pair<UINT, WPARAM>>* g_scroll_seen = nullptr;

// Records the three messages the tests look at and then passes everything on, so recording does
// not change how the window behaves.
LRESULT CALLBACK scroll_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (g_scroll_seen && (message == WM_SIZE || message == WM_VSCROLL || message == WM_HSCROLL))
    g_scroll_seen->push_back({message, wparam});
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_scroll_seen = &seen;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = scroll_proc;
    wc.lpszClassName = u"ScrollTest";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    hwnd = CreateWindowExW(0, u"ScrollTest", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // Creating the window can already report a size, so the list is emptied to leave each test
    // with the messages it causes itself.
    seen.clear();
  }
  void TearDown() override {
    DestroyWindow(hwnd);
    UnregisterClassW(u"ScrollTest", nullptr);
    g_scroll_seen = nullptr;
  }
  RECT client() {
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
  }
  // The mask decides which of the values count, so callers pass zeros for the rest. The result is
  // the position after clamping, which the tests compare directly.
  int set(int bar, UINT mask, int min, int max, UINT page, int pos = 0) {
    SCROLLINFO si{sizeof(SCROLLINFO), mask, min, max, page, pos, 0};
    return SetScrollInfo(hwnd, bar, &si, TRUE);
  }

  HWND hwnd = nullptr;
  std::vector<std::pair<UINT, WPARAM>> seen;
};

TEST_F(ScrollBarTest, ABarShowsWhileTheRangeExceedsThePageAndTakesItsWidth) {
  int bar = GetSystemMetrics(SM_CXVSCROLL);
  struct row {
    int min, max;
    UINT page, mask;
    LONG client_right;
  } rows[] = {
      {0, 499, 100, SIF_RANGE | SIF_PAGE, 200 - bar},                       // more than a page
      {0, 99, 100, SIF_RANGE | SIF_PAGE, 200},                              // exactly a page
      {0, 99, 100, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 200 - bar},  // kept, disabled
      {0, 0, 0, SIF_RANGE | SIF_PAGE, 200},                                 // empty range
  };
  // The rows share one window, so each starts from the bar the previous row left. A range includes
  // both ends: 0 to 99 is 100 units, which a page of 100 covers, so no bar is needed.
  for (const row& r : rows) {
    set(SB_VERT, r.mask, r.min, r.max, r.page);
    EXPECT_EQ(client().right, r.client_right) << r.max << " " << r.mask;
    EXPECT_EQ(client().bottom, 100);
  }
  // The window heard of each change of its client area.
  int sizes = 0;
  for (auto& s : seen) sizes += s.first == WM_SIZE;
  // The rows show, hide, show and hide the bar in turn, with one WM_SIZE for each. Reordering the
  // rows would change this count.
  EXPECT_EQ(sizes, 4);  // each appearance and each disappearance
}

TEST_F(ScrollBarTest, PositionIsClampedToTheLastPage) {
  EXPECT_EQ(set(SB_HORZ, SIF_RANGE | SIF_PAGE, 0, 999, 200), 0);
  struct row {
    int asked, kept;
  } rows[] = {{300, 300}, {5000, 800}, {-7, 0}, {800, 800}};
  // The highest position is max - page + 1, here 999 - 200 + 1 = 800. So 5000 comes back as 800,
  // -7 is raised to the minimum 0, and 800 itself is kept.
  for (const row& r : rows) {
    // SIF_POS alone leaves the range and page from the first call in place, and the zeros passed
    // for them are ignored, as the nMax and nPage checks confirm.
    EXPECT_EQ(set(SB_HORZ, SIF_POS, 0, 0, 0, r.asked), r.kept) << r.asked;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(hwnd, SB_HORZ, &si));
    EXPECT_EQ(si.nPos, r.kept);
    EXPECT_EQ(si.nMax, 999);
    EXPECT_EQ(si.nPage, 200u);
  }
  EXPECT_EQ(client().bottom, 100 - GetSystemMetrics(SM_CYHSCROLL));
}

TEST_F(ScrollBarTest, BarsWithoutARangeAndOtherWindowsAnswerNothing) {
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  EXPECT_FALSE(GetScrollInfo(hwnd, SB_VERT, &si));
  EXPECT_FALSE(GetScrollInfo(hwnd, SB_CTL, &si));
  EXPECT_FALSE(GetScrollInfo(nullptr, SB_VERT, &si));
  EXPECT_EQ(SetScrollInfo(reinterpret_cast<HWND>(uintptr_t(0x7777)), SB_VERT, &si, TRUE), 0);
  EXPECT_EQ(SetScrollInfo(hwnd, SB_VERT, nullptr, TRUE), 0);
}

TEST_F(ScrollBarTest, ThumbDragReportsTheWholeTrackPosition) {
  set(SB_VERT, SIF_RANGE | SIF_PAGE, 0, 200000, 100);
  // Setting the range made the bar appear, which sends a WM_SIZE. It is dropped so that the count
  // below covers the drag alone.
  seen.clear();
  sys::headless::drag_scroll_thumb(hwnd, SB_VERT, 70000);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, UINT(WM_VSCROLL));
  EXPECT_EQ(LOWORD(seen[0].second), SB_THUMBTRACK);
  // The message has 16 bits for the position, so 70000 arrives as 70000 - 65536 = 4464. A window
  // with a long range has to ask for nTrackPos to get the whole value.
  EXPECT_EQ(HIWORD(seen[0].second), 70000 & 0xFFFF);
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(hwnd, SB_VERT, &si));
  EXPECT_EQ(si.nTrackPos, 70000);
}

}  // namespace
