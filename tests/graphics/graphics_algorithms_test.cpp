// The generic drawing algorithms of the surface base, checked by the primitive calls they make.
#include <gtest/gtest.h>

#include <cmath>
#include "graphics/image/bitmap.h"
#include "graphics/image/pixels.h"
#include "support/recording_graphics.h"

using namespace gool;
using test_support::call_log;
using test_support::recording_graphics;

namespace {

// Each test draws on a fresh recording_graphics and compares its log, which lists the primitive
// calls in order. A bitmap line gives the destination rectangle, the source rectangle and the
// opacity, so both the geometry and the drawing order are checked.
class Surface : public ::testing::Test {
 protected:
  tool::handle<recording_graphics> g = new recording_graphics();

  // A 16 x 16 bitmap whose left half differs from its right half, so it is never one colour.
  tool::handle<bitmap> striped(int w = 16, int h = 16) {
    // A narrow tile of one colour is drawn as a single fill, which would hide the tiling calls
    // these tests look for.
    tool::handle<bitmap> b = new bitmap(gool::size(w, h), false, true);
    pixel_view v = b->view();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) v.at(x, y) = x < w / 2 ? argb(255, 0, 0) : argb(0, 0, 255);
    return b;
  }
};

TEST_F(Surface, TilingStartsAPositiveOffsetOneTileBefore) {
  auto img = striped();
  point offset(5, 0);
  // The offset is read and written back: 5 becomes 5 - 16 = -11, so the first tile, from -11 to 5,
  // covers the left edge. An empty tile size means the size of the source part.
  g->tile_image_part(img, rect(0, 0, 20, 16), rect(0, 0, 16, 16), offset, gool::size());
  EXPECT_EQ(offset, point(-11, 0));
  EXPECT_EQ(g->log, (call_log{"draw_bitmap_part(-11,0,5,16;0,0,16,16;255)",
                              "draw_bitmap_part(5,0,21,16;0,0,16,16;255)"}));
}

TEST_F(Surface, TilingCoversRowsAndColumnsWithTheGivenTileSize) {
  auto img = striped();
  point offset(0, 0);
  // Tiles of 10 x 10 over a 20 x 15 area need two columns and two rows. The second row reaches y =
  // 30, past the bottom at 25, so the clip has to cut it.
  g->tile_image_part(img, rect(10, 10, 30, 25), rect(0, 0, 16, 16), offset, gool::size(10, 10));
  EXPECT_EQ(g->log, (call_log{"draw_bitmap_part(10,10,20,20;0,0,16,16;255)",
                              "draw_bitmap_part(20,10,30,20;0,0,16,16;255)",
                              "draw_bitmap_part(10,20,20,30;0,0,16,16;255)",
                              "draw_bitmap_part(20,20,30,30;0,0,16,16;255)"}));
  // Clipped to the destination while it tiled, and restored after.
  EXPECT_EQ(g->clip_top(), nullptr);
}

TEST_F(Surface, ANarrowUniformTileIsOneFill) {
  tool::handle<bitmap> img = new bitmap(gool::size(4, 16), true, true);
  img->fill(argb(255, 0, 0, 128));  // premultiplied 128, 0, 0, 128
  point offset;
  g->tile_image_part(img, rect(0, 0, 100, 50), rect(0, 0, 4, 16), offset, gool::size());
  // The fill takes a straight colour, so the premultiplied red of 128 at alpha 128 goes back to
  // 255.
  EXPECT_EQ(g->log, (call_log{"fill_rect_color(80ff0000,0,0,100,50)"}));
}

TEST_F(Surface, AnEmptySourceTilesNothing) {
  auto img = striped();
  point offset;
  g->tile_image_part(img, rect(0, 0, 100, 50), rect(0, 0, 0, 16), offset, gool::size(8, 8));
  EXPECT_TRUE(g->log.empty());
}

TEST_F(Surface, ClipStackIntersectsAndRestores) {
  clip_node a, b;
  rect start = g->clip_rect();
  g->push_clip_rect(rect(0, 0, 100, 100), &a);
  g->push_clip_rect(rect(50, -10, 200, 60), &b);
  // The second rectangle is cut by the first: its top rises from -10 to 0 and its right edge drops
  // from 200 to 100.
  EXPECT_EQ(g->clip_rect(), rect(50, 0, 100, 60));
  g->pop_clip();
  EXPECT_EQ(g->clip_rect(), rect(0, 0, 100, 100));
  g->pop_clip();
  EXPECT_EQ(g->clip_rect(), start);
  g->pop_clip();  // unbalanced: nothing to pop
  EXPECT_EQ(g->clip_rect(), start);
}

// One case: the rectangle, its left, top, right and bottom margins, and the expected outer
// columns. Only the columns' horizontal edges are compared.
struct split_row {
  rect r;
  int l, t, rr, b;
  rect left_column, right_column;
};

TEST(NineGridSplit, MarginsThatDoNotFitAreRefitted) {
  const split_row rows[] = {
      {rect(0, 0, 100, 10), 10, 0, 10, 0, rect(0, 0, 10, 0), rect(90, 0, 100, 0)},  // fits
      {rect(0, 0, 30, 10), 20, 0, 20, 0, rect(0, 0, 20, 0), rect(20, 0, 30, 0)},    // right gets the rest
      {rect(0, 0, 30, 10), 0, 0, 40, 0, rect(0, 0, 0, 0), rect(0, 0, 30, 0)},       // left 0: right is all
      {rect(0, 0, 30, 10), 40, 0, 0, 0, rect(0, 0, 30, 0), rect(30, 0, 30, 0)},     // right 0: left is all
      {rect(5, 0, 35, 10), 50, 0, 20, 0, rect(5, 0, 35, 0), rect(35, 0, 35, 0)},    // negative right: 0
  };
  for (const split_row& r : rows) {
    rect parts[9];
    // The parts run row by row, so 0 is the top left and 2 the top right. The left margin is
    // served first: 50 in a width of 30 is cut to 30, and the right one gets 0 instead of a
    // negative width.
    nine_grid_split(r.r, r.l, r.t, r.rr, r.b, parts);
    EXPECT_EQ(parts[0].left, r.left_column.left);
    EXPECT_EQ(parts[0].right, r.left_column.right);
    EXPECT_EQ(parts[2].left, r.right_column.left);
    EXPECT_EQ(parts[2].right, r.right_column.right);
  }
}

TEST_F(Surface, NineGridDrawsCentreEdgesThenCorners) {
  auto img = striped(30, 30);
  // Margins of 10 leave a centre of 40 x 20 in the destination but 10 x 10 in the source, so the
  // centre and edges stretch while the corners keep their size.
  nine_grid grid{10, 10, 10, 10, NINE_GRID_STRETCH, NINE_GRID_STRETCH, 0, 0, NINE_GRID_STRETCH};
  g->draw_nine_grid(img, rect(0, 0, 60, 40), grid, rect());
  EXPECT_EQ(g->log, (call_log{
                        "draw_bitmap_part(10,10,50,30;10,10,20,20;255)",  // centre
                        "draw_bitmap_part(10,0,50,10;10,0,20,10;255)",    // top
                        "draw_bitmap_part(0,10,10,30;0,10,10,20;255)",    // left
                        "draw_bitmap_part(50,10,60,30;20,10,30,20;255)",  // right
                        "draw_bitmap_part(10,30,50,40;10,20,20,30;255)",  // bottom
                        "draw_bitmap_part(0,0,10,10;0,0,10,10;255)",
                        "draw_bitmap_part(50,0,60,10;20,0,30,10;255)",
                        "draw_bitmap_part(0,30,10,40;0,20,10,30;255)",
                        "draw_bitmap_part(50,30,60,40;20,20,30,30;255)",
                    }));
}

TEST_F(Surface, NineGridSeamCoverEnlargesAllButCorners) {
  // The centre grows by one pixel on each side and the edges by one at each end, so 10..50 becomes
  // 9..51 and scaled parts leave no gap. The corners come last at their exact size and cover the
  // overlap.
  g->seam_cover = true;
  auto img = striped(30, 30);
  nine_grid grid{10, 10, 10, 10, NINE_GRID_STRETCH, NINE_GRID_STRETCH, 0, 0, NINE_GRID_STRETCH};
  g->draw_nine_grid(img, rect(0, 0, 60, 40), grid, rect());
  ASSERT_EQ(g->log.size(), 9u);
  EXPECT_EQ(g->log[0], "draw_bitmap_part(9,9,51,31;10,10,20,20;255)");
  EXPECT_EQ(g->log[1], "draw_bitmap_part(9,0,51,10;10,0,20,10;255)");
  EXPECT_EQ(g->log[2], "draw_bitmap_part(0,9,10,31;0,10,10,20;255)");
  EXPECT_EQ(g->log[5], "draw_bitmap_part(0,0,10,10;0,0,10,10;255)");
}

TEST_F(Surface, NineGridOverfullMarginsKeepTheLeftColumnWhole) {
  auto img = striped(30, 30);
  // Without top and bottom margins both columns take the full height, and parts with no width or
  // height make no call.
  nine_grid grid{20, 0, 20, 0, NINE_GRID_STRETCH, NINE_GRID_STRETCH, 0, 0, NINE_GRID_STRETCH};
  g->draw_nine_grid(img, rect(0, 0, 30, 10), grid, rect());
  // Destination: left column 20 wide, right column the remaining 10, no centre.
  EXPECT_EQ(g->log, (call_log{"draw_bitmap_part(0,0,20,10;0,0,20,30;255)",
                              "draw_bitmap_part(20,0,30,10;20,0,30,30;255)"}));
}

TEST_F(Surface, NineGridTilesEdgesCentringAWideSource) {
  auto img = striped(30, 30);
  // The margins leave 26 - 20 = 6 pixels between them. The tile starts at 10 - 2 = 8 and ends at
  // 18, past the edge at 16, so clipping has to trim it on both sides.
  nine_grid grid{10, 10, 10, 10, 0, NINE_GRID_STRETCH, 0, 0, NINE_GRID_STRETCH};
  g->draw_nine_grid(img, rect(0, 0, 26, 30), grid, rect());
  // Top edge: source part 10 wide into 6: one tile centred at offset -2.
  EXPECT_EQ(g->log[1], "draw_bitmap_part(8,0,18,10;10,0,20,10;255)");
}

TEST_F(Surface, LineWithoutLengthDrawsOnlyThePlainLine) {
  line_marker arrow{MARKER_ARROW, 3, 5};
  // Both ends coincide, so there is no direction in which to point an arrow.
  g->draw_line_with_markers(pointf(0, 0), pointf(0, 0), arrow, arrow);
  EXPECT_EQ(g->log, (call_log{"line(0,0;0,0)"}));
}

TEST_F(Surface, ArrowAndCircleMarkersShortenTheLine) {
  line_marker arrow{MARKER_ARROW, 3, 5};
  line_marker circle{MARKER_CIRCLE, 2, 4};
  // The first marker belongs to the start and the second to the end. The arrow is 5 long and
  // reaches 3 to each side, so the line stops at 20 - 5 = 15; the circle's radius of 2 along the
  // line makes it begin at 2.
  g->draw_line_with_markers(pointf(0, 0), pointf(20, 0), circle, arrow);
  EXPECT_EQ(g->log, (call_log{"polygon(15,3 20,0 15,-3;01)", "ellipse(0,0;2,4;01)", "line(2,0;15,0)"}));
}

TEST_F(Surface, StarAlternatesTheTwoRadii) {
  // Two rays make four points a quarter turn apart: x is 10 + 8 = 18 and 10 - 8 = 2 at the rays, y
  // is 10 + 2 = 12 and 10 - 2 = 8 between them.
  g->star(pointf(10, 10), sizef(2, 2), sizef(8, 8), 0, 2, true, true);
  // Rays at 0 and pi on the first radii, the points between on the second.
  EXPECT_EQ(g->log, (call_log{"polygon(18,10 10,12 2,10 10,8;11)"}));
}

TEST_F(Surface, RoundedRectScalesOverlappingRadii) {
  // The top radii add up to 160 on a width of 100. One factor scales both axes, so the corner
  // heights shrink too, although they would fit.
  g->rounded_rect(pointf(0, 0), sizef(100, 50), sizef(80, 10), sizef(80, 10), sizef(0, 0), sizef(0, 0), true,
                  false);
  ASSERT_EQ(g->drawn_paths.size(), 1u);
  EXPECT_EQ(g->log.back(), "draw_path(10)");
  // f = 100 / 160: the top corners become 50 x 6.25.
  const call_log& p = g->drawn_paths[0]->log;
  EXPECT_EQ(p[0], "start_figure(50,0;filled)");
  // The scaled corners meet at x = 50, so the top side has no length left.
  EXPECT_EQ(p[1], "line_to(50,0)");
  EXPECT_EQ(p[2], "arc_segment(50,6.25,50,6.25,-1.5708,1.5708)");
}

TEST_F(Surface, ArcGoesThroughAPathInQuarterTurns) {
  // Half a turn becomes two quarter segments, followed by one whose sweep prints as zero.
  g->arc(pointf(0, 0), sizef(10, 10), 0, 3.14159265f, true, true);
  ASSERT_EQ(g->drawn_paths.size(), 1u);
  EXPECT_EQ(g->drawn_paths[0]->log,
            (call_log{"move_to(10,0)", "arc_segment(0,0,10,10,0.0000,1.5708)",
                      "arc_segment(0,0,10,10,1.5708,1.5708)", "arc_segment(0,0,10,10,3.1416,0.0000)"}));
  EXPECT_EQ(g->log, (call_log{"draw_path(11)"}));
}

TEST_F(Surface, DeviceLengthFollowsTheTransform) {
  EXPECT_NEAR(g->to_device_length(10), 10, 1e-4);
  g->scale(sizef(2, 2));
  EXPECT_NEAR(g->to_device_length(10), 20, 1e-4);
  EXPECT_NEAR(g->to_world_length(20), 10, 1e-4);
}

TEST_F(Surface, CleartypeAndTransparency) {
  EXPECT_TRUE(g->is_cleartype());
  // A surface with transparency starts without ClearType; cleartype_on enables it until
  // cleartype_back restores the earlier state.
  tool::handle<recording_graphics> t = new recording_graphics(true);
  EXPECT_TRUE(t->has_transparency());
  EXPECT_FALSE(t->is_cleartype());
  t->cleartype_on();
  EXPECT_TRUE(t->is_cleartype());
  t->cleartype_back();
  EXPECT_FALSE(t->is_cleartype());
  EXPECT_NE(g->serial(), t->serial());
}

struct counting_owner : registration_owner {
  int unhooked = 0;
  void unhook(graphics*, tool::resource*) override { ++unhooked; }
};

TEST_F(Surface, FinalisingClosesLayersAndDropsRegistrations) {
  counting_owner owner;
  g->add_registration(&owner, nullptr);
  g->push_layer_rect(rect(0, 0, 10, 10), 128, nullptr);
  g->push_layer_rect(rect(0, 0, 5, 5), 255, nullptr);
  EXPECT_EQ(g->registration_count(), 1);
  // Two layers are still open here, so before_delete has to pop each of them, then call unhook
  // once for the single registration and forget it.
  g->before_delete();
  EXPECT_EQ(g->log, (call_log{"push_layer_rect(0,0,10,10,128,none)", "push_layer_rect(0,0,5,5,255,none)",
                              "pop_layer", "pop_layer"}));
  EXPECT_EQ(owner.unhooked, 1);
  EXPECT_EQ(g->registration_count(), 0);
}

}  // namespace

#include "graphics/layer.h"

namespace {

TEST(Layer, KeepsALayerOpenForItsScope) {
  tool::handle<recording_graphics> g = new recording_graphics();
  {
    // The handle is the only owner, so leaving the scope destroys the layer and logs the pop. The
    // callback reaches the surface and shows as "filter", where a null one is logged as "none".
    tool::handle<layer> l = new layer(g, rect(1, 2, 3, 4), 128, [](filter_graph_builder*) { return true; });
    EXPECT_EQ(g->current_layer(), g.ptr());
  }
  EXPECT_EQ(g->log, (call_log{"push_layer_rect(1,2,3,4,128,filter)", "pop_layer"}));
  EXPECT_EQ(g->current_layer(), nullptr);
}

}  // namespace
