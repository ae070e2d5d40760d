// The curve algorithms of the path base, on a path that records the primitives.
#include <gtest/gtest.h>

#include <cmath>
#include "support/recording_graphics.h"

using namespace gool;
using test_support::call_log;
using test_support::recording_path;

namespace {

constexpr float pi = 3.14159265f;

TEST(Path, AddArcOfThreeHalfTurnsIsOneFullTurn) {
  tool::handle<recording_path> p = new recording_path();
  p->add_arc(pointf(0, 0), sizef(10, 5), 0, 3 * pi);
  EXPECT_EQ(p->log, (call_log{"move_to(10,0)", "arc_segment(0,0,10,5,0.0000,1.5708)",
                              "arc_segment(0,0,10,5,1.5708,1.5708)", "arc_segment(0,0,10,5,3.1416,1.5708)",
                              "arc_segment(0,0,10,5,4.7124,1.5708)", p->log[5]}));
  // The remainder is what float rounding leaves of zero.
  EXPECT_TRUE(p->log[5] == "arc_segment(0,0,10,5,6.2832,0.0000)" ||
              p->log[5] == "arc_segment(0,0,10,5,6.2832,-0.0000)");
}

TEST(Path, AddArcContinuesAnOpenFigureAndKeepsANegativeSweep) {
  tool::handle<recording_path> p = new recording_path();
  p->move_to(pointf(0, 0), false);
  p->add_arc(pointf(0, 0), sizef(10, 10), 0, -2.0f);
  EXPECT_EQ(p->log, (call_log{"move_to(0,0)", "line_to(10,0)", "arc_segment(0,0,10,10,0.0000,-1.5708)",
                              "arc_segment(0,0,10,10,-1.5708,-0.4292)"}));
}

TEST(Path, ArcToDegenerateCasesAreLines) {
  tool::handle<recording_path> p = new recording_path();
  p->move_to(pointf(5, 5), false);
  p->arc_to(pointf(5, 5), pointf(20, 5), 3);   // corner at the current point
  p->arc_to(pointf(10, 5), pointf(10, 5), 3);  // corner equals the end
  p->arc_to(pointf(20, 5), pointf(30, 5), 0);  // no radius
  p->arc_to(pointf(30, 5), pointf(40, 5), 3);  // legs in one straight line
  EXPECT_EQ(p->log,
            (call_log{"move_to(5,5)", "line_to(5,5)", "line_to(10,5)", "line_to(20,5)", "line_to(30,5)"}));
}

TEST(Path, ArcToWithoutFigureStartsAtOrigin) {
  tool::handle<recording_path> p = new recording_path();
  p->arc_to(pointf(10, 0), pointf(10, 10), 5);
  ASSERT_EQ(p->log.size(), 3u);
  EXPECT_EQ(p->log[0], "start_figure(0,0;filled)");
  EXPECT_EQ(p->log[1], "line_to(5,0)");  // tangent point: 5 before the corner on a right angle
  // Centre (5, 5), from straight up (3/2 pi) a quarter turn clockwise to (10, 5).
  EXPECT_EQ(p->log[2], "arc_segment(5,5,5,5,4.7124,1.5708)");
}

TEST(Path, ArcToFoldedBackGoesFarAlongTheFirstLeg) {
  tool::handle<recording_path> p = new recording_path();
  p->move_to(pointf(0, 0), false);
  p->arc_to(pointf(10, 0), pointf(5, 0), 2);
  EXPECT_EQ(p->log.back(), "line_to(-65535,0)");
}

TEST(Path, HorizontalAndVerticalLines) {
  tool::handle<recording_path> p = new recording_path();
  p->move_to(pointf(5, 7), false);
  p->hline_to(10, true);
  p->vline_to(2, false);
  EXPECT_EQ(p->log, (call_log{"move_to(5,7)", "line_to(15,7)", "line_to(15,2)"}));
}

TEST(Path, EllipticArcWithoutRadiusIsALine) {
  tool::handle<recording_path> p = new recording_path();
  p->move_to(pointf(0, 0), false);
  p->elliptic_arc_to(pointf(10, 0), sizef(0, 5), 0, false, true, false);
  p->elliptic_arc_to(pointf(5, 5), sizef(3, 3), 0, false, true, true);  // relative end
  EXPECT_EQ(p->log[1], "line_to(10,0)");
  EXPECT_EQ(p->current, pointf(15, 5));
}

TEST(Path, EllipticArcScalesSmallRadiiToReachTheEnd) {
  tool::handle<recording_path> p = new recording_path();
  p->move_to(pointf(0, 0), false);
  p->elliptic_arc_to(pointf(20, 0), sizef(1, 1), 0, false, true, false);
  // Radius 10 around (10, 0); half a turn in (int)(1 + 2) = 3 cubics, clockwise over the top.
  ASSERT_EQ(p->log.size(), 4u);
  EXPECT_EQ(p->log[1].substr(0, 20), "cubic_to(5,-8.66025;");
  EXPECT_EQ(p->current, pointf(20, 0));
}

TEST(Path, EllipticArcQuarterIsTwoSegmentsOnTheCircle) {
  tool::handle<recording_path> p = new recording_path();
  p->move_to(pointf(10, 0), false);
  p->elliptic_arc_to(pointf(0, 10), sizef(10, 10), 0, false, true, false);
  ASSERT_EQ(p->log.size(), 3u);
  // Centre (0, 0); segments of pi/4 with arms 10 * 4/3 tan(pi/16) = 2.6522 along the tangents.
  EXPECT_EQ(p->log[1], "cubic_to(7.07107,7.07107;10,2.65216;8.94643,5.1957)");
  EXPECT_EQ(p->log[2].substr(0, 14), "cubic_to(0,10;");
}

TEST(Path, EllipticArcLargeFlagTakesTheLongWay) {
  tool::handle<recording_path> p = new recording_path();
  p->move_to(pointf(10, 0), false);
  p->elliptic_arc_to(pointf(0, 10), sizef(10, 10), 0, true, true, false);
  // Three quarters of a turn, around (10, 10): four segments.
  EXPECT_EQ(p->log.size(), 5u);
  EXPECT_EQ(p->current, pointf(0, 10));
  EXPECT_NEAR(p->box.right, 20, 1.0);  // control points overshoot a little
}

TEST(Path, SignedAngle) {
  EXPECT_NEAR(path::signed_angle(1, 0, 0, 1), pi / 2, 1e-6);
  EXPECT_NEAR(path::signed_angle(0, 1, 1, 0), -pi / 2, 1e-6);
  EXPECT_NEAR(path::signed_angle(1, 0, 2, 0), 0, 1e-6);
}

TEST(Path, RectangleAndPolygonWithHole) {
  tool::handle<recording_path> p = new recording_path();
  p->add_rect(pointf(1, 2), sizef(3, 4));
  pointf outer[] = {{0, 0}, {10, 0}, {0, 10}};
  pointf inner[] = {{1, 1}, {2, 1}, {1, 2}};
  p->add_polygon_with_hole(tool::slice<pointf>(outer, 3), tool::slice<pointf>(inner, 3));
  EXPECT_EQ(p->log,
            (call_log{"start_figure(1,2;filled)", "line_to(4,2)", "line_to(4,6)", "line_to(1,6)", "close",
                      "even_odd", "polygon(0,0 10,0 0,10;closed)", "polygon(1,1 2,1 1,2;closed)"}));
}

}  // namespace
