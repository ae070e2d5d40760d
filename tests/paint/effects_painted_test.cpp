// Filters, backdrop filters, text shadows and glow outlines through the painter and the Direct2D
// backend: bad input (huge blurs, zero-size boxes, degenerate transforms) draws nothing or stays
// bounded, without a crash; glows show around the box and only with a width or an offset.
#include <gtest/gtest.h>
#include <string>
#include "paint_test_support.h"

namespace {

TEST(effects_painted, bad_input_and_glows) {
  struct row {
    const char* what;
    const char* style;
    int x, y;    // a point of the 80 x 60 page; the 20 x 10 box lies at (20, 20)
    int shaded;  // 1 shaded, 0 untouched, -1 either (only drawing without a crash counts)
  } rows[] = {
      {"a filtered box is drawn", "width:20px;height:10px;background:#00f;filter:invert(1)", 25, 25, 1},
      {"a drop shadow beside the box",
       "width:20px;height:10px;background:#00f;filter:drop-shadow(6px 6px 0 #000)", 43, 33, 1},
      {"a huge blur", "width:20px;height:10px;background:#000;filter:blur(100000px)", 5, 5, -1},
      {"a huge drop shadow",
       "width:20px;height:10px;background:#000;filter:drop-shadow(9999px 9999px 99999px red)", 5, 5, -1},
      {"a filter on a zero-size box", "width:0;height:0;filter:drop-shadow(4px 4px 0 #000)", 22, 22, 0},
      {"a degenerate transform with a filter",
       "width:20px;height:10px;background:#000;transform:scale(0);filter:drop-shadow(4px 4px 0 #000)", 30, 25,
       0},
      {"a backdrop filter on a zero-size box", "width:0;height:0;backdrop-filter:blur(3px)", 20, 20, 0},
      {"a huge backdrop blur", "width:20px;height:10px;backdrop-filter:blur(100000px) invert(1)", 25, 25, -1},
      {"a glow around the box", "width:20px;height:10px;outline:4px glow #000", 42, 25, 1},
      {"a glow of no width and no offset",
       "width:20px;height:10px;outline-style:glow;outline-width:0;outline-color:#000", 40, 25, 0},
      {"a huge glow", "width:20px;height:10px;outline:100000px glow #000;outline-offset:100000px", 5, 5, -1},
      {"a huge text shadow", "width:20px;height:10px;font-size:8px;text-shadow:99999px 9px 99999px #000", 5,
       5, -1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    uint32_t p = paint_test::pixel_of_styled_div(r.style, "x", r.x, r.y);
    EXPECT_NE(p, 0u);
    if (r.shaded >= 0) EXPECT_EQ((p & 0xFFFFFF) != 0xFFFFFF, r.shaded == 1) << std::hex << p;
  }
}

}  // namespace
