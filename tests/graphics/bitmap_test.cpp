/*
 * Checks the pixel storage of bitmaps and what is derived from it: mirrored, transposed and
 * filtered copies, encoded bytes, device cache nodes and conversions to and from Windows DIBs.
 * Pixels are 32-bit and premultiplied, in the byte order blue, green, red, alpha. Valid bitmaps
 * link themselves into a list held by the installed application, which uses it to drop their
 * device resources together. The fixture therefore installs an application before each test and
 * removes it afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include "graphics/image/bitmap.h"
#include "graphics/image/dib32.h"
#include "graphics/image/filter.h"
#include "graphics/image/pixels.h"
#include "sys/fail.h"
#include "support/recording_graphics.h"

using namespace gool;

namespace {

class Bitmaps : public ::testing::Test {
 protected:
  test_support::recording_application app;
  // The application is a member of the fixture, so the installed pointer must be reset in TearDown
  // before the fixture is destroyed, or it would dangle.
  void SetUp() override { install_application(&app); }
  void TearDown() override { install_application(nullptr); }

  // The list is circular with the application's own node as its head, so the walk ends on
  // returning to that node and an empty list counts 0.
  int listed() {
    int n = 0;
    for (bitmap_links* l = app.bitmaps.next; l != &app.bitmaps; l = l->next) ++n;
    return n;
  }
};

TEST_F(Bitmaps, EmptySizeIsNotListedNorValid) {
  tool::handle<bitmap> empty = new bitmap(gool::size(0, 5), true, true);
  EXPECT_FALSE(empty->is_valid());
  EXPECT_EQ(listed(), 0);
  {
    // The inner scope releases the only handle, which destroys the bitmap; the count must then
    // fall back to 0, showing that the destructor unlinks it.
    tool::handle<bitmap> b = new bitmap(gool::size(2, 2), true, true);
    EXPECT_TRUE(b->is_valid());
    EXPECT_EQ(listed(), 1);
  }
  EXPECT_EQ(listed(), 0);
}

// 70000 x 70000 is 4.9 billion pixels, more than 32 bits can count, so the size check must not
// wrap. A refused bitmap has no pixels, and filling it does nothing: the generation stays 0.
// Copying it gives another invalid bitmap.
TEST_F(Bitmaps, HugeSizesFailCleanly) {
  for (gool::size s : {gool::size(INT32_MAX, INT32_MAX), gool::size(70000, 70000), gool::size(-4, 4)}) {
    tool::handle<bitmap> b = new bitmap(s, true, true);
    EXPECT_FALSE(b->is_valid());
    EXPECT_EQ(b->view().pixels, nullptr);
    b->fill(argb(1, 2, 3));
    EXPECT_EQ(b->generation(), 0u);
    tool::handle<bitmap> copy = new bitmap(*b);
    EXPECT_FALSE(copy->is_valid());
  }
}

// A copy takes the pixels but not the identity: it gets a higher serial and its own generation,
// starting at 0.
TEST_F(Bitmaps, SerialsRiseAndCopiesGetTheirOwn) {
  tool::handle<bitmap> a = new bitmap(gool::size(1, 1), false, true);
  tool::handle<bitmap> b = new bitmap(*a);
  EXPECT_GT(b->serial(), a->serial());
  EXPECT_EQ(b->view().at(0, 0).value(), 0xFF000000u);
  EXPECT_EQ(b->generation(), 0u);
}

// With the last argument false no pixels are made at construction, so view() has a null pointer.
// The first call of pixels() makes them, filled with 0 for a bitmap with alpha and with opaque
// black otherwise.
TEST_F(Bitmaps, FirstPixelsAreTransparentWithAlphaElseOpaqueBlack) {
  tool::handle<bitmap> a = new bitmap(gool::size(2, 1), true, false);
  tool::handle<bitmap> o = new bitmap(gool::size(2, 1), false, false);
  EXPECT_EQ(a->view().pixels, nullptr);
  EXPECT_EQ(a->pixels()[1], 0u);
  EXPECT_EQ(o->pixels()[1], 0xFF000000u);
}

// Red 255 at alpha 128 is stored as 255 * 128 / 255 = 128, so the bytes in memory are 0, 0, 128,
// 128.
TEST_F(Bitmaps, FillStoresPremultipliedAndBumpsTheGeneration) {
  tool::handle<bitmap> b = new bitmap(gool::size(2, 2), true, true);
  b->fill(argb(255, 0, 0, 128));
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(b->view().pixels);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 128);
  EXPECT_EQ(bytes[3], 128);
  EXPECT_EQ(b->generation(), 1u);
}

// The rectangle is clipped to the bitmap first. One wholly outside counts as solid with the value
// 0. The odd pixel at (3, 3) isn't seen by a rectangle that stops before column 3, but makes the
// one covering the whole bitmap fail.
TEST_F(Bitmaps, SolidColor) {
  tool::handle<bitmap> b = new bitmap(gool::size(4, 4), false, true);
  argb c;
  EXPECT_TRUE(b->solid_color(rect(10, 10, 20, 20), c));
  EXPECT_EQ(c.value(), 0u);
  b->view().at(3, 3) = argb(1, 1, 1);
  EXPECT_TRUE(b->solid_color(rect(0, 0, 3, 4), c));
  EXPECT_EQ(c.value(), 0xFF000000u);
  EXPECT_FALSE(b->solid_color(rect(-5, -5, 50, 50), c));
}

TEST_F(Bitmaps, MirroredAndTransposedCopiesAreMadeOnce) {
  tool::handle<bitmap> b = new bitmap(gool::size(3, 2), false, true);
  pixel_view v = b->view();
  // Each pixel holds its own index, giving rows 0 1 2 and 3 4 5. Mirroring reverses each row, so
  // (0, 0) becomes 2 and (2, 1) becomes 3; transposing swaps x and y, so 3x2 becomes 2x3.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) v.at(x, y) = argb::from_value(uint32_t(y * 3 + x));
  tool::handle<image> m = b->mirrored();
  EXPECT_EQ(m.ptr(), b->mirrored().ptr());
  pixel_view mv = static_cast<bitmap*>(m.ptr())->view();
  EXPECT_EQ(mv.at(0, 0).value(), 2u);
  EXPECT_EQ(mv.at(2, 1).value(), 3u);
  tool::handle<image> t = b->transposed();
  pixel_view tv = static_cast<bitmap*>(t.ptr())->view();
  ASSERT_EQ(tv.width, 2);
  ASSERT_EQ(tv.height, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(tv.at(x, y).value(), v.at(y, x).value());
}

// The cache holds eight results, so chain 8 pushes out chain 0 while chains 1 to 8 stay. The
// results array keeps the evicted image alive, so its address can't be reused and the inequality
// below is meaningful. Asking for chain 0 again makes a new image and the count stays at 8.
TEST_F(Bitmaps, TheNinthFilterChainEvictsTheFirst) {
  tool::handle<bitmap> b = new bitmap(gool::size(1, 1), false, true);
  tool::handle<image_filter> chains[9];
  tool::handle<image> results[9];
  for (int i = 0; i < 9; ++i) {
    chains[i] = new image_filter_colorize(argb(uint8_t(i), 0, 0));
    results[i] = b->filtered(chains[i]);
  }
  // An equal chain (a new object) finds the cached result.
  tool::handle<image_filter> same = new image_filter_colorize(argb(8, 0, 0));
  EXPECT_EQ(b->filtered(same).ptr(), results[8].ptr());
  EXPECT_EQ(b->filtered(chains[1]).ptr(), results[1].ptr());
  tool::handle<image> again = b->filtered(chains[0]);
  EXPECT_NE(again.ptr(), results[0].ptr());
  EXPECT_EQ(b->filter_cache_count(), 8);
  b->drop_device_resources();
  EXPECT_EQ(b->filter_cache_count(), 0);
}

// A bitmap without source bytes is encoded as PNG on the first call of bytes(), which also sets
// its type. The second call returns the same address, so the encoding is done once.
TEST_F(Bitmaps, BytesOfAnInMemoryBitmapAreAPngKeptOnce) {
  tool::handle<bitmap> b = new bitmap(gool::size(2, 2), true, true);
  b->fill(argb(0, 255, 0, 255));
  EXPECT_EQ(b->type, IMAGE_UNKNOWN);
  tool::bytes png = b->bytes();
  ASSERT_GT(png.length, 8u);
  EXPECT_EQ(std::memcmp(png.start, "\x89PNG\r\n\x1a\n", 8), 0);
  EXPECT_EQ(b->type, IMAGE_PNG);
  EXPECT_EQ(b->bytes().start, png.start);
  tool::string url = b->data_url();
  EXPECT_EQ(url(0, 22), tool::chars("data:image/png;base64,"));
}

TEST_F(Bitmaps, BytesAsLoadedAreKept) {
  tool::handle<bitmap> b = new bitmap(gool::size(1, 1), false, true);
  // These three bytes are no decodable GIF, which shows that kept bytes are handed out without
  // being decoded or encoded again. Three bytes make exactly four base64 characters, so there is
  // no padding.
  const uint8_t gif[] = {'G', 'I', 'F'};
  b->source = tool::array<uint8_t>(tool::bytes(gif, 3));
  b->type = IMAGE_GIF;
  EXPECT_EQ(b->bytes().length, 3u);
  EXPECT_EQ(b->data_url(), tool::string("data:image/gif;base64,R0lG"));
}

TEST_F(Bitmaps, ImagesWithoutBytesHaveNoDataUrl) {
  tool::handle<bitmap> b = new bitmap(gool::size(0, 0), false, true);
  EXPECT_TRUE(b->data_url().is_empty());
}

// A node joins one bitmap to one target, and asking again for the same pair finds the existing
// node. The newest node is first in the target's list, hence b. Dropping the resources must clear
// both ends, the target's list and the bitmap's pointer, or one would refer to a freed node.
TEST_F(Bitmaps, DeviceCacheNodesGoWithTheResources) {
  tool::handle<bitmap> a = new bitmap(gool::size(1, 1), false, true);
  tool::handle<bitmap> b = new bitmap(gool::size(1, 1), false, true);
  device_cache_owner target;
  image_device_cache_node* na = image_device_cache_node_for(a, &target);
  EXPECT_EQ(image_device_cache_node_for(a, &target), na);
  image_device_cache_node_for(b, &target);
  EXPECT_EQ(target.first->img, b.ptr());
  app.drop_all_device_resources();
  EXPECT_EQ(target.first, nullptr);
  EXPECT_EQ(a->device_cache, nullptr);
}

TEST_F(Bitmaps, FromADibPremultipliesWithAlphaElseMakesOpaque) {
  tool::handle<dib32> dib = new dib32(gool::size(2, 1));
  ASSERT_TRUE(dib->is_valid());
  // A negative height marks a top-down DIB, whose rows are in the same order as the bitmap's.
  EXPECT_EQ(dib->header().biHeight, -1);
  // The first pixel is blue 200, green 100, red 50 at alpha 128, which premultiplies to 100, 50
  // and 25. The second has alpha 0 and becomes 0 when alpha is used; without alpha its colour is
  // kept and alpha is set to 255.
  const uint8_t px[8] = {200, 100, 50, 128, 10, 20, 30, 0};
  std::memcpy(dib->bits(), px, 8);
  tool::handle<bitmap> with = new bitmap(*dib, true);
  EXPECT_EQ(with->view().at(0, 0).value(), argb(25, 50, 100, 128).value());
  EXPECT_EQ(with->view().at(1, 0).value(), 0u);
  tool::handle<bitmap> without = new bitmap(*dib, false);
  EXPECT_EQ(without->view().at(1, 0).value(), argb(30, 20, 10, 255).value());
}

// The injected failure makes the DIB invalid with width 0, and a bitmap made from it is invalid
// too instead of reading missing bits. The huge size is refused with no failure injected.
TEST_F(Bitmaps, ADibSectionThatCannotBeMadeGivesNoPixels) {
  sys::fail_next("CreateDIBSection", 8);
  tool::handle<dib32> dib = new dib32(gool::size(4, 4));
  sys::fail_clear();
  EXPECT_FALSE(dib->is_valid());
  EXPECT_EQ(dib->width(), 0);
  tool::handle<bitmap> b = new bitmap(*dib, true);
  EXPECT_FALSE(b->is_valid());
  tool::handle<dib32> huge = new dib32(gool::size(1 << 20, 1 << 20));
  EXPECT_FALSE(huge->is_valid());
}

TEST_F(Bitmaps, FromAnHbitmapThroughGetDIBits) {
  tool::handle<bitmap> src = new bitmap(gool::size(3, 2), true, true);
  // Each colour channel is no greater than the alpha of 100, so this is a valid premultiplied
  // value and can survive the round trip unchanged.
  src->view().at(2, 1) = argb(9, 8, 7, 100);
  HBITMAP h = image_to_hbitmap(src);
  ASSERT_NE(h, nullptr);
  tool::handle<bitmap> back = new bitmap(h, true);
  ASSERT_TRUE(back->is_valid());
  EXPECT_EQ(back->view().at(2, 1).value(), argb(9, 8, 7, 100).value());
  tool::handle<bitmap> opaque = new bitmap(h, false);
  EXPECT_EQ(opaque->view().at(2, 1).alpha, 255);
  // The bitmaps made from the handle copy its pixels and don't take it over, so the caller still
  // has to delete it.
  EXPECT_TRUE(DeleteObject(h));
  tool::handle<bitmap> none = new bitmap(HBITMAP(nullptr), true);
  EXPECT_FALSE(none->is_valid());
}

TEST_F(Bitmaps, ShadowBitmapStartsClearWithAlpha) {
  tool::handle<shadow_bitmap> s = new shadow_bitmap(gool::size(3, 3));
  EXPECT_TRUE(s->has_alpha());
  EXPECT_EQ(s->view().at(1, 1).value(), 0u);
  EXPECT_EQ(s->inset_left, 0);
}

}  // namespace
