// The marquee: configuration from attributes, the pointer's zones (speed and direction), and the
// passes of each style ending the run after the play count.
#include "controls_fixture.h"
#include "controls/marquee.h"
#include "dom/layout_data.h"

namespace controls_test {
namespace {

using html::behavior::marquee_ctl;

class Marquee : public ControlsTest {
 protected:
  marquee_ctl* marquee(std::initializer_list<std::pair<const char*, const char16_t*>> attrs, gool::size box = {10, 10}) {
    html::element* el = make(html::TAG_DIV, "marquee", attrs);
    el->layout = new html::layout_data();
    el->set_box_size(box);
    last = el;
    return static_cast<marquee_ctl*>(el->behaviors.ptr());
  }
  void move(marquee_ctl* m, int32_t x, int32_t y) {
    tool::handle<html::event_mouse> e(new html::event_mouse(last, {x, y}, 0, 0));
    e->code = 2;
    m->on_mouse(v, last, e);
  }
  // Steps until the run ends (at most `limit` steps); the number of steps taken.
  int run(marquee_ctl* m, int limit = 1000) {
    int steps = 0;
    while (steps < limit && m->step(v, last) != 0) ++steps;
    return steps;
  }
  html::element* last = nullptr;
};

TEST_F(Marquee, ReadsItsParameters) {
  marquee_ctl* plain = marquee({});
  EXPECT_TRUE(plain->horizontal) << "without overflow-y the marquee runs horizontally";
  EXPECT_TRUE(plain->forward);
  EXPECT_EQ(plain->speed, 2);
  EXPECT_EQ(plain->play_count, marquee_ctl::UNDEFINED);
  EXPECT_EQ(plain->style, marquee_ctl::UNDEFINED);

  marquee_ctl* set = marquee({{"marquee", u"vertical"},
                              {"marquee-direction", u"reverse"},
                              {"marquee-speed", u"fast"},
                              {"marquee-play-count", u"3"},
                              {"marquee-style", u"alternate"}});
  EXPECT_FALSE(set->horizontal);
  EXPECT_FALSE(set->forward);
  EXPECT_EQ(set->speed, 3);
  EXPECT_EQ(set->play_count, 3);
  EXPECT_EQ(set->style, marquee_ctl::ALTERNATE);

  marquee_ctl* odd = marquee({{"marquee-speed", u"warp"}, {"marquee-play-count", u"lots"}, {"marquee-style", u"?"}});
  EXPECT_EQ(odd->speed, 2) << "an unknown speed runs at normal speed";
  EXPECT_EQ(odd->play_count, 0) << "a count that is no number plays nothing";
  EXPECT_EQ(odd->style, marquee_ctl::UNDEFINED);
  EXPECT_EQ(marquee({{"marquee-play-count", u"infinite"}})->play_count, marquee_ctl::UNDEFINED);
}

TEST_F(Marquee, PointerZonesSteerIt) {
  struct {
    int32_t x;
    int32_t speed, direction;
  } cases[] = {
      {0, 3, 0},  {12, 3, 0}, {13, 2, 0}, {30, 1, 0}, {40, 0, 0}, {62, 0, 0},
      {63, 1, 1}, {80, 2, 1}, {99, 3, 1}, {100, 0, 1}, {-5, 0, 1},
  };
  marquee_ctl* m = marquee({}, {100, 20});
  for (auto& c : cases) {
    move(m, c.x, 5);
    EXPECT_EQ(m->hover_speed, c.speed) << c.x;
    EXPECT_EQ(m->hover_direction, c.direction) << c.x;
  }
  // Leaving forgets the pointer's choice.
  tool::handle<html::event_mouse> leave(new html::event_mouse(last, {0, 0}, 0, 0));
  leave->code = 1 | html::HANDLED;
  m->on_mouse(v, last, leave);
  EXPECT_EQ(m->hover_speed, marquee_ctl::UNDEFINED);
  EXPECT_EQ(m->hover_direction, marquee_ctl::NO_DIRECTION);

  // An element without width has no zones: the pointer pauses it (no division by zero).
  marquee_ctl* empty = marquee({}, {0, 0});
  move(empty, 3, 3);
  EXPECT_EQ(empty->hover_speed, 0);
  EXPECT_EQ(empty->step(v, last), 48u) << "paused: it waits and moves nothing";
  EXPECT_EQ(last->scroll_position().x, 0);
}

// With no content beyond the box (content width 0) and a 10 px box: a scroll pass runs from -10 to
// just past 0, a slide pass from -10 to past -10 (content less box), an alternating one turns at
// the ends.
TEST_F(Marquee, PlayCountEndsTheRun) {
  struct {
    const char16_t* style;
    const char16_t* direction;
    int steps;
  } cases[] = {
      {u"scroll", u"forward", 11},   // past 0 at once, then -10 up to 0 again
      {u"slide", u"forward", 1},     // the end (-10) is already behind: each step is a pass
      {u"alternate", u"forward", 2}, // turns at once, then back below 0
      {u"scroll", u"reverse", 21},   // 0 down below -10, then from 0 again
  };
  for (auto& c : cases) {
    marquee_ctl* m = marquee({{"marquee-play-count", u"2"}, {"marquee-style", c.style}, {"marquee-direction", c.direction}});
    EXPECT_EQ(run(m), c.steps) << tool::ustring_to_utf8(c.style).c_str();
    EXPECT_EQ(m->passes, 2);
  }
  // The pointer keeps it going past the count; a middle zone pauses it.
  marquee_ctl* held = marquee({{"marquee-play-count", u"1"}}, {80, 10});
  move(held, 75, 5);
  EXPECT_GT(run(held, 200), 199);
  move(held, 40, 5);
  int32_t x = last->scroll_position().x;
  EXPECT_EQ(held->step(v, last), 48u);
  EXPECT_EQ(last->scroll_position().x, x);
}

TEST_F(Marquee, DetachResetsTheScrollPosition) {
  marquee_ctl* m = marquee({});
  tool::handle<marquee_ctl> keep(m);
  m->step(v, last);
  EXPECT_NE(last->scroll_position().x, 0);
  last->detach_all_behaviors(v);
  EXPECT_EQ(last->scroll_position().x, 0);
  EXPECT_EQ(m->step(v, last), 0u) << "a detached marquee stops";
}

}  // namespace
}  // namespace controls_test
