// Engine timers, idle work (also asked for from other threads), the animation tick and the
// message loop of the application object.
#include <thread>

#include "platform_fixture.h"
#include "support/debug_capture.h"
#include "sys/kernel/thread.h"
#include "sys/user/input.h"
#include "sys/user/paint.h"

namespace test {
namespace {

// Checks the timers, idle work, animation ticks and message loops of a window. Where a manual
// clock is used, time moves only through advance(), and a pump or a loop then delivers what has
// become due. Tests of blocking loops queue the input that ends the loop before they enter it,
// since nothing else would arrive on that thread. The modal tests also install a message hook,
// which shares the global `probe` with them.
fake_window_view* timer_view_of(HWND h) {
  return static_cast<fake_window_view*>(mswin::window::from_hwnd(h)->view());
}

TEST_F(PlatformTest, ViewTimersAndIdleWorkRunFromTheLayerClock) {
  sys::manual_clock clock;
  // Declared after the clock and so destroyed before it: the clock in use never outlives its
  // object.
  sys::scoped_clock use(clock);
  tool::handle<mswin::window> w = mswin::window::from_hwnd(top);
  fake_window_view* v = timer_view_of(top);
  EXPECT_NE(w->set_timer(1001, 50), 0u);
  // Two units of work: the first run leaves one, so the idle timer has to stay for a second run.
  v->pending = 2;
  w->request_idle();
  EXPECT_EQ(w->idle_timer(), mswin::IDLE_TIMER_ID);
  clock.advance(10);
  pump();
  EXPECT_EQ(v->work_runs, 1);
  EXPECT_EQ(w->idle_timer(), mswin::IDLE_TIMER_ID);  // work is left
  clock.advance(10);
  pump();
  EXPECT_EQ(v->work_runs, 2);
  EXPECT_EQ(w->idle_timer(), 0u);  // nothing left: the idle timer stopped
  // 10 + 10 + 40 = 60 passes the 50 of timer 1001, which was not yet due in the two earlier pumps.
  clock.advance(40);
  pump();
  EXPECT_TRUE(v->saw("timer 1001"));
  w->set_timer(1001, 0);
}

TEST_F(PlatformTest, MuchPendingWorkPostsTheIdleMessage) {
  tool::handle<mswin::window> w = mswin::window::from_hwnd(top);
  fake_window_view* v = timer_view_of(top);
  v->pending = 150;
  w->request_idle();
  // With 150 units pending no idle timer is started, unlike with the 2 of the test above; the work
  // is run by a posted message.
  EXPECT_EQ(w->idle_timer(), 0u);
  pump();
  EXPECT_EQ(v->work_runs, 1);
}

TEST_F(PlatformTest, IdleAskedFromAnotherThreadWakesTheWindowThread) {
  tool::handle<mswin::window> w = mswin::window::from_hwnd(top);
  fake_window_view* v = timer_view_of(top);
  v->pending = 1;
  // Empties the queue, so that the first message GetMessageW returns below is the one from the
  // other thread.
  pump();
  std::thread other([&] {
    // Gives the window's thread time to fall asleep first. The result does not depend on it, as a
    // message posted earlier would simply be waiting.
    Sleep(10);
    w->request_idle();
  });
  // The window's thread sleeps in GetMessageW until the other thread's request arrives.
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, mswin::idle_message());
  DispatchMessageW(&m);
  // Destroying a std::thread that is still joinable ends the process, so it is joined before the
  // scope closes.
  other.join();
  EXPECT_EQ(v->work_runs, 1);
}

TEST_F(PlatformTest, AnimationTickWaitsForPendingPaint) {
  sys::manual_clock clock;
  sys::scoped_clock use(clock);
  tool::handle<mswin::window> w = mswin::window::from_hwnd(top);
  fake_window_view* v = timer_view_of(top);
  // Leaves a paint pending, which holds the first tick back although the clock passes its time.
  InvalidateRect(top, nullptr, FALSE);
  EXPECT_TRUE(w->request_animation_tick());
  clock.advance(20);
  // Drops the calls recorded so far, so that a tick found below can only come from the pumps that
  // follow.
  v->take();
  pump();
  EXPECT_FALSE(v->saw("tick"));
  w->request_animation_tick();  // the paint is done now
  clock.advance(10);
  pump();
  EXPECT_TRUE(v->saw("tick"));
}

TEST_F(PlatformTest, DoEventsModes) {
  tool::handle<mswin::window> w = mswin::window::from_hwnd(top);
  bool go_on = false;
  EXPECT_TRUE(w->process_pending_messages(1, go_on));  // empty queue: sleeps and answers true
  EXPECT_TRUE(go_on);
  PostQuitMessage(3);
  EXPECT_FALSE(w->process_pending_messages(2, go_on));
  MSG m;
  // Mode 2 met the quit and answered false; the quit must still be in the queue or an outer loop
  // would run on. Removing it here also keeps it from the calls below.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));  // put back for the outer loop
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_FALSE(w->process_pending_messages(9, go_on));
}

TEST_F(PlatformTest, CaptureLoopEndsOnEscapeAsCancelled) {
  tool::handle<mswin::window> w = mswin::window::from_hwnd(top);
  // The button goes down and Escape is queued before the call, because the capture loop does not
  // return until something ends it.
  sys::headless::mouse_move(200, 200);
  sys::headless::mouse_down(0);
  sys::headless::key_press(VK_ESCAPE);
  bool go_on = true;
  EXPECT_TRUE(w->process_pending_messages(3, go_on));
  EXPECT_FALSE(go_on);
  EXPECT_EQ(GetCapture(), nullptr);
  // The loop ended with the button still down; this releases it for later tests.
  sys::headless::mouse_up(0);
}

LRESULT CALLBACK quit_after_hook(int, WPARAM, LPARAM lparam) {
  auto* m = reinterpret_cast<MSG*>(lparam);
  // The hook runs while the message is being fetched, so the timer message is still dispatched
  // before the loop sees the quit.
  if (m->message == WM_TIMER && m->wParam == 1002) PostQuitMessage(12);
  return 0;
}

TEST_F(PlatformTest, ApplicationLoopRunsUntilQuit) {
  sys::manual_clock clock;
  sys::scoped_clock use(clock);
  tool::handle<mswin::window> w = mswin::window::from_hwnd(top);
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, quit_after_hook, nullptr, 0);
  w->set_timer(1002, 10);
  // Makes the timer due before the loop starts. The manual clock does not move by itself, so the
  // loop would otherwise wait without end.
  clock.advance(20);
  SendMessageW(top, WM_GETDLGCODE, 0, 0);
  PostMessageW(top, WM_USER + 50, 0, 0);
  // The loop returns the code given to PostQuitMessage.
  EXPECT_EQ(app->run_message_loop(), 12);  // the hook quits once the timer's message came
  EXPECT_TRUE(timer_view_of(top)->saw("timer 1002"));
  UnhookWindowsHookEx(hook);
  w->set_timer(1002, 0);
}

}  // namespace
}  // namespace test

namespace test {
namespace {

// For a popup the parent argument of CreateWindowExW names the owner, so a window made with one is
// owned by it and not its child.
HWND make_top_level(HWND owner, int width = 200, int height = 150) {
  return CreateWindowExW(0, mswin::CHILD_WINDOW_CLASS, u"window", WS_POPUP | WS_VISIBLE, 50, 50, width,
                         height, owner, nullptr, nullptr, nullptr);
}

// Global because a hook procedure gets no user pointer. The flags start as the opposite of what
// the test expects, so a hook that never ran cannot pass for a good result.
struct modal_probe {
  HWND dialog = nullptr, owner = nullptr, other = nullptr;
  bool owner_enabled = true, other_enabled = false;
  bool seen = false;
} probe;

// Looks at the windows while the modal loop runs, then closes the dialog.
LRESULT CALLBACK probe_hook(int code, WPARAM wparam, LPARAM lparam) {
  auto* m = reinterpret_cast<MSG*>(lparam);
  // Only removal counts, since a message may be peeked at first and then be seen twice.
  if (code >= 0 && wparam == PM_REMOVE && m->message == WM_USER + 7 && m->hwnd == probe.dialog) {
    probe.seen = true;
    probe.owner_enabled = IsWindowEnabled(probe.owner);
    probe.other_enabled = IsWindowEnabled(probe.other);
    // Posted rather than sent, so the dialog closes from the modal loop and not inside the hook.
    PostMessageW(probe.dialog, WM_CLOSE, 0, 0);
  }
  return 0;
}

class ModalLoopTest : public PlatformTest {
 protected:
  void TearDown() override {
    // A test may have closed its dialog already, so each handle is checked before it is destroyed.
    for (HWND h : extra)
      if (IsWindow(h)) DestroyWindow(h);
    PlatformTest::TearDown();
  }
  std::vector<HWND> extra;
};

TEST_F(ModalLoopTest, DialogDisablesOnlyItsAncestorsWhileItRuns) {
  HWND other = make_top_level(nullptr);
  HWND dialog = make_top_level(top);
  extra = {other, dialog};
  // Filled before the hook goes in; members not listed get their defaults back.
  probe = modal_probe{dialog, top, other};
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, probe_hook, nullptr, 0);
  // Waits in the queue until the modal loop fetches it. The hook's answer to it is what closes the
  // dialog and ends the loop.
  PostMessageW(dialog, WM_USER + 7, 0, 0);
  tool::handle<mswin::window> w = mswin::window::from_hwnd(dialog);
  EXPECT_FALSE(w->run_modal_loop());  // closed without a result
  UnhookWindowsHookEx(hook);
  EXPECT_TRUE(probe.seen);
  EXPECT_FALSE(probe.owner_enabled);
  EXPECT_TRUE(probe.other_enabled);
  EXPECT_TRUE(IsWindowEnabled(top));
  EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(ModalLoopTest, QuitDuringTheLoopGivesTheOwnerBackAndKeepsTheQuit) {
  HWND dialog = make_top_level(top);
  extra = {dialog};
  tool::handle<mswin::window> w = mswin::window::from_hwnd(dialog);
  // Posted before the loop starts, so the loop meets it with the owner already in its care and
  // must give both back: the enabled owner and the quit with its code 4.
  PostQuitMessage(4);
  EXPECT_FALSE(w->run_modal_loop());
  EXPECT_TRUE(IsWindowEnabled(top));
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_EQ(m.wParam, WPARAM(4));
}

TEST_F(ModalLoopTest, ZeroSizedDialogIsRefusedWithADiagnostic) {
  HWND dialog = make_top_level(top, 0, 0);
  extra = {dialog};
  test_support::debug_text out;
  EXPECT_FALSE(mswin::window::from_hwnd(dialog)->run_modal_loop());
  EXPECT_NE(out.text.find("dialog window of zero size"), std::string::npos);
  // A refused dialog must not leave its owner disabled.
  EXPECT_TRUE(IsWindowEnabled(top));
}

TEST_F(PlatformTest, CaptureLoopCancelsWhenTheCapturedElementIsLost) {
  tool::handle<mswin::window> w = mswin::window::from_hwnd(top);
  // Serves only as an identity to compare. No element lives at this address, so nothing may read
  // through it.
  auto* element = reinterpret_cast<html::element*>(0x4321);
  struct row {
    html::element* owned;
    bool not_cancelled;
  } rows[] = {{nullptr, false}, {element, true}};
  for (const row& r : rows) {
    fake_window_view* v = timer_view_of(top);
    v->captured = element;
    v->owned = r.owned;
    sys::headless::mouse_move(200, 200);
    sys::headless::mouse_down(0);
    // Only the second row gets a release in advance. The first has to end without one, through the
    // lost element.
    if (r.owned) sys::headless::mouse_up(0);
    bool go_on = !r.not_cancelled;
    EXPECT_TRUE(w->process_pending_messages(3, go_on));
    EXPECT_EQ(go_on, r.not_cancelled);
    // In the first row the button is still down here.
    sys::headless::mouse_up(0);
    pump();
    v->captured = nullptr;
  }
}

TEST_F(PlatformTest, NoAnimationStartsWhileMinimised) {
  tool::handle<mswin::window> w = mswin::window::from_hwnd(top);
  EXPECT_TRUE(w->can_start_animation());
  // Sets only the window's own mark; the real minimise and restore below must clear it again.
  w->set_minimised(true);
  EXPECT_FALSE(w->can_start_animation());
  ShowWindow(top, SW_MINIMIZE);
  ShowWindow(top, SW_RESTORE);  // shown normal again: animations resume
  EXPECT_TRUE(w->can_start_animation());
}

}  // namespace
}  // namespace test
