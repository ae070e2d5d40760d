/*
 * Checks questions asked of style records: used corner radii, whether a redraw is needed, the
 * active style set and content alignment. A small resolver turns lengths into pixels so that radii
 * can be tested without a document.
 */
#include <gtest/gtest.h>
#include "style/cascade/style_queries.h"

namespace {

using html::style;

TEST(CornerRadii, ScaledToFit) {
  html::corner c[4] = {{30, 30}, {30, 30}, {30, 30}, {30, 30}};
  // Two radii of 30 need 60 on a side of 40, so the radii shrink by 40/60 on both axes: 30 becomes
  // 20.
  html::scale_corner_radii(100, 40, c);
  for (const html::corner& k : c) {
    EXPECT_EQ(k.x, 20);
    EXPECT_EQ(k.y, 20);
  }
}

class px_only : public html::pixel_resolver {
 public:
  float pixels(const html::length_triple& l, bool, float) const override {
    // number() is in thousandths and the unit is ignored, so this resolver suits pixel lengths
    // only.
    return float(l.number()) / 1000.0f;
  }
};

TEST(CornerRadii, AbsentRadiiLeaveTheCorners) {
  style s;
  html::corner c[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
  EXPECT_FALSE(html::used_border_radii(s, px_only(), 100, 100, c));
  EXPECT_EQ(c[2].x, 5);
  s.border_radius[0] = s.border_radius[1] = html::length_triple::make(4, tool::px);
  EXPECT_TRUE(html::used_border_radii(s, px_only(), 100, 100, c));
  EXPECT_EQ(c[0].x, 4);
  EXPECT_EQ(c[0].y, 4);
}

TEST(StyleQueries, RedrawSeesVariables) {
  style a, b;
  a.variables.set(1, tool::value(1));
  b.variables.set(1, tool::value(2));
  EXPECT_TRUE(html::style_needs_redraw(a, b));
  b.variables.set(1, tool::value(1));
  EXPECT_FALSE(html::style_needs_redraw(a, b));
}

TEST(StyleQueries, ActiveStyleSet) {
  style s;
  s.style_set = tool::string("s");
  s.style_set_base = tool::string("b");
  EXPECT_EQ(html::active_style_set(s), tool::string("s"));
  // A defined appearance switches the answer from style_set to style_set_base.
  s.para_style::appearance = 1;
  EXPECT_EQ(html::active_style_set(s), tool::string("b"));
}

TEST(StyleQueries, ContentAlignment) {
  style s;
  s.horizontal_align = 5;  // start
  s.direction = 1;
  EXPECT_EQ(html::content_horizontal_alignment(s), 3);
  s.direction = 0;
  EXPECT_EQ(html::content_horizontal_alignment(s), 1);
  s.rect_style::display = html::DISPLAY_INLINE_BLOCK;
  EXPECT_EQ(html::content_vertical_alignment(s), 1);
  s.rect_style::display = html::DISPLAY_BLOCK;
  s.vertical_align = 3;
  EXPECT_EQ(html::content_vertical_alignment(s), 3);
  // An inherit marker here yields 1 and does not fall back to vertical_align, which is still 3.
  s.content_vertical_align = html::INHERIT_VALUE;
  EXPECT_EQ(html::content_vertical_alignment(s), 1);
}

}  // namespace
