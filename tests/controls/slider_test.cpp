// Slider values: the range fix-up, integer and float stepping, keys and their events, the knob and
// the buddy that show the value, the calls by name and non-numeric attributes.
#include "controls_fixture.h"
#include "base/value_text.h"
#include "controls/slider.h"

namespace controls_test {
namespace {

using strings = std::vector<std::string>;

class Slider : public ControlsTest {
 protected:
  html::behavior::slider_ctl* slider(std::initializer_list<std::pair<const char*, const char16_t*>> attrs) {
    html::element* el = make(html::TAG_INPUT, "slider", attrs);
    last = el;
    return static_cast<html::behavior::slider_ctl*>(el->behaviors.ptr());
  }
  std::string value_of(html::behavior::slider_ctl* s) {
    tool::value out;
    s->get_value(v, last, out);
    return tool::ustring_to_utf8(tool::value_to_text(out)()).c_str();
  }
  html::element* last = nullptr;
};

TEST_F(Slider, ValuesFollowRangeAndStep) {
  struct {
    std::initializer_list<std::pair<const char*, const char16_t*>> attrs;
    double set;
    const char* expected;
  } cases[] = {
      {{{"step", u"10"}}, 14, "10"},
      {{{"step", u"10"}}, 15, "10"},
      {{{"step", u"10"}}, 16, "20"},
      {{{"step", u"10"}, {"min", u"3"}, {"max", u"100"}}, 14, "10"},
      {{{"min", u"0"}, {"max", u"5"}, {"step", u"10"}}, 3, "5"},
      {{{"min", u"0"}, {"max", u"5"}, {"step", u"10"}}, 2, "0"},
      {{{"step", u"0.5"}}, 1.26, "1.5"},
      {{{"step", u"0.5"}}, 1.24, "1.0"},
      {{}, 1000, "100"},
      {{{"min", u"abc"}, {"max", u"x"}, {"step", u"?"}}, 42, "42"},
      {{{"min", u"50"}, {"max", u"10"}}, 5, "10"},
      {{{"min", u"50"}, {"max", u"10"}}, 70, "50"},
  };
  for (auto& c : cases) {
    html::behavior::slider_ctl* s = slider(c.attrs);
    s->set_value(v, last, tool::value(c.set));
    EXPECT_EQ(value_of(s), c.expected) << c.set;
  }
  html::behavior::slider_ctl* plain = slider({});
  EXPECT_EQ(plain->min, 0);
  EXPECT_EQ(plain->max, 100);
  EXPECT_FALSE(plain->float_mode);
  EXPECT_EQ(value_of(plain), "0");
  html::behavior::slider_ctl* reversed = slider({{"min", u"50"}, {"max", u"10"}});
  EXPECT_EQ(reversed->min, 10);
  EXPECT_EQ(reversed->max, 50);
  EXPECT_TRUE(reversed->inverted);
}

TEST_F(Slider, KnobBuddyAndKeys) {
  html::element* buddy = make(html::TAG_SPAN, nullptr, {{"id", u"shown"}});
  html::behavior::slider_ctl* s = slider({{"id", u"s"}, {"max", u"60"}, {"step", u"1"}, {"value", u"30"}, {"buddy", u"shown"}});
  html::element* knob = last->first_element_child();
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(knob->tag, uint32_t(html::TAG_BUTTON));
  EXPECT_EQ(knob->attributes.find(html::ATTR_VALUE), tool::ustring(u"30"));
  EXPECT_EQ(buddy->text_content(), tool::ustring(u"30"));
  v->take();
  tool::handle<html::event_key> k(new html::event_key(last, 0));
  k->key = 266;  // PageUp moves a horizontal slider down by a page
  EXPECT_TRUE(s->on_key(v, last, k));
  EXPECT_EQ(value_of(s), "20");
  k->key = 263;  // ArrowLeft
  s->on_key(v, last, k);
  EXPECT_EQ(value_of(s), "19");
  k->key = 265;  // ArrowUp: not for a horizontal slider
  EXPECT_FALSE(s->on_key(v, last, k));
  k->key = 263;
  k->key_state = 0x1;  // Ctrl
  EXPECT_FALSE(s->on_key(v, last, k));
  strings posted;
  for (const std::string& line : v->take())
    if (line.back() == 's') posted.push_back(line);
  EXPECT_EQ(posted, (strings{"2/1 s", "0/1 s", "2/1 s", "0/1 s"}));
  EXPECT_EQ(buddy->text_content(), tool::ustring(u"19"));
  // Calls by name.
  tool::value result;
  tool::value range[] = {tool::value(0), tool::value(10), tool::value(5)};
  EXPECT_TRUE(s->on_script_call(v, last, tool::string("sliderRange"), 3, range, result));
  EXPECT_EQ(value_of(s), "10");
  EXPECT_TRUE(s->on_script_call(v, last, tool::string("sliderStep"), 0, nullptr, result));
  EXPECT_EQ(result.get_int(), 5);
  tool::value bad[] = {tool::value(tool::ustring(u"x")), tool::value(1)};
  EXPECT_FALSE(s->on_script_call(v, last, tool::string("sliderRange"), 2, bad, result));
  // A slider whose knob went ignores input.
  last->remove_all_children(nullptr);
  k->key_state = 0;
  EXPECT_FALSE(s->on_key(v, last, k));
}

// A slider taken off its element in the middle of a drag ends the drag and forgets the element.
TEST_F(Slider, DetachMidDragEndsTheDrag) {
  html::behavior::slider_ctl* raw = slider({{"id", u"s"}});
  tool::handle<html::behavior::slider_ctl> s(raw);
  v->under_pointer = last;
  tool::handle<html::event_mouse> down(new html::event_mouse(last, {5, 5}, 1, 0));
  down->code = 4;
  EXPECT_TRUE(s->on_mouse(v, last, down));
  EXPECT_TRUE(s->dragging);
  last->detach_all_behaviors(v);
  EXPECT_FALSE(s->dragging);
  EXPECT_EQ(s->self, nullptr);
}

}  // namespace
}  // namespace controls_test
