// The pump: posted events and calls arrive in order on the view's thread, coalesce as asked, and
// never run handlers or callables where they must not; view timers and the clock.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dom/tag_table.h"
#include "view/event_names.h"
#include "view_fixture.h"

namespace view_test {
namespace {

// The first timer id of the process, taken before any test makes a timer.
uint64_t first_timer_id = 0;
// Google Test sets up global environments before the first test, so the id taken here precedes
// those of all the timers made in the tests below.
class timer_environment : public ::testing::Environment {
 public:
  void SetUp() override { first_timer_id = html::next_timer_id(); }
};
// Registered during static initialisation, before the tests run. Google Test owns the object and
// deletes it; the variable only gives the call a place to run.
const auto* env = ::testing::AddGlobalTestEnvironment(new timer_environment);

// A view-level control that logs the behavior events it sees bubbling, and on which thread.
class pump_recorder : public html::ctl {
 public:
  // Sinking events are only inspected for cancelling and then left out of the log, so an event is
  // not logged once per phase. False is returned in both phases, so the recorder never claims an
  // event.
  bool on_event(html::view*, html::element*, html::event_behavior* e) override {
    if (e->is_sinking()) {
      // The flag is added to the event's code on the way down. The cancelled "change" is still
      // logged when it bubbles, so the expected list holds "change/0" and lacks "input/0".
      if (cancel_change && e->type() == html::VALUE_CHANGE) e->code |= html::PREVENTED;
      return false;
    }
    std::lock_guard<std::mutex> g(lock);
    std::string name;
    tool::ustring type = e->type_name();
    for (char16_t c : type()) name += char(c);
    log.push_back(name + "/" + std::to_string(e->reason()));
    // Stays set once any event has arrived on a thread other than the one that built the recorder.
    if (std::this_thread::get_id() != main_thread) off_thread = true;
    return false;
  }
  std::mutex lock;
  std::vector<std::string> log;
  bool cancel_change = false;
  bool off_thread = false;
  std::thread::id main_thread = std::this_thread::get_id();
};

// Callers pass ptr() of the returned temporary, whose handle is gone after the posting statement,
// so the queue needs a reference of its own until delivery.
tool::handle<html::event_behavior> custom(const char16_t* name, html::element* target) {
  tool::handle<html::event_behavior> e(new html::event_behavior(target, target, html::CUSTOM, 0));
  e->name = tool::ustring(name);
  return e;
}

class PumpTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    load("<html><body><div id=a><p id=b>text</p></div></body></html>");
    rec = new pump_recorder();
    view->attach_ctl(rec.ptr());
  }
  tool::handle<pump_recorder> rec;
};

TEST_F(PumpTest, EventsFromAnotherThreadArriveInOrderAndOnceMovesToTheEnd) {
  html::element* a = by_id("a");
  std::thread poster([&] {
    view->post_event(custom(u"one", a).ptr(), false);
    view->post_event(custom(u"two", a).ptr(), true);
    view->post_event(custom(u"three", a).ptr(), false);
    view->post_event(custom(u"two", a).ptr(), true);  // replaces the first "two"
  });
  // All four posts are queued before the first pump, which makes the count and the order below
  // exact.
  poster.join();
  EXPECT_EQ(view->posted_count(), 3);
  EXPECT_GT(window.wakes.load(), 0);
  pump();
  EXPECT_EQ(rec->log, (std::vector<std::string>{"one/0", "three/0", "two/0"}));
  EXPECT_FALSE(rec->off_thread);
}

// Reasons 1 and 2 for b arrive as one event with reason 3. The change of a has another target and
// stays separate.
TEST_F(PumpTest, ContentChangesOfOneElementMergeTheirReasons) {
  html::element* b = by_id("b");
  view->post_content_change(b, 1);
  view->post_content_change(b, 2);
  view->post_content_change(by_id("a"), 1);
  pump();
  EXPECT_EQ(rec->log, (std::vector<std::string>{"contentchange/3", "contentchange/1"}));
}

TEST_F(PumpTest, ChangeCopyRunsOnlyOnTheViewThread) {
  struct row {
    uint32_t code;
    bool from_other_thread;
    bool cancel;
    std::vector<std::string> expected;
  } rows[] = {
      {html::EDIT_VALUE_CHANGED, false, false, {"change/0", "input/0"}},
      {html::EDIT_VALUE_CHANGED, true, false, {"change/0", "input/0"}},
      // A cancelled "change" keeps the notice itself from being queued.
      {html::BUTTON_STATE_CHANGED, true, true, {"change/0"}},
      {html::SELECT_VALUE_CHANGED, false, true, {"change/0"}},
  };
  html::element* a = by_id("a");
  for (const row& r : rows) {
    // One recorder serves all rows, so its log and cancel setting are renewed for each.
    rec->log.clear();
    rec->cancel_change = r.cancel;
    tool::handle<html::event_behavior> e(new html::event_behavior(a, a, r.code, 0));
    if (r.from_other_thread)
      std::thread([&] { view->post_event(e.ptr(), false); }).join();
    else
      view->post_event(e.ptr(), false);
    pump();
    EXPECT_EQ(rec->log, r.expected) << "code " << r.code << (r.from_other_thread ? " posted off thread" : "");
    EXPECT_FALSE(rec->off_thread);
  }
}

TEST_F(PumpTest, PostedCallsRequeueAndHandlerPostsWaitForTheNextRound) {
  int runs = 0;
  // The first run makes runs 1 and answers false, the second makes it 2 and answers true. A call
  // that was repeated within the same pump would already show 2 at the first check.
  view->post_functor([&] { return ++runs >= 2; }, false);
  pump();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(view->posted_count(), 1);  // answered false: kept for the next run
  pump();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(view->posted_count(), 0);

  std::vector<int> order;
  view->post_functor(
      [&] {
        order.push_back(1);
        // Posted while the queue is being served: it runs in the same pump() but after the call
        // that adds 2, which was queued earlier.
        view->post_functor(
            [&] {
              order.push_back(3);
              return true;
            },
            false);
        return true;
      },
      false);
  view->post_functor(
      [&] {
        order.push_back(2);
        return true;
      },
      false);
  pump();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(PumpTest, DestroyedViewDropsPostsAndRunsNothing) {
  bool ran = false;
  // The assignment is also the answer, true, so a run would both set the flag and finish the call.
  view->post_functor([&] { return ran = true; }, false);
  view->on_destroy();
  view->post_event(custom(u"late", nullptr).ptr(), false);
  // False tells the poster that the destroyed view did not take the call.
  EXPECT_FALSE(view->post_functor([&] { return ran = true; }, false));
  EXPECT_TRUE(view->call_in_view_scope());
  EXPECT_FALSE(ran);
  EXPECT_EQ(view->posted_count(), 0);
}

TEST_F(PumpTest, EventsForDetachedElementsAreDroppedOnDelivery) {
  // The handle keeps the element alive after it is detached, so the event is dropped for being
  // detached and not for a dead target.
  tool::handle<html::element> b(by_id("b"));
  view->post_event(custom(u"gone", b.ptr()).ptr(), false);
  b->detach(0, nullptr);
  pump();
  EXPECT_TRUE(rec->log.empty());
}

TEST_F(PumpTest, RunInViewThreadPassesTheResultBack) {
  struct row {
    bool answer;
  } rows[] = {{true}, {false}};
  for (const row& r : rows) {
    std::atomic<bool> done{false};
    // Starts as the opposite of the answer, so a result that is never written fails the check.
    bool got = !r.answer;
    std::thread caller([&] {
      got = view->run_in_view_thread([&] { return r.answer; });
      done = true;
    });
    // The caller is blocked until this thread serves its call, so joining without pumping would
    // leave it waiting.
    while (!done) {
      pump();
      std::this_thread::yield();
    }
    caller.join();
    EXPECT_EQ(got, r.answer);
  }
  EXPECT_TRUE(view->run_in_view_thread([] { return true; }));  // own thread: at once
}

TEST_F(PumpTest, AbandonedCallNeverRunsAfterTheCallerLeft) {
  std::atomic<bool> returned{false};
  bool ran = false;
  bool got = true;
  std::thread caller([&] {
    // Lives in the caller's frame and is captured by reference. Once the caller has given up,
    // running the call would read a dead variable, which is why it must be dropped.
    int on_callers_stack = 7;
    got = view->run_in_view_thread([&] {
      ran = on_callers_stack == 7;
      return true;
    });
    returned = true;
  });
  while (view->posted_count() == 0) std::this_thread::yield();
  // The caller's time runs out while the view never pumps. The caller reads its start time after
  // posting, so the clock keeps moving until it has given up.
  while (!returned) {
    // The waiting is measured on the test's clock, so the timeout passes without real time going
    // by.
    clock.advance(20001);
    std::this_thread::yield();
  }
  caller.join();
  EXPECT_TRUE(returned);
  EXPECT_FALSE(got);
  pump();  // the call is delivered now, after its caller left
  EXPECT_FALSE(ran);
}

TEST_F(PumpTest, PostsFromManyThreadsAllArriveInPerThreadOrder) {
  constexpr int threads = 4, per_thread = 200;
  html::element* a = by_id("a");
  std::atomic<int> calls{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> posters;
  for (int t = 0; t < threads; ++t)
    posters.emplace_back([&, t] {
      for (int i = 0; i < per_thread; ++i) {
        // The reason carries thread and sequence number: thread 2, post 37 gives 2037, split again
        // below by / and % 1000. This needs per_thread to be at most 1000.
        tool::handle<html::event_behavior> e(new html::event_behavior(a, a, html::CUSTOM, t * 1000 + i));
        e->name = tool::ustring(u"n");
        view->post_event(e.ptr(), false);
        view->post_functor(
            [&] {
              ++calls;
              return true;
            },
            false);
      }
    });
  while (!stop) {
    pump();
    if (calls == threads * per_thread) stop = true;
    std::this_thread::yield();
  }
  for (auto& p : posters) p.join();
  // Picks up anything still queued once the posters are done, before the log is counted.
  pump();
  // Starting at -1 lets sequence number 0 pass the strict comparison.
  std::vector<int> last(threads, -1);
  ASSERT_EQ(rec->log.size(), size_t(threads * per_thread));
  for (const std::string& line : rec->log) {
    int reason = std::stoi(line.substr(line.find('/') + 1));
    int t = reason / 1000, i = reason % 1000;
    // Strictly rising numbers rule out swaps and duplicates. Together with the total of 800 and at
    // most 200 per thread, they also show that no post was lost.
    EXPECT_GT(i, last[t]);
    last[t] = i;
  }
}

// ---- timers ---------------------------------------------------------------------------------------

class timer_ctl : public html::ctl {
 public:
  // The answer decides the timer's future: true arms it again, false removes it.
  bool on_timer(html::view*, html::element*, uint64_t key, int) override {
    fired.push_back(key);
    return keep;
  }
  std::vector<uint64_t> fired;
  bool keep = true;
};

TEST_F(PumpTest, TimerIdsStartAbove1000AndWindowIdsAreNotOurs) {
  EXPECT_EQ(first_timer_id, 1001u);
  html::timer_record* t = view->set_timer(nullptr, 50, 3, html::CONTROL_TIMER);
  EXPECT_GT(t->id, 1000u);
  EXPECT_TRUE(window.has_timer(t->id));
  EXPECT_FALSE(view->on_timer(999));
  EXPECT_FALSE(view->on_timer(uintptr_t(t->id + 100000)));
  // Same element, key and kind replaces the timer.
  uint64_t first = t->id;
  // The first id was copied beforehand, since the record behind t is replaced by this call.
  html::timer_record* again = view->set_timer(nullptr, 50, 3, html::CONTROL_TIMER);
  EXPECT_NE(again->id, first);
  EXPECT_FALSE(window.has_timer(first));
  EXPECT_EQ(view->timers().length(), 1);
}

TEST_F(PumpTest, ElementTimersRearmWhileTheControlKeepsThem) {
  tool::handle<timer_ctl> c(new timer_ctl());
  html::element* b = by_id("b");
  b->behaviors = c.ptr();
  uint64_t id = view->set_timer(b, 30, 7, html::CONTROL_TIMER)->id;
  EXPECT_TRUE(view->on_timer(uintptr_t(id)));
  EXPECT_TRUE(window.has_timer(id));
  c->keep = false;
  EXPECT_FALSE(view->on_timer(uintptr_t(id)));
  EXPECT_FALSE(window.has_timer(id));
  // Key 7 appears twice because the control is called before its answer can end the timer.
  EXPECT_EQ(c->fired, (std::vector<uint64_t>{7, 7}));
  EXPECT_EQ(view->timers().length(), 0);
  b->behaviors = nullptr;
}

TEST_F(PumpTest, TimersOfDeadElementsAreDropped) {
  struct row {
    int32_t kind;
  } rows[] = {{html::CONTROL_TIMER}, {html::ELEMENT_SCRIPT_TIMER}, {html::SCRIPT_REPEATING_TIMER}};
  for (const row& r : rows) {
    uint64_t id;
    {
      tool::handle<html::element> loose(new html::element(html::TAG_DIV));
      // The handle in this block is the element's only owner here, so a timer must not keep its
      // element alive. The id is copied out to outlast the block.
      id = view->set_timer(loose.ptr(), 10, 1, r.kind)->id;
    }
    EXPECT_FALSE(view->on_timer(uintptr_t(id))) << "kind " << r.kind;
    EXPECT_FALSE(window.has_timer(id));
    EXPECT_EQ(view->timers().length(), 0);
  }
}

TEST_F(PumpTest, IdleTickFiresDueTimersOnlyAndHugeDelaysNever) {
  tool::handle<timer_ctl> c(new timer_ctl());
  html::element* b = by_id("b");
  b->behaviors = c.ptr();
  // A due time held in 32 bits would wrap with this delay, to one millisecond before the start,
  // and the timer would fire at once.
  view->set_timer(b, 0xFFFFFFFFu, 1, html::CONTROL_TIMER);
  view->set_timer(b, 40, 2, html::CONTROL_TIMER);
  auto ticks = [] {
    for (int i = 0; i < 16; ++i) html::host_view::idle_tick();
  };
  ticks();
  EXPECT_TRUE(c->fired.empty());
  clock.advance(40);
  ticks();
  // The clock stands still during the 16 ticks, so the timer fires once, is armed for 40 ms later
  // and is not due again.
  EXPECT_EQ(c->fired, (std::vector<uint64_t>{2}));
  clock.advance(24 * 3600 * 1000);
  c->fired.clear();
  ticks();
  // A day holds 2,160,000 intervals of 40 ms, yet the late timer fires once and missed intervals
  // are not made up.
  EXPECT_EQ(c->fired, (std::vector<uint64_t>{2}));
  // Undoes the hook-up made above, so the element does not keep the control beyond the test.
  b->behaviors = nullptr;
}

// ---- the clock ------------------------------------------------------------------------------------

TEST(ViewClock, MillisecondsFromLongRunningCountersDoNotOverflow) {
  // In the 300-day row, multiplying the ticks by 1000 first would give about 2.6e19, beyond the
  // 64-bit limit of about 1.8e19. The row near the counter's maximum spans 2,999,999 ticks at 1
  // MHz, which truncates to 2999 ms. A counter behind its start gives 0 instead of wrapping.
  struct row {
    uint64_t counter, start, frequency, ms;
  } rows[] = {
      {10'000'000, 0, 10'000'000, 1000},
      {10'000'000 * 86400ull * 40, 0, 10'000'000, 1000ull * 86400 * 40},  // 40 days of 100 ns ticks
      {1'000'000'000ull * 3600 * 24 * 300, 0, 1'000'000'000, 1000ull * 3600 * 24 * 300},  // ns counter
      {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull - 2'999'999, 1'000'000, 2999},
      {5, 10, 1000, 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(html::counter_to_ms(r.counter, r.start, r.frequency), r.ms) << r.counter;
}

}  // namespace
}  // namespace view_test
