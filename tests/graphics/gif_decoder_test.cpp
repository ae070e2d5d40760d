/*
 * Feeds GIF bytes, built in memory by make_gif or read from fixture files, to the decoder and
 * checks frames, delays, colours and refusals. There are two routes: decode_gif fills an
 * animated_image, while gif_reader gives a plain bitmap when the file holds one image. Some tests
 * build a valid file and then change or cut bytes at fixed offsets, so they depend on the 13-byte
 * header and the colour table's length.
 */
#include <gtest/gtest.h>

#include "graphics/image/gif_reader.h"
#include "image_fixtures.h"

using namespace gool;
using namespace image_test;

namespace {

const std::vector<uint8_t> black_white = {0, 0, 0, 255, 255, 255};

tool::handle<animated_image> decode(const byte_vector& data) {
  tool::handle<animated_image> out;
  if (!decode_gif(data.data(), data.size(), out)) return nullptr;
  return out;
}

tool::handle<image> read(const byte_vector& data) {
  return gif_reader(as_bytes(data), tool::string("t.gif")).read();
}

TEST(GifDecoder, WithoutColourTablesIndexesTakeTheDefaultTable) {
  byte_vector gif = make_gif(4, 1, {}, {{0, 0, 4, 1, {1, 2, 8, 9}}});
  // The top bit of byte 10 says whether a table follows and is clear here; the low three bits give
  // its size, and 7 means 2^(7+1) = 256 entries.
  gif[10] = 0x07;  // no table, but a size of 256 entries
  tool::handle<image> img = read(gif);
  bitmap* b = tool::type_cast<bitmap>(img.ptr());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->view().at(0, 0), argb(248, 248, 248, 255));
  EXPECT_EQ(b->view().at(1, 0), argb(248, 0, 0, 255));
  EXPECT_EQ(b->view().at(2, 0), argb(0, 0, 0, 255));
  EXPECT_EQ(b->view().at(3, 0), argb(240, 240, 240, 255));
}

TEST(GifDecoder, NetscapeLoopCountNeedsTheTrailer) {
  byte_vector gif = read_fixture("anim3.gif");
  ASSERT_EQ(gif.back(), 0x3B);
  tool::handle<animated_image> with = decode(gif);
  ASSERT_TRUE(with);
  EXPECT_EQ(with->loop_count, 3);
  ASSERT_EQ(with->frames.length(), 3);
  EXPECT_EQ(with->frames[0].delay, 50);
  EXPECT_EQ(with->frames[2].bmp->view().at(3, 1), argb(0, 0, 255, 255));
  // Without the final 0x3B byte the frames still decode, but the loop count falls back to 0.
  gif.pop_back();
  tool::handle<animated_image> without = decode(gif);
  ASSERT_TRUE(without);
  EXPECT_EQ(without->loop_count, 0);
  EXPECT_EQ(without->frames.length(), 3);
}

TEST(GifDecoder, HeaderChecks) {
  byte_vector gif = make_gif(1, 1, black_white, {{0, 0, 1, 1, {1}}});
  EXPECT_TRUE(decode(gif));
  byte_vector other = gif;
  other[4] = '8';  // "88a"
  EXPECT_FALSE(decode(other));
  // Twelve bytes are one short of the 6-byte signature plus the 7-byte screen descriptor.
  EXPECT_FALSE(decode(byte_vector(gif.begin(), gif.begin() + 12)));
}

TEST(GifDecoder, OneImageIsABitmapOfTheFrameSize) {
  // The frame is 3 x 2 at (1,1) on a 10 x 10 screen; the bitmap takes the frame's size, not the
  // screen's.
  tool::handle<image> img = read(make_gif(10, 10, black_white, {{1, 1, 3, 2, {0, 1, 0, 1, 0, 1}}}));
  bitmap* b = tool::type_cast<bitmap>(img.ptr());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->size(), gool::size(3, 2));
  EXPECT_FALSE(b->has_alpha());
}

TEST(GifDecoder, ImagesAreCutToTheScreen) {
  // Starting at column 2 on a screen 4 wide, only two of the image's four columns remain. An image
  // starting at column 10 has nothing left and is refused.
  tool::handle<image> img = read(make_gif(4, 4, black_white, {{2, 0, 4, 1, {1, 1, 0, 0}}}));
  bitmap* b = tool::type_cast<bitmap>(img.ptr());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->size(), gool::size(2, 1));
  EXPECT_FALSE(read(make_gif(4, 4, black_white, {{10, 0, 2, 1, {1, 1}}})));
}

TEST(GifDecoder, DelaysAndTransparency) {
  // The values after the indexes are the delay in hundredths of a second and the transparent
  // index. A delay of 0 becomes 100 ms, and 5 becomes 50 ms.
  std::vector<gif_frame> frames = {{0, 0, 2, 1, {0, 1}, 0}, {0, 0, 2, 1, {0, 1}, 5, 1}, {0, 0, 2, 1, {1, 1}}};
  tool::handle<animated_image> anim = decode(make_gif(2, 1, black_white, frames));
  ASSERT_TRUE(anim);
  ASSERT_EQ(anim->frames.length(), 3);
  EXPECT_EQ(anim->frames[0].delay, 100);
  EXPECT_EQ(anim->frames[1].delay, 50);
  EXPECT_EQ(anim->frames[2].delay, 100);  // no graphic control extension
  bitmap* b = anim->frames[1].bmp;
  EXPECT_TRUE(b->has_alpha());
  EXPECT_EQ(b->view().at(0, 0), argb(0, 0, 0, 255));
  EXPECT_EQ(b->view().at(1, 0), argb(0, 0, 0, 0));
}

TEST(GifDecoder, DisposalIsStoredWithTheNextFrame) {
  gif_frame a{0, 0, 2, 1, {0, 1}, 5};
  a.disposal = 2;
  gif_frame b{0, 0, 2, 1, {1, 0}, 5};
  b.disposal = 3;
  tool::handle<animated_image> anim = decode(make_gif(2, 1, black_white, {a, b, b}));
  ASSERT_TRUE(anim);
  // Each frame holds the disposal of the one before it: the first has none, the second gets 2 from
  // a, and the third gets 3 from the first b.
  EXPECT_EQ(anim->frames[0].disposal, 0);
  EXPECT_EQ(anim->frames[1].disposal, 2);
  EXPECT_EQ(anim->frames[2].disposal, 3);
}

TEST(GifDecoder, AnUnknownExtensionEndsTheFileAfterTheImagesRead) {
  byte_vector gif = make_gif(2, 1, black_white, {{0, 0, 2, 1, {0, 1}, 5}, {0, 0, 2, 1, {1, 0}, 5}});
  gif.pop_back();
  // Label 0x99 with one sub-block of one byte, then the terminator: well formed, but of no known
  // kind.
  gif.insert(gif.end(), {0x21, 0x99, 1, 0, 0});
  gif_frame more{0, 0, 2, 1, {1, 1}, 5};
  byte_vector tail = make_gif(2, 1, black_white, {more});
  // Skips the second file's 13-byte header and 6-byte colour table, so a valid third image follows
  // the extension. Getting two frames shows that reading stopped before it.
  gif.insert(gif.end(), tail.begin() + 13 + 6, tail.end());
  tool::handle<animated_image> anim = decode(gif);
  ASSERT_TRUE(anim);
  EXPECT_EQ(anim->frames.length(), 2);
}

TEST(GifDecoder, InterlacedRowsComeOutInNaturalOrder) {
  std::vector<uint8_t> indices(10 * 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) indices[size_t(y * 10 + x)] = uint8_t(y);
  // The file holds the rows in pass order: 0, 8; 4; 2, 6; 1, 3, 5, 7, 9.
  const int order[] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
  std::vector<uint8_t> stored;
  for (int r : order) stored.insert(stored.end(), indices.begin() + r * 10, indices.begin() + r * 10 + 10);
  std::vector<uint8_t> table(16 * 3);
  // Red is ten times the index and the index is the row number, so row 7 must read 70 and a
  // misplaced row shows at once.
  for (int i = 0; i < 16; ++i) table[size_t(i * 3)] = uint8_t(i * 10);
  gif_frame f{0, 0, 10, 10, stored};
  f.interlaced = true;
  tool::handle<image> img = read(make_gif(10, 10, table, {f}));
  bitmap* b = tool::type_cast<bitmap>(img.ptr());
  ASSERT_TRUE(b);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(b->view().at(3, y).red, y * 10) << "row " << y;
  // ImageMagick's interlaced file decodes to the pixels of its plain twin.
  tool::handle<image> i1 = read(read_fixture("interlaced.gif")), i2 = read(read_fixture("interlaced_no.gif"));
  ASSERT_TRUE(i1 && i2);
  bitmap *b1 = tool::type_cast<bitmap>(i1.ptr()), *b2 = tool::type_cast<bitmap>(i2.ptr());
  ASSERT_TRUE(b1 && b2);
  EXPECT_EQ(b1->pixels(), b2->pixels());
}

TEST(GifDecoder, BadCodesFailTheFile) {
  // An index past a two-colour table.
  gif_frame past{0, 0, 2, 1, {0, 3}};
  // With 2-bit indexes, 3 is a valid code, but the table has only entries 0 and 1.
  past.min_size = 2;
  EXPECT_FALSE(decode(make_gif(2, 1, black_white, {past})));
  // A minimum code size of 12.
  byte_vector gif = make_gif(2, 1, black_white, {{0, 0, 2, 1, {0, 1}}});
  // The header, the colour table and the 10-byte image descriptor come first, so this is the
  // minimum code size.
  size_t at = 13 + 6 + 10;
  ASSERT_EQ(gif[at], 8);
  gif[at] = 12;
  EXPECT_FALSE(decode(gif));
  // The data ends inside the second image: the whole file fails.
  byte_vector two = make_gif(2, 2, black_white, {{0, 0, 2, 2, {0, 1, 1, 0}}, {0, 0, 2, 2, {1, 1, 1, 0}}});
  EXPECT_FALSE(decode(byte_vector(two.begin(), two.end() - 6)));
}

TEST(GifDecoder, CodesSpanningOneByteSubBlocksDecode) {
  std::vector<uint8_t> indices;
  for (int i = 0; i < 64; ++i) indices.push_back(uint8_t(i % 7));
  gif_frame f{0, 0, 8, 8, indices};
  f.min_size = 8;
  f.block = 1;  // 9-bit codes always straddle the one-byte blocks
  std::vector<uint8_t> table(256 * 3);
  // Green equals the index, so each decoded pixel can be compared directly with i % 7.
  for (int i = 0; i < 256; ++i) table[size_t(i * 3 + 1)] = uint8_t(i);
  tool::handle<image> img = read(make_gif(8, 8, table, {f}));
  bitmap* b = tool::type_cast<bitmap>(img.ptr());
  ASSERT_TRUE(b);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(b->view().at(i % 8, i / 8).green, i % 7) << i;
}

TEST(GifDecoder, RealCompressedDataDecodes) {
  // A run of one index compresses into codes of growing strings (KwKwK cases included).
  tool::handle<image> img = read(read_fixture("interlaced_no.gif"));
  bitmap* b = tool::type_cast<bitmap>(img.ptr());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->size(), gool::size(16, 12));
  EXPECT_GT(b->view().at(0, 0).red, b->view().at(0, 11).red);  // red at the top, blue at the bottom
  EXPECT_LT(b->view().at(0, 0).blue, b->view().at(0, 11).blue);
}

}  // namespace
