/*
 * Encodes small bitmaps with save_image_as and checks the bytes from two sides: ImageMagick as an
 * independent decoder, and load_image_from_bytes for the round trip. The other tests pin down the
 * return value, appending to an array that already holds bytes, refused input and the upper end of
 * the quality range. Each test makes its own bitmaps and output arrays, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include "graphics/image/image_reader.h"
#include "graphics/image/image_writer.h"
#include "graphics/image/pixels.h"
#include "image_fixtures.h"
#include "support/temp_dir.h"

using namespace gool;
using namespace image_test;

namespace {

// Three 8x8 blocks (JPEG's own block size, so its colours do not bleed): premultiplied
// (64, 64, 64, 128), opaque red, fully transparent.
tool::handle<bitmap> sample() {
  const argb blocks[3] = {argb(64, 64, 64, 128), argb(255, 0, 0, 255), argb(0, 0, 0, 0)};
  tool::handle<bitmap> b = new bitmap(gool::size(24, 8), true, true);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 24; ++x) b->view().at(x, y) = blocks[x / 8];
  return b;
}

TEST(ImageEncoding, ImageMagickReadsBackWhatWeWrite) {
  std::string convert = find_convert();
  if (convert.empty())
    GTEST_SKIP() << "ImageMagick's convert is not installed: the independent check is skipped";
  // Quality 0 has to mean lossless for WebP: its row allows no difference at all, while JPEG at 95
  // may be off by 6.
  struct row {
    int32_t type;
    const char* extension;
    int32_t quality;
    int tolerance;
    bool keeps_alpha;
  } rows[] = {
      {IMAGE_PNG, "png", 0, 0, true}, {IMAGE_WEBP, "webp", 0, 0, true}, {IMAGE_JPEG, "jpg", 95, 6, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.extension);
    tool::array<uint8_t> out;
    ASSERT_GT(save_image_as(sample(), out, r.type, r.quality), 0);
    std::vector<uint8_t> px = imagemagick_rgba(convert, out(), r.extension);
    // Also stops here when convert failed and returned nothing, before px is indexed.
    ASSERT_EQ(px.size(), 24u * 8u * 4u);
    // Straight colours, as ImageMagick returns them: the first block's 64 at alpha 128 becomes 64
    // * 255 / 128 = 127.5, expected as 128. JPEG stores no alpha, so its blocks come back opaque.
    const int want[3][4] = {
        {128, 128, 128, r.keeps_alpha ? 128 : 255}, {255, 0, 0, 255}, {0, 0, 0, r.keeps_alpha ? 0 : 255}};
    // Samples row 4 near each block's centre: block 1 is pixel 4 * 24 + 8 + 4 = 108, byte 432.
    for (int i = 0; i < 3; ++i)
      for (int ch = 0; ch < 4; ++ch)
        EXPECT_NEAR(px[size_t((4 * 24 + i * 8 + 4) * 4 + ch)], want[i][ch], r.tolerance)
            << "block " << i << " channel " << ch;
  }
}

TEST(ImageEncoding, OurReaderGetsThePremultipliedPixelsBack) {
  for (int32_t type : {IMAGE_PNG, IMAGE_WEBP}) {
    SCOPED_TRACE(type);
    tool::array<uint8_t> out;
    ASSERT_GT(save_image_as(sample(), out, type, 0), 0);
    tool::handle<image> img = load_image_from_bytes(out(), tool::string("x"), nullptr);
    bitmap* b = tool::type_cast<bitmap>(img.ptr());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->view().at(0, 0), argb(64, 64, 64, 128));
    EXPECT_EQ(b->view().at(20, 5), argb(0, 0, 0, 0));
  }
}

TEST(ImageEncoding, WritersAppendAndCountAsTheirFormatSays) {
  const uint8_t earlier[3] = {1, 2, 3};
  for (int32_t type : {IMAGE_PNG, IMAGE_JPEG, IMAGE_WEBP}) {
    SCOPED_TRACE(type);
    tool::array<uint8_t> alone, after(tool::bytes(earlier, 3));
    int32_t n = save_image_as(sample(), alone, type, 80);
    int32_t m = save_image_as(sample(), after, type, 80);
    ASSERT_GT(n, 0);
    EXPECT_EQ(after.length(), 3 + alone.length());
    EXPECT_EQ(after[0], 1);
    // For PNG and JPEG the result includes the 3 bytes already in the array; for WebP it counts
    // only the bytes added.
    EXPECT_EQ(m, type == IMAGE_WEBP ? n : n + 3);
  }
}

TEST(ImageEncoding, UnknownTypesAndEmptyImagesWriteNothing) {
  tool::array<uint8_t> out(tool::bytes(reinterpret_cast<const uint8_t*>("ab"), 2));
  EXPECT_EQ(save_image_as(sample(), out, IMAGE_GIF, 0), 0);
  EXPECT_EQ(out.length(), 2);
  tool::handle<bitmap> empty = new bitmap(gool::size(0, 0), true, true);
  for (int32_t type : {IMAGE_PNG, IMAGE_JPEG, IMAGE_WEBP}) EXPECT_EQ(save_image_as(empty, out, type, 50), 0);
  EXPECT_EQ(out.length(), 2);
}

TEST(ImageEncoding, WebPQualityAbove100EncodesAs100) {
  tool::handle<bitmap> b = solid(16, 16, argb(10, 200, 30, 255));
  tool::array<uint8_t> at100, at150;
  save_image_as(b, at100, IMAGE_WEBP, 100);
  save_image_as(b, at150, IMAGE_WEBP, 150);
  EXPECT_EQ(at100, at150);
}

TEST(ImageEncoding, JpegTooLargeForTheLibraryFailsWithoutEndingTheProcess) {
  // libjpeg refuses images wider than 65500: its error must come back as a failed write.
  tool::handle<bitmap> wide = new bitmap(gool::size(70000, 1), true, true);
  tool::array<uint8_t> out;
  // libjpeg's default error handler exits the process, so merely reaching this check is part of
  // the test.
  EXPECT_EQ(save_image_as(wide, out, IMAGE_JPEG, 80), 0);
  EXPECT_EQ(out.length(), 0);
}

}  // namespace
