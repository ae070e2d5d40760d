// The GDI+ drawing surface over engine bitmaps: gradients padded to the clip, dashes, pens, arcs
// of paths, image drawing and blits, layers (mask, path, opacity), states, and hostile geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "backends/gdiplus/glyph_painter.h"
#include "backends/gdiplus/graphics.h"
#include "backends/gdiplus/path.h"
#include "graphics/brush.h"
#include "graphics/image/bitmap.h"
#include "sys/gdiplus/gdiplus.h"

namespace {

struct GdiSurfaceTest : ::testing::Test {
  ULONG_PTR token = 0;
  void SetUp() override {
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
  }
  void TearDown() override { GdiplusShutdown(token); }

  static tool::handle<gool::bitmap> canvas(int w, int h) {
    return tool::handle<gool::bitmap>(new gool::bitmap(gool::size(w, h), true, true));
  }
  static tool::handle<gdi::graphics> surface(gool::bitmap* b, uint8_t quality = 0) {
    return tool::handle<gdi::graphics>(gdi::bitmap_bits_graphics::make(b, gool::argb(0, 0, 0, 0), quality).ptr());
  }
  static gool::argb px(gool::bitmap* b, int x, int y) { return b->view().at(x, y); }
};

const gool::argb red(255, 0, 0), blue(0, 0, 255), green(0, 255, 0), white(255, 255, 255);

TEST_F(GdiSurfaceTest, LinearGradientPadsToTheClipAndDegenerateGradientsFillWithTheLastColour) {
  auto b = canvas(100, 4);
  {
    auto g = surface(b);
    gool::linear_brush lb(0, 0, 10, 0);
    lb.add_stop(red, 0);
    lb.add_stop(blue, 1);
    g->fill_rect_gradient(&lb, gool::rect(0, 0, 100, 4));
  }
  // Beyond the last stop the last colour pads out to the clip's edge; inside, a blend.
  EXPECT_GT(px(b, 0, 1).red, 200);
  EXPECT_EQ(px(b, 50, 1), blue);
  EXPECT_EQ(px(b, 99, 1), blue);
  gool::argb mid = px(b, 5, 1);
  EXPECT_NEAR(mid.red, 128, 30);
  EXPECT_NEAR(mid.blue, 128, 30);
  // Under that clip 100 wide the line is stretched ten times its length at each end, from -100 to
  // 110: a stop at 0.5 has to sit at 10.5 / 21 of it to land at x = 5.
  auto m = canvas(100, 4);
  {
    auto g = surface(m);
    gool::linear_brush lb(0, 0, 10, 0);
    lb.add_stop(red, 0);
    lb.add_stop(green, 0.5f);
    lb.add_stop(blue, 1);
    g->fill_rect_gradient(&lb, gool::rect(0, 0, 100, 4));
  }
  gool::argb stop = px(m, 5, 1);
  EXPECT_GT(stop.green, 220);
  EXPECT_LT(stop.red, 35);
  EXPECT_LT(stop.blue, 35);
  EXPECT_NEAR(px(m, 2, 1).red, px(m, 8, 1).blue, 30);  // the same blend on each side of it
  EXPECT_EQ(px(m, 60, 1), blue);

  struct row {
    const char* what;
    tool::handle<gool::brush> brush;
  };
  auto same_ends = tool::handle<gool::linear_brush>(new gool::linear_brush(5, 5, 5, 5));
  auto no_radius = tool::handle<gool::radial_brush>(new gool::radial_brush(5, 5, 0, 0));
  for (gool::gradient_brush* gb : {static_cast<gool::gradient_brush*>(same_ends.ptr()),
                                   static_cast<gool::gradient_brush*>(no_radius.ptr())}) {
    gb->add_stop(red, 0);
    gb->add_stop(green, 1);
  }
  for (gool::brush* br : {static_cast<gool::brush*>(same_ends.ptr()), static_cast<gool::brush*>(no_radius.ptr())}) {
    auto c = canvas(10, 10);
    {
      auto g = surface(c);
      g->fill_rect_gradient(br, gool::rect(0, 0, 10, 10));
    }
    EXPECT_EQ(px(c, 2, 2), green);
    EXPECT_EQ(px(c, 9, 9), green);
  }
}

TEST_F(GdiSurfaceTest, RadialGradientCentresTheFirstStopAndPadsTheLast) {
  auto b = canvas(60, 60);
  {
    auto g = surface(b);
    gool::radial_brush rb(30, 30, 10, 10);
    rb.add_stop(red, 0);
    rb.add_stop(blue, 1);
    g->set_fill_radial(&rb);
    g->rectangle({-1, -1}, {62, 62}, false, true);
  }
  EXPECT_GT(px(b, 30, 30).red, 200);
  EXPECT_EQ(px(b, 2, 2), blue);
  EXPECT_EQ(px(b, 55, 30), blue);
}

TEST_F(GdiSurfaceTest, DashPatternsAreKeptInStrokeWidthsAndThePenTakesThem) {
  auto b = canvas(10, 10);
  auto g = surface(b);
  g->set_stroke_color(red);
  g->set_stroke_width(2);
  float dashes[] = {4, 2};
  g->set_dash_pattern(tool::slice<float>(dashes, 2), 3);
  ASSERT_EQ(g->dash_pattern().size(), 2u);
  EXPECT_FLOAT_EQ(g->dash_pattern()[0], 2);
  EXPECT_FLOAT_EQ(g->dash_pattern()[1], 1);
  GpPen* pen = g->pen();
  ASSERT_NE(pen, nullptr);
  float got[2] = {};
  ASSERT_EQ(GdipGetPenDashArray(pen, got, 2), Ok);
  EXPECT_FLOAT_EQ(got[0], 2);
  float offset = 0;
  ASSERT_EQ(GdipGetPenDashOffset(pen, &offset), Ok);
  EXPECT_FLOAT_EQ(offset, 1.5f);
  // Without a width there is no pen at all.
  g->set_stroke_width(0);
  EXPECT_EQ(g->pen(), nullptr);
}

TEST_F(GdiSurfaceTest, DashedLinesPlaceTheirDashesEvenlyWithTheLastAtTheEnd) {
  auto b = canvas(3, 100);
  {
    auto g = surface(b);
    g->draw_styled_vline(gool::rect(0, 0, 3, 99), red, 3, 6, 0);
  }
  std::vector<int> starts;
  for (int y = 0; y < 100; ++y)
    if (px(b, 1, y) == red && (y == 0 || px(b, 1, y - 1) != red)) starts.push_back(y);
  // The inner dashes sit every 6 pixels; the last one ends at the bottom.
  ASSERT_GE(starts.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(starts[size_t(i)], i * 6) << i;
  EXPECT_EQ(px(b, 1, 99), red);
  EXPECT_EQ(px(b, 1, 97), red);
  // A transparent colour draws nothing.
  auto c = canvas(3, 20);
  {
    auto g = surface(c);
    g->draw_styled_vline(gool::rect(0, 0, 3, 20), gool::argb(255, 0, 0, 0), 3, 6, 0);
  }
  EXPECT_EQ(px(c, 1, 0).alpha, 0);
}

TEST_F(GdiSurfaceTest, ArcsUseABoxAPixelNarrowerAndLaterSegmentsStartAtTheArcsEnd) {
  gdi::path p;
  p.move_to({59, 50}, false);
  p.arc_segment({50, 50}, {10, 10}, 0, float(M_PI));
  gool::rectf box = p.bounds();
  EXPECT_NEAR(box.left, 40, 0.01);
  EXPECT_NEAR(box.right, 59, 0.01);
  EXPECT_NEAR(box.bottom, 59, 0.6);  // the Bézier control points reach a little beyond
  EXPECT_NEAR(p.current_point().x, 40, 0.01);
  // Two moves give two figures: nothing joins (10, 0) and (20, 20).
  gdi::path q;
  q.move_to({0, 0}, false);
  q.line_to({10, 0}, false);
  q.move_to({20, 20}, false);
  q.line_to({30, 30}, false);
  INT n = 0;
  ASSERT_EQ(GdipGetPointCount(q.handle(), &n), Ok);
  ASSERT_EQ(n, 4);
  BYTE types[4];
  GdipGetPathTypes(q.handle(), types, 4);
  EXPECT_EQ(types[2], PathPointTypeStart);
  // Relative cubic segments write the absolute points back.
  gdi::path r;
  r.move_to({10, 10}, false);
  r.cubic_to({5, 0}, {1, 1}, {2, 2}, true);
  EXPECT_EQ(r.current_point(), gool::pointf(15, 10));
  // An open figure counts as closed for the fill test.
  gdi::path tri;
  tri.move_to({0, 0}, false);
  tri.line_to({10, 0}, false);
  tri.line_to({0, 10}, false);
  EXPECT_TRUE(tri.contains({2, 2}));
  EXPECT_FALSE(tri.contains({8, 8}));
  EXPECT_EQ(r.combine(&q, 0), nullptr);
}

TEST_F(GdiSurfaceTest, ABlitIntoALargerRectangleNeverSamplesTheSourcesLastRowOrColumn) {
  auto src = canvas(10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) src->view().at(x, y) = (x == 9 || y == 9) ? red : green;
  src->touch();
  auto b = canvas(20, 20);
  {
    auto g = surface(b);
    gool::image_part_painter_fn blit = g->image_part_painter(src, gool::rect(0, 0, 10, 10));
    blit(gool::rect(0, 0, 20, 20), gool::rect(0, 0, 10, 10));
  }
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(px(b, x, y), green) << x << "," << y;
}

TEST_F(GdiSurfaceTest, ImagesAreDrawnFromTheirCurrentPixelsWithOpacity) {
  auto src = canvas(4, 4);
  src->fill(red);
  auto b = canvas(8, 8);
  {
    auto g = surface(b);
    g->draw_bitmap_part(src, gool::rectf(0, 0, 4, 4), gool::rect(0, 0, 4, 4), 255);
    // The source changes after its GDI+ copy was made: the next draw shows the change.
    src->fill(blue);
    g->draw_bitmap_part(src, gool::rectf(4, 4, 8, 8), gool::rect(-5, -5, 40, 40), 128);
  }
  EXPECT_EQ(px(b, 1, 1), red);
  gool::argb half = px(b, 6, 6);
  EXPECT_NEAR(half.alpha, 128, 2);
  EXPECT_EQ(half.red, 0);
  // An image fill tiles from the world origin and keeps its pixels alive while it is the fill.
  auto c = canvas(8, 8);
  {
    auto g = surface(c);
    tool::handle<gool::bitmap> tile = canvas(2, 2);
    tile->fill(green);
    g->set_fill_image(tile);
    tile = nullptr;
    g->rectangle({-0.5f, -0.5f}, {8, 8}, false, true);
  }
  EXPECT_EQ(px(c, 0, 0), green);
  EXPECT_EQ(px(c, 7, 7), green);
}

TEST_F(GdiSurfaceTest, ABitmapSurfaceClearsUnlessAskedToKeepThePixels) {
  auto b = canvas(4, 4);
  b->fill(red);
  { auto g = gdi::bitmap_bits_graphics::make(b, gool::argb::from_value(gdi::keep_pixels_colour), 0); }
  EXPECT_EQ(px(b, 1, 1), red);
  uint32_t gen = b->generation();
  { auto g = gdi::bitmap_bits_graphics::make(b, white, 0); }
  EXPECT_EQ(px(b, 1, 1), white);
  EXPECT_NE(b->generation(), gen);  // the change is announced to the bitmap's other users
}

TEST_F(GdiSurfaceTest, LayersMaskByAlphaClipToPathsAndFadeWithOpacity) {
  // A mask of alpha 128 keeps about half of the layer; the inverse keeps the other half. Pixels
  // left transparent inside the layer stay transparent.
  for (bool coverage : {true, false}) {
    auto mask = canvas(10, 10);
    mask->fill(gool::argb(0, 0, 0, 128));
    auto b = canvas(10, 10);
    {
      auto g = surface(b);
      g->push_layer_image(mask, coverage, 255);
      g->fill_rect_color(red, gool::rect(0, 0, 5, 10));
      g->pop_layer();
    }
    EXPECT_NEAR(px(b, 2, 2).alpha, 127, 2) << coverage;
    EXPECT_EQ(px(b, 7, 2).alpha, 0) << coverage;
  }
  // A path layer over a circle: inside kept, outside cleared, the edge in between.
  auto b = canvas(40, 40);
  {
    auto g = surface(b);
    tool::handle<gool::path> circle = g->create_path();
    circle->add_arc({20, 20}, {10, 10}, 0, float(2 * M_PI));
    circle->close_figure();
    g->push_layer_path(circle, 255);
    g->fill_rect_color(red, gool::rect(0, 0, 40, 40));
    g->pop_layer();
    EXPECT_EQ(g->layer_depth(), 0);
  }
  EXPECT_EQ(px(b, 20, 20), red);
  EXPECT_EQ(px(b, 2, 2).alpha, 0);
  bool some_edge = false;
  for (int x = 0; x < 20; ++x) some_edge |= px(b, x, 20).alpha > 0 && px(b, x, 20).alpha < 255;
  EXPECT_TRUE(some_edge);
  // An opacity layer fades; an opaque filter layer draws straight through.
  auto c = canvas(10, 10);
  {
    auto g = surface(c);
    bool called = false;
    g->push_layer_rect(gool::rect(0, 0, 10, 10), 255, [&](gool::filter_graph_builder*) { return called = true; });
    g->fill_rect_color(red, gool::rect(0, 0, 5, 10));
    g->pop_layer();
    g->push_layer_rect(gool::rect(0, 0, 10, 10), 128, nullptr);
    g->fill_rect_color(blue, gool::rect(5, 0, 10, 10));
    // Left open: releasing the surface pops it.
    EXPECT_FALSE(called);
  }
  EXPECT_EQ(px(c, 2, 2), red);
  EXPECT_NEAR(px(c, 7, 2).alpha, 128, 2);
}

TEST_F(GdiSurfaceTest, StatesClipsAndSettings) {
  auto b = canvas(20, 20);
  auto g = surface(b);
  EXPECT_FALSE(g->restore_state());
  g->set_fill_color(red);
  int depth = g->save_state();
  g->set_fill_color(blue);
  g->translate({5, 5});
  g->restore_state_to(depth);
  EXPECT_EQ(g->get_transform().dx, 0);
  g->rectangle({0, 0}, {4, 4}, false, true);
  EXPECT_EQ(px(b, 2, 2), red);
  {
    gool::clip_scope clip(g, gool::rect(10, 10, 12, 12));
    EXPECT_EQ(g->clip_rect(), gool::rect(10, 10, 12, 12));
    g->fill_rect_color(green, gool::rect(0, 0, 20, 20));
  }
  EXPECT_EQ(px(b, 11, 11), green);
  EXPECT_EQ(px(b, 15, 15).alpha, 0);
  // Offsets replace each other: putting the previous one back restores the transform.
  gool::point previous = g->set_offset({-3, -4});
  EXPECT_EQ(g->to_device({3, 4}), gool::pointf(0, 0));
  g->set_offset(previous);
  EXPECT_EQ(g->to_device({3, 4}), gool::pointf(3, 4));
  g->skew({1, 0});
  EXPECT_EQ(g->to_device({0, 2}), gool::pointf(2, 2));
  g->reset_transform();
  g->rotate(float(M_PI / 2), {10, 10});
  gool::pointf r = g->to_device({20, 10});
  EXPECT_NEAR(r.x, 10, 1e-4);
  EXPECT_NEAR(r.y, 20, 1e-4);
  EXPECT_NEAR(g->to_world(r).x, 20, 1e-4);
  // A quality surface antialiases and says so; fills that switch it on put it back.
  auto q = surface(b, 128);
  q->fill_path_color(red, q->create_path());
  EXPECT_TRUE(q->set_antialias(true));
  EXPECT_TRUE(q->set_antialias(false));
  EXPECT_FALSE(q->set_antialias(false));
}

TEST_F(GdiSurfaceTest, HostileGeometryDrawsNothingAndDoesNotCrash) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  auto b = canvas(10, 10);
  {
    auto g = surface(b);
    g->set_fill_color(red);
    g->set_stroke_color(blue);
    g->set_stroke_width(nan);
    g->set_stroke_width(1);
    for (float v : {nan, inf, -inf, 3e30f, -3e30f}) {
      g->rectangle({v, 0}, {5, v}, true, true);
      g->ellipse({v, v}, {v, 2}, true, true);
      g->arc({5, 5}, {v, 3}, 0, v, true, true);
      g->line({0, 0}, {v, v});
      g->translate({v, v});
      g->scale({v, v});
      g->rotate(v, {0, 0});
      g->transform({v, 0, 0, v, v, v});
      tool::handle<gool::path> p = g->create_path();
      p->move_to({v, v}, false);
      p->line_to({v, 1}, false);
      g->draw_path(p, true, true);
      g->push_layer_path(p, 255);
      g->pop_layer();
      gool::linear_brush lb(v, 0, 1, v);
      lb.add_stop(red, v);
      g->fill_rect_gradient(&lb, gool::rect(0, 0, 10, 10));
      g->draw_bitmap_part(b, gool::rectf(v, v, 4, 4), gool::rect(0, 0, 4, 4), 255);
    }
    tool::handle<gool::path> empty = g->create_path();
    g->draw_path(empty, true, true);
    g->push_layer_path(empty, 255);
    g->fill_rect_color(red, gool::rect(0, 0, 10, 10));
    g->pop_layer();
    g->draw_styled_hline(gool::rect(0, 0, INT32_MAX / 2, 1), red, 1, 2, 0);
    g->push_layer_rect(gool::rect(0, 0, 100000, 100000), 100, nullptr);
    g->pop_layer();
    g->pop_layer();  // nothing open
  }
  EXPECT_EQ(px(b, 5, 5).alpha, 0);
}

}  // namespace

namespace {

TEST(GdiGlyphPlacement, RunsGoRightwardsOrLeftwardsFromTheOrigin) {
  const float advances[] = {5, 6};
  const uint16_t glyphs[] = {1, 2};
  struct row {
    uint8_t bidi_level;
    float x0, x1;
  } rows[] = {{0, 100, 105}, {1, 95, 89}};
  for (const row& r : rows) {
    html::glyph_span span;
    span.glyphs = glyphs;
    span.advances = advances;
    span.count = 2;
    span.bidi_level = r.bidi_level;
    gdi::glyph_position_buffer out;
    gdi::place_glyphs(span, {100, 20}, out);
    ASSERT_EQ(out.count(), 2u);
    EXPECT_FLOAT_EQ(out.data()[0].X, r.x0);
    EXPECT_FLOAT_EQ(out.data()[1].X, r.x1);
    EXPECT_FLOAT_EQ(out.data()[1].Y, 20);
  }
  // Long runs take their positions from the heap.
  std::vector<float> many(300, 1.0f);
  std::vector<uint16_t> ids(300, 3);
  html::glyph_span span;
  span.glyphs = ids.data();
  span.advances = many.data();
  span.count = 300;
  gdi::glyph_position_buffer out;
  gdi::place_glyphs(span, {0, 0}, out);
  EXPECT_FLOAT_EQ(out.data()[299].X, 299);
}

}  // namespace
