// Box shadow pictures: where they are placed, what the box itself hides, how blur, spread and the
// inset form shape them, and that huge or empty shadows neither crash nor make huge pictures.
#include <gtest/gtest.h>
#include "paint/shadow_painter.h"
#include "page_render.h"
#include "paint_test_support.h"

namespace {

html::box_shadow_params key(int32_t x, int32_t y, int32_t blur, int32_t spread, bool inset = false) {
  html::box_shadow_params k;
  k.inset = inset;
  k.x = x, k.y = y, k.blur = blur, k.spread = spread;
  k.color = gool::argb(0, 0, 0, 255);
  k.width = 20, k.height = 10;
  return k;
}

// Alpha of the picture at a point given in box coordinates (0 outside the picture).
int alpha_at(const gool::shadow_bitmap& b, int32_t x, int32_t y) {
  gool::pixel_view v = b.view();
  x -= b.placement.x, y -= b.placement.y;
  if (x < 0 || y < 0 || x >= v.width || y >= v.height) return 0;
  return v.row(y)[x].alpha;
}

TEST(box_shadows, pictures) {
  struct probe {
    int32_t x, y;
    int min_alpha, max_alpha;
  };
  struct row {
    const char* what;
    html::box_shadow_params k;
    gool::point placement;
    gool::size size;
    probe probes[3];
  } rows[] = {
      {"a hard offset shadow shows beside the box, not under it",
       key(4, 3, 0, 0),
       {0, 0},
       {24, 13},
       {{22, 11, 255, 255}, {10, 5, 0, 0}, {1, 1, 0, 0}}},
      {"no offset, blur or spread: nothing shows",
       key(0, 0, 0, 0),
       {0, 0},
       {20, 10},
       {{0, 0, 0, 0}, {19, 9, 0, 0}, {10, 5, 0, 0}}},
      {"a blur reaches out and fades",
       key(0, 0, 6, 0),
       {-6, -6},
       {32, 22},
       {{-1, 5, 60, 254}, {-6, -6, 0, 10}, {10, 5, 0, 0}}},
      {"a spread strengthens the edge",
       key(0, 0, 2, 4),
       {-6, -6},
       {32, 22},
       {{-1, 5, 255, 255}, {10, 5, 0, 0}, {-7, 5, 0, 0}}},
      {"an inset shadow lies inside along the shifted edges",
       key(3, 3, 0, 0, true),
       {-3, -3},
       {26, 16},
       {{1, 5, 255, 255}, {15, 5, 0, 0}, {-1, 5, 0, 0}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tool::handle<gool::shadow_bitmap> b = html::render_box_shadow(r.k, false);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->placement, r.placement);
    EXPECT_EQ(b->size(), r.size);
    for (const probe& p : r.probes) {
      int a = alpha_at(*b, p.x, p.y);
      EXPECT_GE(a, p.min_alpha) << p.x << "," << p.y;
      EXPECT_LE(a, p.max_alpha) << p.x << "," << p.y;
    }
  }
}

TEST(box_shadows, rounded_corners_are_left_out) {
  html::box_shadow_params k = key(0, 0, 0, 2);
  k.width = k.height = 40;
  for (auto& c : k.radii) c = gool::sizef(12, 12);
  tool::handle<gool::shadow_bitmap> square = html::render_box_shadow(k, false);
  tool::handle<gool::shadow_bitmap> round = html::render_box_shadow(k, true);
  ASSERT_TRUE(square && round);
  EXPECT_GT(alpha_at(*square, -1, -1), 0);
  EXPECT_EQ(alpha_at(*round, -1, -1), 0);
  EXPECT_GT(alpha_at(*round, 20, -1), 0);
}

TEST(box_shadows, bad_input_makes_no_picture) {
  html::box_shadow_params empty = key(2, 2, 4, 0);
  empty.width = 0;
  html::box_shadow_params clear = key(2, 2, 4, 0);
  clear.color = gool::argb(0, 0, 0, 0);
  html::box_shadow_params vast = key(0, 0, 4, 0);
  vast.width = vast.height = 20000;
  for (const auto& k : {empty, clear, vast}) EXPECT_FALSE(html::render_box_shadow(k, false));
}

// Through the painter and the backend: huge blur and spread lengths are bounded, degenerate boxes
// and transparent shadows paint nothing.
TEST(box_shadows, painted_from_styles) {
  struct row {
    const char* what;
    const char* style;
    int x, y;    // a point beside the 20 x 10 box at (20, 20)
    int shaded;  // 1 shaded, 0 untouched, -1 either (only drawing without a crash counts)
  } rows[] = {
      {"an ordinary shadow", "width:20px;height:10px;box-shadow:4px 4px 0 #000", 42, 32, 1},
      {"huge blur and spread", "width:20px;height:10px;box-shadow:0 0 100000px 100000px #000", 5, 5, -1},
      {"a zero-size box", "width:0;height:0;box-shadow:4px 4px 0 #000", 22, 22, 0},
      {"a transparent shadow", "width:20px;height:10px;box-shadow:4px 4px 0 transparent", 42, 32, 0},
      {"the box hides the shadow under it", "width:20px;height:10px;box-shadow:0 0 6px #000", 30, 25, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    uint32_t p = paint_test::pixel_of_styled_div(r.style, "", r.x, r.y);
    if (r.shaded >= 0) EXPECT_EQ((p & 0xFFFFFF) != 0xFFFFFF, r.shaded == 1) << std::hex << p;
  }
}

}  // namespace
