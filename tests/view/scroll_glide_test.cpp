// Animated scrolls glide on the view's tick: a third of the remaining distance per 16 ms at 96 dpi,
// a late tick a bigger share, a new target redirects the running glide, the end of the range ends
// it; each run is framed by one start and one end event.
#include <vector>

#include "view/element_scrolling.h"
#include "support/dom_fakes.h"
#include "view/scroll_animator.h"
#include "view_fixture.h"

namespace view_test {
namespace {

// A view that counts the scroll events its elements are offered.
class counting_view : public html::host_view {
 public:
  bool offer_scroll(html::element* el, html::event_scroll* e) override {
    if (e->code == html::SCROLL_ANIMATION_START) ++starts;
    if (e->code == html::SCROLL_ANIMATION_END) ++ends;
    return host_view::offer_scroll(el, e);
  }
  int starts = 0, ends = 0;
};

class ScrollGlideTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    events = new counting_view();
    replace_view(events.ptr());
    load_laid_out(
        "<html><body><div id=list style='width:100px;height:100px;overflow:auto'>"
        "<div style='height:1000px'></div></div></body></html>",
        400, 400);
    keep_fixture_styles();
    list = by_id("list");
  }
  // The tick after the clock moved on; answers how far the list moved.
  int32_t tick_after(uint64_t ms) {
    int32_t before = list->scroll_position().y;
    clock.advance(ms);
    view->on_animation_timer();
    return list->scroll_position().y - before;
  }
  html::element* list = nullptr;
  tool::handle<counting_view> events;
};

TEST_F(ScrollGlideTest, AGlideCoversAThirdOfTheRestPerFrame) {
  ASSERT_TRUE(view->scroll_to({0, 300}, list, 3, false, false));
  ASSERT_TRUE(html::find_scroll_animator(list));
  EXPECT_EQ(list->scroll_position().y, 0);
  std::vector<int32_t> steps;
  for (int i = 0; i < 20 && html::find_scroll_animator(list); ++i)
    if (int32_t d = tick_after(16)) steps.push_back(d);
  EXPECT_EQ(steps, (std::vector<int32_t>{100, 66, 44, 30, 20, 13, 9, 6, 4, 2, 2, 1, 1, 1, 1}));
  EXPECT_FALSE(html::find_scroll_animator(list));
  EXPECT_EQ(list->scroll_position().y, 300);
  EXPECT_EQ(events->starts, 1);
  EXPECT_EQ(events->ends, 1);
}

// A scroll changes no style: neither its steps nor its end restyle what it scrolled (a restyle of a
// scrolled document would resolve every style in it again).
TEST_F(ScrollGlideTest, AGlideRestylesNothing) {
  html::element* content = list->first_element_child();
  ASSERT_TRUE(content);
  int resolved = 0;
  auto restore = dom_test::resolve_hook;
  dom_test::resolve_hook = [&](html::element* e, html::view* v) {
    if (e == content || e == list) ++resolved;
    restore(e, v);
  };
  ASSERT_TRUE(view->scroll_to({0, 300}, list, 3, false, false));
  settle_animations();
  pump();
  view->update_now(false);
  dom_test::resolve_hook = restore;
  EXPECT_EQ(list->scroll_position().y, 300);
  EXPECT_EQ(events->ends, 1);
  EXPECT_EQ(resolved, 0);
}

TEST_F(ScrollGlideTest, LateTicksNewTargetsAndTheRangeEnd) {
  view->scroll_to({0, 300}, list, 3, false, false);
  EXPECT_EQ(tick_after(16), 100);
  EXPECT_EQ(tick_after(32), 133) << "a tick 32 ms late takes twice the share";
  // A second scroll redirects the glide, far beyond the range: it stops at the end.
  view->scroll_to({0, 5000}, list, 3, false, false);
  for (int i = 0; i < 100 && html::find_scroll_animator(list); ++i) tick_after(16);
  EXPECT_FALSE(html::find_scroll_animator(list));
  EXPECT_EQ(list->scroll_position().y, 900);
  EXPECT_EQ(events->starts, 1);
  EXPECT_EQ(events->ends, 1);
}

TEST_F(ScrollGlideTest, JumpingModesStopAGlide) {
  view->scroll_to({0, 300}, list, 3, false, false);
  tick_after(16);
  view->scroll_to({0, 50}, list, 2, false, false);
  EXPECT_FALSE(html::find_scroll_animator(list));
  EXPECT_EQ(list->scroll_position().y, 50);
}

// A kinetic run carries a drag's velocity on and slows by 0.95256 px/ms each second, ending with
// single-pixel steps at growing intervals; a run whose content stands at its origin ends at once
// (the run's reference point is the origin until a step moves it into the range). Each run starts
// on a freshly loaded list.
class KineticScrollTest : public ScrollGlideTest {
 protected:
  // A fresh list scrolled to `from`, flung at `velocity` px/ms down.
  html::scroll_animator* fling(int32_t from, float velocity) {
    load_laid_out(
        "<html><body><div id=list style='width:100px;height:100px;overflow:auto'>"
        "<div style='height:1000px'></div></div></body></html>",
        400, 400);
    keep_fixture_styles();
    list = by_id("list");
    list->set_scroll_position(view.ptr(), {0, from});
    events->starts = events->ends = 0;
    tool::handle<html::scroll_animator> run(new html::scroll_animator({0, 0}, html::scroll_animator::KINETIC));
    run->velocity_y = velocity;
    return view->start_animation_default_styles(list, run.ptr()) ? run.ptr() : nullptr;
  }
  // Ticks every millisecond until the run ends (at most `limit` ms): the moves with the time of each.
  std::vector<std::pair<uint64_t, int32_t>> run_out(uint64_t limit) {
    std::vector<std::pair<uint64_t, int32_t>> moves;
    for (uint64_t t = 1; t <= limit && html::find_scroll_animator(list); ++t)
      if (int32_t d = tick_after(1)) moves.push_back({t, d});
    return moves;
  }
};

TEST_F(KineticScrollTest, ARunDecaysIntoSinglePixelStepsAndEnds) {
  struct first_step_case {
    int32_t from;
    float velocity;
    int32_t first;  // the move of the step 16 ms after the start
  } cases[] = {{100, 2.0f, 31}, {500, -2.0f, -31}, {100, 0.5f, 7}, {100, 8.0f, 127}};
  for (const first_step_case& c : cases) {
    ASSERT_TRUE(fling(c.from, c.velocity)) << c.velocity;
    EXPECT_EQ(tick_after(16), c.first) << c.velocity;
    view->stop_animation(list, nullptr);
  }
  ASSERT_TRUE(fling(100, 0.5f));
  auto moves = run_out(3000);
  EXPECT_FALSE(html::find_scroll_animator(list)) << "the run ends when its speed is spent";
  ASSERT_GT(moves.size(), 4u);
  int32_t travelled = 0;
  for (const auto& m : moves) travelled += m.second;
  EXPECT_EQ(list->scroll_position().y, 100 + travelled);
  // The last moves are single pixels, each further apart than the one before.
  const size_t n = moves.size();
  for (size_t i = n - 3; i < n; ++i) EXPECT_EQ(moves[i].second, 1) << i;
  EXPECT_GT(moves[n - 1].first - moves[n - 2].first, moves[n - 2].first - moves[n - 3].first);
  EXPECT_EQ(events->starts, 1);
  EXPECT_EQ(events->ends, 1);
}

// A run stopped part-way leaves the list ready for the next one (a swipe flings again and again on
// one list): stopping queues a restyle of the list, which the next run's first step goes through.
TEST_F(KineticScrollTest, ARunAfterAStoppedOneMovesTheSameList) {
  ASSERT_TRUE(fling(100, 2.0f));
  EXPECT_EQ(tick_after(16), 31);
  view->stop_animation(list, nullptr);
  const int32_t at = list->scroll_position().y;
  for (float velocity : {2.0f, -2.0f}) {
    tool::handle<html::scroll_animator> again(new html::scroll_animator({0, 0}, html::scroll_animator::KINETIC));
    again->velocity_y = velocity;
    ASSERT_TRUE(view->start_animation_default_styles(list, again.ptr())) << velocity;
    EXPECT_EQ(tick_after(16), velocity > 0 ? 31 : -31) << velocity;
    EXPECT_TRUE(html::find_scroll_animator(list)) << velocity;
    view->stop_animation(list, nullptr);
  }
  EXPECT_EQ(list->scroll_position().y, at);
  EXPECT_EQ(events->starts, 3);
  EXPECT_EQ(events->ends, 3);
}

TEST_F(KineticScrollTest, ARunFromTheOriginEndsAtOnceAndTheRangeEndHoldsIt) {
  ASSERT_TRUE(fling(0, 8.0f));
  EXPECT_EQ(tick_after(16), 0);
  EXPECT_FALSE(html::find_scroll_animator(list));
  // Toward the end of the range the content stops there; the run ends once its speed is spent.
  ASSERT_TRUE(fling(850, 3.0f));
  run_out(10000);
  EXPECT_FALSE(html::find_scroll_animator(list));
  EXPECT_EQ(list->scroll_position().y, 900);
}

}  // namespace
}  // namespace view_test
