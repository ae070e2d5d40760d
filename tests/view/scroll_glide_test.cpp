// Animated scrolls glide on the view's tick: a third of the remaining distance per 16 ms at 96 dpi,
// a late tick a bigger share, a new target redirects the running glide, the end of the range ends
// it; each run is framed by one start and one end event.
#include <vector>

#include "view/element_scrolling.h"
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

}  // namespace
}  // namespace view_test
