/*
 * Looks up stock glyphs by name, checks their size at several resolutions, and draws them into a
 * recording graphics to compare the exact shapes. Drawing needs an installed shape styler and a
 * non-null drawing style, which the StockDraw fixture supplies. The size test sets the shared
 * default resolution provider and has to reset it itself. The last test covers the cache behind
 * bitmap_list with a subclass that counts how often a bitmap is made.
 */
#include <gtest/gtest.h>

#include "graphics/image/stock_image.h"
#include "graphics/resolution.h"
#include "support/recording_graphics.h"

using namespace gool;
using test_support::call_log;

namespace {

TEST(StockImage, NamesGiveSharedInstances) {
  tool::handle<stock_image> a = get_stock_image(tool::chars("arrow-left"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a.ptr(), get_stock_image(tool::chars("arrow-left")).ptr());
  EXPECT_EQ(a->url, tool::string("stock:arrow-left"));
  EXPECT_EQ(a->class_name(), tool::chars("stock_image"));
  EXPECT_TRUE(a->is_of_type(image::class_type_token()));
  EXPECT_EQ(get_stock_image(tool::chars("circle"))->id(), 114);
  // Near misses of real names: a missing direction, a capital, an extra suffix and a trailing
  // blank. A name has to match in full.
  for (const char* bad : {"arrow", "Arrow-left", "", "chevron-down-hollow-x", "arrow-left "})
    EXPECT_FALSE(get_stock_image(tool::chars(bad))) << bad;
}

TEST(StockImage, MirroredKeepsTheForm) {
  EXPECT_EQ(get_stock_image(tool::chars("arrow-left-hollow"))->mirrored().ptr(),
            get_stock_image(tool::chars("arrow-right-hollow")).ptr());
  EXPECT_EQ(get_stock_image(tool::chars("arrow-ne"))->mirrored().ptr(),
            get_stock_image(tool::chars("arrow-nw")).ptr());
  tool::handle<stock_image> disk = get_stock_image(tool::chars("disk"));
  // A glyph without a left or right side is its own mirror image, so callers get a usable handle
  // here too.
  EXPECT_EQ(disk->mirrored().ptr(), disk.ptr());
}

TEST(StockImage, SizeFollowsTheResolution) {
  struct row {
    int dpi;
    gool::size arrow_left, chevron_up;
  } rows[] = {{96, {4, 7}, {7, 6}}, {120, {5, 8}, {8, 7}}, {144, {6, 10}, {10, 9}}, {192, {8, 14}, {14, 12}}};
  for (const row& r : rows) {
    default_resolution_provider().set_resolution({r.dpi, r.dpi});
    EXPECT_EQ(get_stock_image(tool::chars("arrow-left"))->size(), r.arrow_left) << r.dpi;
    EXPECT_EQ(get_stock_image(tool::chars("chevron-up-hollow"))->size(), r.chevron_up) << r.dpi;
  }
  default_resolution_provider().set_resolution({0, 0});
}

class StockDraw : public ::testing::Test {
 protected:
  test_support::recording_shape_styler styler;
  tool::handle<test_support::recording_graphics> g = new test_support::recording_graphics();
  void SetUp() override {
    install_shape_styler(&styler);
    g->drawing_style = reinterpret_cast<const html::style*>(&styler);
  }
  // The styler is a member of the fixture, so the installed pointer must be cleared before it is
  // destroyed.
  void TearDown() override { install_shape_styler(nullptr); }
  // Keeps the calls that put a shape on the surface, so the tests need not list state and colour
  // calls.
  call_log draws() {
    call_log out;
    for (const std::string& s : g->log)
      if (s.rfind("draw_path", 0) == 0 || s.rfind("ellipse", 0) == 0 || s.rfind("rectangle", 0) == 0)
        out.push_back(s);
    return out;
  }
};

TEST_F(StockDraw, SolidArrowIsFilledTriangleInTheInsetBox) {
  styler.stroke_width = 2;
  get_stock_image(tool::chars("arrow-left"))->draw(g, rectf(0, 0, 10, 20), rect(), 255);
  EXPECT_EQ(styler.log, (call_log{"apply_shape_style(10,20;1;255;1)"}));
  EXPECT_EQ(draws(), (call_log{"draw_path(11)"}));
  // The box shrinks by half the stroke, 2 / 2 = 1, on each side. The tip is at x = 1 in the middle
  // of the height and the base runs from 1 to 19, so the outline stays inside 10 by 20.
  EXPECT_EQ(g->drawn_paths[0]->log, (call_log{"polygon(1,10 9,1 9,19;closed)"}));
  EXPECT_EQ(g->log.front(), "save_state");
  EXPECT_EQ(g->log.back(), "restore_state");
}

TEST_F(StockDraw, HollowGlyphIsOutlinedOnePixelWide) {
  get_stock_image(tool::chars("arrow-up-hollow"))->draw(g, rectf(0, 0, 10, 10), rect(), 255);
  EXPECT_EQ(styler.log, (call_log{"apply_shape_style(10,10;0;255;1)"}));
  EXPECT_NE(std::find(g->log.begin(), g->log.end(), "set_stroke_width(1)"), g->log.end());
  EXPECT_EQ(draws(), (call_log{"draw_path(10)"}));
  // The line is 1 wide whatever the style says, so the inset is 0.5 and the corners lie at 0.5 and
  // 9.5.
  EXPECT_EQ(g->drawn_paths[0]->log, (call_log{"polygon(5,0.5 9.5,9.5 0.5,9.5;closed)"}));
}

TEST_F(StockDraw, DiskAndFrameAreDrawnDirectly) {
  get_stock_image(tool::chars("disk"))->draw(g, rectf(0, 0, 10, 6), rect(), 255);
  get_stock_image(tool::chars("frame"))->draw(g, rectf(0, 0, 10, 6), rect(), 255);
  // The ellipse is given by centre and radii and reaches the edges of the box. The frame is inset
  // by 0.5 on each side, which leaves 9 by 5. Neither goes through a path.
  EXPECT_EQ(draws(), (call_log{"ellipse(5,3;5,3;11)", "rectangle(0.5,0.5;9,5;11)"}));
}

// The chevron is 4u = 8 wide and 6u = 12 high, and starts at the corner (10,10). The rest of the
// 10 by 14 box stays empty, as the glyph is neither stretched nor centred.
TEST_F(StockDraw, GridGlyphsUseWholeUnitsFromTheCorner) {
  get_stock_image(tool::chars("chevron-right"))->draw(g, rectf(10, 10, 20, 24), rect(), 255);
  get_stock_image(tool::chars("checkmark"))->draw(g, rectf(0, 0, 7, 7), rect(), 255);
  ASSERT_EQ(g->drawn_paths.size(), 2u);
  // W = 10: u = 2.
  EXPECT_EQ(g->drawn_paths[0]->log, (call_log{"polygon(12,10 18,16 12,22 10,20 14,16 10,12;closed)"}));
  // W = 7: u = 2, origin one pixel up.
  EXPECT_EQ(g->drawn_paths[1]->log, (call_log{"polygon(0,1 0,3 2,5 6,1 6,-1 2,3;closed)"}));
}

TEST_F(StockDraw, NothingWithoutAStyle) {
  g->drawing_style = nullptr;
  get_stock_image(tool::chars("block"))->draw(g, rectf(0, 0, 10, 10), rect(), 255);
  EXPECT_TRUE(g->log.empty());
}

struct counting_list : bitmap_list {
  int made = 0;
  // Called by get() for a key it has not seen. Keys of one character or none give null, which
  // stands for a bitmap that cannot be made.
  tool::handle<bitmap> make_bitmap(const tool::ustring& key, bool) override {
    ++made;
    return key.length() > 1 ? new bitmap(gool::size(1, 1), false, true) : nullptr;
  }
};

TEST(BitmapList, MakesEachKeyOnceEvenWhenNull) {
  counting_list list;
  tool::handle<bitmap> a = list.get(tool::ustring(u"ab"), false);
  EXPECT_TRUE(a);
  EXPECT_EQ(list.get(tool::ustring(u"ab"), false).ptr(), a.ptr());
  EXPECT_FALSE(list.get(tool::ustring(u"x"), false));
  EXPECT_FALSE(list.get(tool::ustring(u"x"), false));
  // Four lookups, two makes: the null for "x" is remembered as well, so a key that failed is not
  // tried again.
  EXPECT_EQ(list.made, 2);
}

}  // namespace
