// The layer's Direct2D: render targets over cairo, geometries, stroke styles, layers, the test
// seams, and input that must not stop drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sys/d2d/d2d1.h"
#include "sys/fail.h"
#include "support/pixel_match.h"

namespace {

using sys::com_ptr;

// Draws into small memory targets and checks single pixels and result codes, then does the same
// for a device context target over a DIB. The fixture opens a frame in SetUp, so its tests draw at
// once, close the frame with EndDraw and read pixels afterwards; a test that needs a further frame
// calls BeginDraw itself. Geometry and matrix tests need no frame and do without the fixture.
// Failures armed through sys::fail_next and the largest bitmap size are state outside the target,
// so they are put back before the next test runs.
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

com_ptr<ID2D1Factory> factory() {
  void* f = nullptr;
  EXPECT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_ID2D1Factory, nullptr, &f), S_OK);
  com_ptr<ID2D1Factory> out(static_cast<ID2D1Factory*>(f));
  // The com_ptr took a reference of its own, so the one that came with D2D1CreateFactory is given
  // back.
  out->Release();
  return out;
}

struct target_fixture : ::testing::Test {
  com_ptr<ID2D1RenderTarget> rt;
  com_ptr<ID2D1SolidColorBrush> red, blue;
  void SetUp() override {
    // A fatal failure in SetUp makes the framework skip the test body, so the tests may use rt
    // without checking it.
    ASSERT_EQ(sys::d2d::create_memory_render_target(40, 30, rt.put()), S_OK);
    D2D1_COLOR_F r{1, 0, 0, 1}, b{0, 0, 1, 1};
    rt->CreateSolidColorBrush(&r, nullptr, red.put());
    rt->CreateSolidColorBrush(&b, nullptr, blue.put());
    rt->BeginDraw();
  }
  // Runs after a failed ASSERT too, so a failure that was armed but not reached cannot hit the
  // next test.
  void TearDown() override { sys::fail_clear(); }
  // BGRA premultiplied, as 0xAARRGGBB.
  uint32_t pixel(int x, int y) {
    // The stride is in bytes, so rows are stepped before the cast to 32-bit pixels; x must be in
    // 0..39 and y in 0..29.
    UINT stride = 0;
    const uint8_t* p = sys::d2d::memory_target_pixels(rt.get(), &stride);
    return *reinterpret_cast<const uint32_t*>(p + y * stride + x * 4);
  }
  // Builds one closed polygon: the first point begins the figure, the others add lines, and
  // closing it supplies the last edge. The list must not be empty, because the first point is read
  // before the loop.
  com_ptr<ID2D1PathGeometry> geometry(std::initializer_list<D2D1_POINT_2F> points, D2D1_FILL_MODE mode) {
    com_ptr<ID2D1PathGeometry> g;
    com_ptr<ID2D1GeometrySink> sink;
    factory()->CreatePathGeometry(g.put());
    g->Open(sink.put());
    // Set ahead of the first BeginFigure, since the mode applies to the whole geometry.
    sink->SetFillMode(mode);
    auto it = points.begin();
    sink->BeginFigure(*it, D2D1_FIGURE_BEGIN_FILLED);
    for (++it; it != points.end(); ++it) sink->AddLine(*it);
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    // The sink's drawing calls return nothing, so an error in any of them comes out here.
    EXPECT_EQ(sink->Close(), S_OK);
    return g;
  }
};

TEST_F(target_fixture, FillsAndClearsInDeviceSpace) {
  D2D1_COLOR_F white{1, 1, 1, 1};
  rt->Clear(&white);
  D2D1_RECT_F r{10, 10, 20, 20};
  rt->FillRectangle(&r, red.get());
  EXPECT_EQ(rt->EndDraw(nullptr, nullptr), S_OK);
  EXPECT_EQ(pixel(15, 15), 0xFFFF0000u);
  EXPECT_EQ(pixel(5, 5), 0xFFFFFFFFu);
}

TEST_F(target_fixture, BadInputDrawsNothingAndLaterDrawingGoesOn) {
  // Both would cover pixel (2, 2) if their bad left edge were taken as 0 or cut to the target.
  D2D1_RECT_F bad{nan_f, 0, 10, 10}, huge{-inf_f, 0, 10, 10};
  rt->FillRectangle(&bad, red.get());
  rt->FillRectangle(&huge, red.get());
  // Collapses the plane to one point and has no inverse, so the fill that follows has no area to
  // cover.
  D2D1_MATRIX_3X2_F singular{0, 0, 0, 0, 0, 0};
  rt->SetTransform(&singular);
  D2D1_RECT_F r{0, 0, 40, 30};
  rt->FillRectangle(&r, red.get());
  D2D1_MATRIX_3X2_F id{1, 0, 0, 1, 0, 0};
  // The singular transform stays in force until replaced; without this the last rectangle would
  // vanish with the others.
  rt->SetTransform(&id);
  D2D1_ELLIPSE zero{{5, 5}, 0, 0};
  rt->DrawEllipse(&zero, red.get(), 1, nullptr);
  rt->DrawLine({nan_f, 1}, {3, 3}, red.get(), 1, nullptr);
  D2D1_RECT_F ok{30, 20, 40, 30};
  rt->FillRectangle(&ok, blue.get());
  EXPECT_EQ(rt->EndDraw(nullptr, nullptr), S_OK);
  // Nothing cleared this target, so 0 is its initial state and shows that none of the bad calls
  // left a mark.
  EXPECT_EQ(pixel(2, 2), 0u);
  EXPECT_EQ(pixel(35, 25), 0xFF0000FFu);
}

// A call cairo refuses is dropped: the next call lays the open clip and layer again on a fresh
// context, the layer keeping what was drawn into it, and the frame ends without an error.
TEST_F(target_fixture, RefusedCallIsDroppedAndTheFrameGoesOn) {
  D2D1_COLOR_F white{1, 1, 1, 1};
  rt->Clear(&white);
  // Each rectangle answers one question: left is drawn before the refusal and middle after it,
  // middle also reaches 5 pixels past the clip's edge at x 30, and outside lies wholly beyond the
  // clip.
  D2D1_RECT_F clip{0, 0, 30, 30}, left{0, 0, 10, 10}, refused{0, 10, 30, 20}, middle{10, 0, 35, 10},
      outside{30, 20, 40, 30};
  rt->PushAxisAlignedClip(&clip, D2D1_ANTIALIAS_MODE_ALIASED);
  // The bounds are far larger than the target, so the clip alone limits the layer. Opacity 0.5
  // over white turns blue into 0xFF8080FF.
  D2D1_LAYER_PARAMETERS layer{{-1e9f, -1e9f, 1e9f, 1e9f}, nullptr, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                              {1, 0, 0, 1, 0, 0},         0.5f,    nullptr,
                              D2D1_LAYER_OPTIONS_NONE};
  rt->PushLayer(&layer, nullptr);
  rt->FillRectangle(&left, blue.get());
  // Armed right before the fill it is meant for; a call placed in between could use the failure
  // up.
  sys::fail_next("cairo", 0);
  rt->FillRectangle(&refused, red.get());
  rt->FillRectangle(&middle, red.get());
  // The pops still have to match the pushes made before the refusal, otherwise EndDraw reports
  // them as unbalanced.
  rt->PopLayer();
  rt->PopAxisAlignedClip();
  rt->FillRectangle(&outside, blue.get());
  ASSERT_EQ(rt->EndDraw(nullptr, nullptr), S_OK);
  struct row {
    int x, y;
    uint32_t want;
  } rows[] = {{5, 5, 0xFF8080FF},     // blue at half opacity, drawn into the layer before the refusal
              {15, 5, 0xFFFF8080},    // red at half opacity, drawn after it
              {5, 15, 0xFFFFFFFF},    // the refused call drew nothing
              {32, 5, 0xFFFFFFFF},    // the clip still held
              {35, 25, 0xFF0000FF}};  // and was gone once popped
  // Half of 255 is 127.5, so a channel may round either way; hence the tolerance of 1.
  for (const row& r : rows)
    EXPECT_TRUE(test_support::near_pixel(pixel(r.x, r.y), r.want, 1)) << r.x << "," << r.y;
}

TEST_F(target_fixture, StrokeStylesRefuseDashesCairoCannotDraw) {
  com_ptr<ID2D1Factory> f = factory();
  // The custom dash style makes the array passed along count, which is why an empty one is refused
  // as well.
  D2D1_STROKE_STYLE_PROPERTIES p{D2D1_CAP_STYLE_FLAT,
                                 D2D1_CAP_STYLE_FLAT,
                                 D2D1_CAP_STYLE_FLAT,
                                 D2D1_LINE_JOIN_MITER,
                                 10,
                                 D2D1_DASH_STYLE_CUSTOM,
                                 0};
  struct row {
    std::vector<float> dashes;
    HRESULT expected;
  };
  // Cairo rejects a negative dash and a pattern whose lengths are all 0; here such a style already
  // fails at creation instead of at the first stroke.
  for (const row& r : {row{{2, 1}, S_OK}, row{{0, 0}, E_INVALIDARG}, row{{-1, 2}, E_INVALIDARG},
                       row{{nan_f, 2}, E_INVALIDARG}, row{{}, E_INVALIDARG}}) {
    com_ptr<ID2D1StrokeStyle> s;
    EXPECT_EQ(f->CreateStrokeStyle(&p, r.dashes.data(), UINT32(r.dashes.size()), s.put()), r.expected);
    // A refused style must leave the pointer empty, not half made.
    EXPECT_EQ(bool(s), r.expected == S_OK);
  }
}

TEST_F(target_fixture, DashesAreMeasuredInStrokeWidths) {
  D2D1_STROKE_STYLE_PROPERTIES p{D2D1_CAP_STYLE_FLAT,
                                 D2D1_CAP_STYLE_FLAT,
                                 D2D1_CAP_STYLE_FLAT,
                                 D2D1_LINE_JOIN_MITER,
                                 10,
                                 D2D1_DASH_STYLE_CUSTOM,
                                 0};
  float dashes[] = {2, 1};
  com_ptr<ID2D1StrokeStyle> s;
  ASSERT_EQ(factory()->CreateStrokeStyle(&p, dashes, 2, s.put()), S_OK);
  // The line covers y 8 to 12, so row 10 is fully inside it. The pattern repeats every 12 pixels:
  // on 0..8, off 8..12, on 12..20, off 20..24, and the probes keep clear of the joints.
  rt->DrawLine({0, 10}, {40, 10}, red.get(), 4, s.get());  // 8 on, 4 off
  EXPECT_EQ(rt->EndDraw(nullptr, nullptr), S_OK);
  for (int x : {1, 7, 13, 19}) EXPECT_EQ(pixel(x, 10), 0xFFFF0000u) << x;
  for (int x : {9, 10, 21, 22}) EXPECT_EQ(pixel(x, 10), 0u) << x;
}

TEST_F(target_fixture, EndDrawReportsInjectedFailuresOnce) {
  // The error travels as a DWORD, so the HRESULT is cast on the way in and comes back unchanged.
  sys::fail_next("EndDraw", DWORD(D2DERR_RECREATE_TARGET));
  EXPECT_EQ(rt->EndDraw(nullptr, nullptr), D2DERR_RECREATE_TARGET);
  // The failed EndDraw still closed its frame, so a new one has to be opened before the next
  // EndDraw can succeed.
  rt->BeginDraw();
  EXPECT_EQ(rt->EndDraw(nullptr, nullptr), S_OK);
  EXPECT_EQ(rt->EndDraw(nullptr, nullptr), D2DERR_WRONG_STATE);  // not drawing
}

TEST_F(target_fixture, SeamsForSupportAndBitmapSize) {
  D2D1_RENDER_TARGET_PROPERTIES props{D2D1_RENDER_TARGET_TYPE_DEFAULT,
                                      {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                      0,
                                      0,
                                      D2D1_RENDER_TARGET_USAGE_NONE,
                                      D2D1_FEATURE_LEVEL_DEFAULT};
  EXPECT_TRUE(rt->IsSupported(&props));
  // Good for one call: the next query answers no and the one after it yes again.
  sys::fail_next("IsSupported", 0);
  EXPECT_FALSE(rt->IsSupported(&props));
  EXPECT_TRUE(rt->IsSupported(&props));

  EXPECT_EQ(rt->GetMaximumBitmapSize(), 16384u);
  // Returns the former limit and applies to targets that already exist, as the CreateBitmap calls
  // on rt show.
  UINT32 old = sys::d2d::set_maximum_bitmap_size(64);
  EXPECT_EQ(old, 16384u);
  D2D1_BITMAP_PROPERTIES bp{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96};
  com_ptr<ID2D1Bitmap> b;
  EXPECT_EQ(rt->CreateBitmap({65, 1}, nullptr, 0, &bp, b.put()), D2DERR_MAX_TEXTURE_SIZE_EXCEEDED);
  // The limit itself is allowed: 64 passes where 65 failed.
  EXPECT_EQ(rt->CreateBitmap({64, 1}, nullptr, 0, &bp, b.put()), S_OK);
  // Zero brings the default back. The checks above are EXPECTs, so a failing one cannot skip this
  // line and leave the small limit to later tests.
  sys::d2d::set_maximum_bitmap_size(0);
  EXPECT_EQ(rt->GetMaximumBitmapSize(), 16384u);
  rt->EndDraw(nullptr, nullptr);
}

TEST_F(target_fixture, UnbalancedClipsAndLayersFailEndDraw) {
  D2D1_RECT_F r{0, 0, 10, 10};
  rt->PushAxisAlignedClip(&r, D2D1_ANTIALIAS_MODE_ALIASED);
  // The clip was not popped. PushAxisAlignedClip and PopLayer return nothing, so an imbalance is
  // reported at the end of the frame.
  EXPECT_EQ(rt->EndDraw(nullptr, nullptr), D2DERR_PUSH_POP_UNBALANCED);
  rt->BeginDraw();
  rt->PopLayer();  // nothing pushed
  EXPECT_EQ(rt->EndDraw(nullptr, nullptr), D2DERR_PUSH_POP_UNBALANCED);
  // Neither earlier error sticks to the target: a balanced frame draws and ends normally.
  rt->BeginDraw();  // the target works again
  rt->FillRectangle(&r, red.get());
  EXPECT_EQ(rt->EndDraw(nullptr, nullptr), S_OK);
  EXPECT_EQ(pixel(5, 5), 0xFFFF0000u);
}

TEST_F(target_fixture, ClipsFollowTheTransformAndNest) {
  D2D1_MATRIX_3X2_F shift{1, 0, 0, 1, 10, 0};
  rt->SetTransform(&shift);
  // The second rectangle spans x -90 to 110 after the shift, far past the target, so what stays
  // blank was cut by the clip.
  D2D1_RECT_F clip{0, 0, 10, 10}, all{-100, -100, 100, 100};
  rt->PushAxisAlignedClip(&clip, D2D1_ANTIALIAS_MODE_ALIASED);  // device {10,0,20,10}
  rt->FillRectangle(&all, red.get());
  rt->PopAxisAlignedClip();
  EXPECT_EQ(rt->EndDraw(nullptr, nullptr), S_OK);
  // The probes at x 15, 5 and 25 lie inside the clip, to its left and to its right; an unshifted
  // clip would colour 5 instead of 15.
  EXPECT_EQ(pixel(15, 5), 0xFFFF0000u);
  EXPECT_EQ(pixel(5, 5), 0u);
  EXPECT_EQ(pixel(25, 5), 0u);
}

TEST_F(target_fixture, LayerWithGeometricMaskAndOpacity) {
  // The slanted edge runs from (40, 0) to (0, 30). For (3, 3), 3/40 + 3/30 is 0.175, below 1 and
  // so inside; for (37, 27) the sum is 1.825, outside.
  com_ptr<ID2D1PathGeometry> tri = geometry({{0, 0}, {40, 0}, {0, 30}}, D2D1_FILL_MODE_ALTERNATE);
  com_ptr<ID2D1Layer> layer;
  rt->CreateLayer(nullptr, layer.put());
  D2D1_LAYER_PARAMETERS lp{{0, 0, 40, 30}, tri.get(), D2D1_ANTIALIAS_MODE_ALIASED, {1, 0, 0, 1, 0, 0},
                           0.5f,           nullptr,   D2D1_LAYER_OPTIONS_NONE};
  rt->PushLayer(&lp, layer.get());
  D2D1_RECT_F all{0, 0, 40, 30};
  rt->FillRectangle(&all, red.get());
  rt->PopLayer();
  EXPECT_EQ(rt->EndDraw(nullptr, nullptr), S_OK);
  uint32_t inside = pixel(3, 3);
  // Opacity 0.5 gives 127.5 of 255. Red is checked against the same value because the target
  // stores it premultiplied.
  EXPECT_NEAR(int(inside >> 24), 128, 1);
  EXPECT_NEAR(int((inside >> 16) & 0xFF), 128, 1);
  EXPECT_EQ(pixel(37, 27), 0u);
}

// A layer draws only inside its content bounds (under the transform at push time, pixels partly
// covered included), and the clip it takes ends with it.
TEST_F(target_fixture, LayerKeepsToItsContentBounds) {
  struct row {
    const char* name;
    D2D1_MATRIX_3X2_F world;
    D2D1_RECT_F bounds;
    // One pixel that must be filled and one that must stay blank. In the scaled row bounds of
    // 5..10 become 10..20, so 19 is the last pixel inside and 20 the first outside; in the
    // fractional row 20.5 still touches pixel 20, so 21 is the first blank one.
    int in_x, in_y, out_x, out_y;
  } rows[] = {
      {"plain", {1, 0, 0, 1, 0, 0}, {10, 5, 20, 15}, 10, 5, 20, 15},
      {"shifted", {1, 0, 0, 1, 12, 3}, {0, 0, 6, 6}, 17, 8, 18, 9},
      {"scaled", {2, 0, 0, 2, 0, 0}, {5, 5, 10, 10}, 19, 19, 20, 20},
      {"fractional", {1, 0, 0, 1, 0, 0}, {10.5f, 5.5f, 20.5f, 15.5f}, 15, 10, 21, 16},
      {"negative extent", {1, 0, 0, 1, 0, 0}, {-10, -10, 4, 4}, 0, 0, 4, 4},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    rt->BeginDraw();
    D2D1_COLOR_F none{0, 0, 0, 0};
    // Removes the previous row's fill, which could otherwise cover this row's outside pixel.
    rt->Clear(&none);
    // Must come before PushLayer, because the bounds are mapped by the transform in force at that
    // moment.
    rt->SetTransform(&r.world);
    com_ptr<ID2D1Layer> layer;
    rt->CreateLayer(nullptr, layer.put());
    D2D1_LAYER_PARAMETERS lp{r.bounds, nullptr, D2D1_ANTIALIAS_MODE_ALIASED, {1, 0, 0, 1, 0, 0},
                             1.0f,     nullptr, D2D1_LAYER_OPTIONS_NONE};
    rt->PushLayer(&lp, layer.get());
    // Covers the whole target under every transform in the table, so the bounds alone decide what
    // is left blank.
    D2D1_RECT_F all{-100, -100, 100, 100};
    rt->FillRectangle(&all, red.get());
    rt->PopLayer();
    EXPECT_EQ(rt->EndDraw(nullptr, nullptr), S_OK);
    EXPECT_EQ(pixel(r.in_x, r.in_y) >> 24, 0xFFu);
    EXPECT_EQ(pixel(r.out_x, r.out_y), 0u);
  }
  // After the layer nothing is clipped any more.
  rt->BeginDraw();
  D2D1_MATRIX_3X2_F id{1, 0, 0, 1, 0, 0};
  rt->SetTransform(&id);
  D2D1_RECT_F all{0, 0, 40, 30};
  rt->FillRectangle(&all, blue.get());
  EXPECT_EQ(rt->EndDraw(nullptr, nullptr), S_OK);
  // The last pixel lies outside the bounds of all the rows, so it turns blue only if no layer's
  // clip is left over.
  EXPECT_EQ(pixel(39, 29), 0xFF0000FFu);
}

// Layers inside clips and clips inside layers close in order; a layer whose transform collapses
// draws nothing.
TEST_F(target_fixture, BoundedLayersNestWithClips) {
  D2D1_RECT_F clip{0, 0, 20, 30}, all{-100, -100, 100, 100};
  com_ptr<ID2D1Layer> outer, inner;
  rt->CreateLayer(nullptr, outer.put());
  rt->CreateLayer(nullptr, inner.put());
  rt->PushAxisAlignedClip(&clip, D2D1_ANTIALIAS_MODE_ALIASED);
  D2D1_LAYER_PARAMETERS lp{{10, 0, 40, 30},        nullptr, D2D1_ANTIALIAS_MODE_ALIASED,
                           {1, 0, 0, 1, 0, 0},     0.5f,    nullptr,
                           D2D1_LAYER_OPTIONS_NONE};
  rt->PushLayer(&lp, outer.get());  // drawn only where both the clip and the bounds allow: x 10..20
  // Narrows the drawable strip further, to x 10..15, which is why (16, 5) stays blank although the
  // clip and the layer both allow it.
  D2D1_RECT_F inner_clip{0, 0, 15, 30};
  rt->PushAxisAlignedClip(&inner_clip, D2D1_ANTIALIAS_MODE_ALIASED);
  rt->FillRectangle(&all, red.get());
  // Pops run in the reverse order of the pushes: inner clip, layer, outer clip.
  rt->PopAxisAlignedClip();
  rt->PopLayer();
  rt->PopAxisAlignedClip();
  D2D1_MATRIX_3X2_F flat{0, 0, 0, 0, 0, 0};
  rt->SetTransform(&flat);
  D2D1_LAYER_PARAMETERS whole{{0, 0, 40, 30}, nullptr, D2D1_ANTIALIAS_MODE_ALIASED, {1, 0, 0, 1, 0, 0},
                              1.0f,           nullptr, D2D1_LAYER_OPTIONS_NONE};
  // Pushed under the collapsed transform, so its bounds shrink to nothing.
  rt->PushLayer(&whole, inner.get());
  D2D1_MATRIX_3X2_F id{1, 0, 0, 1, 0, 0};
  // Makes the blue fill itself valid again, so only the collapsed layer can keep it off the
  // target.
  rt->SetTransform(&id);
  rt->FillRectangle(&all, blue.get());
  // The layer has to be popped even though it draws nothing, or EndDraw would report an imbalance.
  rt->PopLayer();
  EXPECT_EQ(rt->EndDraw(nullptr, nullptr), S_OK);
  // Outside the red layer's bounds but within the blue fill, so a blank pixel here covers both
  // layers.
  EXPECT_EQ(pixel(5, 5), 0u);
  EXPECT_NEAR(int(pixel(12, 5) >> 24), 128, 1);
  EXPECT_EQ(pixel(16, 5), 0u);
  EXPECT_EQ(pixel(30, 5), 0u);
}

TEST(d2d_geometry, HitTestsBoundsAndStates) {
  com_ptr<ID2D1PathGeometry> g;
  com_ptr<ID2D1GeometrySink> sink;
  factory()->CreatePathGeometry(g.put());
  ASSERT_EQ(g->Open(sink.put()), S_OK);
  com_ptr<ID2D1GeometrySink> second;
  // A geometry hands out one sink; a second Open is refused while the first is still in use.
  EXPECT_EQ(g->Open(second.put()), D2DERR_WRONG_STATE);
  sink->BeginFigure({10, 10}, D2D1_FIGURE_BEGIN_FILLED);
  D2D1_ARC_SEGMENT arc{{30, 10}, {10, 10}, 0, D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_SMALL};
  sink->AddArc(&arc);  // the lower half circle, clockwise on screen
  sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  ASSERT_EQ(sink->Close(), S_OK);
  UINT32 figures = 0, segments = 0;
  g->GetFigureCount(&figures);
  g->GetSegmentCount(&segments);
  EXPECT_EQ(figures, 1u);
  // The line that closes the figure is not counted as a segment; the arc is.
  EXPECT_EQ(segments, 1u);
  D2D1_RECT_F b;
  ASSERT_EQ(g->GetBounds(nullptr, &b), S_OK);
  // The circle has its centre at (20, 10) and radius 10, and the arc runs through y 0, so the
  // bounds are 10..30 by 0..10. The tolerance leaves room for an arc approximated by curves.
  EXPECT_NEAR(b.left, 10, 0.1);
  EXPECT_NEAR(b.top, 0, 0.1);
  EXPECT_NEAR(b.right, 30, 0.1);
  EXPECT_NEAR(b.bottom, 10, 0.1);
  BOOL in = FALSE;
  g->FillContainsPoint({20, 5}, nullptr, 0.25f, &in);
  EXPECT_TRUE(in);
  // The flag is still TRUE from the first probe, so FALSE has to be written by this call.
  g->FillContainsPoint({20, 15}, nullptr, 0.25f, &in);
  EXPECT_FALSE(in);

  com_ptr<ID2D1PathGeometry> empty;
  factory()->CreatePathGeometry(empty.put());
  ASSERT_EQ(empty->GetBounds(nullptr, &b), S_OK);
  // Empty bounds are inverted, with left greater than right; a caller has to test for that before
  // using them as a rectangle.
  EXPECT_GT(b.left, b.right);
}

TEST_F(target_fixture, CombineModes) {
  // Two overlapping squares: {0..20} and {10..30} on a row.
  com_ptr<ID2D1PathGeometry> a = geometry({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, D2D1_FILL_MODE_ALTERNATE);
  com_ptr<ID2D1PathGeometry> b = geometry({{10, 0}, {30, 0}, {30, 20}, {10, 20}}, D2D1_FILL_MODE_ALTERNATE);
  struct row {
    D2D1_COMBINE_MODE mode;
    // Probes at x 5, 15 and 25: inside a alone, inside both, inside b alone. Exclude takes b away
    // from a and so keeps just the left one.
    bool left, middle, right;
  };
  for (const row& r :
       {row{D2D1_COMBINE_MODE_UNION, true, true, true}, row{D2D1_COMBINE_MODE_INTERSECT, false, true, false},
        row{D2D1_COMBINE_MODE_XOR, true, false, true}, row{D2D1_COMBINE_MODE_EXCLUDE, true, false, false}}) {
    com_ptr<ID2D1PathGeometry> out;
    com_ptr<ID2D1GeometrySink> sink;
    factory()->CreatePathGeometry(out.put());
    out->Open(sink.put());
    // Writes the result into the caller's open sink and leaves closing it to the caller; out can
    // be queried only after the Close that follows.
    ASSERT_EQ(a->CombineWithGeometry(b.get(), r.mode, nullptr, 0, sink.get()), S_OK);
    sink->Close();
    BOOL l = FALSE, m = FALSE, rr = FALSE;
    out->FillContainsPoint({5, 10}, nullptr, 0.25f, &l);
    out->FillContainsPoint({15, 10}, nullptr, 0.25f, &m);
    out->FillContainsPoint({25, 10}, nullptr, 0.25f, &rr);
    EXPECT_EQ(bool(l), r.left) << r.mode;
    EXPECT_EQ(bool(m), r.middle) << r.mode;
    EXPECT_EQ(bool(rr), r.right) << r.mode;
  }
  // Nothing was drawn, but the frame opened in SetUp still has to be closed.
  rt->EndDraw(nullptr, nullptr);
}

TEST(d2d_targets, CompatibleTargetRendersIntoItsBitmap) {
  com_ptr<ID2D1RenderTarget> rt;
  ASSERT_EQ(sys::d2d::create_memory_render_target(8, 8, rt.put()), S_OK);
  com_ptr<ID2D1BitmapRenderTarget> bt;
  D2D1_SIZE_F size{4, 4};
  ASSERT_EQ(rt->CreateCompatibleRenderTarget(&size, nullptr, nullptr,
                                             D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE, bt.put()),
            S_OK);
  bt->BeginDraw();
  D2D1_COLOR_F green{0, 1, 0, 1};
  bt->Clear(&green);
  EXPECT_EQ(bt->EndDraw(nullptr, nullptr), S_OK);
  com_ptr<ID2D1Bitmap> b;
  ASSERT_EQ(bt->GetBitmap(b.put()), S_OK);
  EXPECT_EQ(b->GetPixelSize().width, 4u);
  rt->BeginDraw();
  D2D1_RECT_F dst{0, 0, 8, 8};
  // Stretches 4 x 4 pixels to 8 x 8; nearest neighbour keeps the border from blending with the
  // blank target.
  rt->DrawBitmap(b.get(), &dst, 1, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
  EXPECT_EQ(rt->EndDraw(nullptr, nullptr), S_OK);
  UINT stride = 0;
  const uint8_t* px = sys::d2d::memory_target_pixels(rt.get(), &stride);
  // The last pixel, (7, 7), is green only if the bitmap was scaled over the whole rectangle.
  EXPECT_EQ(*reinterpret_cast<const uint32_t*>(px + 7 * stride + 7 * 4), 0xFF00FF00u);
}

TEST(d2d_targets, DcTargetDrawsIntoTheSelectedDib) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 6;
  // A negative height puts the top row first in memory, so the pixel at (x, y) is px[y * 6 + x].
  info.bmiHeader.biHeight = -4;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &info, 0, &bits, nullptr, 0);
  ASSERT_TRUE(section);
  HDC dc = CreateCompatibleDC(nullptr);
  // The section must be selected into the DC before BindDC, since it is what the target will draw
  // into.
  SelectObject(dc, section);
  com_ptr<ID2D1DCRenderTarget> t;
  D2D1_RENDER_TARGET_PROPERTIES props{D2D1_RENDER_TARGET_TYPE_SOFTWARE,
                                      {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                      96,
                                      96,
                                      D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE,
                                      D2D1_FEATURE_LEVEL_DEFAULT};
  ASSERT_EQ(factory()->CreateDCRenderTarget(&props, t.put()), S_OK);
  t->BeginDraw();
  EXPECT_EQ(t->EndDraw(nullptr, nullptr), D2DERR_WRONG_STATE);  // not bound yet
  // A part of the 6 x 4 bitmap, 4 wide and 3 high; Clear must fill it and leave the rest alone.
  RECT r{2, 1, 6, 4};
  ASSERT_EQ(t->BindDC(dc, &r), S_OK);
  t->BeginDraw();
  D2D1_COLOR_F blue{0, 0, 1, 1};
  t->Clear(&blue);
  EXPECT_EQ(t->EndDraw(nullptr, nullptr), S_OK);
  auto* px = static_cast<const uint32_t*>(bits);
  // The rectangle's top left pixel (2, 1) is filled, while its neighbours above and to the left
  // keep the section's initial 0.
  EXPECT_EQ(px[1 * 6 + 2], 0xFF0000FFu);
  EXPECT_EQ(px[0 * 6 + 2], 0u);
  EXPECT_EQ(px[1 * 6 + 1], 0u);
  // The target goes before the DC it is bound to, and the DC before the section, because GDI does
  // not delete a bitmap that is still selected.
  t.reset();
  DeleteDC(dc);
  DeleteObject(section);
}

TEST(d2d_matrices, RotateSkewInvert) {
  D2D1_MATRIX_3X2_F m;
  // Points are row vectors, so x' = x * _11 + y * _21 + _31 and y' = x * _12 + y * _22 + _32.
  D2D1MakeRotateMatrix(90, {0, 0}, &m);
  EXPECT_NEAR(m._11 * 1 + m._31, 0, 1e-6);  // (1, 0) -> (0, 1)
  EXPECT_NEAR(m._12 * 1 + m._32, 1, 1e-6);
  D2D1MakeRotateMatrix(180, {5, 5}, &m);
  EXPECT_NEAR(5 * m._11 + 5 * m._21 + m._31, 5, 1e-5);  // the centre stays
  D2D1_MATRIX_3X2_F s{2, 0, 0, 4, 6, 8};
  // Inverts in place: the scale 2 becomes 0.5 and the offset 6 becomes -6 / 2 = -3.
  ASSERT_TRUE(D2D1InvertMatrix(&s));
  EXPECT_FLOAT_EQ(s._11, 0.5f);
  EXPECT_FLOAT_EQ(s._31, -3);
  // The determinant is 0 * 1 - 0 * 0 = 0, so there is no inverse.
  D2D1_MATRIX_3X2_F singular{0, 0, 0, 1, 0, 0};
  EXPECT_FALSE(D2D1InvertMatrix(&singular));
  // The x shear per unit of y is tan 45 = 1, found in _21.
  D2D1MakeSkewMatrix(45, 0, {0, 0}, &m);
  EXPECT_NEAR(m._21, 1, 1e-6);
}

}  // namespace
