#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include "graphics/image/animated_image.h"
#include "graphics/image/exif_orientation.h"
#include "graphics/image/image_limits.h"
#include "graphics/image/image_reader.h"
#include "graphics/image/pixels.h"
#include "image_fixtures.h"
#include "support/recording_graphics.h"

using namespace gool;
using namespace image_test;

namespace {

// The straight pixels of the 4x2 fixtures made from one source: red, green, blue, white; black,
// yellow, cyan, half-transparent magenta.
const argb source_pixels[8] = {argb(255, 0, 0, 255),     argb(0, 255, 0, 255),  argb(0, 0, 255, 255),
                               argb(255, 255, 255, 255), argb(0, 0, 0, 255),    argb(255, 255, 0, 255),
                               argb(0, 255, 255, 255),   argb(255, 0, 255, 128)};

class ImageDecoding : public ::testing::Test {
 protected:
  test_support::recording_application app;
  void SetUp() override { install_application(&app); }
  void TearDown() override {
    install_application(nullptr);
    set_image_limits(image_limits());
  }
  tool::handle<image> load(const byte_vector& data, const char* url = "test") {
    return load_image_from_bytes(as_bytes(data), tool::string(url), nullptr);
  }
};

bool near(argb a, argb b, int tolerance) {
  return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
         std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
}

struct fixture_row {
  const char* file;
  int32_t type;
  bool opaque;  // made from the source with every alpha 255
  int tolerance;
};

TEST_F(ImageDecoding, FixturesDecodeToTheSourcePixelsPremultiplied) {
  const fixture_row rows[] = {
      {"src.png", IMAGE_PNG, false, 0},
      {"rgb24.bmp", IMAGE_UNKNOWN, true, 0},
      {"bgra32.bmp", IMAGE_UNKNOWN, false, 0},
      {"icon.ico", IMAGE_UNKNOWN, false, 0},
      {"alpha.tif", IMAGE_UNKNOWN, false, 1},
      {"lossless.webp", IMAGE_WEBP, true, 0},
      {"alpha.webp", IMAGE_WEBP, false, 0},
      // ImageMagick's run-length (8 bits) bitmap, and its CMYK JPEG (stored as YCCK, inks inverted
      // under Adobe's marker).
      {"rle8.bmp", IMAGE_UNKNOWN, true, 0},
      {"cmyk.jpg", IMAGE_UNKNOWN, true, 3},
  };
  for (const fixture_row& row : rows) {
    SCOPED_TRACE(row.file);
    tool::handle<image> img = load(read_fixture(row.file));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->type, row.type);
    bitmap* b = tool::type_cast<bitmap>(img.ptr());
    ASSERT_TRUE(b);
    ASSERT_EQ(b->size(), gool::size(4, 2));
    for (int i = 0; i < 8; ++i) {
      argb want = source_pixels[i];
      if (row.opaque) want.alpha = 255;
      argb got = b->view().at(i % 4, i / 4);
      EXPECT_TRUE(near(got, argb_premultiply(want), row.tolerance))
          << "pixel " << i << ": " << int(got.red) << "," << int(got.green) << "," << int(got.blue) << ","
          << int(got.alpha);
    }
  }
}

TEST_F(ImageDecoding, LossyWebPDecodesCloseToItsColour) {
  const struct {
    const char* file;
    argb straight;
  } rows[] = {{"lossy.webp", argb(200, 40, 40, 255)}, {"lossy_alpha.webp", argb(200, 40, 40, 128)}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    tool::handle<image> img = load(read_fixture(row.file));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->type, IMAGE_WEBP);
    bitmap* b = tool::type_cast<bitmap>(img.ptr());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->size(), gool::size(16, 8));
    EXPECT_TRUE(near(b->view().at(5, 3), argb_premultiply(row.straight), 8));
  }
}

TEST_F(ImageDecoding, ExifOrientationSixTurnsAFourByTwoPhotoUpright) {
  tool::handle<image> img = load(read_fixture("orient6.jpg"));
  ASSERT_TRUE(img);
  bitmap* b = tool::type_cast<bitmap>(img.ptr());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->size(), gool::size(2, 4));
  // The left half (red) of the stored photo becomes the top.
  EXPECT_TRUE(near(b->view().at(0, 0), argb(255, 0, 0, 255), 40));
  EXPECT_TRUE(near(b->view().at(1, 3), argb(0, 0, 255, 255), 40));
}

byte_vector jpeg_with_exif(const byte_vector& tiff) {
  byte_vector out{0xFF, 0xD8, 0xFF, 0xE1};
  size_t length = tiff.size() + 8;
  out.push_back(uint8_t(length >> 8));
  out.push_back(uint8_t(length));
  const char exif[6] = {'E', 'x', 'i', 'f', 0, 0};
  out.insert(out.end(), exif, exif + 6);
  out.insert(out.end(), tiff.begin(), tiff.end());
  out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x02});
  return out;
}

// A little-endian TIFF block with one IFD of (tag, type, count, value) entries.
byte_vector tiff_ifd(std::initializer_list<std::array<uint32_t, 4>> entries) {
  byte_vector t{'I', 'I', 42, 0, 8, 0, 0, 0};
  put16(t, unsigned(entries.size()));
  for (const auto& e : entries) {
    put16(t, e[0]);
    put16(t, e[1]);
    for (int s = 0; s < 32; s += 8) t.push_back(uint8_t(e[2] >> s));
    for (int s = 0; s < 32; s += 8) t.push_back(uint8_t(e[3] >> s));
  }
  t.insert(t.end(), {0, 0, 0, 0});
  return t;
}

TEST(ExifScan, ReadsTheFirstOrientationAndRefusesBrokenSegments) {
  struct row {
    const char* name;
    byte_vector data;
    bool ok;
    int orientation;
  } rows[] = {
      {"short", jpeg_with_exif(tiff_ifd({{0x0112, 3, 1, 6}})), true, 6},
      {"two tags: the first counts", jpeg_with_exif(tiff_ifd({{0x0112, 3, 1, 8}, {0x0112, 3, 1, 3}})), true, 8},
      {"out of range becomes 0", jpeg_with_exif(tiff_ifd({{0x0112, 3, 1, 9}})), true, 0},
      {"long", jpeg_with_exif(tiff_ifd({{0x0112, 4, 1, 5}})), true, 5},
      {"unknown type", jpeg_with_exif(tiff_ifd({{0x0112, 13, 1, 5}})), true, 0},
      {"not a JPEG", byte_vector{0x89, 'P', 'N', 'G'}, false, 0},
      {"end of image first", byte_vector{0xFF, 0xD8, 0xFF, 0xD9, 0x00, 0x02}, false, 0},
      {"length below 2", byte_vector{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01}, false, 0},
      {"payload cut", byte_vector{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x40, 'E', 'x'}, false, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    int orientation = -1;
    EXPECT_EQ(scan_jpeg_segments(as_bytes(r.data), orientation), r.ok);
    if (r.ok) {
      EXPECT_EQ(orientation, r.orientation);
    }
  }
}

TEST(ExifScan, DirectoryEntriesPastTheSegmentAreNotRead) {
  // The IFD says 200 entries but the segment holds one: the walk stops at the segment's end.
  byte_vector t = tiff_ifd({{0x0112, 3, 1, 6}});
  t[8] = 200;
  int orientation = -1;
  EXPECT_TRUE(scan_jpeg_segments(as_bytes(jpeg_with_exif(t)), orientation));
  EXPECT_EQ(orientation, 6);
}

byte_vector raw_bgra(uint32_t w, uint32_t h, size_t pixel_bytes) {
  byte_vector out{'B', 'G', 'R', 'A'};
  put_be32(out, w);
  put_be32(out, h);
  for (size_t i = 0; i < pixel_bytes; ++i) out.push_back(uint8_t(i % 4 == 3 ? 128 : 200));
  return out;
}

TEST_F(ImageDecoding, RawBgraNeedsExactlyItsPixels) {
  tool::handle<image> img = load(raw_bgra(2, 3, 24));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->type, IMAGE_BMP);
  bitmap* b = tool::type_cast<bitmap>(img.ptr());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->size(), gool::size(2, 3));
  EXPECT_TRUE(near(b->view().at(1, 2), argb_premultiply(argb(200, 200, 200, 128)), 0));
  EXPECT_FALSE(load(raw_bgra(2, 3, 23)));
  EXPECT_FALSE(load(raw_bgra(2, 3, 25)));
  // 65536 x 65536 x 4 wraps to 0 in 32 bits: an empty pixel part must not pass for it.
  EXPECT_FALSE(load(raw_bgra(65536, 65536, 0)));
}

TEST_F(ImageDecoding, FewerThanFiveBytesNeverDecode) {
  byte_vector gif = make_gif(1, 1, {0, 0, 0, 255, 255, 255}, {{0, 0, 1, 1, {1}}});
  EXPECT_TRUE(load(gif));
  for (size_t n = 0; n <= 4; ++n) EXPECT_FALSE(load(byte_vector(gif.begin(), gif.begin() + long(n))));
}

TEST_F(ImageDecoding, CutAndDamagedFilesFailCleanly) {
  const char* files[] = {"src.png",        "rgb24.bmp",  "bgra32.bmp",       "icon.ico",    "alpha.tif",
                         "lossless.webp",  "alpha.webp", "lossy_alpha.webp", "orient6.jpg", "anim3.gif",
                         "interlaced.gif", "rle8.bmp",   "cmyk.jpg"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    byte_vector whole = read_fixture(file);
    ASSERT_TRUE(load(whole));
    for (size_t cut : {size_t(20), whole.size() * 2 / 3}) {
      EXPECT_FALSE(load(byte_vector(whole.begin(), whole.begin() + long(cut)))) << "cut at " << cut;
    }
  }
}

TEST_F(ImageDecoding, SizesBeyondTheLimitsAreRefusedBeforeDecoding) {
  image_limits small;
  small.max_pixels = 7;  // the fixtures have 8
  set_image_limits(small);
  for (const char* file :
       {"src.png", "rgb24.bmp", "icon.ico", "alpha.tif", "lossless.webp", "orient6.jpg", "anim3.gif"}) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(load(read_fixture(file)));
  }
  image_limits narrow;
  narrow.max_side = 3;
  set_image_limits(narrow);
  EXPECT_FALSE(load(read_fixture("src.png")));
  set_image_limits(image_limits());
  // A PNG header announcing 30000 x 1 (beyond the side limit), with no data behind it.
  tool::handle<bitmap> one = solid(1, 1, argb(1, 2, 3, 255));
  tool::array<uint8_t> png;
  ASSERT_TRUE(encode_png(one->view(), true, png));
  byte_vector wide(png.begin(), png.end());
  wide[16] = 0, wide[17] = 0, wide[18] = 0x75, wide[19] = 0x30;
  EXPECT_FALSE(load(wide));
}

TEST_F(ImageDecoding, AnimationsOverTheFramesBudgetAreRefused) {
  std::vector<gif_frame> frames(3, gif_frame{0, 0, 2, 2, {0, 1, 1, 0}, 5});
  byte_vector gif = make_gif(2, 2, {0, 0, 0, 255, 255, 255}, frames);
  EXPECT_TRUE(load(gif));
  image_limits budget;
  budget.max_animation_pixels = 10;  // two frames of 4 fit, three do not
  set_image_limits(budget);
  EXPECT_FALSE(load(gif));
}

TEST_F(ImageDecoding, KeepBytesSharesTheArray) {
  byte_vector png = read_fixture("src.png");
  tool::array<uint8_t> data(tool::bytes(png.data(), png.size()));
  tool::handle<image> img = load_image_keep_bytes(data, tool::string("a.png"), nullptr);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->source.head(), data.head());
  EXPECT_EQ(tool::string(img->data_url()).length() > 22, true);
}

// A bottom-up run-length bitmap of `bits` (4 or 8) per pixel, 6 x 3, over a four-colour table
// (black, red, green, blue), with the compressed `runs` as its pixel data.
byte_vector rle_bmp(int bits, const byte_vector& runs, int32_t height = 3) {
  byte_vector out{'B', 'M'};
  const uint32_t table = 4 * 4, at = 14 + 40 + table;
  auto put32 = [&](uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
  };
  put32(at + uint32_t(runs.size()));
  put32(0);
  put32(at);
  put32(40);
  put32(6);
  put32(uint32_t(height));
  put16(out, 1);
  put16(out, unsigned(bits));
  put32(bits == 8 ? 1 : 2);  // BI_RLE8, BI_RLE4
  put32(uint32_t(runs.size()));
  put32(0), put32(0), put32(4), put32(0);
  out.insert(out.end(), {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0});  // BGRX
  out.insert(out.end(), runs.begin(), runs.end());
  return out;
}

// Runs, literal pieces (odd ones padded), ends of line, a move that skips pixels and the end of
// the bitmap, in both widths, read as ImageMagick reads them; what the runs skip stays transparent.
TEST_F(ImageDecoding, RunLengthBitmapsDecodeAsImageMagickReadsThem) {
  const byte_vector rle8 = rle_bmp(8, {3, 1, 0, 3, 2, 3, 1, 0,  // bottom row: 1 1 1, literal 2 3 1 (padded)
                                       0, 0,                    // end of line
                                       0, 2, 2, 0, 4, 3,        // move right by 2, then 3 3 3 3
                                       0, 0, 6, 2, 0, 1});      // end of line; top row 2 x 6; end
  const byte_vector rle4 = rle_bmp(4, {5, 0x12, 0, 0,           // bottom row: 1 2 1 2 1, end of line
                                       0, 3, 0x31, 0x20, 0, 0,  // literal 3 1 2 (padded), end of line
                                       2, 0x33, 0, 1});         // 3 3, end: the rest is skipped
  // The pixels as a run-length reader lays them out, top row first; -1 where nothing was drawn.
  const int rle8_want[18] = {2, 2, 2, 2, 2, 2, -1, -1, 3, 3, 3, 3, 1, 1, 1, 2, 3, 1};
  const int rle4_want[18] = {3, 3, -1, -1, -1, -1, 3, 1, 2, -1, -1, -1, 1, 2, 1, 2, 1, -1};
  const argb colours[4] = {argb(0, 0, 0, 255), argb(255, 0, 0, 255), argb(0, 255, 0, 255),
                           argb(0, 0, 255, 255)};
  std::string convert = find_convert();
  for (auto [bytes, want, name] :
       {std::tuple{&rle8, rle8_want, "rle8"}, std::tuple{&rle4, rle4_want, "rle4"}}) {
    SCOPED_TRACE(name);
    tool::handle<image> img = load(*bytes);
    ASSERT_TRUE(img);
    bitmap* b = tool::type_cast<bitmap>(img.ptr());
    ASSERT_TRUE(b);
    ASSERT_EQ(b->size(), gool::size(6, 3));
    std::vector<uint8_t> peer =
        convert.empty() ? std::vector<uint8_t>() : imagemagick_rgba(convert, as_bytes(*bytes), "bmp");
    for (int i = 0; i < 18; ++i) {
      argb got = b->view().at(i % 6, i / 6);
      argb expected = want[i] < 0 ? argb(0, 0, 0, 0) : colours[want[i]];
      EXPECT_TRUE(near(got, expected, 0)) << "pixel " << i;
      if (want[i] >= 0 && peer.size() == 18 * 4)
        EXPECT_TRUE(near(got, argb(peer[i * 4], peer[i * 4 + 1], peer[i * 4 + 2], 255), 0))
            << "ImageMagick, pixel " << i;
    }
  }
  // Refused as before: runs in a top-down bitmap, and data that stops before the end code.
  EXPECT_FALSE(load(rle_bmp(8, {6, 1, 0, 1}, -3)));
  EXPECT_FALSE(load(byte_vector(rle8.begin(), rle8.end() - 4)));
}

// Large icons keep their image as a PNG file inside the icon: it decodes through the PNG reader.
TEST_F(ImageDecoding, IconWhoseEntryIsAPngFile) {
  byte_vector png = read_fixture("src.png");
  byte_vector ico{0, 0, 1, 0, 1, 0, 4, 2, 0, 0, 1, 0, 32, 0};
  auto put32 = [&](uint32_t v) {
    put16(ico, v & 0xFFFF);
    put16(ico, v >> 16);
  };
  put32(uint32_t(png.size()));
  put32(22);
  ico.insert(ico.end(), png.begin(), png.end());
  tool::handle<image> from_icon = load(ico), from_png = load(png);
  ASSERT_TRUE(from_icon && from_png);
  bitmap* a = tool::type_cast<bitmap>(from_icon.ptr());
  bitmap* b = tool::type_cast<bitmap>(from_png.ptr());
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->size(), gool::size(4, 2));
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(near(a->view().at(i % 4, i / 4), b->view().at(i % 4, i / 4), 0)) << i;
  // An entry that points past the file is no PNG entry, and no icon either.
  ico[18] = 0xFF;
  EXPECT_FALSE(load(ico));
}

TEST_F(ImageDecoding, WithoutAnImagingFactoryJpegIsNotRead) {
  install_application(nullptr);
  EXPECT_FALSE(load(read_fixture("orient6.jpg")));
  EXPECT_TRUE(load(read_fixture("src.png")));
}

TEST_F(ImageDecoding, AnimatedPngFramesAndDelays) {
  std::vector<apng_frame_def> frames;
  frames.push_back({solid(4, 4, argb(255, 0, 0, 255)), 0, 0, 3, 0});
  frames.push_back({solid(2, 2, argb(0, 255, 0, 255)), 1, 1, 0, 0, 1, 1});
  frames.push_back({solid(4, 4, argb(0, 0, 255, 255)), 0, 0, 1, 4, 0, 0, true});
  tool::handle<image> img = load(make_apng(4, 4, frames, 2));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->type, IMAGE_PNG);
  animated_image* anim = tool::type_cast<animated_image>(img.ptr());
  ASSERT_TRUE(anim);
  EXPECT_EQ(anim->loop_count, 2);
  ASSERT_EQ(anim->frames.length(), 3);
  EXPECT_EQ(anim->frames[0].delay, 30);  // delay_num 3, delay_den 0
  EXPECT_EQ(anim->frames[1].delay, 1);   // delay_num 0
  EXPECT_EQ(anim->frames[2].delay, 250);
  EXPECT_EQ(anim->frames[0].disposal, 0);
  EXPECT_EQ(anim->frames[1].disposal, 1);  // frame 0's NONE
  EXPECT_EQ(anim->frames[2].disposal, 2);  // frame 1's BACKGROUND
  EXPECT_EQ(anim->frames[1].replace, 0);   // OVER blends
  EXPECT_EQ(anim->frames[2].replace, 1);
  EXPECT_EQ(anim->frames[1].x, 1);
  EXPECT_EQ(anim->frames[2].bmp->size(), gool::size(4, 4));  // fcTL size 0: the whole image
  EXPECT_EQ(anim->frames[1].bmp->view().at(0, 0), argb(0, 255, 0, 255));
}

TEST_F(ImageDecoding, AnimatedPngDefaultImageOutsideTheAnimationIsNotAFrame) {
  std::vector<apng_frame_def> frames;
  frames.push_back({solid(4, 4, argb(255, 255, 255, 255))});
  frames.push_back({solid(4, 4, argb(255, 0, 0, 255)), 0, 0, 5, 100});
  frames.push_back({solid(4, 4, argb(0, 0, 255, 255)), 0, 0, 5, 100});
  tool::handle<image> img = load(make_apng(4, 4, frames, 0, false));
  animated_image* anim = tool::type_cast<animated_image>(img.ptr());
  ASSERT_TRUE(anim);
  ASSERT_EQ(anim->frames.length(), 2);
  EXPECT_EQ(anim->frames[0].bmp->view().at(0, 0), argb(255, 0, 0, 255));
  EXPECT_EQ(anim->frames[1].bmp->view().at(0, 0), argb(0, 0, 255, 255));
}

TEST_F(ImageDecoding, AnimatedPngMissingFramesFails) {
  std::vector<apng_frame_def> frames;
  frames.push_back({solid(4, 4, argb(255, 0, 0, 255)), 0, 0, 1, 10});
  frames.push_back({solid(4, 4, argb(0, 0, 255, 255)), 0, 0, 1, 10});
  EXPECT_TRUE(load(make_apng(4, 4, frames, 0, true, 2)));
  EXPECT_FALSE(load(make_apng(4, 4, frames, 0, true, 3)));
  byte_vector apng = make_apng(4, 4, frames);
  EXPECT_FALSE(load(byte_vector(apng.begin(), apng.end() - 30)));
}

}  // namespace
