// The Direct2D drawing surface over the layer's memory targets: transforms and clip bookkeeping,
// pens and dashes, gradient caches, images and layers, the surface kinds, and scenes compared with
// small PNG fixtures (HALVIR_UPDATE_FIXTURES=1 rewrites them; every run leaves its PNGs in the test
// temporary folder for a look).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "backends/direct2d/graphics.h"
#include "backends/direct2d/path.h"
#include "backends/direct2d/surfaces.h"
#include "graphics/brush.h"
#include "graphics/image/bitmap.h"
#include "sys/fail.h"
#include "support/pixel_match.h"

namespace {

using gool::argb;
using gool::pointf;
using gool::rect;
using gool::sizef;

constexpr float pi = 3.14159265f;

// A surface over a memory target, drawing from construction on.
class test_surface : public d2d::graphics {
 public:
  // The clip box is set by hand to the size of the target, because the clip tests read it and
  // expect the whole surface at the start. Drawing begins here, so each test must call end()
  // before it trusts the pixels.
  test_surface(int w, int h) : graphics(false) {
    sys::d2d::create_memory_render_target(UINT(w), UINT(h), rt_.put());
    set_render_target(rt_.get());
    rt_->BeginDraw();
    clip_ = rect(0, 0, w, h);
  }
  HRESULT end() { return rt_->EndDraw(nullptr, nullptr); }
  // 0xAARRGGBB, premultiplied.
  uint32_t px(int x, int y) {
    // The stride is in bytes and comes from the target, so rows are found with it and not with the
    // width.
    UINT stride = 0;
    const uint8_t* p = sys::d2d::memory_target_pixels(rt_.get(), &stride);
    return *reinterpret_cast<const uint32_t*>(p + y * stride + x * 4);
  }
  ID2D1RenderTarget* rt() { return rt_.get(); }

 private:
  sys::com_ptr<ID2D1RenderTarget> rt_;
};

tool::handle<test_surface> make_surface(int w, int h) {
  return tool::handle<test_surface>(new test_surface(w, h));
}

using test_support::channel;

// Pixels that differ by more than `tolerance` in a channel; the fixture must exist and match in size.
void expect_like_fixture(test_surface* s, const std::string& name, int w, int h) {
  // Written before the fixture is looked up, so a missing or different fixture still leaves the
  // drawn picture to compare.
  std::string out = ::testing::TempDir() + "d2d_" + name + ".png";
  ASSERT_EQ(sys::d2d::write_png(s->rt(), out.c_str()), S_OK);
  const char* data = std::getenv("HALVIR_TEST_DATA");
  ASSERT_TRUE(data) << "HALVIR_TEST_DATA names the fixtures folder";
  std::string fixture = std::string(data) + "/d2d/" + name + ".png";
  // Rewriting happens before the comparison, which then reads back the file just written.
  if (std::getenv("HALVIR_UPDATE_FIXTURES")) {
    ASSERT_EQ(sys::d2d::write_png(s->rt(), fixture.c_str()), S_OK);
  }
  UINT fw = 0, fh = 0;
  std::vector<uint32_t> expected;
  ASSERT_EQ(sys::d2d::read_png(fixture.c_str(), &fw, &fh, &expected), S_OK) << fixture;
  // The size is checked before the pixels, because the loop below indexes the fixture with w and
  // h.
  ASSERT_EQ(int(fw), w);
  ASSERT_EQ(int(fh), h);
  // Counts pixels, not channels: the inner loop stops at the first channel that is off by more
  // than 12. A 96 x 64 scene has 6144 pixels, so at most 30 may differ.
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t a = s->px(x, y), b = expected[size_t(y) * w + x];
      for (int shift : {0, 8, 16, 24})
        if (std::abs(channel(a, shift) - channel(b, shift)) > 12) {
          ++differing;
          break;
        }
    }
  // Antialiasing may move a few edge pixels between cairo versions; shapes may not.
  EXPECT_LE(differing, w * h / 200) << name << ": compare " << out << " with " << fixture;
}

// Pixel (0, 0) has colour a, since an even x + y selects it. The touch marks the pixels as
// changed, so that a surface does not go on using an older upload.
tool::handle<gool::bitmap> checker(int w, int h, argb a, argb b) {
  tool::handle<gool::bitmap> bm(new gool::bitmap(gool::size(w, h), true, true));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bm->view().at(x, y) = ((x + y) % 2) ? b : a;
  bm->touch();
  return bm;
}

tool::handle<gool::linear_brush> linear(float x1, float y1, float x2, float y2, argb from, argb to) {
  tool::handle<gool::linear_brush> b(new gool::linear_brush(x1, y1, x2, y2));
  b->add_stop(from, 0);
  b->add_stop(to, 1);
  return b;
}

// Scenes checked against fixtures.

TEST(d2d_scenes, ShapesPathsAndStrokes) {
  auto s = make_surface(96, 64);
  s->fill_rect_color(argb(255, 255, 255), rect(0, 0, 96, 64));
  s->set_fill_color(argb(40, 90, 220));
  s->set_stroke_color(argb(200, 0, 0));
  s->set_stroke_width(2);
  s->rectangle(pointf(4, 4), sizef(24, 16), true, true);
  s->set_fill_color(argb(0, 160, 60));
  s->ellipse(pointf(48, 12), sizef(12, 8), false, true);
  // The corners alternate between radii of 8 and 2, so radii applied to the wrong corner would
  // change the picture.
  s->rounded_rect(pointf(66, 4), sizef(26, 18), sizef(8, 8), sizef(2, 2), sizef(8, 8), sizef(2, 2), true, true);
  // A path of a line, a quadratic, a cubic and an SVG arc, stroked with round joins.
  tool::handle<gool::path> p = s->create_path();
  p->move_to(pointf(6, 40), false);
  p->line_to(pointf(20, 28), false);
  p->quad_to(pointf(34, 40), pointf(27, 24), false);
  p->cubic_to(pointf(50, 40), pointf(38, 52), pointf(46, 28), false);
  p->elliptic_arc_to(pointf(62, 40), sizef(8, 8), 0, false, true, false);
  s->set_line_join(gool::JOIN_ROUND, 4);
  s->set_stroke_color(argb(120, 0, 160));
  s->set_stroke_width(3);
  s->draw_path(p, true, false);
  // An arc (pie) through the base, filled.
  s->set_fill_color(argb(250, 180, 0));
  tool::handle<gool::path> pie = s->create_path();
  pie->move_to(pointf(80, 40), false);
  // Angles grow clockwise on the screen because y points down. From -pi / 2, the top, three
  // quarters of a turn run through right and bottom to the left, leaving the upper left quarter
  // open.
  pie->add_arc(pointf(80, 40), sizef(12, 12), -pi / 2, pi * 1.5f);
  pie->close_figure();
  s->draw_path(pie, false, true);
  // Dashed with round caps, and dotted borders.
  s->set_stroke_color(argb(0, 0, 0));
  // The width is set before the dashes because the pattern is stored in stroke widths: 6 / 3 gives
  // 2 on and 2 off. Setting the width afterwards would stretch the pattern.
  s->set_stroke_width(3);
  s->set_line_cap(gool::CAP_ROUND);
  float dashes[] = {6, 6};
  s->set_dash_pattern(tool::slice<float>(dashes, 2), 0);
  s->line(pointf(4, 58), pointf(44, 58));
  s->draw_styled_hline(rect(50, 56, 94, 58), argb(0, 0, 200), 2, 4, 0);
  s->draw_styled_vline(rect(90, 26, 93, 54), argb(200, 0, 0), 9, 15, 0);
  EXPECT_EQ(s->end(), S_OK);
  expect_like_fixture(s, "shapes", 96, 64);
}

TEST(d2d_scenes, GradientsImagesAndLayers) {
  auto s = make_surface(96, 64);
  s->fill_rect_color(argb(255, 255, 255), rect(0, 0, 96, 64));
  auto lin = linear(4, 0, 44, 0, argb(255, 0, 0), argb(0, 0, 255));
  // The gradient runs from x = 4 to x = 44, the same edges as the rectangle, so the whole blend is
  // visible.
  s->fill_rect_gradient(lin, rect(4, 4, 44, 20));
  tool::handle<gool::radial_brush> rad(new gool::radial_brush(70, 12, 20, 10));
  rad->add_stop(argb(255, 255, 0), 0);
  rad->add_stop(argb(0, 128, 0), 1);
  s->set_fill_brush(rad);
  s->rounded_rect(pointf(50, 2), sizef(40, 20), sizef(6, 6), sizef(6, 6), sizef(6, 6), sizef(6, 6), false,
                  true);
  // A tiled 4 x 4 checker, and the same image stretched with clamped edges.
  auto img = checker(4, 4, argb(0, 0, 0), argb(255, 200, 0));
  gool::point offset(1, 1);
  // The 4 x 4 part is drawn as 8 x 8 tiles, two surface pixels to each image pixel. The offset is
  // both read and written here.
  s->tile_image_part(img, rect(4, 26, 36, 42), rect(0, 0, 4, 4), offset, gool::size(8, 8));
  s->set_image_interpolation(gool::INTERPOLATION_SPEED);
  s->draw_image(img.ptr(), rect(40, 26, 56, 42), 255);
  // A path layer at half opacity clips a red square to a circle; a mask layer shows green only
  // where the mask bitmap is transparent.
  tool::handle<gool::path> circle = s->create_path();
  circle->move_to(pointf(76, 34), false);
  // The path starts at (76, 34), which is angle 0 on the circle of radius 8 around (68, 34), so no
  // line leads into the arc.
  circle->add_arc(pointf(68, 34), sizef(8, 8), 0, 2 * pi);
  circle->close_figure();
  s->push_layer_path(circle, 128);
  s->fill_rect_color(argb(255, 0, 0), rect(56, 20, 80, 48));
  s->pop_layer();
  // Just the columns below 48 from row 44 down are made opaque. The green rectangle crosses that
  // border, so its left half is hidden and its right half shows.
  tool::handle<gool::bitmap> mask(new gool::bitmap(gool::size(96, 64), true, true));
  for (int y = 44; y < 64; ++y)
    for (int x = 0; x < 48; ++x) mask->view().at(x, y) = argb(0, 0, 0, 255);
  mask->touch();
  s->push_layer_image(mask, false, 255);
  s->fill_rect_color(argb(0, 160, 0), rect(0, 46, 96, 62));
  s->pop_layer();
  EXPECT_EQ(s->end(), S_OK);
  // The origin within the rectangle has been turned into one on the surface: (4, 26) + (1, 1) =
  // (5, 27).
  EXPECT_EQ(offset, gool::point(5, 27));
  EXPECT_EQ(s->px(20, 50), 0xFFFFFFFFu);  // masked out
  EXPECT_EQ(s->px(60, 50), 0xFF00A000u);
  expect_like_fixture(s, "paints", 96, 64);
}

// Transforms and the clip box.

TEST(d2d_graphics, OffsetMovesTheClipBoxAndSetsATranslation) {
  auto s = make_surface(100, 100);
  EXPECT_EQ(s->set_offset(gool::point(10, 20)), gool::point(0, 0));
  // The clip box is kept in the coordinates of the new origin. With the origin at (10, 20), the
  // left edge of the surface lies at -10 and the right one at 90.
  EXPECT_EQ(s->clip_rect(), rect(-10, -20, 90, 80));
  EXPECT_EQ(s->get_transform(), (gool::matrix{1, 0, 0, 1, 10, 20}));
  EXPECT_EQ(s->set_offset(gool::point(0, 0)), gool::point(10, 20));
  s->end();
}

// The clip box follows each change of the origin, so setting an origin and putting the previous
// one back leaves the clip where it was.
TEST(d2d_graphics, OffsetChangesMoveTheClipByTheChangeOnly) {
  struct step {
    gool::point origin;
    rect clip;  // after the step
  } steps[] = {
      {{10, 20}, rect(-10, -20, 90, 80)},
      {{-5, 4}, rect(5, -4, 105, 96)},
      {{-5, 4}, rect(5, -4, 105, 96)},  // the same origin again changes nothing
      {{0, 0}, rect(0, 0, 100, 100)},
  };
  auto s = make_surface(100, 100);
  // set_offset returns the origin it replaces, so each step is checked against the one before.
  // Going from (10, 20) to (-5, 4) is a change of (-15, -16), and the clip moves the other way,
  // from -10 to 5 and from -20 to -4.
  gool::point before(0, 0);
  for (const step& st : steps) {
    SCOPED_TRACE(testing::Message() << st.origin.x << "," << st.origin.y);
    EXPECT_EQ(s->set_offset(st.origin), before);
    EXPECT_EQ(s->clip_rect(), st.clip);
    before = st.origin;
  }
  s->end();
}

TEST(d2d_graphics, TransformsMapPoints) {
  auto s = make_surface(10, 10);
  // A positive angle turns the x axis towards the y axis, so (1, 0) lands on (0, 1). The tolerance
  // is for the rounding of pi and the sine.
  s->rotate(pi / 2, pointf(0, 0));
  pointf p = s->to_device(pointf(1, 0));
  EXPECT_NEAR(p.x, 0, 1e-5);
  EXPECT_NEAR(p.y, 1, 1e-5);
  s->reset_transform();
  // A zero scale has no inverse, so to_world has nothing to compute the point with.
  s->scale(sizef(0, 1));
  EXPECT_EQ(s->to_world(pointf(3, 4)), pointf(3, 4));  // singular: unchanged
  s->reset_transform();
  s->translate(pointf(5, 0));
  s->scale(sizef(2, 2));  // applied before the translation
  // (1, 1) is doubled to (2, 2) and then moved by 5 to (7, 2). In the other order the result would
  // be (12, 2).
  EXPECT_EQ(s->to_device(pointf(1, 1)), pointf(7, 2));
  s->end();
}

TEST(d2d_graphics, UnalignedTransforms) {
  // Only a shift by whole pixels counts as aligned here. Half a pixel makes the transform
  // unaligned, and so does a scale, even one by a whole number.
  struct row {
    gool::matrix m;
    bool unaligned;
  };
  auto s = make_surface(4, 4);
  for (const row& r :
       {row{{1, 0, 0, 1, 3, 4}, false}, row{{1, 0, 0, 1, 3.5f, 4}, true}, row{{2, 0, 0, 2, 0, 0}, true}}) {
    // transform multiplies onto what is set already, so each row starts from the identity.
    s->reset_transform();
    s->transform(r.m);
    EXPECT_EQ(s->is_transform_unaligned(), r.unaligned) << r.m.dx << " " << r.m.m11;
  }
  s->end();
}

TEST(d2d_graphics, StatesRestoreTransformAndPens) {
  auto s = make_surface(4, 4);
  s->set_stroke_width(1);
  EXPECT_EQ(s->save_state(), 0);
  s->translate(pointf(1, 1));
  s->set_stroke_width(2);
  s->save_state();
  s->translate(pointf(1, 1));
  s->save_state();
  // save_state returned 0 for the first state, so this undoes all three at once and brings back
  // what was set before it: width 1 and no translation. After that no state is left, and
  // restore_state returns false.
  s->restore_state_to(0);
  EXPECT_EQ(s->stroke_width(), 1);
  EXPECT_TRUE(s->get_transform().is_identity());
  EXPECT_FALSE(s->restore_state());
  s->end();
}

TEST(d2d_graphics, ClipRectsClipAndClipBoxesOnlyNarrowTheBox) {
  auto s = make_surface(20, 20);
  // The nodes are passed by address and belong to this function, so both clips are popped before
  // it returns.
  gool::clip_node a, b;
  s->push_clip_rect(rect(0, 0, 10, 10), &a);
  s->push_clip_shape(gool::rectf(2.7f, 2.7f, 8.9f, 8.9f), &b);
  // The fractions are cut off, not rounded: 2.7 becomes 2 and 8.9 becomes 8.
  EXPECT_EQ(s->clip_rect(), rect(2, 2, 8, 8));
  s->fill_rect_color(argb(255, 0, 0), rect(0, 0, 20, 20));
  s->pop_clip();
  s->pop_clip();
  EXPECT_EQ(s->clip_rect(), rect(0, 0, 20, 20));
  s->pop_clip();              // nothing left: no effect
  EXPECT_EQ(s->end(), S_OK);  // pushes and pops stayed paired on the target
  // (9, 9) lies outside the box of the shape but inside the clip rectangle. It is painted, so a
  // shape pushed this way narrows clip_rect() without limiting the drawing.
  EXPECT_EQ(s->px(9, 9), 0xFFFF0000u);
  EXPECT_EQ(s->px(11, 11), 0u);
}

// Pens and fills.

TEST(d2d_graphics, FillAndStrokeNeedABrushAndAWidth) {
  auto s = make_surface(20, 20);
  s->set_fill_color(argb(255, 0, 0));
  // A colour value of 0 removes the fill brush, so asking for a fill draws nothing until another
  // colour is set.
  s->set_fill_color(argb::from_value(0));
  s->rectangle(pointf(0, 0), sizef(10, 10), false, true);  // no fill any more
  s->set_fill_color(argb(0, 0, 255));
  s->set_stroke_color(argb(255, 0, 0));
  s->set_stroke_width(0);
  s->rectangle(pointf(10, 10), sizef(10, 10), true, true);  // the fill only
  tool::handle<gool::brush> solid(new gool::solid_brush(argb(0, 255, 0)));
  s->fill_rect_gradient(solid, rect(0, 10, 10, 20));  // not a gradient
  EXPECT_EQ(s->end(), S_OK);
  EXPECT_EQ(s->px(5, 5), 0u);
  // This pixel is the corner of the outline. It shows the fill colour, so a width of 0 leaves no
  // hairline in red.
  EXPECT_EQ(s->px(10, 10), 0xFF0000FFu);
  EXPECT_EQ(s->px(5, 15), 0u);
}

TEST(d2d_graphics, DashPatternIsKeptInStrokeWidths) {
  auto s = make_surface(40, 10);
  s->set_stroke_color(argb(255, 0, 0));
  s->set_stroke_width(2);
  float d[] = {4, 2};
  s->set_dash_pattern(tool::slice<float>(d, 2), 0);
  ASSERT_EQ(s->dash_pattern().length, 2u);
  EXPECT_EQ(s->dash_pattern()[0], 2);
  EXPECT_EQ(s->dash_pattern()[1], 1);
  // The stored 2 and 1 are multiplied by the new width. The line is on from 0 to 8, off to 12, on
  // to 20 and off to 24, which is why 19 is red and 21 is empty.
  s->set_stroke_width(4);  // now 8 on, 4 off
  s->line(pointf(0, 5), pointf(40, 5));
  EXPECT_EQ(s->end(), S_OK);
  for (int x : {1, 7, 13, 19}) EXPECT_EQ(s->px(x, 5), 0xFFFF0000u) << x;
  for (int x : {9, 10, 21}) EXPECT_EQ(s->px(x, 5), 0u) << x;
}

TEST(d2d_graphics, BadDashesAndGeometryLeaveDrawingWorking) {
  auto s = make_surface(20, 20);
  s->set_stroke_color(argb(255, 0, 0));
  s->set_stroke_width(2);
  // Neither pattern can be dashed, and in both cases the line comes out solid instead of
  // disappearing.
  float zeros[] = {0, 0}, negative[] = {-1, 3};
  s->set_dash_pattern(tool::slice<float>(zeros, 2), 0);
  s->line(pointf(0, 2), pointf(20, 2));  // solid
  s->set_dash_pattern(tool::slice<float>(negative, 2), 0);
  s->line(pointf(0, 6), pointf(20, 6));
  float nan = std::nanf("");
  s->rectangle(pointf(nan, 0), sizef(5, 5), true, true);
  s->ellipse(pointf(5, 5), sizef(0, 0), true, true);
  // Nothing drawn under the infinite translation may reach the surface, or the red lines would be
  // covered in blue. Resetting the transform must bring drawing back for the last rectangle.
  s->translate(pointf(INFINITY, 0));
  s->fill_rect_color(argb(0, 0, 255), rect(0, 0, 20, 20));
  s->reset_transform();
  s->fill_rect_color(argb(0, 0, 255), rect(0, 10, 20, 20));
  EXPECT_EQ(s->end(), S_OK);
  EXPECT_EQ(s->px(10, 2), 0xFFFF0000u);
  // Column 10 must be red here too, which shows that the negative pattern did not leave a gap or
  // keep earlier dashes.
  EXPECT_EQ(s->px(10, 6), 0xFFFF0000u);
  EXPECT_EQ(s->px(10, 15), 0xFF0000FFu);
}

TEST(d2d_graphics, DottedFlatCapsStayVisible) {
  auto s = make_surface(20, 6);
  s->set_stroke_color(argb(0, 0, 0));
  s->set_stroke_width(2);
  s->set_dash_style(gool::DASH_DOT);
  s->line(pointf(0, 3), pointf(20, 3));
  EXPECT_EQ(s->end(), S_OK);
  // The exact position of the dots is left open. More than 5 dark pixels out of 20 means the dots
  // are visible, and fewer than 15 means that they have not run together.
  int dark = 0;
  for (int x = 0; x < 20; ++x) dark += s->px(x, 3) != 0;
  EXPECT_GT(dark, 5);
  EXPECT_LT(dark, 15);
}

// Gradient caches.

TEST(d2d_gradients, EqualGradientsShareOneDeviceBrush) {
  auto s = make_surface(10, 10);
  s->set_fill_linear(linear(0, 0, 10, 0, argb(255, 0, 0), argb(0, 0, 255)));
  s->set_fill_linear(linear(0, 0, 10, 0, argb(255, 0, 0), argb(0, 0, 255)));
  EXPECT_EQ(s->linear_cache().size(), 1);
  // Only the alpha of the last stop differs, by one step, and that is enough for a separate entry.
  s->set_fill_linear(linear(0, 0, 10, 0, argb(255, 0, 0), argb(0, 0, 255, 254)));
  EXPECT_EQ(s->linear_cache().size(), 2);
  s->reset_caches();
  EXPECT_EQ(s->linear_cache().size(), 0);
  s->end();
}

TEST(d2d_gradients, OldestOf513IsEvicted) {
  d2d::gradient_cache cache;
  sys::com_ptr<ID2D1RenderTarget> rt;
  sys::d2d::create_memory_render_target(4, 4, rt.put());
  // Holding the first brush keeps its memory in use, so the brush made later cannot receive the
  // same address and pass for it.
  sys::com_ptr<ID2D1Brush> first, again;
  ASSERT_TRUE(cache.linear(rt.get(), *linear(0, 0, 1, 0, argb(0, 0, 0), argb(1, 1, 1)), first));
  // The ends run from 2 to 513. Together with the gradient ending at 1 that makes 513 different
  // keys, one more than the cache keeps.
  for (int i = 1; i <= 512; ++i) {
    sys::com_ptr<ID2D1Brush> b;
    ASSERT_TRUE(cache.linear(rt.get(), *linear(0, 0, float(i + 1), 0, argb(0, 0, 0), argb(1, 1, 1)), b));
  }
  EXPECT_EQ(cache.size(), 512);
  sys::com_ptr<ID2D1Brush> second;
  // The gradient ending at 2 is now the oldest one left. Finding it shows that a single entry was
  // evicted, not a larger part of the cache.
  cache.linear(rt.get(), *linear(0, 0, 2, 0, argb(0, 0, 0), argb(1, 1, 1)), second);
  EXPECT_EQ(cache.size(), 512);  // still cached: no new entry
  cache.linear(rt.get(), *linear(0, 0, 1, 0, argb(0, 0, 0), argb(1, 1, 1)), again);
  EXPECT_NE(again.get(), first.get());  // made anew
}

// A device brush is shared by gradients that differ only in their transform: each use sets it.
TEST(d2d_gradients, SharedDeviceBrushTakesEachUsersTransform) {
  auto s = make_surface(20, 4);
  auto moved = linear(0, 0, 10, 0, argb(255, 0, 0), argb(0, 0, 255));
  // Shifts the gradient by 10, so its colours blend between x = 10 and x = 20 on the surface.
  moved->transform = gool::matrix{1, 0, 0, 1, 10, 0};
  s->set_fill_linear(moved);
  s->rectangle(pointf(0, 0), sizef(20, 2), false, true);
  s->set_fill_linear(linear(0, 0, 10, 0, argb(255, 0, 0), argb(0, 0, 255)));
  s->rectangle(pointf(0, 2), sizef(20, 2), false, true);
  EXPECT_EQ(s->linear_cache().size(), 1);
  EXPECT_EQ(s->end(), S_OK);
  EXPECT_EQ(s->px(5, 0), 0xFFFF0000u);   // before the moved start: the first colour
  EXPECT_EQ(s->px(15, 3), 0xFF0000FFu);  // identity: past the end already
  // Halfway through the unmoved gradient the red has fallen to about half. A transform left over
  // from the first use would show full red here.
  EXPECT_LT(channel(s->px(5, 3), 16), 200);
}

TEST(d2d_gradients, UnpositionedStopsSitAtZero) {
  auto s = make_surface(10, 2);
  tool::handle<gool::linear_brush> b(new gool::linear_brush(0, 0, 10, 0));
  b->add_stop(argb(0, 0, 255));  // no position: 0
  // The second stop sits at half of the 10 units, which is x = 5. Pixel 8 lies past the last stop
  // and keeps its colour.
  b->add_stop(argb(255, 0, 0), 0.5f);
  s->fill_rect_gradient(b, rect(0, 0, 10, 2));
  EXPECT_EQ(s->end(), S_OK);
  EXPECT_EQ(s->px(8, 1), 0xFFFF0000u);
}

// Images.

TEST(d2d_images, BitmapsUploadOncePerGeneration) {
  auto s = make_surface(8, 8);
  auto img = checker(4, 4, argb(255, 0, 0), argb(255, 0, 0));
  s->draw_image(img.ptr(), gool::point(0, 0), 255);
  s->draw_image(img.ptr(), gool::point(4, 4), 255);
  // The second draw finds the generation unchanged and uses the device bitmap of the first.
  EXPECT_EQ(s->uploads(), 1);
  img->view().at(0, 0) = argb(0, 0, 255);
  // A write through the view does not raise the generation by itself. Without this call the next
  // draw would show the old red pixel.
  img->touch();
  s->draw_image(img.ptr(), gool::point(0, 0), 255);
  EXPECT_EQ(s->uploads(), 2);
  EXPECT_EQ(s->end(), S_OK);
  EXPECT_EQ(s->px(0, 0), 0xFF0000FFu);
  EXPECT_EQ(s->px(5, 5), 0xFFFF0000u);
}

TEST(d2d_images, BitmapsBeyondTheDeviceLimitAreCut) {
  sys::d2d::set_maximum_bitmap_size(16);
  auto s = make_surface(24, 4);
  tool::handle<gool::bitmap> wide(new gool::bitmap(gool::size(20, 2), true, true));
  // The last four columns are opaque black rather than empty, so a pixel of 0 at x = 18 can only
  // mean that they were not drawn.
  for (int x = 0; x < 20; ++x) wide->view().at(x, 0) = wide->view().at(x, 1) = argb(0, x < 16 ? 255 : 0, 0);
  wide->touch();
  s->draw_image(wide.ptr(), gool::point(0, 0), 255);
  // The limit is a global setting of the layer, and 0 lifts it again. That happens before the
  // checks, so later tests do not inherit it.
  sys::d2d::set_maximum_bitmap_size(0);
  EXPECT_EQ(s->end(), S_OK);
  EXPECT_EQ(s->px(15, 0), 0xFF00FF00u);
  EXPECT_EQ(s->px(18, 0), 0u);  // only the left 16 columns exist on the device
}

TEST(d2d_images, TilingWritesTheOriginBack) {
  auto s = make_surface(120, 120);
  auto img = checker(3, 3, argb(255, 0, 0), argb(0, 0, 255));
  gool::point offset(5, 3);
  s->tile_image_part(img, rect(100, 100, 120, 120), rect(0, 0, 3, 3), offset, gool::size(0, 0));
  // The corner of the rectangle is added to the offset: (100, 100) + (5, 3).
  EXPECT_EQ(offset, gool::point(105, 103));
  gool::point doubled(0, 0);
  s->set_image_interpolation(gool::INTERPOLATION_SPEED);
  // With 3 x 3 pixels drawn at 6 x 6 and interpolation set for speed, each image pixel becomes a
  // hard 2 x 2 block, so neighbours inside a block can be compared exactly.
  s->tile_image_part(img, rect(0, 0, 12, 12), rect(0, 0, 3, 3), doubled, gool::size(6, 6));
  EXPECT_EQ(s->end(), S_OK);
  EXPECT_EQ(s->px(0, 0), s->px(1, 1));  // each source pixel is 2 x 2
  EXPECT_NE(s->px(0, 0), s->px(2, 0));
  EXPECT_EQ(s->px(105, 103), 0xFFFF0000u);  // the pattern starts at the written origin
}

TEST(d2d_images, TheRingKeeps512Patterns) {
  auto s = make_surface(4, 4);
  std::vector<tool::handle<gool::bitmap>> images;
  for (int i = 0; i < 513; ++i) {
    // The red value wraps at 256, so some images have equal pixels. They still count as separate
    // patterns, because each is a bitmap of its own.
    images.push_back(checker(2, 2, argb(uint8_t(i), 0, 0), argb(0, 0, 0)));
    sys::com_ptr<ID2D1BitmapBrush> b;
    ASSERT_TRUE(s->image_brush(images.back(), rect(0, 0, 2, 2), b));
  }
  // The 513th pattern took the place of an older one, and the count stays at its limit.
  EXPECT_EQ(s->image_brush_count(), 512);
  int before = s->uploads();
  sys::com_ptr<ID2D1BitmapBrush> b;
  s->image_brush(images[512], rect(0, 0, 2, 2), b);  // still in the ring
  s->image_brush(images[1], rect(0, 0, 2, 2), b);
  EXPECT_EQ(s->uploads(), before);  // device bitmaps outlive the ring
  s->end();
}

// Layers.

TEST(d2d_layers, PopWithoutLayerDoesNothingAndDepthCountsAll) {
  auto s = make_surface(10, 10);
  s->pop_layer();
  tool::handle<gool::path> p = s->create_path();
  p->add_rect(gool::rectf(0, 0, 5, 5));
  s->push_layer_path(p, 255);
  // A null filter is allowed and gives a plain layer.
  s->push_layer_rect(rect(0, 0, 10, 10), 255, nullptr);
  EXPECT_EQ(s->layer_depth(), 2);
  s->pop_layer();
  s->pop_layer();
  EXPECT_EQ(s->layer_depth(), 0);
  // Direct2D reports unbalanced layer calls from EndDraw, so S_OK shows that the extra pop at the
  // start never reached the target.
  EXPECT_EQ(s->end(), S_OK);
}

// A mask layer that cannot be made still takes its pop, so the enclosing layer stays open.
TEST(d2d_layers, AFailedPushKeepsPopsPaired) {
  auto s = make_surface(20, 20);
  tool::handle<gool::path> left = s->create_path();
  left->add_rect(gool::rectf(0, 0, 10, 20));
  s->push_layer_path(left, 255);
  auto mask = checker(20, 20, argb(0, 0, 0), argb(0, 0, 0));
  // Armed directly before the push, so that the failure hits the device bitmap of the mask and
  // nothing earlier.
  sys::fail_next("CreateBitmap", 0);
  s->push_layer_image(mask, true, 255);
  s->pop_layer();                                           // the failed mask layer
  s->fill_rect_color(argb(255, 0, 0), rect(0, 0, 20, 20));  // still inside the path layer
  s->pop_layer();
  EXPECT_EQ(s->layer_depth(), 0);
  EXPECT_EQ(s->end(), S_OK);
  EXPECT_EQ(s->px(5, 5), 0xFFFF0000u);
  // If the failed push had not been counted, the first pop would have closed the path layer, and
  // the red would reach this pixel.
  EXPECT_EQ(s->px(15, 5), 0u);
}

TEST(d2d_layers, PathLayerComposesAtItsOpacity) {
  auto s = make_surface(20, 20);
  tool::handle<gool::path> tri = s->create_path();
  // The long side runs from (20, 0) to (0, 20), so the triangle covers the points with x + y below
  // 20. (3, 3) is inside and (17, 17) is not.
  gool::pointf pts[] = {{0, 0}, {20, 0}, {0, 20}};
  tri->add_polygon(tool::slice<gool::pointf>(pts, 3), true);
  s->push_layer_path(tri, 128);
  s->fill_rect_color(argb(255, 0, 0), rect(0, 0, 20, 20));
  s->pop_layer();
  EXPECT_EQ(s->end(), S_OK);
  // Opaque red through a layer of 128 keeps that alpha, with one step allowed for rounding.
  EXPECT_NEAR(channel(s->px(3, 3), 24), 128, 1);
  EXPECT_EQ(s->px(17, 17), 0u);
}

// Paths.

TEST(d2d_paths, SealedPathsKeepTheirFiguresWhenExtended) {
  d2d::path p;
  p.move_to(pointf(0, 0), false);
  p.line_to(pointf(10, 0), false);
  p.line_to(pointf(10, 10), false);
  p.close_figure();
  EXPECT_TRUE(p.contains(pointf(8, 2)));  // sealed now
  // The path can no longer be extended once contains has sealed it, so this move has to carry the
  // first triangle over into a new geometry. The checks below look for both triangles.
  p.move_to(pointf(20, 20), false);
  p.line_to(pointf(30, 20), false);
  p.line_to(pointf(30, 30), false);
  EXPECT_TRUE(p.contains(pointf(8, 2)));
  EXPECT_TRUE(p.contains(pointf(28, 22)));  // an open figure fills as if closed
  gool::rectf b = p.bounds();
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.bottom, 30);
}

TEST(d2d_paths, MovesStartSeparateFigures) {
  auto s = make_surface(32, 32);
  tool::handle<gool::path> p = s->create_path();
  p->move_to(pointf(0, 1), false);
  p->line_to(pointf(10, 1), false);
  p->move_to(pointf(20, 20), false);
  p->line_to(pointf(30, 30), false);
  s->set_stroke_color(argb(0, 0, 0));
  s->set_stroke_width(2);
  s->draw_path(p, true, false);
  EXPECT_EQ(s->end(), S_OK);
  // A line from (10, 1) to (20, 20) would pass through about (15, 10), where a stroke of width 2
  // could not be missed.
  EXPECT_EQ(s->px(15, 10), 0u);  // nothing joins (10, 1) and (20, 20)
  EXPECT_NE(s->px(25, 25), 0u);
}

TEST(d2d_paths, LargeCounterClockwiseArcAndCombination) {
  d2d::path arc;
  arc.move_to(pointf(60, 50), false);
  // The arc starts at (60, 50), angle 0, and turns back by 270 degrees to (50, 60). A negative
  // angle runs counter-clockwise on the screen.
  arc.arc_segment(pointf(50, 50), sizef(10, 10), 0, -3 * pi / 2);  // through the top and left
  arc.close_figure();
  EXPECT_TRUE(arc.contains(pointf(44, 44)));
  // The closing chord joins (50, 60) and (60, 50), where x + y is 110. This point has 112 and lies
  // within the circle, so it is the chord that leaves it out.
  EXPECT_FALSE(arc.contains(pointf(56, 56)));  // beyond the chord that closes it

  d2d::path a, b;
  a.add_rect(gool::rectf(0, 0, 20, 20));
  b.add_rect(gool::rectf(10, 0, 30, 20));
  tool::handle<gool::path> both = a.combine(&b, gool::PATH_INTERSECT);
  ASSERT_TRUE(both);
  // The rectangles overlap from x = 10 to x = 20, so 15 belongs to both and 5 only to the first.
  EXPECT_TRUE(both->contains(pointf(15, 10)));
  EXPECT_FALSE(both->contains(pointf(5, 10)));
  EXPECT_FALSE(a.combine(nullptr, gool::PATH_UNION));
}

// Surface kinds.

TEST(d2d_surfaces, BitmapBitsSurfaceKeepsOrClearsThePixels) {
  auto img = checker(4, 4, argb(255, 0, 0), argb(255, 0, 0));
  uint32_t generation = img->generation();
  {
    // The block ends the life of the surface, and the bitmap is inspected only after that. The
    // drawing must be back in the pixels, and the generation raised by one, by then.
    tool::handle<d2d::graphics> g =
        d2d::create_bitmap_bits_graphics(img, argb::from_value(d2d::keep_pixels_color));
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->reserved_query());
    EXPECT_EQ(g->clip_rect(), rect(0, 0, 4, 4));
    g->fill_rect_color(argb(0, 0, 255), rect(0, 0, 2, 4));
  }
  EXPECT_EQ(img->generation(), generation + 1);
  EXPECT_EQ(img->view().at(0, 0).value(), 0xFF0000FFu);
  EXPECT_EQ(img->view().at(3, 0).value(), 0xFFFF0000u);  // kept under the drawing
  {
    // Nothing is drawn on this surface. A start colour of 0 alone must clear the earlier pixels to
    // transparent.
    tool::handle<d2d::graphics> g = d2d::create_bitmap_bits_graphics(img, argb::from_value(0));
    ASSERT_TRUE(g);
  }
  EXPECT_EQ(img->view().at(3, 0).value(), 0u);
}

TEST(d2d_surfaces, BitmapSurfaceHandsItsResultToTheParent) {
  auto parent = make_surface(8, 8);
  tool::handle<gool::bitmap> bm(new gool::bitmap(gool::size(4, 4), true, true));
  {
    // The start colour is opaque, so the surface reports no transparency and allows ClearType
    // text.
    tool::handle<d2d::graphics> g = d2d::create_bitmap_graphics(parent, bm, argb(0, 0, 0, 255));
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->has_transparency());
    EXPECT_TRUE(g->is_cleartype());
    g->fill_rect_color(argb(0, 255, 0), rect(0, 0, 4, 2));
  }
  // The inner surface has been released by now, so its result is ready for the parent to draw.
  parent->draw_image(bm.ptr(), gool::point(0, 0), 255);
  EXPECT_EQ(parent->end(), S_OK);
  EXPECT_EQ(parent->px(1, 1), 0xFF00FF00u);
  // The fill covered the two upper rows, so row 3 still shows the black start colour.
  EXPECT_EQ(parent->px(1, 3), 0xFF000000u);

  sys::d2d::set_maximum_bitmap_size(4);
  tool::handle<gool::bitmap> wide(new gool::bitmap(gool::size(5, 4), true, true));
  // A bitmap 5 wide over a limit of 4 gives no surface at all, whereas drawing an image that is
  // too wide cuts it to the limit.
  EXPECT_FALSE(d2d::create_bitmap_graphics(parent, wide, argb(0, 0, 0)));
  sys::d2d::set_maximum_bitmap_size(0);
}

}  // namespace
