/*
 * Checks how declaration text becomes a list of typed values: grouping by commas, slash pairs,
 * single terms, constants, functions and calc. The fixture starts a new tokenizer for each text
 * and supplies named constants from a map. Later tests call the term-list and single-text entry
 * points directly, because these read some of the same words differently. The last test only asks
 * that malformed text comes to an end.
 */
#include "style/values/value_parser.h"
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <string>
#include "base/debug_output.h"
#include "base/utf.h"
#include "graphics/color.h"
#include "style/values/length_expression.h"
#include "style/values/length_text.h"

namespace {

using html::value_list;

struct map_constants : tool::eval::const_resolver {
  std::map<std::u16string, tool::value> values;
  bool resolve(tool::wchars name, tool::value& out) override {
    // The name is a pointer with a length, so the key is built from both and does not count on a
    // terminating zero.
    auto it = values.find(std::u16string(name.start, name.length));
    if (it == values.end()) return false;
    out = it->second;
    return true;
  }
};

// Collects what the parser writes to the debug output.
struct captured_output {
  std::string text;
  captured_output() { tool::set_debug_output(&captured_output::sink, this); }
  // Detaches the sink before the text member is destroyed, since the sink writes through the
  // pointer to this object.
  ~captured_output() { tool::set_debug_output(nullptr, nullptr); }
  static void sink(void* self, unsigned, unsigned, const char16_t* t, unsigned n) {
    static_cast<captured_output*>(self)->text += tool::ustring_to_utf8(tool::wchars(t, n)).c_str();
  }
};

struct ValueParser : ::testing::Test {
  map_constants constants;
  bool important = false;
  tool::string url{"http://host/dir/sheet.css"};

  bool parse(const char16_t* text, value_list& out, bool as_list = false) {
    html::css_tokenizer tz{tool::wchars(text), url};
    // Cleared before each parse so that a flag set by an earlier text cannot show up in the next
    // check.
    important = false;
    return html::parse_css_property_value(url, tz, out, important, &constants, as_list);
  }
  static tool::value ident(const char16_t* w) {
    return tool::value::make_string(tool::wchars(w), tool::string_kind::plain_narrow);
  }
};

TEST_F(ValueParser, GroupsAndSlashPairs) {
  value_list v;
  ASSERT_TRUE(parse(u"a b c", v));
  ASSERT_EQ(v.length(), 3);
  EXPECT_TRUE(v[2] == ident(u"c"));

  // A comma turns the result into one array per group. The last group has its own unit, so "a b,
  // c" gives a pair marked GROUP_ARRAY and a single item marked LAST_GROUP_ARRAY.
  ASSERT_TRUE(parse(u"a b, c", v));
  ASSERT_EQ(v.length(), 2);
  EXPECT_EQ(v[0].units(), html::GROUP_ARRAY);
  EXPECT_EQ(v[0].size(), 2);
  EXPECT_EQ(v[1].units(), html::LAST_GROUP_ARRAY);
  EXPECT_EQ(v[1].size(), 1);

  // The semicolon ends the value, so only the slash pair and the font name remain.
  ASSERT_TRUE(parse(u"12px/1.5 Arial; color: red", v));
  ASSERT_EQ(v.length(), 2);
  EXPECT_EQ(v[0].units(), html::SLASH_PAIR);
  EXPECT_TRUE(v[0].get_item(0) == tool::value::make_thousandths(12000, tool::px));
  EXPECT_TRUE(v[0].get_item(1) == tool::value::make_float(1.5));

  // A slash needs a term after it, and !important is not one. After a complete term it sets the
  // flag and adds nothing to the list.
  EXPECT_FALSE(parse(u"12px / !important", v));
  ASSERT_TRUE(parse(u"2px !important", v));
  EXPECT_TRUE(important);
  EXPECT_EQ(v.length(), 1);
  // With as_list set, even a single word without a comma is wrapped in a group.
  ASSERT_TRUE(parse(u"x", v, true));
  EXPECT_EQ(v[0].units(), html::LAST_GROUP_ARRAY);
}

TEST_F(ValueParser, TermsByToken) {
  value_list v;
  ASSERT_TRUE(parse(u"inherit Inherit none auto currentColor red thin 010 500ms 150dpi \"q\" #0f0", v));
  ASSERT_EQ(v.length(), 12);
  EXPECT_TRUE(html::value_is_inherit(v[0]));
  // Keywords are matched by case here: the capitalised word stays a plain identifier.
  EXPECT_TRUE(v[1] == ident(u"Inherit"));
  EXPECT_TRUE(html::value_is_none_marker(v[2]));
  EXPECT_TRUE(html::value_is_auto(v[3]));
  EXPECT_TRUE(v[4].is_function());
  EXPECT_TRUE(v[5].is_color());
  EXPECT_EQ(v[6].units(), tool::keyword);
  EXPECT_TRUE(v[7] == tool::value(8));  // octal in declarations
  // Times are held in seconds, so 500ms reads as 0.5.
  EXPECT_DOUBLE_EQ(v[8].get_double(), 0.5);
  EXPECT_EQ(v[9].units(), 1u);
  EXPECT_EQ(v[10].units(), 0u);
  EXPECT_TRUE(v[11].is_color());

  ASSERT_TRUE(parse(u"url(img/a.png)", v));
  EXPECT_EQ(v[0].units(), uint32_t(tool::string_kind::url));
  // A relative address is resolved against the folder of the sheet, whose file name drops out.
  EXPECT_TRUE(v[0].get_chars() == tool::wchars(u"http://host/dir/img/a.png"));
}

TEST_F(ValueParser, Constants) {
  tool::value pair = tool::value::make_array(0);
  pair.push(tool::value(1));
  pair.push(tool::value(2));
  constants.values[u"pair"] = pair;
  value_list v;
  // An unknown constant does not fail the declaration.
  ASSERT_TRUE(parse(u"@pair @unknown", v));
  EXPECT_EQ(v.length(), 2);
  std::u16string many;
  for (int i = 0; i < 32; ++i) many += u"a ";
  many += u"@pair";
  ASSERT_TRUE(parse(many.c_str(), v));
  EXPECT_EQ(v.length(), 32);  // the constant is skipped in an overfull group
}

TEST_F(ValueParser, Functions) {
  value_list v;
  ASSERT_TRUE(parse(u"morph(red, lighten: 20%, mix: 50%) rotate(0.25turn) f(90deg, 1px/2, thin, --var)", v));
  ASSERT_EQ(v.length(), 3);
  const tool::function_value& morph = *v[0].get_function();
  EXPECT_TRUE(morph.name() == tool::wchars(u"morph"));
  // A named argument is looked up by its name, and percentages are in thousandths, so 20% is
  // 20000.
  EXPECT_TRUE(v[0].get_item(tool::value(u"lighten")) == tool::value::make_thousandths(20000, tool::percent));
  // Angles become radians: a quarter turn and the 90deg below both give half of pi.
  EXPECT_NEAR(v[1].get_function()->args.value(0).get_double(), M_PI / 2, 1e-9);
  const auto& f = v[2].get_function()->args;
  EXPECT_NEAR(f.value(0).get_double(), M_PI / 2, 1e-9);
  EXPECT_EQ(f.value(1).units(), html::SLASH_PAIR);
  EXPECT_TRUE(f.value(2) == tool::value::make_int(9, tool::keyword));
  EXPECT_TRUE(f.value(3) == ident(u"--var"));
  EXPECT_FALSE(parse(u"f(1, 2", v));
}

TEST_F(ValueParser, CalcCompilesOrReportsWhereItFailed) {
  value_list v;
  ASSERT_TRUE(parse(u"calc(1px + 2px)", v));
  ASSERT_EQ(v.length(), 1);
  EXPECT_NE(html::value_length_expression(v[0]), nullptr);
  html::length_triple l;
  ASSERT_TRUE(html::length_from_value(l, v[0], html::as_pixels));
  EXPECT_EQ(l.unit(), tool::expression);
  // The compiled expression does not read back as its source, only as this fixed text.
  EXPECT_TRUE(html::length_to_value(l) == tool::value(u"calc(...)"));

  // Installed after the good case, so the text searched below can come only from the two failures.
  captured_output out;
  for (const char16_t* bad : {u"calc(1px * * 2) ; next: 1", u"calc(1 2)"})
    EXPECT_FALSE(parse(bad, v)) << tool::ustring_to_utf8(tool::wchars(bad)).c_str();
  EXPECT_NE(out.text.find(" at (http://host/dir/sheet.css(1))\n"), std::string::npos) << out.text;
}

TEST_F(ValueParser, TermListsAndSingleTokens) {
  html::css_tokenizer tz{tool::wchars(u"010 none inherit word)"), url};
  tool::value out;
  ASSERT_TRUE(html::parse_css_value_terms(url, tz, out, &constants));
  ASSERT_TRUE(out.is_array());
  EXPECT_TRUE(out.get_item(0) == tool::value(10));  // decimal in term lists
  EXPECT_TRUE(html::value_is_none_marker(out.get_item(1)));
  // In a term list inherit becomes a special colour value, not the marker that a declaration
  // gives.
  EXPECT_EQ(out.get_item(2).color(), gool::color::inherit_value);
  // The closing parenthesis is left in the tokenizer for the caller, whereas the closed variant
  // below fails when it is missing.
  EXPECT_EQ(tz.next_token(), ')');

  html::css_tokenizer open{tool::wchars(u"1 2"), url};
  EXPECT_FALSE(html::parse_css_value_terms_closed(url, open, out, &constants));

  ASSERT_TRUE(html::parse_css_value_text(url, u"true", out));
  EXPECT_TRUE(out == tool::value(true));
  ASSERT_TRUE(html::parse_css_value_text(url, u"90deg", out));
  EXPECT_NEAR(out.get_double(), M_PI / 2, 1e-9);
  // No constants are passed here, and the unresolved name is a failure, unlike in a declaration.
  EXPECT_FALSE(html::parse_css_value_text(url, u"@nothing", out));
}

// Hostile declarations end in a value or a failure, never a crash or a hang.
TEST_F(ValueParser, BadInputEndsCleanly) {
  const char16_t* texts[] = {u"",        u"/",      u")",        u"{",      u"@",    u"!",         u"#12",
                             u"#zzz",    u"url(",   u"calc(",    u"f(",     u"f(a:", u"1e99999px", u"-",
                             u"a / / b", u"\"open", u"rgb(,,,)", u"x(y(z(", u"1px/", u"a,,b"};
  captured_output out;
  // The results are ignored on purpose, as some of these texts may parse; what counts is that each
  // call returns.
  for (const char16_t* t : texts) {
    value_list v;
    parse(t, v);
  }
  std::u16string deep;
  // Ten thousand open calls must be refused before nested parsing can use up the stack.
  for (int i = 0; i < 10000; ++i) deep += u"f(";
  value_list v;
  EXPECT_FALSE(parse(deep.c_str(), v));
}

}  // namespace
