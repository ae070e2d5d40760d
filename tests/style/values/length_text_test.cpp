/*
 * Checks the conversion of text and script values to lengths and back, starting from the number
 * reader that the length cases build on. A length is a unit with a 32-bit number that usually
 * holds thousandths, though keywords, font steps and some other forms keep it unscaled. Prefix
 * readers take the text by reference and move it past what they used, so lists can be read piece
 * by piece. Many cases sit at the edges: overflow, missing digits, unknown units and values that
 * must stay untouched.
 */
#include "style/values/length_text.h"
#include <gtest/gtest.h>
#include "base/utf.h"
#include <cfloat>
#include <climits>
#include <cmath>

namespace {

using html::length_triple;

tool::ustring u(const char16_t* s) { return tool::ustring(s); }

TEST(NumberPrefix, ReadsNumbersAndLeavesTheRest) {
  struct row {
    const char16_t* text;
    float expect;
    const char16_t* rest;
  };
  // When no digits are found the default, -7, is returned. "e5" is then left whole, but a lone "-"
  // is consumed. A point after a digit is taken in "3." and left in "1..2", where another point
  // follows. An exponent sign without digits, as in "2e", stays in the rest.
  const row rows[] = {
      {u"12.5e2px", 1250, u"px"}, {u"-.5", -0.5f, u""}, {u"1..2", 1, u"..2"},
      {u"e5", -7, u"e5"},         {u"3.", 3, u""},      {u"2e", 2, u"e"},
      {u"+4E-1x", 0.4f, u"x"},    {u"-", -7, u""},
  };
  for (const row& r : rows) {
    tool::wchars t(r.text);
    EXPECT_FLOAT_EQ(html::parse_number_prefix(t, -7), r.expect)
        << tool::ustring_to_utf8(tool::wchars(r.text)).c_str();
    EXPECT_TRUE(t == tool::wchars(r.rest)) << tool::ustring_to_utf8(tool::wchars(r.text)).c_str();
  }
}

// Exponents beyond the float range keep their sign instead of all turning into +infinity.
TEST(NumberPrefix, HugeAndTinyExponentsClampWithTheirSign) {
  tool::wchars tiny(u"1e-2000"), huge_neg(u"-1e2000"), huge(u"1e2000"), float_overflow(u"-1e300");
  EXPECT_EQ(html::parse_number_prefix(tiny, 9), 0.0f);
  // Overflow gives the largest finite float, never infinity, and underflow gives 0.
  EXPECT_EQ(html::parse_number_prefix(huge_neg, 9), -FLT_MAX);
  EXPECT_EQ(html::parse_number_prefix(huge, 9), FLT_MAX);
  EXPECT_EQ(html::parse_number_prefix(float_overflow, 9), -FLT_MAX);

  length_triple l;
  html::parse_length(l, u"-1e2000px", html::as_pixels);
  EXPECT_EQ(l.unit(), tool::px);
  // Scaling to thousandths would pass the 32-bit range, so the number stops at its limit and keeps
  // its sign.
  EXPECT_EQ(l.number(), INT32_MIN);
  html::parse_length(l, u"1e2000%", html::as_pixels);
  EXPECT_EQ(l.number(), INT32_MAX);
  html::parse_length(l, u"1e-2000em", html::as_pixels);
  EXPECT_EQ(l.unit(), tool::em);
  EXPECT_EQ(l.number(), 0);
  tool::wchars list(u"-1e40fr");
  // Flex weights read as a prefix are not scaled, but they are clamped to the same range.
  EXPECT_EQ(html::parse_length_prefix(list).number(), INT32_MIN);
}

TEST(ParseLength, UnitsSuffixesAndModes) {
  struct row {
    const char16_t* text;
    html::number_mode mode;
    uint32_t unit;
    int32_t number;
  };
  // A bare number takes its unit from the mode, and as_fraction reads 12 as 1200%, stored as
  // 1200000. A lone "*" is weight 1, "50%%" is half a weight, stored as 500, and "#" cuts 3.9 to
  // 3. Units are matched in lower case, so "10EM" falls back to px like any unknown unit. Words
  // hold their bare code, without scaling.
  const row rows[] = {
      {u"*", html::as_number, tool::flex, 1000},
      {u"2*", html::as_number, tool::flex, 2000},
      {u"50%%", html::as_number, tool::flex, 500},
      {u"150%%", html::as_number, tool::flex, 1500},
      {u"3#", html::as_number, tool::number, 3000},
      {u"3.9#", html::as_number, tool::number, 3000},
      {u"12", html::as_pixels, tool::ppx, 12000},
      {u"12", html::as_dips, tool::dip, 12000},
      {u"12", html::as_fraction, tool::percent, 1200000},
      {u"12", html::as_number, tool::number, 12000},
      {u"10EM", html::as_pixels, tool::px, 10000},
      {u"10foo", html::as_pixels, tool::px, 10000},
      {u"-px", html::as_pixels, tool::px, 0},
      {u"1.5em", html::as_pixels, tool::em, 1500},
      {u"50.5%", html::as_pixels, tool::percent, 50500},
      {u"2vmin", html::as_pixels, tool::vmin, 2000},
      {u"medium", html::as_pixels, tool::keyword, 5},
      {u"smaller", html::as_pixels, tool::font_step, -1},
      {u"window-frame-width", html::as_pixels, tool::keyword, 28},
  };
  for (const row& r : rows) {
    length_triple l;
    html::parse_length(l, r.text, r.mode);
    EXPECT_EQ(l.unit(), r.unit) << tool::ustring_to_utf8(tool::wchars(r.text)).c_str();
    EXPECT_EQ(l.number(), r.number) << tool::ustring_to_utf8(tool::wchars(r.text)).c_str();
  }
  length_triple l;
  html::parse_length(l, u"auto", html::as_pixels);
  // parse_length has no length for auto. The keyword reader below refuses it too and leaves its
  // output alone.
  EXPECT_TRUE(l.is_undefined());
  html::parse_length(l, u"5", html::number_mode(7));
  // A bare number with an unknown mode has no unit to take, so the result is undefined.
  EXPECT_TRUE(l.is_undefined());
  length_triple keep = length_triple::of(tool::px, 1);
  EXPECT_FALSE(html::length_keyword_from_text(keep, u"auto"));
  EXPECT_EQ(keep.number(), 1);
}

TEST(ParseLength, PrefixesInLists) {
  tool::wchars t(u"10px 2fr 50% 3");
  length_triple a = html::parse_length_prefix(t);
  EXPECT_EQ(a.unit(), tool::px);
  EXPECT_EQ(a.number(), 10000);
  // The reader stops right after the unit, so the space between items has to be skipped by hand
  // before the next read.
  t = t.sub(1);
  length_triple b = html::parse_length_prefix(t);
  EXPECT_EQ(b.unit(), tool::flex);
  EXPECT_EQ(b.number(), 2);  // flex weights read this way are not scaled
  t = t.sub(1);
  EXPECT_EQ(html::parse_length_prefix(t).number(), 50000);
  t = t.sub(1);
  length_triple d = html::parse_length_prefix(t);
  EXPECT_EQ(d.unit(), tool::number);
  EXPECT_TRUE(t.empty());
  tool::wchars word(u"px");
  EXPECT_TRUE(html::parse_length_prefix(word).is_undefined());
  // Without a number in front nothing is consumed, so a caller looping over a list must check for
  // undefined or it would never advance.
  EXPECT_EQ(word.length, 2u);
}

// A null name makes an unnamed argument, which is how positional arguments are told from named
// ones.
tool::value fn(const char16_t* name, std::initializer_list<std::pair<const char16_t*, tool::value>> args) {
  tool::value f = tool::value::make_function(new tool::function_value(tool::ustring(name)));
  for (auto& [k, v] : args) f.set_entry(k ? tool::value(k) : tool::value(), v);
  return f;
}

TEST(LengthFromValue, MarkersStringsFunctionsAndNumbers) {
  length_triple l;
  ASSERT_TRUE(html::length_from_value(l, html::make_marker(html::NONE_MARKER), html::as_pixels));
  // none becomes a keyword length with code 16, not a zero length.
  EXPECT_EQ(l.number(), 16);
  ASSERT_TRUE(html::length_from_value(l, tool::value(u"center"), html::as_pixels));
  EXPECT_EQ(l.unit(), tool::percent);
  EXPECT_EQ(l.number(), 50000);
  // A string value is looked up as a word, not parsed as a number with a unit, so "10px" is
  // refused here although parse_length would read it.
  EXPECT_FALSE(html::length_from_value(l, tool::value(u"10px"), html::as_pixels));
  EXPECT_EQ(l.number(), 50000);  // untouched

  tool::value px10 = tool::value::make_thousandths(10000, tool::px),
              px100 = tool::value::make_thousandths(100000, tool::px);
  // The first unnamed argument is the weight, 1 stored as 1000, and min and max set the bounds.
  ASSERT_TRUE(html::length_from_value(
      l, fn(u"fx", {{nullptr, tool::value(1)}, {u"min", px10}, {u"max", px100}}), html::as_pixels));
  EXPECT_EQ(l.unit(), tool::flex);
  EXPECT_EQ(l.number(), 1000);
  EXPECT_EQ(l.min_part().number(), 10000);
  EXPECT_EQ(l.max_part().number(), 100000);
  ASSERT_TRUE(
      html::length_from_value(l, fn(u"fx", {{nullptr, tool::value(1)}, {nullptr, px10}}), html::as_pixels));
  // A second unnamed argument is taken as the minimum, and a bound that was not given has unit 0.
  EXPECT_EQ(l.min_part().unit, tool::px);
  EXPECT_EQ(l.max_part().unit, 0u);
  // An argument name that is not known refuses the whole function.
  EXPECT_FALSE(
      html::length_from_value(l, fn(u"fx", {{nullptr, tool::value(1)}, {u"foo", px10}}), html::as_pixels));
  ASSERT_TRUE(html::length_from_value(
      l, fn(u"width", {{nullptr, tool::value::make_thousandths(50000, tool::percent)}}), html::as_pixels));
  EXPECT_EQ(l.unit(), tool::width_percent);
  EXPECT_EQ(l.number(), 50000);

  struct row {
    tool::value v;
    html::number_mode mode;
    uint32_t unit;
    int32_t number;
  };
  // Plain numbers are scaled to thousandths in the unit of the mode. As dips, 2.6 is rounded to 3
  // first, and 0.5 as a fraction is 50%. A value that already has a unit keeps its number
  // unscaled, so 7 em stays 7. In pixel mode a number becomes px, while the text "12" became ppx.
  const row rows[] = {
      {tool::value(2), html::as_number, tool::number, 2000},
      {tool::value(2), html::as_pixels, tool::px, 2000},
      {tool::value(2.6), html::as_dips, tool::dip, 3000},
      {tool::value(0.5), html::as_fraction, tool::percent, 50000},
      {tool::value::make_int(7, tool::em), html::as_pixels, tool::em, 7},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(html::length_from_value(l, r.v, r.mode));
    EXPECT_EQ(l.unit(), r.unit);
    EXPECT_EQ(l.number(), r.number);
  }
}

TEST(LengthText, WritesNumbersAndUnits) {
  struct row {
    uint32_t unit;
    int32_t number;
    const char16_t* text;
  };
  // Pixels keep their decimals but percentages are cut to whole numbers, so 50.5% is written as
  // "50%" and does not survive a round trip. Keywords without a word, font steps and unknown units
  // give empty text.
  const row rows[] = {
      {tool::px, 1500, u"1.5px"},
      {tool::px, 2000, u"2px"},
      {tool::percent, 50000, u"50%"},
      {tool::percent, 50500, u"50%"},
      {tool::keyword, 11, u"auto"},
      {tool::width_percent, 30000, u"width(30%)"},
      {tool::height_percent, 7000, u"height(7%)"},
      {tool::keyword, 25, u""},
      {tool::keyword, 99, u""},
      {tool::font_step, 1, u""},
      {tool::flex, 1000, u"1*"},
      {42, 1000, u""},
  };
  for (const row& r : rows)
    EXPECT_EQ(html::length_to_string(length_triple::of(r.unit, r.number)), u(r.text)) << r.unit;
  // width(30%) is written as a function value, and reading that back must give the same unit and
  // number.
  tool::value w = html::length_to_value(length_triple::of(tool::width_percent, 30000));
  ASSERT_TRUE(w.is_function());
  length_triple back;
  ASSERT_TRUE(html::length_from_value(back, w, html::as_pixels));
  EXPECT_EQ(back.unit(), tool::width_percent);
  EXPECT_EQ(back.number(), 30000);
}

TEST(IntegerAttributes, DecimalAndPercent) {
  int32_t n = 0;
  html::read_decimal_int(n, u"12a");
  // Any trailing character makes the whole text invalid. Invalid and empty text both give -32768,
  // overwriting the old number.
  EXPECT_EQ(n, -32768);
  html::read_decimal_int(n, u"12");
  EXPECT_EQ(n, 12);
  html::read_decimal_int(n, u"");
  EXPECT_EQ(n, -32768);
  html::read_int_or_percent(n, u"");
  // This reader marks empty text with INT32_MAX instead of -32768. It returns percentages as
  // negative numbers and ignores other suffixes.
  EXPECT_EQ(n, INT32_MAX);
  html::read_int_or_percent(n, u"40%");
  EXPECT_EQ(n, -40);
  html::read_int_or_percent(n, u"40px");
  EXPECT_EQ(n, 40);
  html::read_int_or_percent(n, u"99999999999");
  EXPECT_EQ(n, INT32_MAX);  // saturates instead of wrapping
}

}  // namespace
