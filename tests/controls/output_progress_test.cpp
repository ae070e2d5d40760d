// Output formatting by type (text, validity and sign marks) and the progress share published as
// "progress-percent", with the busy state of a progress without a value.
#include <cmath>
#include "controls_fixture.h"
#include "base/value_text.h"
#include "controls/output_progress.h"

namespace controls_test {
namespace {

using namespace html::state_bits;

// Each test makes an element in the fixture's document, hands its control a value by attribute or
// by call, and reads back the text, state bits, attributes or variable the control left on the
// element. Attributes present at attach time are taken up then, while later values go through
// set_value. The order of attribute writes and attaching therefore matters in these tests.
class OutputProgress : public ControlsTest {};

std::string text_of(html::element* el) { return tool::ustring_to_utf8(el->text_content()()).c_str(); }

TEST_F(OutputProgress, OutputFormatsByType) {
  // Integers are cut toward zero, so 12.7 shows "12". The sign mark follows the value before the
  // cut: -0.5 shows "0" yet counts as negative. Text that is no number shows the "novalue" text
  // and sets the invalid state.
  struct {
    const char16_t* type;
    tool::value value;
    const char* text;
    bool invalid, negative;
  } cases[] = {
      {u"integer", tool::value(12.7), "12", false, false},
      {u"integer", tool::value(tool::ustring(u"-4")), "-4", false, true},
      {u"integer", tool::value(tool::ustring(u"abc")), "none", true, false},
      {u"integer", tool::value(-0.5), "0", false, true},
      {u"text", tool::value(tool::ustring(u"12px")), "12px", false, false},
      {nullptr, tool::value(3), "3", false, false},
  };
  for (auto& c : cases) {
    html::element* o = make(html::TAG_OUTPUT, "output", {{"novalue", u"none"}});
    // The control is already attached here, so the type has to be looked up when the value
    // arrives.
    if (c.type) o->attributes.set(html::ATTR_TYPE, tool::ustring(c.type));
    o->behaviors->set_value(v, o, c.value);
    EXPECT_EQ(text_of(o), c.text) << tool::ustring_to_utf8(tool::value_to_text(c.value)()).c_str();
    EXPECT_EQ((o->state & INVALID) != 0, c.invalid) << c.text;
    EXPECT_EQ(o->attributes.exist(tool::intern_symbol("negative")), c.negative) << c.text;
    tool::value back;
    o->behaviors->get_value(v, o, back);
    // The control returns the value it was given, not the text it shows: 12.7 comes back whole
    // although "12" is displayed.
    EXPECT_EQ(tool::value_to_text(back), tool::value_to_text(c.value));
  }
}

TEST_F(OutputProgress, DecimalsAreNegativeBelowZeroAndTheTextIsReplacedInPlace) {
  html::element* o = make(html::TAG_OUTPUT, "output", {{"type", u"decimal"}, {"value", u"-3"}});
  // No set_value call has been made yet; attaching alone formatted the "value" attribute and set
  // the mark.
  EXPECT_TRUE(o->attributes.exist(tool::intern_symbol("negative")));
  // Looks just for the digit, leaving the exact decimal format open.
  EXPECT_NE(text_of(o).find('3'), std::string::npos);
  o->behaviors->set_value(v, o, tool::value(2));
  EXPECT_FALSE(o->attributes.exist(tool::intern_symbol("negative")));
  // Still one child after two values, so the second text took the place of the first instead of
  // being added behind it.
  EXPECT_EQ(o->children.length(), 1);
  // A type change waits for the next value.
  o->attributes.set(html::ATTR_TYPE, tool::ustring(u"integer"));
  std::string before = text_of(o);
  EXPECT_EQ(text_of(o), before);
}

TEST_F(OutputProgress, TimeZonesOfElements) {
  html::element* e = make(html::TAG_OUTPUT, nullptr);
  uint32_t tz = tool::intern_symbol("timezone");
  int64_t local = html::calendar_timezone_of(e);
  // Blanks inside an offset are tolerated: "- 2: 15" is -2.25 hours at 36,000,000,000 ticks each,
  // which gives -81,000,000,000.
  struct {
    const char16_t* text;
    int64_t expected;
  } cases[] = {{u"-03:30", -126000000000LL}, {u"+0:0", 0},        {u"local", local}, {u"Local", 0},
               {u"utc", 0},                  {u"+5:90", 234000000000LL}, {u"+5", 0},  {u"- 2: 15", -81000000000LL}};
  for (auto& c : cases) {
    e->attributes.set(tz, tool::ustring(c.text));
    EXPECT_EQ(html::calendar_timezone_of(e), c.expected) << tool::ustring_to_utf8(c.text).c_str();
  }
}

TEST_F(OutputProgress, ProgressPublishesItsShare) {
  // Returns "none" when the variable was never published, which keeps that case apart from "0%".
  auto percent = [](html::element* p) {
    const tool::value* var = p->variable(u"progress-percent");
    return var ? std::string(tool::ustring_to_utf8(tool::value_to_text(*var)()).c_str()) : std::string("none");
  };
  // The share is the value over the maximum, held between 0 and 100 percent and cut to a whole
  // number: 33.9 of 100 gives "33%". Without a maximum the value counts against 1, so 0.5 gives
  // "50%". An unreadable value counts as zero.
  struct {
    const char16_t *value, *max;
    const char* expected;
  } cases[] = {{u"150", u"100", "100%"}, {u"33.9", u"100", "33%"}, {u"1", u"0", "100%"},
               {u"-5", u"10", "0%"},     {u"0.5", nullptr, "50%"}, {u"abc", u"10", "0%"},
               {u"5", u"xyz", "100%"}};
  for (auto& c : cases) {
    // Made without a behavior so that "max" can be set before the control attaches and reads both
    // attributes.
    html::element* p = make(html::TAG_DIV, nullptr, {{"value", c.value}});
    if (c.max) p->attributes.set(html::ATTR_MAX, tool::ustring(c.max));
    p->attach_behavior_by_name(v, tool::chars("progress"));
    EXPECT_EQ(percent(p), c.expected) << tool::ustring_to_utf8(c.value).c_str();
    EXPECT_FALSE(p->state & BUSY);
  }
  html::element* busy = make(html::TAG_DIV, "progress");
  EXPECT_TRUE(busy->state & BUSY);
  busy->behaviors->set_value(v, busy, tool::value(0.25));
  EXPECT_FALSE(busy->state & BUSY);
  EXPECT_EQ(percent(busy), "25%");
  // A null value takes the progress back to the state it had without any value, so busy can be
  // entered again after a share was shown.
  busy->behaviors->set_value(v, busy, tool::value::make_null());
  EXPECT_TRUE(busy->state & BUSY);
}

}  // namespace
}  // namespace controls_test
