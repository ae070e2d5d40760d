/*
 * Checks how inherit_from completes a child record from its parent's. Font size is settled against
 * the parent and line height against the child's own font size; character fields such as colour
 * flow down unasked, while box fields need an inherit marker. The fixture gives each test a fresh
 * parent and child, and some tests add another record that asks explicitly.
 */
#include <gtest/gtest.h>
#include "support/fake_style_values.h"
#include "style/cascade/style.h"

namespace {

using html::length_triple;
using html::style;

length_triple px_length(double n) { return length_triple::make(n, tool::px); }

class StyleInherit : public ::testing::Test {
 protected:
  style parent, child;
};

TEST_F(StyleInherit, RelativeFontSizeResolvesAgainstTheParent) {
  parent.font_size = px_length(10);
  child.font_size = length_triple::make(2, tool::em);
  child.inherit_from(nullptr, parent);
  EXPECT_EQ(child.font_size.unit(), uint32_t(tool::px));
  // 2em of the parent's 10px is 20px, and number() counts thousandths, hence 20000.
  EXPECT_EQ(child.font_size.number(), 20000);
}

TEST_F(StyleInherit, MissingFontSizeTakesTheParents) {
  parent.font_size = px_length(13);
  child.inherit_from(nullptr, parent);
  EXPECT_TRUE(html::length_equal(child.font_size, px_length(13)));
}

TEST_F(StyleInherit, UnitlessLineHeightScalesTheFontSize) {
  child.font_size = px_length(20);
  // The factor applies to the child's own size: 1.5 times 20px gives 30px.
  child.line_height = length_triple::make(1.5, tool::number);
  child.inherit_from(nullptr, parent);
  EXPECT_TRUE(html::length_equal(child.line_height, px_length(30)));
}

TEST_F(StyleInherit, CharacterFieldsInheritBoxFieldsOnlyOnRequest) {
  parent.color = 0x112233;
  parent.background_color = 0x445566;
  parent.text_indent = px_length(7);
  child.inherit_from(nullptr, parent);
  EXPECT_EQ(child.color, 0x112233u);
  EXPECT_EQ(child.background_color, html::COLOR_UNDEFINED);
  EXPECT_EQ(child.text_indent.unit(), 0u);

  style asks;
  asks.background_color = html::COLOR_INHERIT;
  asks.text_indent = length_triple::inherit_marker();
  asks.inherit_from(nullptr, parent);
  EXPECT_EQ(asks.background_color, 0x445566u);
  EXPECT_TRUE(html::length_equal(asks.text_indent, px_length(7)));
}

TEST_F(StyleInherit, FontFamilyInherit) {
  parent.font_family = tool::ustring(u"Serif");
  // The family is a string, so the word inherit itself serves as the marker.
  child.font_family = tool::ustring(u"inherit");
  child.inherit_from(nullptr, parent);
  EXPECT_EQ(child.font_family, tool::ustring(u"Serif"));
}

TEST_F(StyleInherit, ShadowsTextYesBoxNo) {
  parent.text_shadow = new html::shadow_def();
  parent.box_shadow = new html::shadow_def();
  child.inherit_from(nullptr, parent);
  EXPECT_EQ(child.text_shadow.ptr(), parent.text_shadow.ptr());
  EXPECT_TRUE(child.box_shadow.is_null());
  style asks;
  // For a box shadow the shared no_shadow record acts as the request to inherit, and the parent's
  // object is then shared.
  asks.box_shadow = html::no_shadow();
  asks.inherit_from(nullptr, parent);
  EXPECT_EQ(asks.box_shadow.ptr(), parent.box_shadow.ptr());
}

TEST_F(StyleInherit, MappingGroupsBelowTwoComeFromTheParent) {
  parent.mapping = 07777777777;  // every group 7
  child.mapping = 02 | (01 << 3) | (03 << 6);
  child.inherit_from(nullptr, parent);
  // Groups are three bits wide. The child's 2 and 3 stay, its 1 gives way to the parent's 7, and
  // the groups above, left at 0, become 7 as well.
  EXPECT_EQ(child.mapping & 0777u, 02u | (07u << 3) | (03u << 6));
  EXPECT_EQ(child.mapping >> 9, 07777777777u >> 9);
}

TEST_F(StyleInherit, InlineInInlineAlignsToBaseline) {
  parent.rect_style::display = child.rect_style::display = html::DISPLAY_INLINE;
  child.inherit_from(nullptr, parent);
  // With no alignment on either side, an inline child of an inline parent gets 6; below, a parent
  // value of 2 wins over that.
  EXPECT_EQ(child.vertical_align, 6);
  style other;
  parent.vertical_align = 2;
  other.rect_style::display = html::DISPLAY_INLINE;
  other.inherit_from(nullptr, parent);
  EXPECT_EQ(other.vertical_align, 2);
}

TEST_F(StyleInherit, KeywordsFoldBothMarkers) {
  parent.white_space = 1;
  child.white_space = html::INHERIT_VALUE;
  parent.rect_style::display = html::DISPLAY_BLOCK;
  child.inherit_from(nullptr, parent);
  EXPECT_EQ(child.white_space, 1);
  EXPECT_EQ(child.rect_style::display, html::UNDEFINED_VALUE);
}

}  // namespace
