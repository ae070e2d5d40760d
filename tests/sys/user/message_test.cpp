// Queues, posting and sending across threads, timers on a manual clock, hooks and registered
// messages.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "sys/kernel/clock.h"
#include "sys/kernel/error.h"
#include "sys/kernel/thread.h"
#include "sys/user/message.h"
#include "sys/user/window.h"

namespace {

// One call of message_proc as the tests see it. The lparam is not kept, so tests tell calls apart
// by window, message number and wparam.
struct seen_message {
  HWND hwnd;
  UINT message;
  WPARAM wparam;
};
// Points at the running fixture's vector from SetUp until the end of TearDown. When it is null,
// message_proc still answers but records nothing.
std::vector<seen_message>* g_seen = nullptr;
std::mutex g_seen_lock;  // procedures of windows on other threads record too
HWND g_other = nullptr;  // a window a procedure sends to while handling a message

// The answers are picked so that a result shows which branch ran. Messages below WM_USER, apart
// from WM_TIMER, go to the default handling unrecorded, so creation and destruction do not disturb
// the counts a test makes.
LRESULT CALLBACK message_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message >= WM_USER || message == WM_TIMER) {
    if (g_seen) {
      // Held for the push alone. The mutex is not recursive, and the WM_USER + 2 branch enters
      // this procedure again on the same thread, so holding it across that send would deadlock.
      std::lock_guard<std::mutex> hold(g_seen_lock);
      g_seen->push_back({hwnd, message, wparam});
    }
    if (message == WM_USER + 1) return LRESULT(wparam * 2);
    // With wparam 3 the inner send carries 4, the WM_USER + 1 branch doubles it, and 8 passes out
    // as the outer result.
    if (message == WM_USER + 2) return SendMessageW(hwnd, WM_USER + 1, wparam + 1, 0);  // re-entrant
    if (message == WM_USER + 3) {
      // The procedure goes on after its own window is gone, and the sender must still receive the
      // 5.
      DestroyWindow(hwnd);
      return 5;
    }
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen = &seen;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = message_proc;
    wc.lpszClassName = u"MessageTestWindow";
    RegisterClassExW(&wc);
  }
  // Windows go before the class, because a class with living windows cannot be unregistered. The
  // pointer is cleared last, since the earlier steps may still enter message_proc, but before the
  // vector it points at is destroyed.
  void TearDown() override {
    for (HWND h : made)
      if (IsWindow(h)) DestroyWindow(h);
    UnregisterClassW(u"MessageTestWindow", nullptr);
    MSG m;
    // Removes what is left without dispatching it, a pending quit included, so the next test on
    // this thread starts with an empty queue.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    g_seen = nullptr;
  }
  // Creates the window on the calling thread, which then owns it. The list of made windows has no
  // lock, so tests that need a window on another thread create and destroy it there themselves.
  HWND make() {
    HWND h = CreateWindowExW(0, u"MessageTestWindow", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
    made.push_back(h);
    return h;
  }
  std::vector<seen_message> seen;
  std::vector<HWND> made;
};

TEST_F(MessageTest, PostedMessagesComeInOrderAndQuitEndsTheLoop) {
  HWND h = make();
  PostMessageW(h, WM_USER + 5, 1, 0);
  PostMessageW(h, WM_USER + 5, 2, 0);
  PostQuitMessage(7);
  PostMessageW(h, WM_USER + 5, 3, 0);  // posted messages come before the quit
  MSG m;
  int loops = 0;
  // GetMessageW returns zero for the quit but fills m first, so the message and its exit code 7
  // can be checked after the loop.
  while (GetMessageW(&m, nullptr, 0, 0)) {
    DispatchMessageW(&m);
    ++loops;
  }
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].wparam, 3u);
}

TEST_F(MessageTest, FiltersLeaveOtherMessagesQueued) {
  HWND a = make(), b = make();
  PostMessageW(a, WM_USER + 5, 1, 0);
  PostMessageW(b, WM_USER + 6, 2, 0);
  MSG m;
  // The message for a is older, but the window filter passes over it and must leave it queued.
  ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 2u);
  // The WM_USER + 6 message was taken above and the one still waiting is WM_USER + 5, so this
  // one-number range matches nothing.
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_USER + 6, WM_USER + 6, PM_REMOVE));
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, a);
  // An invalid window gives -1, not zero, so a loop that tests the result for non-zero would go on
  // running.
  EXPECT_EQ(GetMessageW(&m, reinterpret_cast<HWND>(0x4444), 0, 0), -1);
}

TEST_F(MessageTest, PostingFromAnotherThreadWakesGetMessage) {
  HWND h = make();
  std::thread poster([h] {
    // Gives the main thread time to block in GetMessageW. If it is late the message is already
    // queued, and the test still passes.
    Sleep(20);
    PostMessageW(h, WM_USER + 5, 42, 0);
  });
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.wParam, 42u);
  poster.join();
}

TEST_F(MessageTest, SendingAcrossThreadsRunsOnTheWindowThread) {
  HWND h = make();
  std::atomic<LRESULT> answer{0};
  std::atomic<bool> done{false};
  std::thread sender([&] {
    answer = SendMessageW(h, WM_USER + 1, 21, 0);
    done = true;
  });
  MSG m;
  // Joining here instead would hang, as the sender waits until this thread enters a retrieval
  // call. The answer is stored before done, so it is ready once the loop ends.
  while (!done) {
    // Sent messages are answered inside the retrieval calls of the window's thread.
    PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
    Sleep(1);
  }
  sender.join();
  EXPECT_EQ(answer, 42);
  ASSERT_EQ(seen.size(), 1u);
}

TEST_F(MessageTest, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  HWND mine = make();
  HWND theirs = nullptr;
  std::atomic<bool> ready{false}, finish{false};
  std::atomic<LRESULT> their_answer{0};
  std::thread other([&] {
    theirs = CreateWindowExW(0, u"MessageTestWindow", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
    // The handle itself is a plain variable. Storing to the atomic after it is written is what
    // lets the main thread read it.
    ready = true;
    their_answer = SendMessageW(mine, WM_USER + 1, 4, 0);
    MSG m;
    // The main thread's send may arrive after this thread's own send has returned, so it keeps
    // retrieving until told to finish. The window is then destroyed on the thread that created it.
    while (!finish) {
      PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
      Sleep(1);
    }
    DestroyWindow(theirs);
  });
  while (!ready) Sleep(1);
  // Our send waits for the other thread, which is itself waiting for us.
  EXPECT_EQ(SendMessageW(theirs, WM_USER + 1, 10, 0), 20);
  MSG m;
  // The expected answer is 4 doubled, so zero can stand for "not answered yet". The loop serves
  // the other thread's send if it was not served while ours was waiting.
  while (their_answer == 0) {
    PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
    Sleep(1);
  }
  EXPECT_EQ(their_answer, 8);
  finish = true;
  other.join();
}

TEST_F(MessageTest, ReentrantSendsAndSendsThatDestroyTheWindow) {
  HWND h = make();
  EXPECT_EQ(SendMessageW(h, WM_USER + 2, 3, 0), 8);
  EXPECT_EQ(SendMessageW(h, WM_USER + 3, 0, 0), 5);
  EXPECT_FALSE(IsWindow(h));
  // message_proc would have answered 2, so the zero shows that it was not called for the dead
  // window.
  EXPECT_EQ(SendMessageW(h, WM_USER + 1, 1, 0), 0);
}

TEST_F(MessageTest, SendingToAThreadThatEndsAnswersZero) {
  HWND theirs = nullptr;
  std::atomic<bool> ready{false}, sending{false};
  std::thread other([&] {
    theirs = CreateWindowExW(0, u"MessageTestWindow", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
    ready = true;
    while (!sending) Sleep(1);
    // Lets the main thread enter its send first. Sleep retrieves no messages, so the send stays
    // unanswered until the window goes away.
    Sleep(20);
    DestroyWindow(theirs);  // never answers
  });
  while (!ready) Sleep(1);
  sending = true;
  EXPECT_EQ(SendMessageW(theirs, WM_USER + 1, 1, 0), 0);
  other.join();
}

UINT_PTR g_proc_timer_calls = 0;
void CALLBACK timer_proc(HWND, UINT, UINT_PTR, DWORD) { ++g_proc_timer_calls; }

TEST_F(MessageTest, TimersFollowTheLayerClock) {
  sys::manual_clock clock;
  // Declared after the clock, so it is destroyed first, while the clock it refers to still exists.
  sys::scoped_clock use(clock);
  HWND h = make();
  EXPECT_EQ(SetTimer(h, 1001, 100, nullptr), 1001u);
  // Without a window the id passed in does not name the timer. The returned id does, and KillTimer
  // needs it later.
  UINT_PTR free_id = SetTimer(nullptr, 0, 50, timer_proc);
  EXPECT_NE(free_id, 0u);
  g_proc_timer_calls = 0;
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  clock.advance(60);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_TIMER));
  EXPECT_EQ(m.hwnd, nullptr);
  DispatchMessageW(&m);
  EXPECT_EQ(g_proc_timer_calls, 1u);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));  // one message per period
  // The clock now stands at 110, past the window timer's 100 and the second period of the 50
  // timer, so each has one message due.
  clock.advance(50);
  int window_ticks = 0, proc_ticks = 0;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    (m.hwnd == h ? window_ticks : proc_ticks)++;
    DispatchMessageW(&m);
  }
  EXPECT_EQ(window_ticks, 1);
  EXPECT_EQ(proc_ticks, 1);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().wparam, 1001u);
  // A WM_TIMER that names a procedure the thread never set is not called.
  MSG forged{nullptr, WM_TIMER, 99, LPARAM(&timer_proc), 0, {0, 0}};
  DispatchMessageW(&forged);
  // One call came at 60 and one at 110. The dispatch of the made-up message must not add a third.
  EXPECT_EQ(g_proc_timer_calls, 2u);
  EXPECT_TRUE(KillTimer(h, 1001));
  EXPECT_FALSE(KillTimer(h, 1001));
  KillTimer(nullptr, free_id);
  DestroyWindow(h);
}

TEST_F(MessageTest, TimersOfDestroyedWindowsStop) {
  sys::manual_clock clock;
  sys::scoped_clock use(clock);
  HWND h = make();
  SetTimer(h, 7, 10, nullptr);
  DestroyWindow(h);
  // Ten periods pass, so a timer that outlived its window would have a message ready.
  clock.advance(100);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(SetTimer(h, 7, 10, nullptr), 0u);
}

TEST_F(MessageTest, GetMessageWaitsForATimer) {
  HWND h = make();
  SetTimer(h, 3, 10, nullptr);  // the real clock
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, UINT(WM_TIMER));
  KillTimer(h, 3);
}

// counting_hook writes through this without a check, so it is set before the hook is installed and
// cleared after the hook is removed.
std::vector<UINT>* g_hook_seen = nullptr;
HHOOK g_self_removing = nullptr;

LRESULT CALLBACK counting_hook(int code, WPARAM wparam, LPARAM lparam) {
  auto* m = reinterpret_cast<MSG*>(lparam);
  g_hook_seen->push_back(m->message);
  if (m->message == WM_USER + 9) m->message = WM_USER + 10;  // hooks may change the message
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// Removes itself while it is being called, so the hook list changes during a walk over it.
LRESULT CALLBACK removing_hook(int, WPARAM, LPARAM) {
  UnhookWindowsHookEx(g_self_removing);
  return 0;
}

TEST_F(MessageTest, GetMessageHooksSeeAndChangeMessages) {
  std::vector<UINT> hook_seen;
  g_hook_seen = &hook_seen;
  HWND h = make();
  HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, counting_hook, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  g_self_removing = SetWindowsHookExW(WH_GETMESSAGE, removing_hook, nullptr, 0);
  PostMessageW(h, WM_USER + 9, 0, 0);
  PostMessageW(h, WM_USER + 5, 0, 0);
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, UINT(WM_USER + 10));
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  // The hook records the number before changing it, so the list holds WM_USER + 9 although the
  // caller received WM_USER + 10.
  EXPECT_EQ(hook_seen, (std::vector<UINT>{WM_USER + 9, WM_USER + 5}));
  EXPECT_FALSE(UnhookWindowsHookEx(g_self_removing));  // already gone
  EXPECT_TRUE(UnhookWindowsHookEx(hook));
  EXPECT_EQ(SetWindowsHookExW(WH_GETMESSAGE, counting_hook, nullptr, GetCurrentThreadId() + 1), nullptr);
  g_hook_seen = nullptr;
}

// A non-zero answer means the hook has dealt with the message, and CallMsgFilterW passes that on
// to its caller.
LRESULT CALLBACK filter_hook(int, WPARAM, LPARAM lparam) {
  return reinterpret_cast<MSG*>(lparam)->message == WM_USER + 4;
}

TEST_F(MessageTest, MessageFilterHooks) {
  MSG m{nullptr, WM_USER + 4, 0, 0, 0, {0, 0}};
  EXPECT_FALSE(CallMsgFilterW(&m, 0));
  HHOOK hook = SetWindowsHookExW(WH_MSGFILTER, filter_hook, nullptr, 0);
  EXPECT_TRUE(CallMsgFilterW(&m, 0));
  m.message = WM_USER;
  EXPECT_FALSE(CallMsgFilterW(&m, 0));
  UnhookWindowsHookEx(hook);
}

TEST_F(MessageTest, RegisteredMessagesAreSharedByName) {
  UINT a = RegisterWindowMessageW(u"HalvirTestMessage");
  EXPECT_GE(a, 0xC000u);
  // The same name in another letter case must give the same number.
  EXPECT_EQ(RegisterWindowMessageW(u"halvirtestmessage"), a);
  EXPECT_NE(RegisterWindowMessageW(u"HalvirOtherMessage"), a);
  EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
}

TEST_F(MessageTest, ThreadMessages) {
  EXPECT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_USER + 7, 1, 2));
  MSG m;
  // A window handle of -1 limits the search to messages without a window, which is how
  // PostThreadMessageW queues them.
  ASSERT_TRUE(PeekMessageW(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER + 7));
  EXPECT_FALSE(PostThreadMessageW(0xFFFFFFF0u, WM_USER, 0, 0));
}

}  // namespace
