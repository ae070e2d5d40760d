// Popup windows: input routed to the owner view, outside clicks, the foreground watchdog, and
// popups of another thread's window left to that thread.
#include <atomic>
#include <thread>

#include "platform/windows/popup.h"
#include "platform_fixture.h"
#include "sys/kernel/thread.h"
#include "sys/user/input.h"

namespace test {
namespace {

class PopupTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    owner = mswin::window::from_hwnd(top);
    view = app->last_view.ptr();
    SetForegroundWindow(top);
    pump();
  }
  void TearDown() override {
    owner = nullptr;
    PlatformTest::TearDown();
  }
  tool::handle<mswin::window> owner;
  fake_window_view* view = nullptr;
};

TEST_F(PopupTest, ClicksAreRoutedToTheOwnerOrCloseThePopups) {
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  struct row {
    POINT at;          // screen
    bool closes;       // the popups close
    const char* seen;  // what the owner view gets
  };
  // The popup covers (origin + 50, origin + 40) to (origin + 150, origin + 100).
  const row rows[] = {
      {{origin.x + 60, origin.y + 45}, false, "mouse 4 1 0 60,45"},  // inside: in view coordinates
      {{origin.x + 10, origin.y + 10}, true, "mouse 4 1 0 10,10"},   // outside: closed, click delivered
  };
  for (const row& r : rows) {
    tool::handle<mswin::popup> p = owner->create_popup(
        gool::rect(origin.x + 50, origin.y + 40, origin.x + 150, origin.y + 100), 1, 0, false);
    ASSERT_TRUE(p);
    EXPECT_EQ(DWORD(GetWindowLongW(p->hwnd(), GWL_EXSTYLE)) & WS_EX_NOACTIVATE, WS_EX_NOACTIVATE);
    pump();
    view->take();
    sys::headless::click(r.at.x, r.at.y);
    pump();
    EXPECT_EQ(IsWindow(p->hwnd()) == FALSE, r.closes) << r.seen;
    EXPECT_TRUE(view->saw(r.seen)) << r.seen;
    owner->close_all_popups();
    pump();
    EXPECT_TRUE(owner->popups().empty());
  }
}

TEST_F(PopupTest, LosingTheForegroundClosesAllButKindThree) {
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  gool::rect r(origin.x + 10, origin.y + 10, origin.x + 60, origin.y + 60);
  tool::handle<mswin::popup> plain = owner->create_popup(r, 1, 0, false);
  tool::handle<mswin::popup> kept = owner->create_popup(r, 3, 0, true);
  ASSERT_TRUE(plain && kept);
  EXPECT_TRUE(kept->layered());
  HWND other = CreateWindowExW(0, mswin::CHILD_WINDOW_CLASS, u"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600,
                               400, 100, 100, nullptr, nullptr, nullptr, nullptr);
  made.push_back(other);
  SetForegroundWindow(other);
  // The watchdog looks every 20 ms.
  for (int i = 0; i < 200 && IsWindow(plain->hwnd()); ++i) {
    Sleep(5);
    pump();
  }
  EXPECT_FALSE(IsWindow(plain->hwnd()));
  EXPECT_TRUE(IsWindow(kept->hwnd()));
  // While a menu loop runs nothing closes.
  SendMessageW(kept->hwnd(), WM_ENTERMENULOOP, 0, 0);
  EXPECT_FALSE(owner->close_popup(kept.ptr()));
  SendMessageW(kept->hwnd(), WM_EXITMENULOOP, 0, 0);
  EXPECT_TRUE(owner->close_popup(kept.ptr()));
}

TEST_F(PopupTest, PopupsOfAnotherThreadAreLeftToIt) {
  // Another UI thread with its own engine window and popup, far from this thread's windows.
  std::atomic<int> stage{0};
  HWND other_popup = nullptr;
  tool::handle<fake_window_view> other_view;
  std::thread t([&] {
    HWND w = CreateWindowExW(0, mswin::CHILD_WINDOW_CLASS, u"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 700,
                             500, 200, 150, nullptr, nullptr, nullptr, nullptr);
    other_view = app->last_view;
    tool::handle<mswin::window> ow = mswin::window::from_hwnd(w);
    tool::handle<mswin::popup> p = ow->create_popup(gool::rect(720, 520, 800, 600), 1, 0, false);
    other_popup = p ? p->hwnd() : nullptr;
    stage = 1;
    while (stage == 1) {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      Sleep(1);
    }
    ow->close_all_popups();
    p = nullptr;
    ow = nullptr;
    DestroyWindow(w);
  });
  while (stage == 0) Sleep(1);
  ASSERT_NE(other_popup, nullptr);
  // A popup here too, so that this thread has the hook; a click outside both closes only ours.
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  tool::handle<mswin::popup> mine = owner->create_popup(
      gool::rect(origin.x + 50, origin.y + 40, origin.x + 150, origin.y + 100), 1, 0, false);
  ASSERT_TRUE(mine);
  pump();
  sys::headless::click(origin.x + 10, origin.y + 10);
  pump();
  EXPECT_FALSE(IsWindow(mine->hwnd()));
  EXPECT_TRUE(IsWindow(other_popup));
  // Nothing of the other thread's view ran here.
  EXPECT_EQ(other_view->popup_closes, 0);
  stage = 2;
  t.join();
  EXPECT_FALSE(IsWindow(other_popup));
  other_view = nullptr;
}

}  // namespace
}  // namespace test
