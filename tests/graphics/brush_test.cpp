/*
 * Checks how brushes compare, hash and hand themselves to a graphics object. Equality and hash
 * cover the kind, the geometry and the colour stops, but not the transform. Setting a brush on a
 * graphics object ends in the setter for that brush's type; the recording graphics logs these
 * calls as text, so the tests compare both the calls and their order.
 */
#include <gtest/gtest.h>

#include "graphics/brush.h"
#include "graphics/image/bitmap.h"
#include "support/recording_graphics.h"

using namespace gool;
using test_support::recording_graphics;

namespace {

// The red stop's position is the only thing that varies, so brushes from this helper differ in
// nothing else.
tool::handle<linear_brush> linear(float pos) {
  tool::handle<linear_brush> b = new linear_brush(0, 0, 10, 0);
  b->add_stop(argb(255, 0, 0), pos);
  b->add_stop(argb(0, 0, 255), 1);
  return b;
}

// The solid hash puts alpha in inverted: 0xFF gives a top byte of 0, red 0x11 is lowest, and
// adding kind 1 makes 0x00332212.
TEST(Brush, KindsAndSolidHashInColorOrder) {
  tool::handle<solid_brush> s = new solid_brush(argb(0x11, 0x22, 0x33, 0xFF));
  EXPECT_EQ(s->kind(), 1);
  // Red low, 255 - alpha on top, then the kind added.
  EXPECT_EQ(s->hash(), 0x00332211u + 1);
  EXPECT_FALSE(s->is_gradient());
  tool::handle<linear_brush> l = new linear_brush(0, 0, 1, 1);
  EXPECT_EQ(l->kind(), 2);
  tool::handle<radial_brush> r = new radial_brush(0, 0, 1, 1);
  EXPECT_EQ(r->kind(), 3);
  EXPECT_TRUE(r->is_gradient());
}

// Equality and hash must treat a missing position alike: if only equality took it as 0, equal
// brushes could have different hashes and a hash lookup would miss.
TEST(Brush, StopWithoutPositionEqualsStopAtZero) {
  auto a = linear(color_stop::no_position);
  auto b = linear(0);
  EXPECT_TRUE(a->equals(*b));
  EXPECT_EQ(a->hash(), b->hash());
  auto c = linear(0.5f);
  EXPECT_FALSE(a->equals(*c));
}

// Both brushes get the same four numbers and the same stops, so only the kind tells them apart.
// The comparison is made both ways because each type has to reject the other.
TEST(Brush, LinearNeverEqualsRadialWithSameStops) {
  auto a = linear(0);
  tool::handle<radial_brush> r = new radial_brush(0, 0, 10, 0);
  r->add_stop(argb(255, 0, 0), 0);
  r->add_stop(argb(0, 0, 255), 1);
  EXPECT_FALSE(a->equals(*r));
  EXPECT_FALSE(r->equals(*a));
}

// Brushes that compare equal can still paint differently, so code that shares something by brush
// equality has to apply the transform separately.
TEST(Brush, TransformChangesNeitherHashNorEquality) {
  auto a = linear(0);
  auto b = linear(0);
  uint32_t before = b->hash();
  b->set_transform(matrix{2, 0, 0, 2, 5, 5});
  EXPECT_EQ(b->get_transform(), (matrix{2, 0, 0, 2, 5, 5}));
  EXPECT_TRUE(a->equals(*b));
  EXPECT_EQ(b->hash(), before);
  EXPECT_EQ(a->hash(), b->hash());
}

TEST(Brush, AddingAStopAfterHashingRefreshesTheHash) {
  auto a = linear(0);
  auto b = linear(0);
  (void)a->hash();
  // The hash was already computed for a but not for b. Adding the stop must discard a's earlier
  // value, or two equal brushes would give different hashes.
  a->add_stop(argb(0, 255, 0), 0.5f);
  b->add_stop(argb(0, 255, 0), 0.5f);
  EXPECT_TRUE(a->equals(*b));
  EXPECT_EQ(a->hash(), b->hash());
}

// Growing the array fills the new entries with defaults, and the capacity may exceed the length:
// three stops get room for at least four.
TEST(Brush, GrownStopsAreOpaqueBlackWithoutPosition) {
  tool::array<color_stop> stops;
  color_stop_array_resize(stops, 3);
  ASSERT_EQ(stops.length(), 3);
  EXPECT_EQ(stops[2].color.value(), 0xFF000000u);
  EXPECT_EQ(stops[2].position, color_stop::no_position);
  EXPECT_GE(stops.capacity(), 4);
}

TEST(Brush, DoubleDispatchPicksTheTypedSetter) {
  tool::handle<recording_graphics> g = new recording_graphics();
  tool::handle<solid_brush> s = new solid_brush(argb(255, 0, 0));
  auto l = linear(0);
  tool::handle<radial_brush> r = new radial_brush(0, 0, 1, 1);
  tool::handle<bitmap> img = new bitmap(gool::size(2, 2), false, true);
  tool::handle<tile_brush> t = new tile_brush(img);
  g->set_fill_brush(s);
  g->set_fill_brush(l);
  g->set_fill_brush(r);
  g->set_fill_brush(t);
  // A null brush isn't ignored: it sets a fully transparent colour, so the previous brush stops
  // painting.
  g->set_fill_brush(nullptr);
  EXPECT_EQ(g->log, (test_support::call_log{"set_fill_color(ffff0000)", "set_fill_linear", "set_fill_radial",
                                            "set_fill_image", "set_fill_color(00000000)"}));
}

TEST(Brush, StrokeBrushSetsWidthCapJoinAndSolidDash) {
  tool::handle<recording_graphics> g = new recording_graphics();
  auto l = linear(0);
  // The brush is set first, then width, cap and join, with the last argument 4 passed along with
  // the join. The dash style isn't an argument; it is reset to 0, so a dash set earlier doesn't
  // carry over.
  g->set_stroke_brush(l, 2.5f, 2, 1, 4);
  EXPECT_EQ(g->log, (test_support::call_log{"set_stroke_linear", "set_stroke_width(2.5)", "set_line_cap(2)",
                                            "set_line_join(1,4)", "set_dash_style(0)"}));
}

// A tile brush asked to stroke makes no call at all, so the graphics keeps its earlier stroke. A
// null stroke brush sets only the transparent colour; the width, cap and join given with it are
// not passed on.
TEST(Brush, TileCannotStrokeAndNullClears) {
  tool::handle<recording_graphics> g = new recording_graphics();
  tool::handle<bitmap> img = new bitmap(gool::size(2, 2), false, true);
  tool::handle<tile_brush> t = new tile_brush(img);
  t->stroke_on(g);
  EXPECT_TRUE(g->log.empty());
  g->set_stroke_brush(nullptr, 1, 0, 0, 4);
  EXPECT_EQ(g->log, (test_support::call_log{"set_stroke_color(00000000)"}));
}

}  // namespace
