// Gradient brushes fitted to a painted rectangle: the gradient line of linear gradients (from points,
// from an angle, from a start point and an angle), the centre and radii of radial ones, and how the
// box painter fills with them.
#include <gtest/gtest.h>
#include <cmath>
#include "paint/gradient_brushes.h"
#include "paint_test_support.h"
#include "style/values/gradient_values.h"

namespace {

using html::gradient_line;

// Checks where gradients land in a box, first as bare lines, then as brushes, then as painter
// calls. The line tests call the two geometry functions directly with angles in radians. The brush
// tests fill in a gradient, add a stop, have make_gradient_brush fit it to a rectangle, and read
// the coordinates back from the brush after checking its kind. The last test starts from markup
// and compares the drawing log, which shows the order of colour and gradient.
constexpr float pi = 3.14159265f;

html::length_triple pct(int p) { return html::length_triple::make(p, uint32_t(tool::length_unit::percent)); }
html::length_triple px(int p) { return html::length_triple::make(p, uint32_t(tool::length_unit::px)); }

// Compares start with start and end with end, so a line that runs the wrong way fails even when it
// covers the same points.
void expect_line(const gradient_line& l, gradient_line e) {
  EXPECT_NEAR(l.x1, e.x1, 0.01);
  EXPECT_NEAR(l.y1, e.y1, 0.01);
  EXPECT_NEAR(l.x2, e.x2, 0.01);
  EXPECT_NEAR(l.y2, e.y2, 0.01);
}

// Angles grow clockwise because y runs down. At -pi/4 the line passes through the centre (50, 25)
// and is 100 * cos + 50 * sin = 106.07 long, or 37.5 each way on both axes, which gives (12.5,
// 62.5) and (87.5, -12.5). The ends may lie outside the box.
TEST(gradient_lines, from_an_angle) {
  struct row {
    const char* what;
    float angle;
    gool::rect r;
    gradient_line expected;
  } rows[] = {
      {"0 runs left to right through the middle", 0, {0, 0, 100, 50}, {0, 25, 100, 25}},
      {"a quarter turn runs down", pi / 2, {0, 0, 100, 50}, {50, 0, 50, 50}},
      {"a half turn runs right to left", pi, {0, 0, 100, 50}, {100, 25, 0, 25}},
      {"a negative angle reaches for the bottom-left corner",
       -pi / 4,
       {0, 0, 100, 50},
       {12.5f, 62.5f, 87.5f, -12.5f}},
      {"the box's place moves the line", 0, {10, 20, 110, 70}, {10, 45, 110, 45}},
      {"an empty box gives the degenerate line", 0, {5, 5, 5, 5}, {0, 0, 0, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    expect_line(html::gradient_line_from_angle(r.angle, r.r), r.expected);
  }
}

// The direction picks the corner the line has to reach. An angle of 0.1 points right and slightly
// down, so the target is the bottom-right corner; a start already at (100, 50) leaves no distance
// to cover.
TEST(gradient_lines, from_a_start_point_and_an_angle) {
  struct row {
    const char* what;
    float angle;
    gool::pointf start;
    gradient_line expected;
  } rows[] = {
      {"0 from the left edge reaches the right edge", 0, {0, 25}, {0, 25, 100, 25}},
      {"a quarter turn from the top reaches the bottom", pi / 2, {30, 0}, {30, 0, 30, 50}},
      {"angles past a full turn wrap", 2 * pi + pi / 2, {30, 0}, {30, 0, 30, 50}},
      {"a negative angle points up", -pi / 2, {30, 50}, {30, 50, 30, 0}},
      {"starting on the target corner gives no length", 0.1f, {100, 50}, {100, 50, 100, 50}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    expect_line(html::gradient_line_from_point(r.angle, gool::rectf(0, 0, 100, 50), r.start), r.expected);
  }
}

// An empty length stands for a point that is not given, and an infinite angle for no angle; 0
// would be a real angle.
struct linear_row {
  const char* what;
  html::length_triple x1, y1, x2, y2;
  float angle;
  gradient_line expected;
};

TEST(gradient_brushes, linear_geometry) {
  linear_row rows[] = {
      {"no points and no angle", {}, {}, {}, {}, INFINITY, {0, 0, 0, 0}},
      {"a start point reflects through the centre", pct(0), pct(50), {}, {}, INFINITY, {10, 45, 111, 46}},
      {"start and extent in pixels", px(5), px(10), px(40), px(0), INFINITY, {14.5f, 29.5f, 54.5f, 29.5f}},
      {"a percentage start places the vector in the free space",
       pct(100),
       pct(0),
       px(-40),
       px(0),
       INFINITY,
       {110.5f, 20.5f, 70.5f, 20.5f}},
      {"an angle alone", {}, {}, {}, {}, 0, {10, 45, 110, 45}},
  };
  for (const linear_row& r : rows) {
    SCOPED_TRACE(r.what);
    html::linear_gradient g;
    g.x1 = r.x1, g.y1 = r.y1, g.x2 = r.x2, g.y2 = r.y2, g.angle = r.angle;
    html::gradient_add_stop(g, 0, 0xFF0000);
    tool::handle<gool::brush> b = html::make_gradient_brush(nullptr, nullptr, gool::rect(10, 20, 110, 70), g);
    ASSERT_TRUE(b);
    // The kind must be known before the static_cast below, which checks nothing at run time.
    ASSERT_EQ(b->kind(), gool::BRUSH_LINEAR);
    auto& lb = static_cast<gool::linear_brush&>(*b);
    expect_line({lb.x1, lb.y1, lb.x2, lb.y2}, r.expected);
    ASSERT_EQ(lb.stops.length(), 1);
  }
}

TEST(gradient_brushes, radial_geometry) {
  // With the centre at 50% of 100 pixels landing on 49.5, the near sides are 49.5 away and the far
  // ones 100 - 49.5 = 50.5. Corner sizes multiply that by the root of two: 49.5 gives 70.0036 and
  // 50.5 gives 71.4177. Explicit radii lose half a pixel, 30 becoming 29.5.
  struct row {
    const char* what;
    int32_t shape, size;
    html::length_triple rx, ry;
    float cx, cy, erx, ery;
  } rows[] = {
      {"circle, closest corner: the distance to the nearest corner", 1, 1, {}, {}, 49.5f, 49.5f, 70.0036f, 70.0036f},
      {"circle, farthest side", 1, 2, {}, {}, 49.5f, 49.5f, 50.5f, 50.5f},
      {"circle, closest side", 1, 0, {}, {}, 49.5f, 49.5f, 49.5f, 49.5f},
      {"ellipse, farthest side", 2, 2, {}, {}, 49.5f, 49.5f, 50.5f, 50.5f},
      {"ellipse, farthest corner is root two times larger", 2, 3, {}, {}, 49.5f, 49.5f, 71.4177f, 71.4177f},
      {"ellipse, an unknown size has no radii", 2, 7, {}, {}, 49.5f, 49.5f, 0, 0},
      {"explicit radii", 0, 3, px(30), px(10), 49.5f, 49.5f, 29.5f, 9.5f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    html::radial_gradient g;
    g.shape = r.shape, g.size = r.size, g.cx = pct(50), g.cy = pct(50), g.rx = r.rx, g.ry = r.ry;
    html::gradient_add_stop(g, 0, 0xFF0000);
    tool::handle<gool::brush> b = html::make_gradient_brush(nullptr, nullptr, gool::rect(0, 0, 100, 100), g);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->kind(), gool::BRUSH_RADIAL);
    auto& rb = static_cast<gool::radial_brush&>(*b);
    EXPECT_NEAR(rb.cx, r.cx, 0.01);
    EXPECT_NEAR(rb.cy, r.cy, 0.01);
    EXPECT_NEAR(rb.rx, r.erx, 0.01);
    EXPECT_NEAR(rb.ry, r.ery, 0.01);
  }
  // A radial gradient without a centre is centred in the box.
  html::radial_gradient centreless;
  centreless.shape = 1, centreless.size = 0;
  html::gradient_add_stop(centreless, 0, 0xFF0000);
  tool::handle<gool::brush> b =
      html::make_gradient_brush(nullptr, nullptr, gool::rect(0, 0, 100, 100), centreless);
  ASSERT_TRUE(b);
  EXPECT_NEAR(static_cast<gool::radial_brush&>(*b).cx, 49.5f, 0.01);
  EXPECT_NEAR(static_cast<gool::radial_brush&>(*b).rx, 49.5f, 0.01);
  // A null gradient yields an empty handle, unlike the linear gradient without points or angle
  // above, which still yields a brush.
  html::null_gradient none;
  EXPECT_FALSE(html::make_gradient_brush(nullptr, nullptr, gool::rect(0, 0, 100, 100), none));
}

// How the box painter fills with gradients: after the colour, straight into a rounded path without a
// layer, never into an empty box.
TEST(gradient_brushes, painted_by_the_box) {
  // The first argument of fill_rect_gradient is 2 in the linear row and 3 in the radial one. In
  // the rounded row each fill is set before its own draw_path, colour first, so the gradient lies
  // on top.
  struct row {
    const char* what;
    const char* markup;
    const char* expected;
  } rows[] = {
      {"colour then gradient into the border box",
       "<div style='width:20px;height:10px;background:#00f linear-gradient(left,red,blue)'></div>",
       "fill_rect_color(ff0000ff,0,0,20,10)\nfill_rect_gradient(2,0,0,20,10)\n"},
      {"a radial gradient alone",
       "<div style='width:20px;height:10px;background:radial-gradient(50% 50%,red,blue)'></div>",
       "fill_rect_gradient(3,0,0,20,10)\n"},
      {"a rounded box fills its path twice and opens no layer",
       "<div style='width:20px;height:10px;border-radius:4px;background:#00f linear-gradient(left,red,blue)'>"
       "</div>",
       "set_fill_color(ff0000ff)\ndraw_path(01)\nset_fill_linear\ndraw_path(01)\n"},
      {"an empty box paints no gradient",
       "<div style='width:0;height:10px;background:linear-gradient(left,red,blue)'></div>", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(paint_test::paint_styled(r.markup).log, r.expected);
  }
}

}  // namespace
