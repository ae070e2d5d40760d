// Path images: the path-data reader and how the image draws itself.
#include <gtest/gtest.h>

#include "graphics/image/path_image.h"
#include "support/recording_graphics.h"

using namespace gool;
using test_support::call_log;
using test_support::recording_path;

namespace {

// The field result is what the parser returns, and it is no success flag. It is true in the rows
// where %, * or an E before a command ties the path to the box, and false both for complete plain
// paths and for text that stops early.
struct parse_row {
  const char* text;
  gool::size box;
  bool result;
  call_log calls;  // after the reset
};

// Lengths resolve against the box: .5* of 40 is 20, and after E a coordinate of -10 gives 40 - 10
// = 30. There -0 gives 20, so the sign of a zero has to survive number reading. S and T mirror the
// last control point about the current point: (3,4) about (5,6) gives (7,8), and (2,2) about (4,0)
// gives (6,-2).
TEST(PathData, Forms) {
  const parse_row rows[] = {
      {"M 0 0 L 100% 100%", {40, 20}, true, {"move_to(0,0)", "line_to(40,20)"}},
      {"M0 0 L.5* 1*", {40, 20}, true, {"move_to(0,0)", "line_to(20,20)"}},
      {"E M -10 -0 L 0 0", {40, 20}, true, {"move_to(30,20)", "line_to(0,0)"}},
      {"M -10 -5", {40, 20}, false, {"move_to(-10,-5)"}},  // far edge only once box-relative
      {"M0,0 10,10", {40, 20}, false, {"move_to(0,0)", "line_to(10,10)"}},
      {"m5,5 10,10", {40, 20}, false, {"move_to(5,5)", "line_to(15,15)"}},
      {"M1 2h3v4H0V1z",
       {0, 0},
       false,
       {"move_to(1,2)", "line_to(4,2)", "line_to(4,6)", "line_to(0,6)", "line_to(0,1)", "close"}},
      {"M0 0 Z 5 5", {0, 0}, false, {"move_to(0,0)", "close", "move_to(5,5)"}},
      {"M0 0C1 2 3 4 5 6S9 9 10 10",
       {0, 0},
       false,
       {"move_to(0,0)", "cubic_to(5,6;1,2;3,4)", "cubic_to(10,10;7,8;9,9)"}},
      {"M0 0Q2 2 4 0T8 0", {0, 0}, false, {"move_to(0,0)", "quad_to(4,0;2,2)", "quad_to(8,0;6,-2)"}},
      {"M0 0 A 5 5 0 0 1 0 0", {0, 0}, false, {"move_to(0,0)"}},  // an arc to the current point: skipped
      {"M0 0 R -5 -5 L 1e1 2.5e-1", {0, 0}, false, {"move_to(0,0)", "line_to(10,0.25)"}},
      {"M 0 0 r L 1 1", {0, 0}, false, {"move_to(0,0)", "line_to(1,1)"}},
      {"M 0 0 Q", {0, 0}, false, {"move_to(0,0)"}},
      {"5 5", {0, 0}, false, {}},
      {"M 0 0 L 1 x", {0, 0}, false, {"move_to(0,0)"}},
      {"M 0 0 L 1 1 ., 2", {0, 0}, false, {"move_to(0,0)", "line_to(1,1)"}},
      // Commands that take no numbers end the parse on numbers instead of looping on them.
      {"E 5 5", {40, 20}, false, {}},
      {"M 0 0 r 5 5", {0, 0}, false, {"move_to(0,0)"}},
      {"", {0, 0}, false, {}},
  };
  for (const parse_row& r : rows) {
    tool::handle<recording_path> p = new recording_path();
    bool result = path_image::parse_path_data(tool::chars(r.text), p, r.box);
    EXPECT_EQ(result, r.result) << r.text;
    // An ASSERT, because the lines below read entry 0 and begin() + 1, which need at least one
    // entry. The reset is expected even for empty text.
    ASSERT_FALSE(p->log.empty());
    EXPECT_EQ(p->log[0], "reset");
    EXPECT_EQ(call_log(p->log.begin() + 1, p->log.end()), r.calls) << r.text;
  }
}

// The chord from (0,0) to (20,0) is as long as the diameter, so the arc is half a turn. The log
// then holds the reset, the move_to and the three cubics. With equal radii the 90 degree rotation
// does not change the shape.
TEST(PathData, ArcReadsRadiiAsCoordinatesAndDegrees) {
  tool::handle<recording_path> p = new recording_path();
  EXPECT_TRUE(path_image::parse_path_data(tool::chars("M0 0 A 50% 50% 90 0 1 20 0"), p, gool::size(20, 20)));
  // The radii become 10 and 10: a half circle to (20, 0) in three cubics.
  EXPECT_EQ(p->log.size(), 5u);
  EXPECT_EQ(p->current, pointf(20, 0));
}

// The two install calls hand out pointers to members of the fixture, so TearDown takes them back
// before those members are destroyed.
class PathImage : public ::testing::Test {
 protected:
  test_support::recording_application app;
  test_support::recording_shape_styler styler;
  tool::handle<test_support::recording_graphics> g = new test_support::recording_graphics();
  void SetUp() override {
    install_application(&app);
    install_shape_styler(&styler);
    // The address belongs to the styler and not to a real style, so code run by these tests may
    // compare it with null but must not read through it.
    g->drawing_style = reinterpret_cast<const html::style*>(&styler);  // any non-null style
  }
  void TearDown() override {
    install_shape_styler(nullptr);
    install_application(nullptr);
  }
};

TEST_F(PathImage, PlainPathScalesItsStrokedBoundsIntoTheBox) {
  styler.stroke_width = 2;
  tool::handle<path_image> img = new path_image(tool::string("M0 0 L10 5 L0 10 Z"));
  EXPECT_EQ(img->size(), gool::size(10, 10));
  img->draw(g, rectf(10, 20, 50, 60), rect(), 255);
  // Scale bounds width / w = 10 / 40; stroke 2 * 0.25 = 0.5.
  EXPECT_EQ(styler.log, (call_log{"apply_shape_style(40,40;1;255;0.25)"}));
  EXPECT_EQ(g->log.front(), "save_state");
  EXPECT_EQ(g->log[1], "translate(10,20)");
  // The stroke is 0.5 in path units, so the stroked bounds are 10 + 0.5 wide and 40 / 10.5 =
  // 3.80952. The translate of 0.25 that follows is half the stroke; it brings the outer edge of
  // the line to zero instead of cutting it off.
  auto scale = std::find(g->log.begin(), g->log.end(), "scale(3.80952,3.80952)");
  ASSERT_NE(scale, g->log.end());
  EXPECT_EQ(*(scale + 1), "translate(0.25,0.25)");
  EXPECT_EQ(*(scale + 2), "draw_path(11)");
  EXPECT_EQ(g->log.back(), "restore_state");
}

TEST_F(PathImage, BoxRelativePathDrawsUnscaledAndReportsTenByTen) {
  tool::handle<path_image> img = new path_image(tool::string("M 0 0 L 100% 100%"));
  img->draw(g, rectf(0, 0, 40, 20), rect(), 200);
  EXPECT_TRUE(img->box_relative());
  EXPECT_EQ(img->size(), gool::size(10, 10));
  EXPECT_EQ(styler.log, (call_log{"apply_shape_style(40,20;1;200;1)"}));
  // rfind with position 0 matches a prefix, so this counts scale calls with whatever factors. The
  // percentages have already fitted the path to the box, and a scale would stretch it a second
  // time.
  EXPECT_EQ(std::count_if(g->log.begin(), g->log.end(),
                          [](const std::string& s) { return s.rfind("scale", 0) == 0; }),
            0);
  ASSERT_EQ(g->drawn_paths.size(), 1u);
  EXPECT_EQ(g->drawn_paths[0]->log.back(), "line_to(40,20)");
  // A new box size rebuilds the path for it.
  img->draw(g, rectf(0, 0, 60, 30), rect(), 200);
  EXPECT_EQ(g->drawn_paths[1]->log.back(), "line_to(60,30)");
}

TEST_F(PathImage, NothingWithoutStyleOrArea) {
  tool::handle<path_image> img = new path_image(tool::string("M0 0 L10 10"));
  img->draw(g, rectf(0, 0, 0, 10), rect(), 255);
  g->drawing_style = nullptr;
  img->draw(g, rectf(0, 0, 10, 10), rect(), 255);
  tool::handle<path_image> bad = new path_image(tool::string("E 5 5"));
  // The style has to be back before the third draw; with a null style that draw would stop for the
  // same reason as the second and prove nothing about the bad path.
  g->drawing_style = reinterpret_cast<const html::style*>(&styler);
  bad->draw(g, rectf(0, 0, 10, 10), rect(), 255);  // an empty path has no bounds
  EXPECT_TRUE(g->log.empty());
  EXPECT_TRUE(styler.log.empty());
}

TEST_F(PathImage, TilesStartOneTileBefore) {
  tool::handle<path_image> img = new path_image(tool::string("M0 0 L10 10"));
  // Column 10 is drawn because it starts before the right edge at 15, while a row at 10 would
  // start on the bottom edge and is left out.
  img->draw_tiled(g, rect(0, 0, 15, 10), rect(0, 0, 10, 10), point(), gool::size());
  long draws = std::count(g->log.begin(), g->log.end(), "draw_path(11)");
  EXPECT_EQ(draws, 6);  // columns -10, 0, 10 by rows -10, 0
}

}  // namespace
