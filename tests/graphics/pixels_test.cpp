// Pixel operations on real bitmaps, checked byte for byte.
#include <gtest/gtest.h>

#include <vector>
#include "graphics/image/bitmap.h"
#include "graphics/image/filter.h"
#include "graphics/image/pixels.h"
#include "sys/gdi/gdi.h"

using namespace gool;

namespace {

// The values are 0xAARRGGBB and go into the bitmap as they are, without premultiplying. A caller
// whose operation expects premultiplied pixels has to pass them in that form.
tool::handle<bitmap> row_of(std::vector<uint32_t> px, bool alpha = true) {
  tool::handle<bitmap> b = new bitmap(gool::size(int(px.size()), 1), alpha, true);
  for (size_t i = 0; i < px.size(); ++i) b->view().pixels[i] = argb::from_value(px[i]);
  return b;
}

// Returns a copy, so a result kept as "before" stays unchanged when the bitmap is modified later.
std::vector<uint32_t> values(bitmap* b) {
  std::vector<uint32_t> out;
  pixel_view v = b->view();
  for (size_t i = 0; i < v.count(); ++i) out.push_back(v.pixels[i].value());
  return out;
}

TEST(Pixels, DemultiplyAndPremultiply) {
  EXPECT_EQ(argb_demultiply(argb(0, 0, 0, 0)).value(), 0u);
  // Alpha 0 gives 0 whatever the colour holds, as there is no alpha to divide by.
  EXPECT_EQ(argb_demultiply(argb(9, 9, 9, 0)).value(), 0u);
  EXPECT_EQ(argb_demultiply(argb(64, 128, 0, 128)).value(), argb(128, 255, 0, 128).value());  // 256 capped
  EXPECT_EQ(argb_premultiply(argb(255, 255, 255, 128)).value(), argb(128, 128, 128, 128).value());
  EXPECT_EQ(argb_premultiply(argb(100, 50, 3, 0)).value(), 0u);
}

TEST(Pixels, PremultiplyFollowsTheAlphaFlag) {
  auto with = row_of({0x80FF8040u}, true);
  premultiply(with);
  EXPECT_EQ(values(with), std::vector<uint32_t>{0x80804020u});
  // Without the alpha flag the stored 0x10 is ignored: the colours stay as they are and alpha
  // becomes 0xFF.
  auto without = row_of({0x10FF8040u}, false);
  premultiply(without);
  EXPECT_EQ(values(without), std::vector<uint32_t>{0xFFFF8040u});
}

TEST(Pixels, MirrorAndFlip) {
  auto b = row_of({1, 2, 3});
  mirror_rows(b);
  EXPECT_EQ(values(b), (std::vector<uint32_t>{3, 2, 1}));
  tool::handle<bitmap> t = new bitmap(gool::size(1, 3), true, true);
  for (int i = 0; i < 3; ++i) t->view().pixels[i] = argb::from_value(uint32_t(i));
  flip_vertical(t);
  EXPECT_EQ(values(t), (std::vector<uint32_t>{2, 1, 0}));
  // For a single column the pixel order in memory is the same before and after transposing, so the
  // new size is what shows that it ran.
  transpose_pixels(t);
  EXPECT_EQ(t->size(), gool::size(3, 1));
  EXPECT_EQ(values(t), (std::vector<uint32_t>{2, 1, 0}));
}

struct copy_row {
  point at;
  rect src;
  std::vector<uint32_t> expected;
};

// Right and bottom edges are exclusive. A negative target of -5 drops the first five source
// columns, but a source rectangle starting at -3 is merely cut to columns 0 and 1, which still
// land at the target point and are not shifted by 3.
TEST(Pixels, CopyClipsToBothBitmaps) {
  const copy_row rows[] = {
      {{-5, 0}, {0, 0, 8, 1}, {6, 7, 8, 0}},  // the sixth source column lands first
      {{2, 0}, {0, 0, 8, 1}, {0, 0, 1, 2}},   // the right part falls outside
      {{0, 0}, {-3, 0, 2, 1}, {1, 2, 0, 0}},  // the source rectangle clipped to the source
      {{1, 0}, {6, 0, 20, 1}, {0, 7, 8, 0}}, {{4, 0}, {0, 0, 8, 1}, {0, 0, 0, 0}},  // nothing left
      {{0, 1}, {0, 0, 8, 1}, {0, 0, 0, 0}},
  };
  auto src = row_of({1, 2, 3, 4, 5, 6, 7, 8});
  for (const copy_row& r : rows) {
    auto dst = row_of({0, 0, 0, 0});
    copy_pixels(dst, r.at, src, r.src);
    EXPECT_EQ(values(dst), r.expected) << r.at.x << "," << r.src.left;
    // The count is 1 in each row, also where clipping leaves nothing to copy. The writes through
    // view() in row_of do not add up in it.
    EXPECT_EQ(dst->generation(), 1u);
  }
}

TEST(Pixels, BlendSourceOver) {
  auto dst = row_of({0xFF000000u, 0xFF102030u, 0x00000000u, 0x80404040u});
  auto src = row_of({0x80808080u, 0x00000000u, 0xFF0A0B0Cu, 0x80808080u});
  // In the last pixel the alpha is 128 + 64 = 0xC0. The colour is 0x9F = 128 + 31: what shows
  // through of the lower 64 is 64 * 127 / 255 = 31.9, and 31 of it is kept.
  blend_pixels(dst, point(0, 0), src, rect(0, 0, 4, 1));
  // Half-transparent white over black; transparent leaves; opaque replaces; half over half.
  EXPECT_EQ(values(dst), (std::vector<uint32_t>{0xFF808080u, 0xFF102030u, 0xFF0A0B0Cu, 0xC09F9F9Fu}));
  // A transparent source that carries colour all the same leaves the destination too.
  auto under = row_of({0x80102030u});
  // Adding the premultiplied source without looking at its alpha would turn this pixel white.
  blend_pixels(under, point(0, 0), row_of({0x00FFFFFFu}), rect(0, 0, 1, 1));
  EXPECT_EQ(values(under), std::vector<uint32_t>{0x80102030u});
}

TEST(Pixels, StackBlurOfOnePixel) {
  auto b = row_of({0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u});
  // Radius 1 weighs the pixels 1 2 1 over 4. The white pixel keeps 255 * 2 / 4 = 127 and gives
  // each neighbour 255 / 4 = 63, fractions dropped. Radius 0 leaves the vertical direction alone.
  stack_blur(b, 1, 0);
  EXPECT_EQ(values(b),
            (std::vector<uint32_t>{0xFF000000u, 0xFF3F3F3Fu, 0xFF7F7F7Fu, 0xFF3F3F3Fu, 0xFF000000u}));
  EXPECT_EQ(b->generation(), 1u);
}

TEST(Pixels, StackBlurRepeatsTheEdgesAndRunsBothPasses) {
  // Radius 2 on a row: weights 1 2 3 2 1 over 9; the first pixel repeats leftward.
  auto b = row_of({0x00000090u, 0, 0, 0, 0, 0});
  stack_blur(b, 2, 0);
  // The first pixel counts with weights 3 + 2 + 1 because of the repeated edge: 144 * 6 / 9 = 96 =
  // 0x60. The second gets 144 * 3 / 9 = 0x30 and the third 144 / 9 = 0x10.
  EXPECT_EQ(values(b), (std::vector<uint32_t>{0x60, 0x30, 0x10, 0, 0, 0}));
  // A column: the vertical pass alone.
  tool::handle<bitmap> c = new bitmap(gool::size(1, 3), true, true);
  c->view().pixels[1] = argb::from_value(0x40404040u);
  stack_blur(c, 0, 1);
  EXPECT_EQ(values(c), (std::vector<uint32_t>{0x10101010u, 0x20202020u, 0x10101010u}));
}

// The weights add up to (radius + 1) squared, here 36 and 16. Dividing by that sum must give back
// the exact value, since a unit lost in either pass would show.
TEST(Pixels, StackBlurOfAUniformImageChangesNothing) {
  tool::handle<bitmap> b = new bitmap(gool::size(17, 9), true, true);
  b->fill(argb(10, 200, 30, 255));
  std::vector<uint32_t> before = values(b);
  stack_blur(b, 5, 3);
  EXPECT_EQ(values(b), before);
}

TEST(Pixels, ColorizeTintsByLuminance) {
  tool::handle<image_filter_colorize> f = new image_filter_colorize(argb(255, 0, 0, 128));
  auto b = row_of({0x00000000u, 0xFFFFFFFFu, 0xFF000000u, 0x80000000u, 0xFF808080u});
  // Red in the grey pixel rises by 127 * 255 >> 8 = 126 from 128 to 254, while green and blue have
  // no tint to take. For the half-transparent black the limit is its alpha: 128 * 255 >> 8 = 127.
  f->apply(b);
  // Black gets 255 * 255 >> 8 = 254 of the tint; the tint's alpha is not used.
  EXPECT_EQ(values(b),
            (std::vector<uint32_t>{0x00000000u, 0xFFFFFFFFu, 0xFFFE0000u, 0x807F0000u, 0xFFFE8080u}));
}

TEST(Pixels, ContrastBrightnessGammaNeutral) {
  auto b = row_of({0xFF123456u, 0x80402010u, 0u});
  std::vector<uint32_t> before = values(b);
  adjust_contrast_brightness_gamma(b, 0.5f, 0.5f, 1.f);
  // Demultiplying and premultiplying again may lose a unit.
  std::vector<uint32_t> after = values(b);
  // At alpha 255 demultiplying changes nothing, so the opaque pixel has to come back exactly; the
  // tolerance below is for the half-transparent one.
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[2], 0u);
  for (int shift = 0; shift < 32; shift += 8)
    EXPECT_LE(std::abs(int((after[1] >> shift) & 0xFF) - int((before[1] >> shift) & 0xFF)), 1);
}

TEST(Pixels, ContrastBrightnessGammaTable) {
  auto b = row_of({0xFF808080u, 0xFF404040u});
  // 0x40 is 64 below the centre, and doubling that distance takes it to 0.
  adjust_contrast_brightness_gamma(b, 1.0f, 0.5f, 1.f);  // contrast doubled around 128
  EXPECT_EQ(values(b), (std::vector<uint32_t>{0xFF808080u, 0xFF000000u}));
  auto g = row_of({0xFF808080u});
  adjust_contrast_brightness_gamma(g, 0.5f, 0.5f, 2.f);  // (128/256)^2 * 256 = 64
  EXPECT_EQ(values(g), std::vector<uint32_t>{0xFF404040u});
}

TEST(Pixels, ColorSchemaPaintsGreysFromThePalette) {
  auto b = row_of({0xFF000000u, 0xFFFFFFFFu, 0xFFFF0000u});
  // The first colour passed, (10,10,10), is not palette entry 0: black stays 0 here.
  apply_color_schema(b, argb(10, 10, 10), argb(20, 20, 20), argb(30, 30, 30), argb(40, 40, 40),
                     argb(0, 0, 200));
  std::vector<uint32_t> v = values(b);
  EXPECT_EQ(v[0], 0xFF000000u) << "black takes palette entry 0 and keeps its own alpha";
  EXPECT_EQ(v[1], 0xFF0000C8u) << "white takes the fifth colour";
  EXPECT_EQ(v[2], 0xFFFF0000u) << "a strongly coloured pixel keeps its colour";
}

TEST(Pixels, CursorFromBitmapHasStraightPixelsAndTheHotSpot) {
  int before = sys::gdi_object_count();
  auto b = row_of({0x80402010u, 0xFF0000FFu});
  // Cursor pixels are straight, so 0x40 at alpha 0x80 has to come out as 0x80.
  HICON cursor = bitmap_to_cursor_handle(b, point(1, 0));
  ASSERT_NE(cursor, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 1u);
  BITMAP bm{};
  ASSERT_TRUE(GetObjectW(info.hbmColor, sizeof bm, &bm));
  EXPECT_EQ(bm.bmBitsPixel, 32);
  const uint32_t* px = static_cast<const uint32_t*>(bm.bmBits);
  EXPECT_EQ(px[0], 0x80804020u);
  // GetIconInfo hands the caller its own bitmaps, which DestroyCursor does not free. Without this
  // call the final count would be higher. The source bitmap is still alive at that point, so it
  // must not hold a GDI object either.
  delete_icon_info_bitmaps(info);
  EXPECT_TRUE(DestroyCursor(cursor));
  EXPECT_EQ(sys::gdi_object_count(), before);
}

TEST(Pixels, HbitmapOfABitmapKeepsPremultipliedPixels) {
  auto b = row_of({0x80402010u});
  HBITMAP h = image_to_hbitmap(b);
  BITMAP bm{};
  ASSERT_TRUE(GetObjectW(h, sizeof bm, &bm));
  // Read before DeleteObject, because the pixel memory belongs to the handle.
  EXPECT_EQ(*static_cast<const uint32_t*>(bm.bmBits), 0x80402010u);
  DeleteObject(h);
  tool::handle<bitmap> empty = new bitmap(gool::size(0, 0), true, true);
  EXPECT_EQ(image_to_hbitmap(empty), nullptr);
}

}  // namespace
