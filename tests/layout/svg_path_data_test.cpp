// SVG path data read into a recording path: absolute points for relative and implicit commands,
// the control points of smooth curves, arcs, errors and hostile input; the viewBox and
// preserveAspectRatio readers and the viewport map.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "layout/svg/svg_path_data.h"
#include "layout/svg/svg_root.h"
#include "support/recording_graphics.h"

namespace {

std::string joined(const test_support::call_log& log) {
  std::string s;
  for (const std::string& l : log) s += (s.empty() ? "" : " ") + l;
  return s;
}

struct path_case {
  const char16_t* text;
  bool ok;
  const char* calls;
};

TEST(svg_path_data, commands_become_absolute_points) {
  const path_case cases[] = {
      {u"M10 10 20 20", true, "move_to(10,10) line_to(20,20)"},
      {u"m10 10 20 20", true, "move_to(10,10) line_to(30,30)"},
      {u"M0 0 H10 V10 Z", true, "move_to(0,0) line_to(10,0) line_to(10,10) close"},
      {u"M0,0 h10 v10 h-10 z m5 5 l1 1", true,
       "move_to(0,0) line_to(10,0) line_to(10,10) line_to(0,10) close move_to(5,5) line_to(6,6)"},
      {u"M0 0 C10 0 10 10 0 10 S-10 20 0 20", true, "move_to(0,0) cubic_to(0,10;10,0;10,10) cubic_to(0,20;-10,10;-10,20)"},
      {u"M0 0 Q10 10 20 0 T40 0", true, "move_to(0,0) quad_to(20,0;10,10) quad_to(40,0;30,-10)"},
      {u"M10-5L20.5.5", true, "move_to(10,-5) line_to(20.5,0.5)"},
      {u"M1e1 2E1 ", true, "move_to(10,20)"},
      {u"  M0 0 L1 1   \n", true, "move_to(0,0) line_to(1,1)"},
      // Errors keep what was read before them.
      {u"10 10", false, ""},
      {u"M0 0 L5", false, "move_to(0,0)"},
      {u"M0 0 L5 5 x", false, "move_to(0,0) line_to(5,5)"},
      {u"M0 0 LNaN 5", false, "move_to(0,0)"},
  };
  for (const path_case& c : cases) {
    test_support::recording_path p;
    EXPECT_EQ(html::parse_svg_path_data(p, tool::wchars(c.text)), c.ok) << std::u16string(c.text).size();
    EXPECT_EQ(joined(p.log), c.calls);
  }
}

// The reflected control point of a smooth curve is the current point after anything that is not
// a curve of its own family, and H and V leave no stale control coordinate behind.
TEST(svg_path_data, smooth_curves_reflect_only_their_own_family) {
  const path_case cases[] = {
      {u"M0 0 C0 5 5 5 10 0 T20 0", true, "move_to(0,0) cubic_to(10,0;0,5;5,5) quad_to(20,0;10,0)"},
      {u"M0 0 Q5 5 10 0 S15 5 20 0", true, "move_to(0,0) quad_to(10,0;5,5) cubic_to(20,0;10,0;15,5)"},
      {u"M0 0 Q5 5 10 0 H20 T30 0", true, "move_to(0,0) quad_to(10,0;5,5) line_to(20,0) quad_to(30,0;20,0)"},
      {u"M0 0 C0 5 5 5 10 0 V10 S15 15 20 10", true,
       "move_to(0,0) cubic_to(10,0;0,5;5,5) line_to(10,10) cubic_to(20,10;10,10;15,15)"},
      {u"M0 0 L10 10 T20 0", true, "move_to(0,0) line_to(10,10) quad_to(20,0;10,10)"},
      {u"M0 0 Q5 5 10 0 T20 0 T30 0", true, "move_to(0,0) quad_to(10,0;5,5) quad_to(20,0;15,-5) quad_to(30,0;25,5)"},
  };
  for (const path_case& c : cases) {
    test_support::recording_path p;
    EXPECT_EQ(html::parse_svg_path_data(p, tool::wchars(c.text)), c.ok);
    EXPECT_EQ(joined(p.log), c.calls);
  }
}

TEST(svg_path_data, arcs) {
  {
    // An arc ending where it starts is left out.
    test_support::recording_path p;
    EXPECT_TRUE(html::parse_svg_path_data(p, tool::wchars(u"M0 0 A 5 5 0 1 1 0 0")));
    EXPECT_EQ(joined(p.log), "move_to(0,0)");
  }
  {
    // A half circle drawn by the path's own arc (as cubic pieces).
    test_support::recording_path p;
    EXPECT_TRUE(html::parse_svg_path_data(p, tool::wchars(u"M0 0 A5 5 0 1 1 10 0")));
    EXPECT_NEAR(p.current.x, 10, 1e-3);
    EXPECT_NEAR(p.current.y, 0, 1e-3);
    EXPECT_NE(joined(p.log).find("cubic_to"), std::string::npos);
  }
  {
    // Relative arc end points; an arc cut short is dropped and reading goes on.
    test_support::recording_path p;
    EXPECT_TRUE(html::parse_svg_path_data(p, tool::wchars(u"M10 0 a5 5 0 0 1 10 0")));
    EXPECT_NEAR(p.current.x, 20, 1e-3);
    test_support::recording_path q;
    html::parse_svg_path_data(q, tool::wchars(u"M0 0 A5 5 0 1"));
    EXPECT_EQ(joined(q.log), "move_to(0,0)");
    // Flags are whole integers: "11" is one true flag, so the end point is missing.
    test_support::recording_path r;
    html::parse_svg_path_data(r, tool::wchars(u"M0 0 A5 5 0 11 10 0"));
    EXPECT_EQ(joined(r.log), "move_to(0,0)");
  }
}

TEST(svg_path_data, hostile_input_is_read_in_bounded_work) {
  // Many segments, huge numbers and numbers beyond a float.
  std::u16string big = u"M0 0";
  for (int i = 0; i < 200000; ++i) big += u" L1e38 -1e38";
  big += u" L1e999 5";
  test_support::recording_path p;
  EXPECT_TRUE(html::parse_svg_path_data(p, tool::wchars(big.data(), big.size())));
  EXPECT_EQ(p.log.size(), 200002u);
  EXPECT_TRUE(std::isfinite(p.current.x));
}

TEST(svg_root, aspect_flags_and_view_box) {
  const struct {
    const char16_t* text;
    int32_t flags;
  } aspects[] = {
      {u"", 0x24},
      {u"XMAXYMIN SLICE", 0x02 | 0x08 | 0x80},
      {u"xMinYMax meet", 0x01 | 0x10},
      {u"none", 0x40},
      {u"xMidYMid slice", 0x04 | 0x20 | 0x80},
  };
  for (const auto& a : aspects) EXPECT_EQ(html::svg_aspect_flags(tool::wchars(a.text)), a.flags);
  float spaces[4] = {}, commas[4] = {};
  EXPECT_EQ(html::svg_read_view_box(tool::wchars(u"0 -1.5 48 24"), spaces), 4);
  EXPECT_EQ(html::svg_read_view_box(tool::wchars(u"0,-1.5,48,24"), commas), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(spaces[i], commas[i]);
  EXPECT_EQ(commas[1], -1.5f);
}

TEST(svg_root, aspect_transform_fits_the_view_box) {
  const struct {
    int32_t flags;
    gool::rectf vb, vp;
    gool::matrix m;
  } cases[] = {
      // Scaled by 0.5 into a box of half the size.
      {0x24, {0, 0, 48, 48}, {0, 0, 24, 24}, {0.5f, 0, 0, 0.5f, 0, 0}},
      // Meet in a wide box: centred horizontally.
      {0x24, {0, 0, 10, 10}, {0, 0, 40, 20}, {2, 0, 0, 2, 10, 0}},
      {0x01 | 0x20, {0, 0, 10, 10}, {0, 0, 40, 20}, {2, 0, 0, 2, 0, 0}},
      {0x02 | 0x20, {0, 0, 10, 10}, {0, 0, 40, 20}, {2, 0, 0, 2, 20, 0}},
      // Slice covers the box and cuts the rest off.
      {0x24 | 0x80, {0, 0, 10, 10}, {0, 0, 40, 20}, {4, 0, 0, 4, 0, -10}},
      // None stretches each axis.
      {0x40, {0, 0, 10, 10}, {0, 0, 40, 20}, {4, 0, 0, 2, 0, 0}},
      // The viewBox origin moves to the viewport's.
      {0x24, {5, 5, 15, 15}, {0, 0, 10, 10}, {1, 0, 0, 1, -5, -5}},
      // A viewBox without area maps nothing.
      {0x24, {0, 0, 0, 10}, {0, 0, 10, 10}, {}},
  };
  for (const auto& c : cases) {
    gool::matrix m = html::svg_aspect_transform(c.flags, c.vb, c.vp);
    EXPECT_EQ(m, c.m) << c.flags << " " << m.m11 << " " << m.m22 << " " << m.dx << " " << m.dy;
  }
}

}  // namespace
