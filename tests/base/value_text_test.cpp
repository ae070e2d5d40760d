/*
 * Checks both directions between text and tool::value: parse picks a type from the shape of the
 * text, and value_to_text writes a value out again. Most tests are tables run through one loop
 * that streams the input text into a failure, so the bad row can be found. Parsing is covered by
 * kind, by integer range, by text that has to remain a string and by dates. The last test chains
 * the two functions and expects the original text back.
 */
#include <gtest/gtest.h>
#include <string>
#include "base/utf.h"
#include "base/value.h"
#include "base/value_text.h"

namespace {

using tool::length_unit;
using tool::ustring;
using tool::value;
using tool::value_type;
using tool::wchars;

std::string utf8(const ustring& s) { return tool::u8::from_utf16(s()).c_str(); }

TEST(ValueTextParse, Kinds) {
  struct {
    const char16_t* text;
    value_type type;
    uint32_t unit;
    double number;  // get_double of the result, or the thousandths of a length
  } cases[] = {
      {u"42", tool::t_int, 0, 42},
      {u" -7 ", tool::t_int, 0, -7},
      {u"1.5", tool::t_float, 0, 1.5},
      {u"10px", tool::t_length, uint32_t(length_unit::px), 10000},
      {u"50%%", tool::t_length, uint32_t(length_unit::flex), 500},
      {u"50%", tool::t_length, uint32_t(length_unit::percent), 50000},
      {u"2*", tool::t_length, uint32_t(length_unit::flex), 2000},
      {u"10pxq", tool::t_length, uint32_t(length_unit::px), 10000},  // after the unit nothing is read
      {u"3vmin", tool::t_length, uint32_t(length_unit::vmin), 0},
      {u"2s", tool::t_duration, 0, 2},
      {u"250ms", tool::t_duration, 1, 0.25},
      {u"90deg", tool::t_angle, 1, 1.5707963},
      {u"0.5turn", tool::t_angle, 3, 3.14159265},
      {u"true", tool::t_bool, 0, 1},
      {u"false", tool::t_bool, 0, 0},
      {u"null", tool::t_null, 0, 0},
      {u"", tool::t_undefined, 0, 0},
  };
  for (const auto& c : cases) {
    value v = tool::parse(ustring(c.text));
    EXPECT_EQ(v.type(), c.type) << utf8(c.text);
    EXPECT_EQ(v.units(), c.unit) << utf8(c.text);
    // Lengths are compared in fixed point: "10px" is 10000 thousandths and "50%%" is 500, half a
    // flex unit. The other kinds go through get_double, which answers durations in seconds (250ms
    // is 0.25) and angles in radians.
    double n = v.is_length() ? v.thousandths() : v.get_double();
    EXPECT_NEAR(n, c.number, 1e-6) << utf8(c.text);
  }
}

// An int covers -2147483648 to 2147483647. One step below that, -2147483649, must move to big_int
// with its value intact, and the suffix n asks for a big_int even for 12.
TEST(ValueTextParse, IntegersNeverWrap) {
  struct {
    const char16_t* text;
    value_type type;
    int64_t n;
  } cases[] = {
      {u"2147483647", tool::t_int, 2147483647},
      {u"-2147483648", tool::t_int, -2147483648LL},
      {u"4000000000", tool::t_big_int, 4000000000LL},
      {u"-2147483649", tool::t_big_int, -2147483649LL},
      {u"12n", tool::t_big_int, 12},
      {u"9223372036854775807", tool::t_big_int, INT64_MAX},
  };
  for (const auto& c : cases) {
    value v = tool::parse(ustring(c.text));
    // A wrong type ends the test here, before an accessor meant for another kind is called.
    ASSERT_EQ(v.type(), c.type) << utf8(c.text);
    EXPECT_EQ(v.is_int() ? v.get_int() : v.big_int(), c.n) << utf8(c.text);
  }
  // Past 64 bits the digits read as a float.
  value huge = tool::parse(ustring(u"99999999999999999999"));
  ASSERT_TRUE(huge.is_float());
  EXPECT_DOUBLE_EQ(huge.get_double(), 1e20);
  // The same digits with a unit are still a length; just the type is checked, not the amount.
  EXPECT_TRUE(tool::parse(ustring(u"99999999999999999999px")).is_length());
}

TEST(ValueTextParse, TextStaysText) {
  // Near misses of other kinds: a keyword in the wrong case, an unknown unit, blanks alone, a sign
  // or point without digits, an exponent without digits.
  for (const char16_t* text : {u"True", u"12abc", u"   ", u"-", u".", u"10qq", u"1e"}) {
    ustring s(text);
    value v = tool::parse(s);
    ASSERT_TRUE(v.is_string()) << utf8(s);
    EXPECT_EQ(v.units(), uint32_t(tool::string_kind::plain));
    // The string result refers to the caller's block instead of a copy, so blanks such as "   "
    // come back untrimmed.
    EXPECT_TRUE(v.get_string().shares_block_with(s)) << utf8(s);
  }
}

TEST(ValueTextParse, Dates) {
  value d = tool::parse(ustring(u"2024-02-29"));
  ASSERT_TRUE(d.is_date());
  EXPECT_EQ(d.units(), 1u);
  EXPECT_EQ(utf8(tool::value_to_text(d)), "2024-02-29");
  value t = tool::parse(ustring(u"10:30"));
  ASSERT_TRUE(t.is_date());
  // The units tell what the text held: 1 for a date, 2 for a time of day. Four digits alone stay
  // an int.
  EXPECT_EQ(t.units(), 2u);
  EXPECT_TRUE(tool::parse(ustring(u"2024")).is_int());
}

TEST(ValueText, Write) {
  // The enum values point at this descriptor, so it is static and outlives them.
  static const tool::enum_descriptor::entry entries[] = {{3, u"three"}};
  static const tool::enum_descriptor three = {entries, 1};
  auto* f = new tool::function_value(ustring(u"calc"));
  // An undefined key marks a positional argument: it is written as plain 1, while the named ones
  // become by:0.5em and name:"two words".
  f->args[value()] = value(1);
  f->args[value(u"by")] = value::make_length(0.5, length_unit::em);
  f->args[value(u"name")] = value(u"two words");
  struct {
    value v;
    const char* text;
  } cases[] = {
      {value::make_null(), "null"},
      {value(false), "false"},
      {value::make_int(-12, 7), "-12"},
      {value(3.0), "3.0"},
      {value(0.1), "0.1"},
      {value(1.5), "1.5"},
      {value(-0.25), "-0.25"},
      {value::make_string(wchars(u"a.png"), tool::string_kind::url), "url(a.png)"},
      {value::make_string(wchars(u"p > a"), tool::string_kind::selector), "selector(p > a)"},
      {value::make_string(wchars(u"oops"), tool::string_kind::error), "oops"},
      {value::make_length(0.5, length_unit::em), "0.5em"},
      {value::make_length(-12.5, length_unit::px), "-12.5px"},
      {value::make_length(10.25, length_unit::width_percent), "width(10.25%)"},
      {value::make_length(3, length_unit::flex), "3*"},
      {value::make_keyword(tool::length_keyword::automatic), "auto"},
      {value::make_keyword(tool::length_keyword::smaller), "smaller"},
      {value::make_keyword(tool::length_keyword::system_border_3d_width), "system-border-3d-width"},
      {value::make_thousandths(17, length_unit::keyword), "{not a length unit}"},
      {value::make_thousandths(0, length_unit::number), "0"},
      {value::make_thousandths(5, length_unit::number), "{not a length unit}"},
      {value::make_duration(2), "2s"},
      {value::make_duration(1.5, 1), "1500ms"},
      {value::make_angle(3.14159265 / 4, 1), "45deg"},
      {value::make_angle(0.5), "0.5rad"},
      {value::make_enum(&three, 3), "three"},
      {value::make_enum(&three, 4), ""},
      {value::make_function(f), "calc(1,by:0.5em,name:\"two words\")"},
      {value(), "<none>"},
      {value::make_big_int(5), "<none>"},
      {value::make_range(1, 2), "<none>"},
  };
  // The second argument is the fallback for values without a text form, here undefined, big ints
  // and ranges. An enum number without an entry, 4, gives empty text and not the fallback.
  for (const auto& c : cases) EXPECT_EQ(utf8(tool::value_to_text(c.v, u"<none>")), c.text) << c.text;
  EXPECT_EQ(utf8(tool::value_to_text(value())), "");
  EXPECT_EQ(tool::to_string(value(u"\u00e9")), tool::string("\xc3\xa9"));
}

TEST(ValueText, ArraysAndMapsAreJson) {
  value a;
  // Pushing onto an undefined value turns it into an array, and set_prop below turns one into a
  // map.
  a.push(value(1));
  a.push(value(u"x"));
  EXPECT_EQ(utf8(tool::value_to_text(a)), "[1,\"x\"]");
  value m;
  m.set_prop("k", a);
  EXPECT_EQ(utf8(tool::value_to_text(m)), "{\r\n\t\"k\"\t:[1,\"x\"]}");
}

TEST(ValueText, RoundTrip) {
  const char16_t* texts[] = {u"42",     u"-7", u"1.5",    u"3.0",   u"10px",       u"0.5em",
                             u"-0.5in", u"2s", u"1500ms", u"45deg", u"2024-02-29", u"10:30"};
  for (const char16_t* text : texts) {
    value v = tool::parse(ustring(text));
    // The unit has to survive as well as the amount: "1500ms" must not return as "1.5s", nor "3.0"
    // as "3".
    EXPECT_EQ(utf8(tool::value_to_text(v)), utf8(ustring(text))) << utf8(ustring(text));
  }
}

}  // namespace
