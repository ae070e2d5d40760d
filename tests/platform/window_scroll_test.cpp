// The view window's own scroll bars and their requests.
#include "platform_fixture.h"
#include "sys/user/metrics.h"
#include "sys/user/scroll.h"

namespace test {
namespace {

// Checks how scroll messages reach the view and how setting a bar or a position changes the
// window. The fake view records its calls as text, and take() is called first to drop what
// creation or setup recorded, so that a test compares its own calls. The cast here needs a window
// whose view is a fake_window_view.
fake_window_view* scroll_view_of(HWND h) {
  return static_cast<fake_window_view*>(mswin::window::from_hwnd(h)->view());
}

// Packs min into the low and max into the high 32 bits. Going through uint32_t first keeps the
// sign bits of a negative min out of the upper half.
uint64_t range(int32_t min, int32_t max) { return uint64_t(uint32_t(min)) | (uint64_t(uint32_t(max)) << 32); }

TEST_F(PlatformTest, ScrollRequestsBecomeScrollEventsOfTheRoot) {
  HWND child = make_child();
  fake_window_view* v = scroll_view_of(child);
  v->take();
  struct row {
    int request;
    bool vertical;
    std::vector<std::string> calls;
  } rows[] = {
      {SB_LINEUP, true, {"scroll v 3 7"}},
      {SB_LINEDOWN, true, {"scroll v 2 7"}},
      {SB_PAGEUP, false, {"scroll h 5 7"}},
      {SB_PAGEDOWN, false, {"scroll h 4 7"}},
      {SB_TOP, true, {"scroll v 0 7"}},
      {SB_BOTTOM, true, {"scroll v 1 7"}},
      {SB_THUMBPOSITION, true, {}},
      {SB_ENDSCROLL, true, {}},
      {SB_THUMBTRACK, true, {"scroll v 6 7"}},  // no bar: the message's word
  };
  for (const row& r : rows) {
    // The low word is the request and the high word the position 7, so SB_LINEDOWN (1) is sent as
    // 0x70001.
    SendMessageW(child, r.vertical ? WM_VSCROLL : WM_HSCROLL, WPARAM(r.request | (7 << 16)), 0);
    EXPECT_EQ(v->take(), r.calls) << r.request;
  }
  // Without a root element nothing is sent.
  v->root_element = nullptr;
  SendMessageW(child, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_TRUE(v->take().empty());
}

TEST_F(PlatformTest, ThumbTrackBeyondSixteenBitsReadsTheBar) {
  HWND child = make_child();
  tool::handle<mswin::window> w = mswin::window::from_hwnd(child);
  gool::size client;
  w->set_vscroll(range(0, 200000), false, client);
  scroll_view_of(child)->take();
  // A message word holds 16 bits and would carry 70000 - 65536 = 4464, so seeing 70000 proves that
  // the position came from the bar.
  sys::headless::drag_scroll_thumb(child, SB_VERT, 70000);
  EXPECT_TRUE(scroll_view_of(child)->saw("scroll v 6 70000"));
}

TEST_F(PlatformTest, SettingABarChangesTheClientAreaOnlyWhenItAppearsOrGoes) {
  HWND child = make_child(200, 100);
  tool::handle<mswin::window> w = mswin::window::from_hwnd(child);
  int bar = GetSystemMetrics(SM_CXVSCROLL);
  // The rows share one window and each starts from the bar the row before left, so their order
  // matters: the last one counts as a change only because the third removed the bar.
  struct row {
    int32_t max;
    bool keep;
    bool changed, needed;
    int client_width;
  } rows[] = {
      {999, false, true, true, 200 - bar},  // appears
      {500, false, false, true, 200 - bar},
      {50, false, true, false, 200},       // fits: goes
      {50, true, true, false, 200 - bar},  // kept shown, disabled
  };
  for (const row& r : rows) {
    gool::size client;
    EXPECT_EQ(w->set_vscroll(range(0, r.max), r.keep, client), r.changed) << r.max;
    EXPECT_EQ(client.x, r.client_width) << r.max;
    EXPECT_EQ(w->client_size().x, r.client_width) << r.max;
    // Starts as the opposite of the expected answer, so an output that is not written fails the
    // test.
    bool needed = !r.needed;
    EXPECT_TRUE(w->vscroll_needed(needed));
    EXPECT_EQ(needed, r.needed) << r.max;
  }
  bool needed = true;
  EXPECT_FALSE(w->hscroll_needed(needed));  // never set
}

TEST_F(PlatformTest, ABarOnATinyClientAreaIsEmptyAndNotRedrawn) {
  // One pixel of width leaves no room for a bar, so even a range of 0 to 999 counts as not needed.
  HWND child = make_child(1, 100);
  tool::handle<mswin::window> w = mswin::window::from_hwnd(child);
  gool::size client;
  w->set_vscroll(range(0, 999), false, client);
  EXPECT_EQ(sys::headless::scroll_redraws(child, SB_VERT), 0);
  bool needed = true;
  EXPECT_TRUE(w->vscroll_needed(needed));
  EXPECT_FALSE(needed);
}

TEST_F(PlatformTest, ScrollPositionMovesTheDocument) {
  HWND child = make_child(200, 100);
  tool::handle<mswin::window> w = mswin::window::from_hwnd(child);
  gool::size client;
  w->set_vscroll(range(0, 999), false, client);
  scroll_view_of(child)->take();
  EXPECT_EQ(w->set_scroll_pos({0, 300}), 0);
  EXPECT_EQ(w->scroll_pos(), (gool::point{0, 300}));
  EXPECT_TRUE(scroll_view_of(child)->saw("size " + std::to_string(client.x) + "x100"));
  EXPECT_EQ(w->set_scroll_pos({0, 5000}), 0);
  // The last position still shows a full page: 999 - 100 + 1 = 900, so 5000 is cut to 900.
  EXPECT_EQ(w->scroll_pos().y, 999 - 100 + 1);
}

}  // namespace
}  // namespace test
