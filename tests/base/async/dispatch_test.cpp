#include "base/async/dispatch.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include "base/async/task.h"
#include "async_support.h"

using namespace tool;
using namespace tool::async;

namespace {

// An entity whose finished state the test sets; it reports its deletion.
class probe : public entity {
 public:
  probe(dispatch* d, bool* deleted) : entity(d), deleted_(deleted) {}
  ~probe() override { *deleted_ = true; }
  void abort() override { ++aborts; }
  bool is_active() const override { return active; }
  bool is_finished() const override { return finished; }
  bool active = false;
  bool finished = false;
  int aborts = 0;

 private:
  bool* deleted_;
};

class sleepy_task : public task {
 public:
  sleepy_task(int ms, std::atomic<int>* done_status, bool* deleted)
      : ms_(ms), done_status_(done_status), deleted_(deleted) {}
  ~sleepy_task() override { *deleted_ = true; }
  void run() override { std::this_thread::sleep_for(std::chrono::milliseconds(ms_)); }
  void on_done(int status) override { *done_status_ = status; }

 private:
  int ms_;
  std::atomic<int>* done_status_;
  bool* deleted_;
};

// Each case gets a thread of its own, so it starts from a fresh dispatch.
void on_fresh_thread(const std::function<void()>& body) { std::thread(body).join(); }

}  // namespace

TEST(Dispatch, FreshDispatchPumpsOnceAndHasNothingPending) {
  on_fresh_thread([] {
    EXPECT_EQ(dispatch::current(false), nullptr);
    EXPECT_EQ(dispatch::current(false), nullptr);  // asking without the flag creates nothing
    dispatch* d = dispatch::current(true);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dispatch::current(false), d);
    EXPECT_FALSE(d->pump());
    EXPECT_EQ(d->last_runs(), 1);
    EXPECT_FALSE(d->has_pending());
  });
}

TEST(Dispatch, LoopThatStaysAliveGetsSixteenPassesAndTaskCompletes) {
  on_fresh_thread([] {
    dispatch* d = dispatch::current(true);
    std::atomic<int> status{1};
    bool deleted = false;
    auto* t = new sleepy_task(300, &status, &deleted);
    ASSERT_TRUE(t->start());
    // The owner lets go at once: the task's hold on itself keeps it until its completion.
    EXPECT_TRUE(d->pump());
    EXPECT_EQ(d->last_runs(), dispatch::max_runs);
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(test_support::pump_until([&] { return deleted; }));
    EXPECT_EQ(status.load(), 0);
    EXPECT_FALSE(d->pump());
  });
}

TEST(Dispatch, TaskHeldByOwnerIsUnlinkedAtCompletionAndDeletedOnRelease) {
  on_fresh_thread([] {
    std::atomic<int> status{1};
    bool deleted = false;
    handle<sleepy_task> t(new sleepy_task(1, &status, &deleted));
    ASSERT_TRUE(t->start());
    EXPECT_TRUE(test_support::pump_until([&] { return t->is_finished(); }));
    EXPECT_FALSE(t->is_linked());
    EXPECT_FALSE(deleted);
    t.release();
    EXPECT_TRUE(deleted);
  });
}

TEST(Dispatch, SweepDeletesUnreferencedFinishedAndUnlinksReferencedOnes) {
  on_fresh_thread([] {
    dispatch* d = dispatch::current(true);
    bool a_deleted = false, b_deleted = false, c_deleted = false;
    auto* a = new probe(d, &a_deleted);         // finished, nobody holds it
    handle<probe> b(new probe(d, &b_deleted));  // finished, still held
    handle<probe> c(new probe(d, &c_deleted));  // still working
    a->finished = true;
    b->finished = true;
    d->sweep();
    EXPECT_TRUE(a_deleted);
    EXPECT_FALSE(b_deleted);
    EXPECT_FALSE(b->is_linked());
    EXPECT_TRUE(c->is_linked());
    b.release();
    EXPECT_TRUE(b_deleted);
    // Released while working: aborted, then left to the sweep once it reports finished.
    c->active = true;
    probe* raw = c.ptr();
    c.release();
    EXPECT_EQ(raw->aborts, 1);
    EXPECT_FALSE(c_deleted);
    raw->active = false;
    raw->finished = true;
    d->sweep();
    EXPECT_TRUE(c_deleted);
    EXPECT_FALSE(d->root()->is_linked());  // the head stays, with nothing left behind it
  });
}

std::atomic<int> wakes{0};

TEST(Dispatch, CallPostedFromAnotherThreadRunsOnTheOwnerAndWakesIt) {
  on_fresh_thread([] {
    install_wake_hook([] { ++wakes; });
    dispatch* d = dispatch::current(true);
    std::thread::id ran_on;
    std::atomic<bool> ran{false};
    int wakes_before = wakes;
    std::thread poster([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      d->post([&] {
        ran_on = std::this_thread::get_id();
        ran = true;
      });
    });
    // A long wait: only the post's wake-up ends it in time.
    while (!ran) d->wait(60000);
    poster.join();
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_GT(wakes.load(), wakes_before);
    install_wake_hook(nullptr);
  });
}

TEST(Dispatch, EmptyPostedCallIsSkippedAndTheRestOfTheBatchRuns) {
  on_fresh_thread([] {
    dispatch* d = dispatch::current(true);
    std::atomic<int> ran{0};
    d->post([&] { ++ran; });
    d->post(std::function<void()>());
    d->post([&] { ++ran; });
    std::thread waiter([&] { d->post_and_wait([&] { ++ran; }); });  // must not be left blocked
    EXPECT_TRUE(test_support::pump_until([&] { return ran == 3; }));
    waiter.join();
    EXPECT_EQ(ran.load(), 3);
  });
}

TEST(Dispatch, CallsPostedWhileTheBatchRunsKeepThePumpGoing) {
  on_fresh_thread([] {
    dispatch* d = dispatch::current(true);
    int second = 0;
    d->post([&] { d->post([&] { ++second; }); });
    EXPECT_TRUE(d->pump());
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(d->pump());
    EXPECT_EQ(second, 1);
  });
}

// The loop's clock is read when a pass starts: a wait that follows a quiet spell still returns
// after its timeout while long work keeps the loop alive, instead of sleeping until that work ends.
TEST(Dispatch, WaitAfterAQuietSpellReturnsAtItsTimeout) {
  on_fresh_thread([] {
    dispatch* d = dispatch::current(true);
    std::atomic<int> status{-12345};
    bool deleted = false;
    handle<sleepy_task> t(new sleepy_task(3000, &status, &deleted));
    t->start();
    d->pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    d->wait(5);
    EXPECT_EQ(status.load(), -12345) << "the wait lasted until the work ended";
    while (status.load() == -12345) d->wait(50);
    t = nullptr;
    d->pump();
  });
}
