/*
 * Feeds hand-built value terms to the style converters and checks the codes they write. The
 * converters under test mostly report success as a bool and write through reference arguments, so
 * several tests reuse the same outputs to see what a call resets or leaves alone. Small helpers at
 * the top build words, pixel lengths and a colour, and wrap a local array as a term list. Lengths
 * are compared in thousandths of a unit.
 */
#include "style/values/converters.h"
#include <gtest/gtest.h>
#include "dom/ports/style.h"
#include "style/values/keyword_values.h"
#include "style/values/length_text.h"

namespace {

// Builds a string of the plain_narrow kind, while the text rows in the font-weight table use the
// ordinary string constructor.
tool::value ident(const char16_t* w) {
  return tool::value::make_string(tool::wchars(w), tool::string_kind::plain_narrow);
}
tool::value px(int n) { return tool::value::make_thousandths(n * 1000, tool::px); }
tool::value red() { return tool::value::make_color(gool::color::rgb(255, 0, 0).v); }
// Taking the array by reference lets N be deduced, so the term count cannot drift from the array's
// size.
template <size_t N>
html::terms all(tool::value (&v)[N]) {
  return html::terms(v, N);
}

TEST(Converters, ColoursAndCurrentColour) {
  gool::color c;
  EXPECT_TRUE(html::try_color_from_value(c, html::make_marker(html::NONE_MARKER)));
  EXPECT_EQ(c.v, html::NONE_COLOR);
  EXPECT_TRUE(html::try_color_from_value(c, html::make_marker(html::INHERIT_MARKER)));
  EXPECT_EQ(c.v, gool::color::inherit_value);
  // A bare number is no colour and is refused.
  EXPECT_FALSE(html::try_color_from_value(c, tool::value(3)));
  tool::value f;
  // The current colour has two forms: a function value to be evaluated later, and a reserved code
  // in a gool::color.
  html::current_color_function(f);
  EXPECT_TRUE(f.is_function());
  html::current_color_value(c);
  EXPECT_EQ(c.v, html::CURRENT_COLOR);
}

TEST(Converters, FloatAndFontWeight) {
  tool::value out;
  // A refused word comes first; right is then stored as a code in the value's units, while a
  // number passes through unchanged.
  EXPECT_FALSE(html::parse_float(out, ident(u"center")));
  ASSERT_TRUE(html::parse_float(out, ident(u"right")));
  EXPECT_EQ(out.units(), 2u);
  ASSERT_TRUE(html::parse_float(out, tool::value(3)));
  EXPECT_TRUE(out == tool::value(3));

  struct row {
    tool::value v;
    bool ok;
    int32_t weight;
  };
  // Text must be digits to its end, so 600x, -5 and the empty string fail, and so does a number
  // with a fraction.
  const row rows[] = {
      {tool::value(u"600"), true, 600}, {tool::value(u"600x"), false, -1},
      {tool::value(600.5), false, -1},  {ident(u"bold"), true, 700},
      {tool::value(300), true, 300},    {html::make_marker(html::INHERIT_MARKER), true, html::INHERIT_VALUE},
      {tool::value(u"-5"), false, -1},  {tool::value(u""), false, -1},
  };
  for (const row& r : rows) {
    // Resetting w to -1 for each row lets the refused rows show that the output was not written.
    int32_t w = -1;
    EXPECT_EQ(html::parse_font_weight(w, r.v), r.ok);
    EXPECT_EQ(w, r.weight);
  }
}

TEST(Converters, TextDecoration) {
  int32_t line = 0, style = 0;
  gool::color c;
  html::length_triple thick;
  tool::value both[] = {ident(u"underline"), ident(u"overline")};
  ASSERT_TRUE(html::parse_text_decoration(line, style, c, thick, all(both)));
  // Line words combine as bits: 1 | 2 = 3.
  EXPECT_EQ(line, 3);
  tool::value wavy[] = {ident(u"wavy")};
  ASSERT_TRUE(html::parse_text_decoration(line, style, c, thick, all(wavy)));
  EXPECT_EQ(line, 1);
  EXPECT_EQ(style, 4);
  tool::value full[] = {ident(u"line-through"), ident(u"currentColor"), px(2)};
  ASSERT_TRUE(html::parse_text_decoration(line, style, c, thick, all(full)));
  EXPECT_EQ(c.v, html::CURRENT_COLOR);
  EXPECT_EQ(thick.number(), 2000);
  // One unknown word rejects the whole list, even after a known one.
  tool::value bad[] = {ident(u"underline"), ident(u"sparkle")};
  EXPECT_FALSE(html::parse_text_decoration(line, style, c, thick, all(bad)));
}

TEST(Converters, BorderAndOutline) {
  html::border_side side;
  // Border parsing returns no status: junk is passed over and the width, style and colour around
  // it are still taken.
  tool::value terms[] = {px(2), ident(u"junk"), ident(u"solid"), red()};
  html::parse_border_side(side, all(terms));
  EXPECT_EQ(side.width.number(), 2000);
  EXPECT_EQ(side.style, 1);
  EXPECT_EQ(side.color, gool::color::rgb(255, 0, 0));
  // A lone inherit marker spreads to the separate fields of the side.
  tool::value inherit[] = {html::make_marker(html::INHERIT_MARKER)};
  html::parse_border_side(side, all(inherit));
  EXPECT_EQ(side.style, html::INHERIT_VALUE);
  EXPECT_TRUE(side.width.is_inherit());

  html::outline_fields o;
  // Lengths are told apart by position: the first is the width, the second the offset.
  tool::value lengths[] = {px(1), px(2), ident(u"dashed")};
  html::parse_outline(o, all(lengths));
  EXPECT_EQ(o.width.number(), 1000);
  EXPECT_EQ(o.offset.number(), 2000);
  EXPECT_EQ(o.style, 3);
}

TEST(Converters, MappingPopupPositionAndPageBreaks) {
  uint32_t word = 0;
  tool::value f = tool::value::make_function(new tool::function_value(tool::ustring(u"left-to-right")));
  f.set_entry(tool::value(), ident(u"background"));
  f.set_entry(tool::value(), ident(u"layout"));
  tool::value one[] = {f};
  ASSERT_TRUE(html::parse_mapping(word, all(one)));
  // Each part takes three bits, so code 3 lands in the parts at bits 9, 12 and 24. Two words fill
  // three parts, so one of them covers two.
  EXPECT_EQ(word, (3u << 9) | (3u << 12) | (3u << 24));
  tool::value none[] = {html::make_marker(html::NONE_MARKER)};
  ASSERT_TRUE(html::parse_mapping(word, all(none)));
  EXPECT_EQ(word, 0x12492492u);  // 2 in all ten parts
  // one[0] shares its function value with f, so the word added here is seen through the array and
  // makes the call fail.
  f.set_entry(tool::value(), ident(u"elsewhere"));
  EXPECT_FALSE(html::parse_mapping(word, all(one)));

  int32_t first = 5, second = 5;
  // A single word sets the second output and leaves the first at 5; two words set both, and three
  // are refused.
  tool::value tl[] = {ident(u"top-left")};
  ASSERT_TRUE(html::parse_popup_position(first, second, all(tl)));
  EXPECT_EQ(first, 5);
  EXPECT_EQ(second, 7);
  tool::value two[] = {ident(u"at-head"), ident(u"bottom-right")};
  ASSERT_TRUE(html::parse_popup_position(first, second, all(two)));
  EXPECT_EQ(first, 24);
  EXPECT_EQ(second, 3);
  tool::value three[] = {ident(u"at-head"), ident(u"at-head"), ident(u"at-head")};
  EXPECT_FALSE(html::parse_popup_position(first, second, all(three)));

  int32_t pb = 0;
  // Percentages are clamped to 0..100. The word avoid gives the same 100, and auto gives -1, which
  // lies outside that range.
  ASSERT_TRUE(html::parse_page_break(pb, tool::value::make_thousandths(150000, tool::percent)));
  EXPECT_EQ(pb, 100);
  ASSERT_TRUE(html::parse_page_break(pb, tool::value::make_thousandths(-5000, tool::percent)));
  EXPECT_EQ(pb, 0);
  ASSERT_TRUE(html::parse_page_break(pb, ident(u"avoid")));
  EXPECT_EQ(pb, 100);
  ASSERT_TRUE(html::parse_page_break(pb, ident(u"auto")));
  EXPECT_EQ(pb, -1);
  EXPECT_FALSE(html::parse_page_break(pb, ident(u"sometimes")));
  // The result is a position counted from 1, with 0 for no match; nullptr fills the unused fourth
  // choice.
  EXPECT_EQ(html::match_one_of_four(ident(u"right"), "left", "center", "right", nullptr), 3);
  EXPECT_EQ(html::match_one_of_four(tool::value(1), "left", "center", "right", nullptr), 0);
}

}  // namespace
