// The layer's Direct2D effects: compatible targets as device contexts, the colour effects, blurs
// and shadows with their bounds, chains, and input that must draw nothing rather than fail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "support/pixel_match.h"
#include "sys/d2d/d2d1_effects.h"
#include "sys/fail.h"

namespace {

using sys::com_ptr;

using test_support::channel;
using test_support::near_pixel;

// A 40 x 30 memory target, and a 20 x 20 compatible target holding a 10 x 10 square at (5, 5).
struct effects_fixture : ::testing::Test {
  // Left inside an open frame by make, so a test can draw at once and read pixels before any
  // EndDraw.
  com_ptr<ID2D1RenderTarget> rt;
  // The same object as rt behind its device context interface, held because CreateEffect and
  // DrawImage live there.
  com_ptr<ID2D1DeviceContext> dc;
  // The image that the local target in make drew into; this reference keeps it once that target is
  // gone.
  com_ptr<ID2D1Image> square;

  void SetUp() override { make(D2D1_COLOR_F{1, 0, 0, 1}); }
  void TearDown() override { sys::fail_clear(); }

  // ASSERT macros need a void function and leave just this one: after a failed make called from a
  // test body, the test itself runs on.
  void make(D2D1_COLOR_F colour) {
    rt.reset(), dc.reset(), square.reset();
    ASSERT_EQ(sys::d2d::create_memory_render_target(40, 30, rt.put()), S_OK);
    void* p = nullptr;
    ASSERT_EQ(rt->QueryInterface(IID_ID2D1DeviceContext, &p), S_OK);
    dc = static_cast<ID2D1DeviceContext*>(p);
    // QueryInterface already added a reference and the com_ptr took its own, so one of the two is
    // given back.
    dc->Release();
    com_ptr<ID2D1BitmapRenderTarget> off;
    D2D1_SIZE_F size{20, 20};
    ASSERT_EQ(rt->CreateCompatibleRenderTarget(&size, nullptr, nullptr,
                                               D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE, off.put()),
              S_OK);
    com_ptr<ID2D1SolidColorBrush> brush;
    off->CreateSolidColorBrush(&colour, nullptr, brush.put());
    off->BeginDraw();
    // Covers pixels 5 to 14 on both axes and leaves a transparent rim of 5 pixels, which gives a
    // blur room inside the image.
    D2D1_RECT_F r{5, 5, 15, 15};
    off->FillRectangle(&r, brush.get());
    ASSERT_EQ(off->EndDraw(nullptr, nullptr), S_OK);
    ASSERT_EQ(off->QueryInterface(IID_ID2D1DeviceContext, &p), S_OK);
    com_ptr<ID2D1DeviceContext> off_dc(static_cast<ID2D1DeviceContext*>(p));
    off_dc->Release();
    off_dc->GetTarget(square.put());
    ASSERT_TRUE(square);
    rt->BeginDraw();
  }
  // Returns an empty pointer if creation fails; EXPECT is used because ASSERT cannot leave a
  // function that returns a value. A null input is allowed and leaves slot 0 without an image.
  com_ptr<ID2D1Effect> effect(REFCLSID id, ID2D1Image* input) {
    com_ptr<ID2D1Effect> e;
    EXPECT_EQ(dc->CreateEffect(id, e.put()), S_OK);
    if (e) e->SetInput(0, input, TRUE);
    return e;
  }
  // The size sent is that of T, so the argument's type matters: 2.0f sends 4 bytes, 2.0 would send
  // 8. Enum values are cast to UINT32 for the same reason.
  template <typename T>
  HRESULT set(ID2D1Effect* e, UINT32 index, const T& v) {
    return e->SetValue(index, D2D1_PROPERTY_TYPE_UNKNOWN, reinterpret_cast<const BYTE*>(&v), sizeof v);
  }
  // The result owns a reference; in draw(output(e).get()) the temporary lives until the whole call
  // has returned.
  com_ptr<ID2D1Image> output(ID2D1Effect* e) {
    com_ptr<ID2D1Image> out;
    e->GetOutput(out.put());
    return out;
  }
  void draw(ID2D1Image* image, float x = 0, float y = 0) {
    D2D1_POINT_2F at{x, y};
    dc->DrawImage(image, &at, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  }
  // Reads B, G, R, A bytes as one little-endian number, 0xAARRGGBB with premultiplied colour. The
  // stride counts bytes; x must stay in 0..39 and y in 0..29.
  uint32_t pixel(int x, int y) {
    UINT stride = 0;
    const uint8_t* p = sys::d2d::memory_target_pixels(rt.get(), &stride);
    return *reinterpret_cast<const uint32_t*>(p + y * stride + x * 4);
  }
};

TEST_F(effects_fixture, CompatibleTargetIsAlsoADeviceContextOverItsBitmap) {
  com_ptr<ID2D1BitmapRenderTarget> off;
  D2D1_SIZE_F size{4, 4};
  ASSERT_EQ(rt->CreateCompatibleRenderTarget(&size, nullptr, nullptr,
                                             D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE, off.put()),
            S_OK);
  void* p = nullptr;
  ASSERT_EQ(off->QueryInterface(IID_ID2D1DeviceContext, &p), S_OK);
  com_ptr<ID2D1DeviceContext> ctx(static_cast<ID2D1DeviceContext*>(p));
  ctx->Release();
  // Back to the bitmap interface through the other one: the same object.
  ASSERT_EQ(ctx->QueryInterface(IID_ID2D1BitmapRenderTarget, &p), S_OK);
  com_ptr<ID2D1BitmapRenderTarget> again(static_cast<ID2D1BitmapRenderTarget*>(p));
  again->Release();
  com_ptr<ID2D1Bitmap> bitmap;
  again->GetBitmap(bitmap.put());
  com_ptr<ID2D1Image> target;
  ctx->GetTarget(target.put());
  // Compared as ID2D1Image, the base both pointers share, so equal addresses mean the context
  // draws into the very bitmap GetBitmap returns.
  EXPECT_EQ(static_cast<ID2D1Image*>(bitmap.get()), target.get());
  // The plain memory target draws into memory of its own: no image to hand out.
  com_ptr<ID2D1Image> none;
  dc->GetTarget(none.put());
  EXPECT_FALSE(none);
}

TEST_F(effects_fixture, DrawImageOfABitmapPlacesItAtTheOffset) {
  // The square's pixels 5..14 move to x 15..24 and y 10..19, so the probes sit on its first and
  // last pixels and one step outside.
  draw(square.get(), 10, 5);
  EXPECT_EQ(pixel(15, 10), 0xFFFF0000u);
  EXPECT_EQ(pixel(14, 10), 0u);
  EXPECT_EQ(pixel(24, 19), 0xFFFF0000u);
  EXPECT_EQ(pixel(25, 19), 0u);
}

struct colour_row {
  const char* name;
  // Straight colour, not premultiplied: {0.5, 0, 0, 0.5} is stored in the bitmap with red 0.25.
  D2D1_COLOR_F input;
  const CLSID* id;
  UINT32 index;
  // Raw property bytes as floats: 20 for a matrix, one for an angle or a saturation.
  std::vector<float> value;
  uint32_t want;
};

TEST_F(effects_fixture, ColourEffectsWorkOnStraightColours) {
  // Five rows of four: the contributions of red, green, blue and alpha, then the constants added
  // at the end.
  auto matrix = [](std::initializer_list<float> v) { return std::vector<float>(v); };
  // The inversion row shows why straight colours matter: red becomes 1 - 0.5 = 0.5, green and blue
  // 1, and multiplying by alpha 0.5 gives 0x80408080. Saturation 0 turns red into its luminance
  // share, 0x36 of 0xFF or about 0.21.
  const colour_row rows[] = {
      {"identity matrix",
       {1, 0, 0, 1},
       &CLSID_D2D1ColorMatrix,
       0,
       matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}),
       0xFFFF0000},
      {"half red",
       {1, 0, 0, 1},
       &CLSID_D2D1ColorMatrix,
       0,
       matrix({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}),
       0xFF800000},
      {"constant row adds",
       {0, 0, 0, 1},
       &CLSID_D2D1ColorMatrix,
       0,
       matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.5f, 0.5f, 0.5f, 0}),
       0xFF808080},
      {"inversion of a half transparent red",
       {0.5f, 0, 0, 0.5f},
       &CLSID_D2D1ColorMatrix,
       0,
       matrix({-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 1, 1, 1, 0}),
       0x80408080},
      {"results are clamped",
       {1, 1, 1, 1},
       &CLSID_D2D1ColorMatrix,
       0,
       matrix({4, 0, 0, 0, 0, -4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}),
       0xFFFF00FF},
      {"hue by 0", {1, 0, 0, 1}, &CLSID_D2D1HueRotation, 0, {0}, 0xFFFF0000},
      {"hue by 180", {1, 0, 0, 1}, &CLSID_D2D1HueRotation, 0, {180}, 0xFF006D6D},
      {"saturation 1", {0, 1, 0, 1}, &CLSID_D2D1Saturation, 0, {1}, 0xFF00FF00},
      {"saturation 0", {1, 0, 0, 1}, &CLSID_D2D1Saturation, 0, {0}, 0xFF363636},
  };
  for (const colour_row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh target for each row, since the previous result would otherwise lie under the new
    // one.
    make(row.input);
    com_ptr<ID2D1Effect> e = effect(*row.id, square.get());
    // Calls SetValue directly because set would send the size of the vector object instead of its
    // elements.
    ASSERT_EQ(
        e->SetValue(row.index, D2D1_PROPERTY_TYPE_UNKNOWN, reinterpret_cast<const BYTE*>(row.value.data()),
                    UINT32(row.value.size() * sizeof(float))),
        S_OK);
    draw(output(e.get()).get());
    EXPECT_TRUE(near_pixel(pixel(10, 10), row.want));
    // Constants added by a matrix must not show here: with alpha 0, premultiplying turns them back
    // to 0.
    EXPECT_EQ(pixel(2, 2), 0u);  // transparent stays transparent
  }
}

TEST_F(effects_fixture, HardBlurKeepsTheInputBounds) {
  com_ptr<ID2D1Effect> blur = effect(CLSID_D2D1GaussianBlur, square.get());
  ASSERT_EQ(set(blur.get(), D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 2.0f), S_OK);
  ASSERT_EQ(set(blur.get(), D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, UINT32(D2D1_BORDER_MODE_HARD)), S_OK);
  draw(output(blur.get()).get(), 10, 5);
  // This is the square's own pixel (10, 10); a true Gaussian of deviation 2 keeps about 0.97 of
  // its alpha, near 247.
  uint32_t middle = pixel(20, 15);  // the middle of the square keeps nearly all of its colour
  EXPECT_GT(channel(middle, 24), 230);
  // Red equals alpha as long as premultiplied values are blurred, since the colour then fades
  // together with the coverage.
  EXPECT_EQ(channel(middle, 16), channel(middle, 24));
  uint32_t edge = pixel(15, 10);  // the square's edge pixel is half covered now
  EXPECT_GT(channel(edge, 24), 40);
  EXPECT_LT(channel(edge, 24), 220);
  EXPECT_GT(channel(pixel(13, 15), 24), 0);  // blurred out beyond the square
  // The image's 20 pixels lie at x 10..29 after the offset, so 9 and 30 are the first columns
  // outside.
  EXPECT_EQ(pixel(9, 15), 0u);               // nothing beyond the input's bounds
  EXPECT_EQ(pixel(30, 15), 0u);
  // Symmetric about the square's middle.
  EXPECT_TRUE(near_pixel(pixel(14, 15), pixel(25, 15), 1));
}

TEST_F(effects_fixture, DropShadowChainDrawsTheImageOverItsMovedShadow) {
  com_ptr<ID2D1Effect> shadow = effect(CLSID_D2D1Shadow, square.get());
  // The shadow takes its shape from the input's alpha and its colour from here, so the red of the
  // square does not show in it.
  ASSERT_EQ(set(shadow.get(), D2D1_SHADOW_PROP_COLOR, D2D1_VECTOR_4F{0, 0, 1, 1}), S_OK);
  ASSERT_EQ(set(shadow.get(), D2D1_SHADOW_PROP_BLUR_STANDARD_DEVIATION, 1.0f), S_OK);
  com_ptr<ID2D1Effect> move = effect(CLSID_D2D12DAffineTransform, output(shadow.get()).get());
  ASSERT_EQ(set(move.get(), D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX, D2D1_MATRIX_3X2_F{1, 0, 0, 1, 4, 4}),
            S_OK);
  com_ptr<ID2D1Effect> over = effect(CLSID_D2D1Composite, output(move.get()).get());
  // Input 1 goes over input 0. Both the square and the moved shadow cover (10, 10), so swapping
  // them would turn that pixel blue.
  over->SetInput(1, square.get(), TRUE);
  draw(output(over.get()).get());
  EXPECT_EQ(pixel(10, 10), 0xFFFF0000u);               // the square on top
  EXPECT_TRUE(near_pixel(pixel(15, 15), 0xFF0000FF));  // its shadow below and to the right
  // The moved shadow ends at x 19; the centre of pixel 20 is 1.5 deviations beyond, which leaves
  // about 0.07 of the alpha, near 17.
  EXPECT_GT(channel(pixel(20, 12), 24), 0);            // blurred beyond the moved square
  EXPECT_LT(channel(pixel(20, 12), 24), 200);
  EXPECT_EQ(pixel(3, 3), 0u);
}

TEST_F(effects_fixture, EffectsChainInOrder) {
  // Blurred, then grey: the grey of the blurred edge, not a red one.
  com_ptr<ID2D1Effect> blur = effect(CLSID_D2D1GaussianBlur, square.get());
  set(blur.get(), D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 2.0f);
  com_ptr<ID2D1Effect> grey = effect(CLSID_D2D1Saturation, output(blur.get()).get());
  set(grey.get(), D2D1_SATURATION_PROP_SATURATION, 0.0f);
  draw(output(grey.get()).get());
  uint32_t edge = pixel(5, 10);
  EXPECT_GT(channel(edge, 24), 0);
  // Without the saturation step red would stay above green and blue, which are 0 in the blurred
  // square.
  EXPECT_EQ(channel(edge, 16), channel(edge, 8));
  EXPECT_EQ(channel(edge, 8), channel(edge, 0));
}

TEST_F(effects_fixture, BadValuesAreRefusedAndBadGraphsDrawNothing) {
  com_ptr<ID2D1Effect> blur = effect(CLSID_D2D1GaussianBlur, square.get());
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1,
                       1e9f};
  for (float v : bad) EXPECT_EQ(set(blur.get(), D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, v), E_INVALIDARG);
  EXPECT_EQ(set(blur.get(), 7, 1.0f), E_INVALIDARG);  // no such property
  EXPECT_EQ(set(blur.get(), D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 1.0), E_INVALIDARG);  // wrong size
  // Starts at 0, so the 3 below has to come from GetValue; index 0 is the standard deviation.
  float kept = 0;
  blur->GetValue(0, D2D1_PROPERTY_TYPE_UNKNOWN, reinterpret_cast<BYTE*>(&kept), sizeof kept);
  EXPECT_EQ(kept, 3.0f);  // the default stays
  // The largest deviation on a small image blurs it away without trouble.
  EXPECT_EQ(set(blur.get(), D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 250.0f), S_OK);
  draw(output(blur.get()).get());
  EXPECT_LT(channel(pixel(10, 10), 24), 20);

  com_ptr<ID2D1Effect> e;
  const CLSID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(dc->CreateEffect(unknown, e.put()), E_NOINTERFACE);
  // The class id in the next call is valid, so its failure can come from the armed one alone; code
  // 8 is reported as E_OUTOFMEMORY.
  sys::fail_next("CreateEffect", 8);
  EXPECT_EQ(dc->CreateEffect(CLSID_D2D1GaussianBlur, e.put()), E_OUTOFMEMORY);
  EXPECT_FALSE(e);

  // The wide blur drawn above may have left faint colour, and the check for an untouched pixel
  // needs a blank target.
  make(D2D1_COLOR_F{1, 0, 0, 1});
  // Without an input, and fed its own output, an effect draws nothing.
  com_ptr<ID2D1Effect> lone = effect(CLSID_D2D1Saturation, nullptr);
  draw(output(lone.get()).get());
  com_ptr<ID2D1Effect> loop = effect(CLSID_D2D1Saturation, nullptr);
  loop->SetInput(0, output(loop.get()).get(), TRUE);
  draw(output(loop.get()).get());
  // Undoes the link from the effect to its own output before loop goes out of scope, so no cycle
  // of references is left behind.
  loop->SetInput(0, nullptr, TRUE);
  EXPECT_EQ(pixel(10, 10), 0u);
  // Neither graph may leave an error behind that ends the frame badly.
  EXPECT_EQ(rt->EndDraw(nullptr, nullptr), S_OK);
}

}  // namespace
