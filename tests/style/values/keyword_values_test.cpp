/*
 * Checks how style values turn into the integer codes of keyword properties and back, and how flow
 * values are read into a record. A descriptor table for each property drives the keyword calls,
 * and strings, markers, integers and enum values pass through the same entry point. The flow test
 * reuses one record, so each successful read replaces the kind left by the one before. Output
 * fields are preset to odd numbers so that a refused value can be seen to leave them alone or
 * reset them.
 */
#include "style/values/keyword_values.h"
#include <gtest/gtest.h>
#include "base/utf.h"
#include "dom/ports/style.h"
#include "style/values/flow_values.h"
#include "style/values/length_text.h"

namespace {

using html::INHERIT_VALUE;
using html::UNDEFINED_VALUE;

tool::value word(const char16_t* w) { return tool::value(w); }

TEST(KeywordValues, WordsMarkersEnumsAndIntegers) {
  // A code of -5 in a row means the value is refused and the output keeps the number it was preset
  // to.
  struct row {
    const html::keyword_descriptor& d;
    tool::value v;
    bool accepted;
    int32_t code;
  };
  // Words match in any letter case. A marker counts when the property has that word: none is 0 for
  // display but refused for position. An integer must be a code of the table, so display takes 10
  // and refuses 42. An enum value must come from the same table, and a double is refused even when
  // it is whole.
  const row rows[] = {
      {html::display_keywords(), word(u"BLOCK"), true, 3},
      {html::display_keywords(), word(u"table-row-group"), true, 8},
      {html::display_keywords(), word(u"InHeRiT"), true, INHERIT_VALUE},
      {html::display_keywords(), html::make_marker(html::NONE_MARKER), true, 0},
      {html::display_keywords(), html::make_marker(html::AUTO_MARKER), false, -5},
      {html::position_keywords(), html::make_marker(html::NONE_MARKER), false, -5},
      {html::image_rendering_keywords(), html::make_marker(html::AUTO_MARKER), true, 2},
      {html::display_keywords(), html::make_marker(html::INHERIT_MARKER), true, INHERIT_VALUE},
      {html::display_keywords(), tool::value(10), true, 10},
      // Integers outside the table are no keyword of the property.
      {html::display_keywords(), tool::value(42), false, -5},
      {html::overflow_keywords(), tool::value(-1), true, -1},
      {html::box_sizing_keywords(), tool::value::make_enum(&html::clip_box_keywords(), 3), false, -5},
      {html::box_sizing_keywords(), tool::value::make_enum(&html::box_sizing_keywords(), 2), true, 2},
      {html::display_keywords(), tool::value(), false, -5},
      {html::display_keywords(), tool::value(1.0), false, -5},
      {html::stroke_linecap_keywords(), word(u"round"), true, 2},
  };
  for (const row& r : rows) {
    // Set again for each row, so that a code from an earlier row cannot pass for an untouched
    // output.
    int32_t code = -5;
    EXPECT_EQ(html::keyword_from_value(r.d, code, r.v), r.accepted)
        << tool::ustring_to_utf8(tool::wchars(r.d.property)).c_str();
    EXPECT_EQ(code, r.code);
  }
  int32_t field = 7;
  // Unlike keyword_from_value, this call overwrites the field when it refuses a value: the 7
  // becomes UNDEFINED_VALUE.
  html::keyword_result(html::position_keywords(), field, html::make_marker(html::NONE_MARKER));
  EXPECT_EQ(field, UNDEFINED_VALUE);
  html::keyword_result(html::position_keywords(), field, tool::value(99));
  EXPECT_EQ(field, UNDEFINED_VALUE);
}

TEST(KeywordValues, CodesWriteBackAsTheirFirstWord) {
  int32_t code = 0;
  ASSERT_TRUE(html::keyword_from_value(html::display_keywords(), code, word(u"table-row-group")));
  // Several words can share a code, and writing back picks the first of them. "table-row-group"
  // reads as 8 and comes back as "table-body", so the text may change while the meaning is kept.
  EXPECT_TRUE(html::keyword_text(html::display_keywords(), code) == tool::wchars(u"table-body"));
  ASSERT_TRUE(html::keyword_from_value(html::white_space_keywords(), code, word(u"pre-wrap")));
  EXPECT_TRUE(html::keyword_text(html::white_space_keywords(), code) == tool::wchars(u"prewrap"));
  // A code the table does not know gives empty text.
  EXPECT_TRUE(html::keyword_text(html::display_keywords(), 77).empty());
  // The undefined and inherit codes are not turned into enum values. They become an undefined
  // value and the inherit value.
  EXPECT_TRUE(html::keyword_to_value(html::display_keywords(), UNDEFINED_VALUE).is_undefined());
  EXPECT_TRUE(html::value_is_inherit(html::keyword_to_value(html::display_keywords(), INHERIT_VALUE)));
  tool::value e = html::keyword_to_value(html::display_keywords(), 8);
  ASSERT_TRUE(e.is_enum());
  // The enum value carries its table along with the code, which is what lets it be read back
  // without going through text.
  EXPECT_EQ(e.enum_def(), &html::display_keywords());
  ASSERT_TRUE(html::keyword_from_value(html::display_keywords(), code, e));
  EXPECT_EQ(code, 8);
}

TEST(KeywordValues, BitSets) {
  struct row {
    const html::keyword_descriptor& d;
    std::vector<tool::value> words;
    int32_t expect;
  };
  // Bits of the listed words are joined, so underline and line-through give 5, that is 4 + 1. The
  // word none clears what came before it in text-decoration, while for ligatures it has its own
  // code, 255. A plain integer is taken as a ready set of bits.
  const row rows[] = {
      {html::text_decoration_keywords(), {word(u"underline"), word(u"line-through")}, 5},
      {html::text_decoration_keywords(), {word(u"underline"), word(u"none")}, 0},
      {html::text_decoration_keywords(), {tool::value(6)}, 6},
      {html::font_variant_ligatures_keywords(), {word(u"no-common-ligatures"), word(u"no-contextual")}, 9},
      {html::font_variant_ligatures_keywords(), {word(u"none")}, 255},
  };
  for (const row& r : rows) {
    int32_t field = UNDEFINED_VALUE;
    EXPECT_TRUE(
        html::keyword_bits_from_list(r.d, field, tool::slice<tool::value>(r.words.data(), r.words.size())));
    EXPECT_EQ(field, r.expect);
  }
  int32_t field = UNDEFINED_VALUE;
  tool::value bad[] = {word(u"blink"), tool::value(8)};  // 8 has no bit in the table
  // Neither item is usable, so the call fails and the field keeps its starting value.
  EXPECT_FALSE(html::keyword_bits_from_list(html::text_decoration_keywords(), field,
                                            tool::slice<tool::value>(bad, 2)));
  EXPECT_EQ(field, UNDEFINED_VALUE);
}

TEST(FlowValues, KindsAndTemplates) {
  html::flow_record f;
  EXPECT_TRUE(html::read_flow(f, word(u"h-flow")));
  EXPECT_EQ(f.kind, 3);
  EXPECT_TRUE(html::read_flow(f, word(u"Vertical")));
  EXPECT_EQ(f.kind, 1);
  EXPECT_FALSE(html::read_flow(f, html::make_marker(html::NONE_MARKER)));
  EXPECT_TRUE(html::flow_kind_to_value(UNDEFINED_VALUE).is_undefined());
  // The kind travels in the units of the value. Kind 5 is also what a template read sets below.
  EXPECT_EQ(html::flow_kind_to_value(5).units(), 5u);

  tool::value rows[] = {tool::value(u"1 1 2"), tool::value(u"3 4 4")};
  // Each string is one row of the grid, split at spaces, with digits turned into integers. The
  // result is a function value named grid with one unnamed argument for each row.
  ASSERT_TRUE(html::read_flow_template(f, tool::slice<tool::value>(rows, 2)));
  EXPECT_EQ(f.kind, 5);
  tool::value t = tool::value::make_function(f.templ.ptr());
  tool::value expect = tool::value::make_function(new tool::function_value(tool::ustring(u"grid")));
  tool::value r1 = tool::value::make_array(0), r2 = tool::value::make_array(0);
  for (int n : {1, 1, 2}) r1.push(tool::value(n));
  for (int n : {3, 4, 4}) r2.push(tool::value(n));
  expect.set_entry(tool::value(), r1);
  expect.set_entry(tool::value(), r2);
  EXPECT_TRUE(t == expect);

  // The doubled space does not create an empty cell: "a  b" gives two names. The third string has
  // another string kind and still takes up a row.
  tool::value named[] = {tool::value(u"a  b"), tool::value(u"c d"),
                         tool::value::make_string(tool::wchars(u"x"), tool::string_kind::plain_narrow)};
  ASSERT_TRUE(html::read_flow_template(f, tool::slice<tool::value>(named, 3)));
  // This refers into the current template, so it must be used before the next read replaces
  // f.templ.
  const auto& args = f.templ->args;
  ASSERT_EQ(args.size(), 3);
  EXPECT_EQ(args.value(0).size(), 2);
  EXPECT_TRUE(args.value(0).get_item(1) == tool::value(u"b"));
  EXPECT_EQ(args.value(2).size(), 0);  // a bare word is an empty row

  tool::value columns = tool::value::make_function(new tool::function_value(tool::ustring(u"columns")));
  columns.set_entry(tool::value(), tool::value(3));
  ASSERT_TRUE(html::read_flow(f, columns));
  EXPECT_EQ(f.kind, 13);
  // A columns function is kept as it is: the record points to the same function object, not to a
  // copy.
  EXPECT_EQ(f.templ.ptr(), columns.get_function());
}

}  // namespace
