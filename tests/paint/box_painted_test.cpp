// Boxes painted as htmlpaint paints them (cascade, Direct2D backend): outlines of inline elements
// and inline blocks, elliptical corners, a rotated rounded box clipping its content, hidden
// elements, and lengths too large for pixels.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include "paint_test_support.h"

namespace {

using paint_test::picture_of;
using paint_test::pixel_at;

bool black(uint32_t p) { return (p & 0xFFFFFF) == 0; }

// Whether a pixel inside the rows [top, bottom) is strongly of the colour (0xRRGGBB).
bool shows(const page_render::picture& pic, uint32_t colour, int top = 0, int bottom = 1 << 20) {
  auto near = [](uint32_t a, uint32_t b, int shift) {
    return std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) < 40;
  };
  for (int y = std::max(top, 0); y < std::min(bottom, pic.height); ++y)
    for (int x = 0; x < pic.width; ++x) {
      uint32_t p = pixel_at(pic, x, y);
      if (near(p, colour, 0) && near(p, colour, 8) && near(p, colour, 16)) return true;
    }
  return false;
}

TEST(boxes_painted, outlines_of_inline_elements_and_inline_blocks) {
  struct row {
    const char* what;
    const char* body;
    uint32_t colour;
    int bands[2][2];  // rows [top, bottom) where the outline must show; {0, 0} for none
  } rows[] = {
      {"an outlined span",
       "<div style='margin:10px;font-size:16px'>ab <span style='outline:2px solid #f00'>cd</span></div>",
       0xFF0000,
       {{0, 60}}},
      {"a span inside an outlined span",
       "<div style='margin:10px;font-size:16px'><span style='outline:2px solid #f00'>a "
       "<b>cd</b></span></div>",
       0xFF0000,
       {{0, 60}}},
      {"an outlined inline block",
       "<div style='margin:10px'>ab <span style='display:inline-block;width:20px;height:10px;"
       "outline:2px solid #00f'></span></div>",
       0x0000FF,
       {{0, 60}}},
      {"a focus ring on an inline button-like box",
       "<div style='margin:10px'>x <span style='display:inline-block;width:30px;height:12px;"
       "outline:1px dotted #0a0;outline-offset:2px'></span></div>",
       0x00AA00,
       {{0, 60}}},
      // Lines of 30px: a span broken over two lines gets an outline around each line's part.
      {"a span broken over two lines",
       "<div style='margin:0 10px;width:60px;font-size:16px;line-height:30px'>"
       "<span style='outline:2px solid #f00'>aaaa bbbb</span></div>",
       0xFF0000,
       {{0, 28}, {32, 60}}},
  };
  for (const row& r : rows) {
    page_render::picture pic = picture_of(r.body, 160, 60);
    ASSERT_FALSE(pic.pixels.empty()) << r.what;
    for (const auto& band : r.bands)
      if (band[1] > band[0])
        EXPECT_TRUE(shows(pic, r.colour, band[0], band[1]))
            << r.what << " in rows " << band[0] << "-" << band[1];
  }
}

TEST(boxes_painted, slash_radii_make_elliptical_corners) {
  for (const char* radius : {"border-radius:20px / 60px", "border-radius:20px 20px 20px 20px / 60px",
                             "border-top-left-radius:20px 60px;border-bottom-right-radius:20px 60px;"
                             "border-top-right-radius:20px 60px;border-bottom-left-radius:20px 60px"}) {
    page_render::picture pic = picture_of(
        std::string("<div style='margin:10px;width:100px;height:120px;background:#000;") + radius + "'></div>",
        140, 150);
    struct probe {
      int x, y;
      bool inside;
    } probes[] = {
        {12, 30, false},   // left of the tall top-left ellipse, below where a 20px circle would end
        {12, 75, true},    // the straight part of the left side
        {40, 11, true},    // the straight part of the top, past the 20px of the corner
        {108, 30, false},  // the top-right corner is as tall
        {12, 110, false},  // and the bottom ones
        {108, 110, false}, {60, 70, true},
    };
    for (const probe& p : probes)
      EXPECT_EQ(black(pixel_at(pic, p.x, p.y)), p.inside) << radius << " at " << p.x << "," << p.y;
  }
}

// How far a point lies outside (positive) or inside (negative) a rounded rectangle of the size
// centred on the origin.
double rounded_rect_distance(double x, double y, double w, double h, double r) {
  double qx = std::fabs(x) - (w / 2 - r), qy = std::fabs(y) - (h / 2 - r);
  double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - r;
}

// A turned box that clips its overflow, with or without rounded corners, placed in the flow or
// absolutely: its content shows exactly inside its turned (rounded) box.
TEST(boxes_painted, turned_box_clips_its_content_to_its_shape) {
  struct row {
    const char* place;
    int degrees, radius;
  } rows[] = {
      {"position:absolute;left:60px;top:60px", 30, 30},
      {"position:absolute;left:60px;top:60px", 30, 0},
      {"position:absolute;left:60px;top:60px", -75, 20},
      {"margin:60px", 30, 30},
      {"margin:60px", 30, 0},
      {"margin:60px", 0, 30},
  };
  const double w = 160, h = 100, cx = 60 + w / 2, cy = 60 + h / 2;
  for (const row& r : rows) {
    std::string body = std::string("<div style='") + r.place + ";width:160px;height:100px;overflow:hidden;" +
                       "border-radius:" + std::to_string(r.radius) + "px;transform:rotate(" +
                       std::to_string(r.degrees) + "deg)'><div style='width:400px;height:400px;" +
                       "margin:-100px;background:#000'></div></div>";
    page_render::picture pic = picture_of(body, 300, 240);
    ASSERT_FALSE(pic.pixels.empty()) << body;
    double a = -r.degrees * 3.14159265358979 / 180;
    int wrong = 0;
    for (int y = 0; y < 240; y += 3)
      for (int x = 0; x < 300; x += 3) {
        // The point in the box's own frame: turned back about the box's centre.
        double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        double lx = dx * std::cos(a) - dy * std::sin(a), ly = dx * std::sin(a) + dy * std::cos(a);
        double d = rounded_rect_distance(lx, ly, w, h, r.radius);
        if (std::fabs(d) < 2) continue;  // antialiased edge
        if (black(pixel_at(pic, x, y)) != (d < 0)) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << r.place << " rotate(" << r.degrees << "deg) radius " << r.radius;
  }
}

TEST(boxes_painted, hidden_elements_are_not_shown) {
  struct row {
    const char* what;
    const char* body;
    bool shown;
  } rows[] = {
      {"hidden", "<div hidden style='height:20px;background:#000'></div>", false},
      {"hidden with a value", "<div hidden=hidden style='height:20px;background:#000'></div>", false},
      {"inside a hidden parent", "<section hidden><div style='height:20px;background:#000'></div></section>",
       false},
      {"not hidden", "<div style='height:20px;background:#000'></div>", true},
  };
  for (const row& r : rows) EXPECT_EQ(black(pixel_at(picture_of(r.body, 40, 40), 10, 10)), r.shown) << r.what;
}

TEST(boxes_painted, lengths_beyond_pixels_saturate) {
  struct row {
    const char* style;
    bool covers;
  } rows[] = {
      {"padding:1e38em", false},
      {"padding:1e38px", false},
      {"margin-left:-1e38em", false},
      {"border:1e38em solid #000", false},
      {"width:1e38em;height:1e38em", false},
      {"padding:1e38%", false},
      {"border-radius:1e38em;background:#000", false},
      {"outline:1e38em solid #000", true},
  };
  for (const row& r : rows) {
    page_render::picture pic =
        picture_of(std::string("<div style='height:10px;background:#00f'></div><div style='font-size:16px;") +
                       r.style + "'>x</div>",
                   40, 40);
    ASSERT_FALSE(pic.pixels.empty()) << r.style;
    if (!r.covers) EXPECT_EQ(pixel_at(pic, 5, 5) & 0xFFFFFF, 0x0000FFu) << r.style;
  }
}

}  // namespace

// Built-in vector glyphs in image layers draw in the colours of the style the layer belongs to:
// the arrows of the number, date and time buttons.
TEST(boxes_painted, stock_glyphs_in_image_layers_take_the_element_colour) {
  struct row {
    const char* style;
    uint32_t rgb;
  } rows[] = {
      {"foreground-image:url(stock:arrow-up);color:rgb(255,0,0)", 0xFF0000},
      {"foreground-image:url(stock:arrow-down);color:rgb(0,0,255)", 0x0000FF},
      {"background-image:url(stock:arrow-left);color:rgb(0,128,0)", 0x008000},
  };
  for (const row& r : rows) {
    page_render::picture pic = picture_of(std::string("<div style='width:40px;height:40px;background-color:#e6e6e6;") +
                                              "foreground-repeat:no-repeat;foreground-position:50% 50%;" +
                                              "background-repeat:no-repeat;background-position:50% 50%;" + r.style +
                                              "'></div>",
                                          40, 40);
    int n = 0;
    for (uint32_t p : pic.pixels) n += (p & 0xFFFFFF) == r.rgb;
    EXPECT_GE(n, 6) << r.style;
  }
}
