// Video frame converters and uploads: each format against known pixels, odd picture sizes, and
// sources too short or strides too narrow, which are refused without a byte read past their end.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include "graphics/image/bitmap.h"
#include "graphics/image/color_space.h"

namespace {

using namespace gool;

// A frame of one colour in each YUV layout.
std::vector<uint8_t> uniform_yuv_frame(int32_t code, int32_t w, int32_t h, uint8_t y, uint8_t u, uint8_t v) {
  size_t luma = size_t(w) * h, chroma = (size_t(w + 1) / 2) * (size_t(h + 1) / 2);
  std::vector<uint8_t> f;
  switch (code) {
    case COLOR_SPACE_YV12:
      f.assign(luma, y), f.insert(f.end(), chroma, v), f.insert(f.end(), chroma, u);
      break;
    case COLOR_SPACE_I420:
      f.assign(luma, y), f.insert(f.end(), chroma, u), f.insert(f.end(), chroma, v);
      break;
    case COLOR_SPACE_NV12:
      f.assign(luma, y);
      for (size_t i = 0; i < chroma; ++i) f.push_back(u), f.push_back(v);
      break;
    case COLOR_SPACE_YUY2:
      for (size_t i = 0; i < size_t(w + 1) / 2 * h; ++i) f.insert(f.end(), {y, u, y, v});
      break;
  }
  return f;
}

uint8_t channel(uint32_t px, int shift) { return uint8_t(px >> shift); }

TEST(ColorSpace, StudioRangeYuvInEveryLayout) {
  struct {
    uint8_t y, u, v;
    uint32_t expected;  // 0 when only checked as nearly red
  } colors[] = {
      {16, 128, 128, 0xFF000000u},  // black
      {235, 128, 128, 0xFFFFFFFFu}, // white
      {81, 90, 240, 0},             // nearly pure red
      {255, 128, 255, 0},           // red clamps at 255, does not wrap
  };
  for (int32_t code : {COLOR_SPACE_YV12, COLOR_SPACE_I420, COLOR_SPACE_NV12, COLOR_SPACE_YUY2}) {
    tool::handle<color_space_converter> conv = make_color_space_converter(code, 4, 2);
    EXPECT_FALSE(conv->has_alpha());
    for (auto& c : colors) {
      std::vector<uint8_t> f = uniform_yuv_frame(code, 4, 2, c.y, c.u, c.v);
      std::vector<uint32_t> out(8, 0x12345678u);
      ASSERT_TRUE(conv->convert(f.data(), f.size(), out.data())) << code;
      for (uint32_t px : out) {
        if (c.expected) {
          EXPECT_EQ(px, c.expected) << "code " << code << " y " << int(c.y);
        } else {
          EXPECT_GE(channel(px, 16), c.y == 255 ? 255 : 250) << "code " << code << " y " << int(c.y);
          EXPECT_EQ(channel(px, 24), 255);
          if (c.y == 81) EXPECT_LT(channel(px, 8) + channel(px, 0), 10) << "code " << code;
        }
      }
    }
  }
}

TEST(ColorSpace, OddSizesHaveTheirOwnChromaAndShortFramesAreRefused) {
  // 3 x 3 I420: chroma planes of 2 x 2; the right column and bottom row use the second samples.
  std::vector<uint8_t> f(9, 128);
  f.insert(f.end(), {128, 128, 128, 128});  // U
  f.insert(f.end(), {128, 255, 128, 255});  // V: red in the right column's block
  tool::handle<color_space_converter> conv = make_color_space_converter(COLOR_SPACE_I420, 3, 3);
  EXPECT_EQ(conv->frame_bytes(), 17u);
  std::vector<uint32_t> out(9, 0);
  ASSERT_TRUE(conv->convert(f.data(), f.size(), out.data()));
  EXPECT_EQ(channel(out[0], 16), channel(out[0], 8)) << "grey at the top left";
  EXPECT_GT(channel(out[2], 16), channel(out[2], 8) + 100) << "the right column has its own chroma";
  EXPECT_GT(channel(out[8], 16), channel(out[8], 8) + 100) << "so has the bottom right";
  // A byte short of the picture: refused for every format that needs the whole picture.
  struct {
    int32_t code;
    size_t bytes;
  } formats[] = {{COLOR_SPACE_YV12, 17},  {COLOR_SPACE_I420, 17},  {COLOR_SPACE_NV12, 17},
                 {COLOR_SPACE_YUY2, 24},  {COLOR_SPACE_RGB24, 27}, {COLOR_SPACE_RGB555, 18},
                 {COLOR_SPACE_RGB565, 18}};
  for (auto& c : formats) {
    tool::handle<color_space_converter> k = make_color_space_converter(c.code, 3, 3);
    EXPECT_EQ(k->frame_bytes(), c.bytes) << c.code;
    // Exactly the bytes it needs, so the sanitizer sees a read past them.
    std::vector<uint8_t> whole(c.bytes, 0x40);
    std::vector<uint32_t> px(9, 0x11111111u);
    EXPECT_TRUE(k->convert(whole.data(), whole.size(), px.data())) << c.code;
    std::vector<uint8_t> shorter(c.bytes - 1, 0x40);
    std::vector<uint32_t> untouched(9, 0x11111111u);
    EXPECT_FALSE(k->convert(shorter.data(), shorter.size(), untouched.data())) << c.code;
    EXPECT_EQ(untouched[0], 0x11111111u) << c.code;
  }
}

TEST(ColorSpace, PackedRgbPixels) {
  struct {
    int32_t code;
    std::vector<uint8_t> src;
    uint32_t expected;
  } cases[] = {
      {COLOR_SPACE_RGB555, {0xFF, 0x7F}, 0xFFF8F8F8u},
      {COLOR_SPACE_RGB565, {0x00, 0xF8}, 0xFFF80000u},
      {COLOR_SPACE_RGB565, {0xE0, 0x07}, 0xFF00FC00u},
      {COLOR_SPACE_RGB24, {10, 20, 30}, 0xFF1E140Au},
      {COLOR_SPACE_RGB32, {10, 20, 30, 40}, 0x281E140Au},
      {COLOR_SPACE_BGR32, {10, 20, 30, 40}, 0x280A141Eu},  // bytes 30, 20, 10, 40
      {COLOR_SPACE_BGR32, {10, 20}, 0x000A1400u},          // missing bytes read as 0
      {0, {1, 2, 3, 4}, 0x04030201u},                      // unknown codes copy
  };
  for (auto& c : cases) {
    tool::handle<color_space_converter> conv = make_color_space_converter(c.code, 1, 1);
    uint32_t px = 0x99999999u;
    ASSERT_TRUE(conv->convert(c.src.data(), c.src.size(), &px)) << c.code;
    EXPECT_EQ(px, c.expected) << c.code;
  }
  EXPECT_TRUE(make_color_space_converter(COLOR_SPACE_RGB32, 1, 1)->has_alpha());
  EXPECT_TRUE(make_color_space_converter(COLOR_SPACE_BGR32, 1, 1)->has_alpha());
  BGR32_space_converter bgr(2, 1);
  uint32_t colors[] = {0x40302010u, 0xFF0000FFu}, out[2] = {};
  EXPECT_EQ(bgr.convert_colors(colors, 2, out), 2u);
  EXPECT_EQ(out[0], 0x40102030u);
  EXPECT_EQ(out[1], 0xFFFF0000u);
}

TEST(ColorSpace, UploadsWholeAndByRows) {
  tool::handle<bitmap> b(new bitmap(gool::size(2, 2), false, false));
  tool::handle<color_space_converter> rgb = make_color_space_converter(COLOR_SPACE_RGB24, 2, 2);
  // Rows of 6 bytes with 2 bytes of padding each.
  std::vector<uint8_t> padded = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE};
  uint32_t g0 = b->generation();
  ASSERT_TRUE(upload_frame_rows(b, padded.data(), padded.size(), 8, rgb));
  EXPECT_NE(b->generation(), g0);
  EXPECT_EQ(b->pixels()[1], 0xFF060504u);
  EXPECT_EQ(b->pixels()[2], 0xFF090807u) << "the second row starts after the stride";
  // A stride a byte short of a row, and a planar format, write nothing.
  uint32_t g1 = b->generation();
  std::vector<uint32_t> before(b->pixels().begin(), b->pixels().end());
  EXPECT_FALSE(upload_frame_rows(b, padded.data(), padded.size(), 5, rgb));
  EXPECT_FALSE(upload_frame_rows(b, padded.data(), padded.size(), 8, make_color_space_converter(COLOR_SPACE_I420, 2, 2)));
  EXPECT_EQ(b->generation(), g1);
  EXPECT_EQ(std::vector<uint32_t>(b->pixels().begin(), b->pixels().end()), before);
  // Whole frames: a short one, or one for another picture size, is refused.
  std::vector<uint8_t> tight = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  EXPECT_FALSE(upload_frame(b, tight.data(), tight.size(), rgb));
  EXPECT_FALSE(upload_frame(b, padded.data(), padded.size(), make_color_space_converter(COLOR_SPACE_RGB24, 4, 1)));
  EXPECT_EQ(b->generation(), g1);
  tight.push_back(12);
  EXPECT_TRUE(upload_frame(b, tight.data(), tight.size(), rgb));
  EXPECT_EQ(b->pixels()[3], 0xFF0C0B0Au);
  // A bitmap without alpha starts opaque black; one with alpha transparent.
  tool::handle<bitmap> fresh(new bitmap(gool::size(2, 1), true, false));
  std::vector<uint8_t> half = {1, 2, 3, 4};
  EXPECT_TRUE(upload_frame(fresh, half.data(), half.size(), make_color_space_converter(COLOR_SPACE_RGB32, 2, 1)));
  EXPECT_EQ(fresh->pixels()[0], 0x04030201u);
  EXPECT_EQ(fresh->pixels()[1], 0u);
}

}  // namespace
