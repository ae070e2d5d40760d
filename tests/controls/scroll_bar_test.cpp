// The stand-alone scroll bar: its first range, the position that values() sets (clamped unless
// overscroll), and its value.
#include "controls_fixture.h"
#include "controls/scroll_bar.h"

namespace controls_test {
namespace {

class ScrollBar : public ControlsTest {};

TEST_F(ScrollBar, ValuesClampUnlessOverscroll) {
  html::element* el = make(html::TAG_DIV, "scroll-bar", {{"type", u"VScrollbar"}});
  tool::handle<html::behavior::scrollbar_ctl> sb(static_cast<html::behavior::scrollbar_ctl*>(el->behaviors.ptr()));
  ASSERT_TRUE(sb->bar);
  EXPECT_FALSE(sb->bar->vertical) << "only the exact spelling is vertical";
  EXPECT_EQ(sb->bar->minimum, 0);
  EXPECT_EQ(sb->bar->maximum, 100);
  EXPECT_EQ(sb->bar->page, 25);
  EXPECT_EQ(sb->bar->step, 10);
  EXPECT_EQ(sb->bar->effective_position(), 0);
  EXPECT_TRUE(sb->values(500, 0, 100, 10, 1));
  EXPECT_EQ(sb->bar->effective_position(), 90);
  sb->overscroll = true;
  EXPECT_TRUE(sb->values(500, 0, 100, 10, 1));
  EXPECT_EQ(sb->bar->effective_position(), 500);
  sb->set_value(v, el, tool::value(-7));
  tool::value out;
  sb->get_value(v, el, out);
  EXPECT_EQ(out.get_int(), 0);
  // A second attach changes nothing; after detach the script members answer false.
  EXPECT_TRUE(sb->attach(v, el));
  el->detach_all_behaviors(v);
  EXPECT_FALSE(sb->values(1, 0, 10, 1, 1));
}

// "sticky-scroll" is a registered name whose factory makes nothing: attaching it attaches nothing.
TEST_F(ScrollBar, StickyScrollIsKnownButMakesNoControl) {
  EXPECT_NE(html::behavior_registry::find(tool::chars("sticky-scroll")), nullptr);
  html::element* el = make(html::TAG_DIV, nullptr);
  EXPECT_FALSE(el->attach_behavior_by_name(v, tool::chars("sticky-scroll")));
  EXPECT_EQ(el->behaviors.ptr(), nullptr);
}

}  // namespace
}  // namespace controls_test
