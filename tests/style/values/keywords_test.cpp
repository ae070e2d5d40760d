/*
 * Checks keyword parsing from plain text, the reading of presentational attributes into numbers
 * and colours, and the helpers that build special values. Each keyword row goes from text to code
 * and, where it has a word to show, through an enum value back to text. Attribute cases fill a
 * fresh list and compare what the reader returns for absent, empty, well-formed and odd text.
 */
#include <gtest/gtest.h>
#include "base/utf.h"
#include "dom/attribute_list.h"
#include "dom/attribute_names.h"
#include "dom/ports/style.h"
#include "style/values/keywords.h"

namespace {

tool::ustring wide(const char* s) { return tool::utf8_to_ustring(tool::chars(s)); }

TEST(Keywords, ParseAndReadBack) {
  struct row {
    const html::keyword_descriptor& table;
    const char* text;
    int32_t code;  // -99: refused
    // Null where there is no word to read back, as for refused text and for inherit.
    const char16_t* shown;
  };
  const row rows[] = {
      {html::white_space_keywords(), "no-wrap", 1, u"nowrap"},
      {html::white_space_keywords(), "NoWrap", 1, u"nowrap"},
      {html::white_space_keywords(), "pre-wrap", 3, u"prewrap"},
      {html::border_style_keywords(), "double", 4, u"double"},
      {html::border_style_keywords(), "dotted", 2, u"dotted"},
      {html::text_align_keywords(), "Center", 2, u"center"},
      {html::text_align_keywords(), "INHERIT", html::INHERIT_VALUE, nullptr},
      {html::text_align_keywords(), "middle", -99, nullptr},
      {html::vertical_align_keywords(), "text-middle", 9, u"text-middle"},
      {html::list_style_type_keywords(), "tree-line", 11, u"tree-line"},
      {html::direction_keywords(), "ttb", 2, u"ttb"},
  };
  for (const row& r : rows) {
    int32_t code = -99;
    // The string made by wide is a temporary that lives until the end of this full expression,
    // which covers the whole parse call.
    EXPECT_EQ(html::parse_keyword(r.table, code, wide(r.text)()), r.code != -99) << r.text;
    EXPECT_EQ(code, r.code) << r.text;
    if (!r.shown) continue;
    tool::value v = html::keyword_value(r.table, code);
    ASSERT_TRUE(v.is_enum());
    EXPECT_EQ(v.enum_def(), &r.table);
    EXPECT_EQ(tool::wchars(v.enum_def()->name_of(int32_t(v.units()))), tool::wchars(r.shown)) << r.text;
  }
  // The codes of a table can have gaps: 11 is "tree-line" but 10 has no name, so callers of
  // name_of must expect null.
  EXPECT_EQ(html::list_style_type_keywords().name_of(10), nullptr);
  EXPECT_EQ(tool::wchars(html::text_align_keywords().property), tool::wchars(u"text-align"));

  int32_t code = 77;
  // Refused text leaves the 77 in place. This parser also ignores letter case, as "Middle" shows.
  EXPECT_FALSE(html::parse_vertical_align(code, wide("center")()));
  EXPECT_EQ(code, 77);
  EXPECT_TRUE(html::parse_vertical_align(code, wide("Middle")()));
  EXPECT_EQ(code, 2);
}

TEST(Keywords, PresentationalAttributes) {
  struct row {
    const char* width;  // null: absent
    int32_t expected;
  };
  // A percentage is returned as a negative number, 50% as -50, so one integer can carry both
  // forms. Absent and empty are treated alike, leading blanks and a trailing unit are skipped, and
  // text without digits gives 0 instead of NO_DIMENSION.
  const row widths[] = {{nullptr, html::NO_DIMENSION},
                        {"", html::NO_DIMENSION},
                        {"50%", -50},
                        {"120", 120},
                        {" 7px", 7},
                        {"abc", 0}};
  for (const row& r : widths) {
    html::attribute_list a;
    if (r.width) a.set(html::ATTR_WIDTH, wide(r.width));
    EXPECT_EQ(html::width_attribute(a), r.expected) << (r.width ? r.width : "absent");
    html::attribute_list h;
    if (r.width) h.set(html::ATTR_HEIGHT, wide(r.width));
    EXPECT_EQ(html::height_attribute(h), r.expected);
  }

  // Here an empty attribute is not the same as an absent one: it means a border of 1. Text that is
  // not a number gives NO_BORDER, where width gave 0.
  const row borders[] = {{nullptr, html::NO_BORDER}, {"", 1}, {"3", 3}, {"x", html::NO_BORDER}};
  for (const row& r : borders) {
    html::attribute_list a;
    if (r.width) a.set(html::ATTR_BORDER, wide(r.width));
    EXPECT_EQ(html::border_attribute(a), r.expected);
  }

  html::attribute_list a;
  EXPECT_EQ(html::align_attribute(a), html::UNDEFINED_VALUE);
  // A missing colour is a null colour, and that converts to an undefined value, not to black.
  EXPECT_TRUE(html::color_attribute(a, html::ATTR_BGCOLOR).is_null());
  EXPECT_TRUE(html::colour_to_value(html::color_attribute(a, html::ATTR_BGCOLOR)).is_undefined());
  a.set(html::ATTR_ALIGN, wide("Right"));
  a.set(html::ATTR_BGCOLOR, wide(" Red "));
  // Letter case is ignored for both attributes, and blanks around the colour name are dropped.
  EXPECT_EQ(html::align_attribute(a), 3);
  EXPECT_EQ(html::color_attribute(a, html::ATTR_BGCOLOR), tool::color::rgb(255, 0, 0));
  tool::value red = html::colour_to_value(tool::color::rgb(255, 0, 0));
  EXPECT_TRUE(red.is_color());
  EXPECT_EQ(red.color(), tool::color::rgb(255, 0, 0).v);
  a.set(html::ATTR_ALIGN, wide("middle"));
  // "middle" is no align word, so the reader returns undefined, and the earlier "Right" no longer
  // counts.
  EXPECT_EQ(html::align_attribute(a), html::UNDEFINED_VALUE);
}

TEST(Keywords, ValueMakers) {
  tool::value inherit = html::make_inherit_value();
  // Inherit is a null value with 0xFFFF in its units, so code that tests is_null alone also
  // matches it.
  EXPECT_TRUE(inherit.is_null());
  EXPECT_EQ(inherit.units(), 0xFFFFu);
  tool::value thin = html::make_keyword_length(9);
  EXPECT_TRUE(thin.is_length());
  EXPECT_EQ(thin.units(), uint32_t(tool::length_unit::keyword));
  // A keyword length keeps its code unscaled: 9 is read back as 9, not as 9000.
  EXPECT_EQ(thin.thousandths(), 9);
}

}  // namespace
