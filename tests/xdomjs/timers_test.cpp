// Timers and animation frames driven by hand: the host is asked for the due time, the test moves
// the clock and pumps the context as the view's loop will.
#include <gtest/gtest.h>
#include "script_fixture.h"

using script_test::script_fixture;

namespace {

class script_timers : public script_fixture {
 protected:
  // Moves the clock and fires what fell due.
  int advance(uint64_t ms) {
    clock.advance(ms);
    return cx->run_due_timers();
  }
};

TEST_F(script_timers, TimeoutsWaitAtLeastTheMinimumDelay) {
  run("var log = []; setTimeout((a, b) => log.push('t0:' + a + b), 0, 'x', 'y');"
      "setTimeout(() => log.push('t40'), 40);");
  EXPECT_EQ(host.timer_due, clock.now_100ns() + 16 * 10000) << "the host is asked for the earliest one";
  EXPECT_EQ(advance(15), 0);
  EXPECT_EQ(advance(1), 1);
  EXPECT_EQ(run("log.join()"), "t0:xy");
  EXPECT_EQ(advance(30), 1);
  EXPECT_EQ(run("log.join()"), "t0:xy,t40");
  EXPECT_EQ(cx->next_timer_due(), 0u);
  EXPECT_EQ(advance(1000), 0);
}

TEST_F(script_timers, IntervalsRepeatUntilCleared) {
  run("var n = 0; var id = setInterval(() => { if (++n == 3) clearInterval(id); }, 20);");
  for (int i = 0; i < 5; ++i) advance(20);
  EXPECT_EQ(run("n"), "3");
  EXPECT_EQ(cx->next_timer_due(), 0u);
}

TEST_F(script_timers, ACallbackMayClearATimerDueInTheSamePass) {
  run("var log = []; var b; setTimeout(() => { log.push('a'); clearTimeout(b); }, 20);"
      "b = setTimeout(() => log.push('b'), 20);");
  EXPECT_EQ(advance(20), 1);
  EXPECT_EQ(run("log.join()"), "a");
}

TEST_F(script_timers, AThrowingTimerIsReportedAndTheOthersRun) {
  run("var log = []; setTimeout(() => { throw new Error('in timer') }, 16); setTimeout(() => log.push('ok'), "
      "16);");
  EXPECT_EQ(advance(16), 2);
  EXPECT_EQ(run("log.join()"), "ok");
  EXPECT_NE(out.text.find("Error: in timer"), std::string::npos) << out.text;
}

TEST_F(script_timers, BadArgumentsThrow) {
  EXPECT_EQ(run("try { setTimeout('code', 10) } catch (e) { e.name }"), "TypeError");
  EXPECT_EQ(run("clearTimeout(undefined); clearTimeout('x'); 'fine'"), "fine");
}

TEST_F(script_timers, PromiseJobsRunWhenTheHostPumps) {
  host.job_pump_requests = 0;
  run("var done = false; Promise.resolve().then(() => done = true);");
  EXPECT_GT(host.job_pump_requests, 0);
  EXPECT_EQ(run("done"), "false");
  EXPECT_FALSE(cx->run_jobs());
  EXPECT_EQ(run("done"), "true");
}

TEST_F(script_timers, AnimationFramesRunOnceAtTheNextFrame) {
  run("var frames = []; requestAnimationFrame(t => { frames.push(typeof t); requestAnimationFrame(() => "
      "frames.push('next')); });"
      "var dropped = requestAnimationFrame(() => frames.push('cancelled')); cancelAnimationFrame(dropped);");
  EXPECT_EQ(host.frame_requests, 1);
  EXPECT_EQ(cx->run_animation_frames(), 1);
  EXPECT_EQ(run("frames.join()"), "number");
  EXPECT_EQ(host.frame_requests, 2) << "a frame requested from a frame asks again";
  EXPECT_EQ(cx->run_animation_frames(), 1);
  EXPECT_EQ(run("frames.join()"), "number,next");
}

TEST_F(script_timers, ManyTimersFireInDueOrderAndClearOneByOne) {
  // A hundred thousand timers are set, a third of them cleared, the rest fired in the order they
  // fall due (those due together in the order they were set), within the script time limit.
  run("var fired = [], ids = [];"
      "for (var i = 0; i < 100000; i++) ids.push(setTimeout(n => fired.push(n), 16 + (i * 7919) % 1000, i));"
      "for (var i = 0; i < 100000; i += 3) clearTimeout(ids[i]);");
  ASSERT_EQ(run("ids.length"), "100000");
  EXPECT_EQ(host.timer_due, clock.now_100ns() + 16 * 10000) << "the host is asked for the earliest one";
  EXPECT_EQ(advance(500), 32333);  // delays up to 500 ms
  EXPECT_EQ(advance(600), 34333);
  EXPECT_EQ(cx->next_timer_due(), 0u);
  EXPECT_EQ(run("fired.length"), "66666");
  EXPECT_EQ(run("var bad = 0; for (var k = 1; k < fired.length; k++) {"
                "  var a = fired[k - 1], b = fired[k], da = (a * 7919) % 1000, db = (b * 7919) % 1000;"
                "  if (da > db || (da == db && a > b) || a % 3 == 0) bad++; } bad"),
            "0");
}

TEST_F(script_timers, PendingTimersAreFreedWithTheContext) {
  run("setTimeout(() => 0, 100, {big: new Array(1000)}); setInterval(() => 0, 50); requestAnimationFrame(() "
      "=> 0);");
  unload();  // the runtime would fail its own leak check if the callbacks were kept
  SUCCEED();
}

}  // namespace

namespace {

TEST_F(script_timers, JobsOfAGoneContextRunWithoutIt) {
  // A second context on the same runtime queues a job, then goes; pumping the runtime later must
  // not reach the dead context.
  auto other = tool::handle<qjs::context>(new qjs::context(nullptr, &host));
  ASSERT_TRUE(
      other->eval(tool::chars("Promise.resolve().then(() => setTimeout(() => 0, 10))"), tool::chars("o.js")));
  other = nullptr;
  cx->run_jobs();
  EXPECT_EQ(run("'alive'"), "alive");
}

}  // namespace
