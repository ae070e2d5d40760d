/*
 * Checks the number classify_style_change gives for the difference between two style records, from
 * 0 for none to 4. A table row edits a pair of fresh records, and one parameterised test
 * classifies the pair and compares the result with the row's number. Separate tests cover
 * needs_rebuild, needs_box_relayout and a record compared with itself.
 */
#include <gtest/gtest.h>
#include <functional>
#include "style/cascade/style_change.h"

namespace {

using html::length_triple;
using html::style;

length_triple px(double n) { return length_triple::make(n, tool::px); }
length_triple keyword_auto() {
  return length_triple::make(int(tool::length_keyword::automatic), tool::keyword);
}

struct change_row {
  const char* what;
  std::function<void(style& first, style& second)> setup;
  int32_t expected;
};

class StyleChange : public ::testing::TestWithParam<change_row> {};

TEST_P(StyleChange, Classifies) {
  style first, second;
  // Both records start as blocks, so a row that leaves display alone has no display difference,
  // and the block to none row starts from a defined value.
  first.rect_style::display = second.rect_style::display = html::DISPLAY_BLOCK;
  GetParam().setup(first, second);
  EXPECT_EQ(html::classify_style_change(first, second), GetParam().expected) << GetParam().what;
}

const change_row change_rows[] = {
    {"nothing", [](style&, style&) {}, 0},
    {"colour alone", [](style&, style& b) { b.color = 0xFF0000; }, 1},
    {"padding-left", [](style&, style& b) { b.padding[0] = px(4); }, 3},
    {"hit-margin alone", [](style&, style& b) { b.hit_margin[0] = px(4); }, 1},
    {"font-size",
     [](style& a, style& b) {
       a.font_size = px(10);
       b.font_size = px(12);
     },
     4},
    {"visible to hidden",
     [](style& a, style& b) {
       a.rect_style::visibility = html::VISIBILITY_VISIBLE;
       b.rect_style::visibility = html::VISIBILITY_HIDDEN;
     },
     4},
    {"block to none", [](style&, style& b) { b.rect_style::display = html::DISPLAY_NONE; }, 4},
    {"left of a static element",
     [](style& a, style& b) {
       a.rect_style::position = b.rect_style::position = html::POSITION_STATIC;
       // With both records static, left is the one difference and rates 1; the same edit on
       // absolute elements below rates 2.
       b.left = px(10);
     },
     1},
    {"left of an absolute element",
     [](style& a, style& b) {
       a.rect_style::position = b.rect_style::position = html::POSITION_ABSOLUTE;
       b.left = px(10);
     },
     2},
    {"width auto to 0",
     [](style& a, style& b) {
       a.width = keyword_auto();
       b.width = px(0);
     },
     3},
    {"width undefined to 0", [](style&, style& b) { b.width = px(0); }, 3},
    {"width 0 to undefined", [](style& a, style&) { a.width = px(0); }, 3},
    {"width 0 to 0",
     [](style& a, style& b) {
       // An explicit 0 on both sides is no change, while 0 against an undefined width rates 3 in
       // either direction.
       a.width = px(0);
       b.width = px(0);
     },
     0},
    {"text-indent 0 to 5",
     [](style& a, style& b) {
       a.text_indent = px(0);
       b.text_indent = px(5);
     },
     3},
    {"line-height",
     [](style& a, style& b) {
       a.line_height = px(10);
       b.line_height = px(11);
     },
     3},
};

INSTANTIATE_TEST_SUITE_P(Rows, StyleChange, ::testing::ValuesIn(change_rows));

TEST(StyleChange, UndefinedDisplayNeverReportsADisplayChange) {
  style first, second;
  // The first record keeps its undefined display, so block on the other side must not count as a
  // reason to rebuild.
  second.rect_style::display = html::DISPLAY_BLOCK;
  EXPECT_FALSE(html::needs_rebuild(first, second));
}

TEST(StyleChange, SameRecordIsNoChange) {
  style s;
  s.color = 1;
  EXPECT_EQ(html::classify_style_change(s, s), 0);
}

TEST(StyleChange, UsedBorderWidthFollowsTheBorderStyle) {
  style first, second;
  second.border_width[1] = px(3);  // no border style: the width is not used
  EXPECT_FALSE(html::needs_box_relayout(first, second));
  // Giving side 1 a style brings its 3px width into use, against no border in the first record.
  second.border_style[1] = 1;
  EXPECT_TRUE(html::needs_box_relayout(first, second));
}

}  // namespace
