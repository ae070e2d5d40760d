// Swipes and pans: quick strokes over an axis that does not scroll post a swipe (176) with the
// direction, pans scroll an axis that does, and a released pan flings on; mouse emulation for
// "swipe".
#include "controls_fixture.h"
#include "controls/swipe.h"
#include "dom/layout_data.h"
#include "dom/scrollbar.h"
#include "view/scroll_animator.h"

namespace controls_test {
namespace {

using html::behavior::swipe_ctl;
using html::behavior::swipe_touch_ctl;
using strings = std::vector<std::string>;

class Swipe : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    v->now = &now;
  }
  // A swipe element with the given bars and a large content to scroll in.
  swipe_touch_ctl* swipe(const char* name, bool hbar, bool vbar) {
    el = make(html::TAG_DIV, name, {{"id", u"sw"}});
    el->layout = new html::layout_data();
    el->set_box_size({100, 100});
    el->layout->scroll_width = el->layout->scroll_height = 1000;
    // Laid out already: starting a fling does not measure it again.
    el->layout->measured = 1;
    el->flags |= html::element_flags::MEASURED | html::element_flags::LAYOUT_VALID;
    if (hbar) el->layout->horizontal_scrollbar = new html::scrollbar(false, false);
    if (vbar) el->layout->vertical_scrollbar = new html::scrollbar(true, false);
    return static_cast<swipe_touch_ctl*>(el->behaviors.ptr());
  }
  bool gesture(swipe_touch_ctl* c, uint32_t code, uint32_t flags, gool::point p = {0, 0}) {
    tool::handle<html::event_gesture> g(new html::event_gesture(el, code));
    g->flags = flags;
    g->pos = p;
    bool handled = c->on_gesture(v, el, g);
    last_flags = g->flags;
    return handled;
  }
  // A pan through the points, `gap` ms apart.
  void pan(swipe_touch_ctl* c, std::initializer_list<gool::point> points, uint32_t gap) {
    auto it = points.begin();
    gesture(c, 1, 0, *it);
    gesture(c, 4, 1, *it);
    for (++it; it != points.end(); ++it) {
      now += gap;
      gesture(c, 4, 0, *it);
    }
  }
  void mouse_at(swipe_touch_ctl* c, uint32_t code, uint32_t buttons, gool::point p) {
    tool::handle<html::event_mouse> m(new html::event_mouse(el, p, buttons, 0));
    m->code = code;
    EXPECT_FALSE(c->on_mouse(v, el, m)) << "swipe never consumes the mouse";
  }

  uint32_t now = 1000;
  uint32_t last_flags = 0;
  html::element* el = nullptr;
};

TEST_F(Swipe, QuickStrokesReportTheirDirection) {
  struct {
    std::initializer_list<gool::point> points;
    uint32_t gap;
    const char* expected;
  } cases[] = {
      {{{100, 50}, {80, 50}, {60, 51}, {40, 50}, {20, 50}}, 20, "176/4 sw"},   // left
      {{{20, 50}, {40, 50}, {60, 49}, {80, 50}, {100, 50}}, 20, "176/6 sw"},   // right
      {{{50, 100}, {50, 80}, {50, 60}, {51, 40}, {50, 20}}, 20, "176/8 sw"},   // up
      {{{50, 20}, {50, 40}, {50, 60}, {50, 80}, {50, 100}}, 20, "176/2 sw"},   // down
      {{{100, 50}, {80, 50}, {60, 50}, {40, 50}}, 20, ""},                     // three samples only
      {{{50, 20}, {50, 40}, {50, 60}, {50, 80}, {50, 100}}, 300, ""},          // too slow vertically
      {{{100, 50}, {80, 50}, {60, 50}, {40, 50}, {20, 50}}, 900, ""},          // too slow
      {{{100, 50}, {90, 40}, {80, 30}, {70, 20}, {60, 10}}, 20, ""},           // diagonal
  };
  for (auto& c : cases) {
    swipe_touch_ctl* s = swipe("swipe-touch", false, false);
    pan(s, c.points, c.gap);
    strings got = v->take();
    EXPECT_EQ(got.empty() ? "" : got[0], c.expected) << c.points.begin()->x << "," << c.gap;
    EXPECT_LE(got.size(), 1u) << "one swipe per pan";
    gesture(s, 4, 4);
    EXPECT_FALSE(s->fling) << "no fling after a swipe or without motion";
  }
}

TEST_F(Swipe, PansScrollAndFlingOn) {
  swipe_touch_ctl* s = swipe("swipe-touch", false, true);
  EXPECT_TRUE(gesture(s, 0, 0));
  EXPECT_EQ(last_flags, 0x403Cu);
  EXPECT_TRUE(s->gestures_used);
  // Up the screen: the content scrolls down by the finger's movement; no swipe on a scrolling axis.
  pan(s, {{50, 300}, {50, 280}, {50, 250}, {50, 200}, {50, 100}}, 10);
  EXPECT_EQ(el->scroll_position(), gool::point(0, 200));
  EXPECT_TRUE(v->take().empty());
  gesture(s, 4, 4);
  ASSERT_TRUE(s->fling);
  EXPECT_EQ(s->fling->mode, html::scroll_animator::KINETIC);
  EXPECT_FLOAT_EQ(s->fling->velocity_y, 3.0f) << "limited to 3 px/ms";
  EXPECT_FLOAT_EQ(s->fling->velocity_x, 0.0f);
  // The animation's end lets the fling go.
  tool::handle<html::event_behavior> end(new html::event_behavior(el, el, 160, 0));
  s->on_event(v, el, end);
  EXPECT_FALSE(s->fling);
  // A sideways move does not scroll a vertical-only element; no samples, nothing happens.
  swipe_touch_ctl* idle = swipe("swipe-touch", false, true);
  EXPECT_TRUE(gesture(idle, 4, 0, {10, 10}));
  gesture(idle, 4, 4);
  EXPECT_FALSE(idle->fling);
  EXPECT_FALSE(gesture(idle, 7, 0)) << "other gestures are not taken";
}

TEST_F(Swipe, MouseDragsPanLikeAFinger) {
  swipe_touch_ctl* s = swipe("swipe", true, false);
  mouse_at(s, 4, 1, {300, 10});
  for (int x : {280, 260, 240, 200}) {
    now += 10;
    mouse_at(s, 2, 1, {x, 10});
  }
  EXPECT_EQ(el->scroll_position(), gool::point(100, 0));
  now += 10;
  mouse_at(s, 3, 1, {200, 10});
  EXPECT_TRUE(s->fling) << "released while moving: it flings";
  EXPECT_EQ(v->take(), strings{"160/1 sw"}) << "the fling's start, and no swipe on a scrolling axis";
  // A horizontal stroke over an element that does not scroll sideways is a swipe.
  swipe_touch_ctl* w = swipe("swipe", false, false);
  mouse_at(w, 4, 1, {200, 10});
  for (int x : {180, 160, 140, 120}) {
    now += 10;
    mouse_at(w, 2, 1, {x, 10});
  }
  mouse_at(w, 3, 1, {120, 10});
  EXPECT_EQ(v->take(), strings{"176/4 sw"});
  // Once gestures are in use, the mouse is left alone; moves without a press do nothing.
  swipe_touch_ctl* g = swipe("swipe", true, false);
  mouse_at(g, 2, 1, {50, 10});
  gesture(g, 0, 0);
  mouse_at(g, 4, 1, {300, 10});
  mouse_at(g, 2, 1, {100, 10});
  EXPECT_EQ(el->scroll_position(), gool::point(0, 0));
  // Removed in the middle of a pan: nothing breaks.
  swipe_touch_ctl* gone = swipe("swipe", true, false);
  tool::handle<swipe_touch_ctl> keep(gone);
  mouse_at(gone, 4, 1, {300, 10});
  el->detach_all_behaviors(v);
  mouse_at(gone, 2, 1, {200, 10});
  mouse_at(gone, 3, 1, {200, 10});
}

}  // namespace
}  // namespace controls_test
