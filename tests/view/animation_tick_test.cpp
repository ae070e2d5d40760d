// The view's animation tick on the manual clock: starting links an animation into the element's
// chain and lists the element once per animation; the tick steps due animations at most once per
// 8 ms quantum; start and end events; hiding the window finishes what does not outlive it; a
// removed element or a destroyed view leaves nothing ticking.
#include <string>
#include <vector>

#include "dom/ports/animation.h"
#include "paint/script_animator.h"
#include "view_fixture.h"

namespace view_test {
namespace {

// An animation that answers a scripted start delay and steps, and logs what happens to it.
class scripted : public html::animation {
 public:
  scripted(std::string tag, std::vector<std::string>& log, uint32_t first, int steps, bool survives = false)
      : tag_(std::move(tag)), log_(log), first_(first), steps_(steps), survives_(survives) {}
  tool::chars name() const override { return tool::chars("scripted", 8); }
  bool stops_when_hidden(html::view*, html::element*) override { return !survives_; }
  uint32_t start(html::view*, html::element*, html::style_port*, html::style_port*) override { return first_; }
  uint32_t step(html::view*, html::element*, uint32_t now) override {
    log_.push_back(tag_ + "@" + std::to_string(now - start_time));
    return --steps_ > 0 ? 20 : 0;
  }
  void stop(html::view* v, html::element* el) override {
    log_.push_back(tag_ + " stop");
    animation::stop(v, el);
  }

 private:
  std::string tag_;
  std::vector<std::string>& log_;
  uint32_t first_;
  int steps_;
  bool survives_;
};

// Logs the animation events bubbling to the view.
class event_recorder : public html::ctl {
 public:
  bool on_event(html::view*, html::element*, html::event_behavior* e) override {
    if (e->is_sinking() || (e->type() != html::ANIMATION && e->type() != 161)) return false;
    std::string data;
    for (char16_t c : e->data.get_string()()) data += char(c);
    log.push_back(std::to_string(e->type()) + "/" + std::to_string(e->reason()) + ":" + data);
    return false;
  }
  std::vector<std::string> log;
};

class AnimationTickTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    load("<html><body><div id=a></div><div id=b></div></body></html>");
    rec = new event_recorder();
    view->attach_ctl(rec.ptr());
  }
  int occurrences(html::element* el) {
    int n = 0;
    for (auto& e : view->animating_elements()) n += e.ptr() == el;
    return n;
  }
  // The tick as the window's timer runs it, after the clock moved on.
  void tick_after(uint64_t ms) {
    clock.advance(ms);
    view->on_animation_timer();
  }
  std::vector<std::string> log;
  tool::handle<event_recorder> rec;
};

TEST_F(AnimationTickTest, StartWithNothingToDoPostsOnlyTheEndEvent) {
  html::element* a = by_id("a");
  tool::handle<scripted> s(new scripted("s", log, 0, 1));
  EXPECT_FALSE(view->start_animation(a, s.ptr(), nullptr, nullptr));
  EXPECT_FALSE(a->animations);
  EXPECT_FALSE(a->state & html::state_bits::ANIMATING);
  EXPECT_FALSE(view->has_animations());
  pump();
  EXPECT_EQ(rec->log, (std::vector<std::string>{"160/0:scripted"}));
  EXPECT_EQ(log, (std::vector<std::string>{"s stop"}));
}

TEST_F(AnimationTickTest, TwoAnimationsKeepTheElementListedUntilBothEnd) {
  html::element* a = by_id("a");
  tool::handle<scripted> one(new scripted("one", log, 16, 1)), two(new scripted("two", log, 16, 3));
  ASSERT_TRUE(view->start_animation(a, one.ptr(), nullptr, nullptr));
  ASSERT_TRUE(view->start_animation(a, two.ptr(), nullptr, nullptr));
  EXPECT_EQ(occurrences(a), 2);
  EXPECT_EQ(a->animations.ptr(), two.ptr());  // newest first
  EXPECT_TRUE(a->get_state(false) & html::state_bits::ANIMATING);
  EXPECT_GT(window.ticks_requested, 0);

  pump();
  EXPECT_EQ(rec->log, (std::vector<std::string>{"160/1:scripted", "160/1:scripted"}));

  tick_after(16);  // both step; "one" is done
  EXPECT_EQ(occurrences(a), 1);
  EXPECT_EQ(a->animations.ptr(), two.ptr());
  pump();
  tick_after(20);
  tick_after(20);  // "two" is done
  EXPECT_EQ(occurrences(a), 0);
  EXPECT_FALSE(view->has_animations());
  EXPECT_FALSE(a->animations);
  EXPECT_EQ(log, (std::vector<std::string>{"two@16", "one@16", "one stop", "two@36", "two@56", "two stop"}));
  pump();
  EXPECT_EQ(rec->log,
            (std::vector<std::string>{"160/1:scripted", "160/1:scripted", "160/0:scripted", "160/0:scripted"}));
}

TEST_F(AnimationTickTest, OneStepPerQuantumAndEarlyStepsWithinTheSlack) {
  html::element* a = by_id("a");
  // Align the clock with the start of a quantum so that the cases below read plainly.
  clock.advance(8 - view->current_time() % 8);
  tool::handle<scripted> s(new scripted("s", log, 17, 10));
  ASSERT_TRUE(view->start_animation(a, s.ptr(), nullptr, nullptr));  // due at +17
  tick_after(8);                                                     // +8: 9 ms early, not stepped
  EXPECT_TRUE(log.empty());
  int asked = window.ticks_requested;
  tick_after(1);  // +9, the same quantum: nothing steps, another tick is asked for
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(window.ticks_requested, asked + 1);
  tick_after(7);  // +16: due in 1 ms, within the slack
  EXPECT_EQ(log, (std::vector<std::string>{"s@16"}));
  tick_after(4);  // +20, the same quantum as +16
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(AnimationTickTest, StoppingSeveralPostsTheirEndEventsOldestFirst) {
  html::element* a = by_id("a");
  tool::handle<scripted> one(new scripted("one", log, 16, 5)), two(new scripted("two", log, 16, 5));
  view->start_animation(a, one.ptr(), nullptr, nullptr);
  view->start_animation(a, two.ptr(), nullptr, nullptr);
  pump();
  rec->log.clear();
  view->stop_animation(a, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"one stop", "two stop"}));
  EXPECT_FALSE(a->animations);
  EXPECT_EQ(a->used_style.ptr(), a->computed_style.ptr());
  tick_after(16);  // the element's second listing goes with the next tick
  EXPECT_FALSE(view->has_animations());
}

TEST_F(AnimationTickTest, HidingFinishesWhatDoesNotOutliveItAndShowingResumes) {
  html::element* a = by_id("a");
  tool::handle<scripted> fleeting(new scripted("fleeting", log, 16, 50)),
      lasting(new scripted("lasting", log, 16, 50, true));
  view->start_animation(a, fleeting.ptr(), nullptr, nullptr);
  view->start_animation(a, lasting.ptr(), nullptr, nullptr);
  tick_after(16);
  log.clear();
  window.shown = false;
  tick_after(16);
  EXPECT_EQ(log, (std::vector<std::string>{"fleeting stop"}));
  EXPECT_EQ(a->animations.ptr(), lasting.ptr());
  tick_after(16);  // hidden: nothing steps
  EXPECT_EQ(log.size(), 1u);
  window.shown = true;
  tick_after(16);
  EXPECT_EQ(log, (std::vector<std::string>{"fleeting stop", "lasting@64"}));
}

TEST_F(AnimationTickTest, AMinimisedWindowStartsNothing) {
  window.minimised = true;
  tool::handle<scripted> s(new scripted("s", log, 16, 5));
  EXPECT_FALSE(view->start_animation(by_id("a"), s.ptr(), nullptr, nullptr));
  EXPECT_FALSE(view->has_animations());
  EXPECT_TRUE(log.empty());
}

TEST_F(AnimationTickTest, RemovedElementsAndDestroyedViewsLeaveNothingTicking) {
  html::element* a = by_id("a");
  tool::handle<html::element> b = by_id("b");
  tool::handle<scripted> s(new scripted("s", log, 16, 1000)), t(new scripted("t", log, 16, 1000));
  view->start_animation(a, s.ptr(), nullptr, nullptr);
  view->start_animation(b.ptr(), t.ptr(), nullptr, nullptr);
  b->detach(0, view);
  tick_after(16);
  EXPECT_EQ(occurrences(b.ptr()), 0);
  EXPECT_FALSE(b->animations);
  EXPECT_EQ(occurrences(a), 1);
  view->on_destroy();
  EXPECT_FALSE(view->has_animations());
  EXPECT_FALSE(a->animations);
  EXPECT_EQ(log.back(), "s stop");
}

// A script's callback: logs the progress it is given and answers as told.
class progress_log : public html::animation_callback {
 public:
  explicit progress_log(int answers) : answers_(answers) {}
  bool call(html::view*, html::element*, double p) override {
    seen.push_back(p);
    return --answers_ > 0;
  }
  std::vector<double> seen;

 private:
  int answers_;
};

TEST_F(AnimationTickTest, ScriptAnimatorsStepAtTheirFrameRateAndEndOnTheirCallback) {
  html::element* a = by_id("a");
  clock.advance(8 - view->current_time() % 8);
  tool::handle<progress_log> cb(new progress_log(1000));
  tool::handle<html::script_animator> s(new html::script_animator());
  s->callback = cb.ptr();
  s->duration = 1000;
  s->frame_interval = html::script_animator::interval_for_fps(30);
  ASSERT_TRUE(view->start_animation(a, s.ptr(), nullptr, nullptr));
  EXPECT_EQ(s->due_time - s->start_time, 33u);
  for (int i = 0; i < 100 && a->animations; ++i) tick_after(33);
  ASSERT_FALSE(cb->seen.empty());
  EXPECT_EQ(cb->seen.front(), 0.0);
  EXPECT_NEAR(cb->seen[1], 0.033, 1e-6);
  EXPECT_EQ(cb->seen.back(), 1.0) << "the last call gets the end";
  EXPECT_EQ(cb->seen.size(), 32u);

  // Without a duration the progress stays 0; a callback that declines at once starts nothing.
  tool::handle<progress_log> open(new progress_log(3)), no(new progress_log(0));
  tool::handle<html::script_animator> endless(new html::script_animator()), refused(new html::script_animator());
  endless->callback = open.ptr();
  refused->callback = no.ptr();
  EXPECT_FALSE(endless->stops_when_hidden(view.ptr(), a));
  ASSERT_TRUE(view->start_animation(a, endless.ptr(), nullptr, nullptr));
  for (int i = 0; i < 10 && a->animations; ++i) tick_after(16);
  EXPECT_EQ(open->seen, (std::vector<double>{0, 0, 0}));
  pump();
  rec->log.clear();
  EXPECT_FALSE(view->start_animation(a, refused.ptr(), nullptr, nullptr));
  pump();
  EXPECT_EQ(rec->log, (std::vector<std::string>{"160/0:script"}));
}

}  // namespace
}  // namespace view_test
