// Pages whose style sheets bring in resources, as htmlpaint renders them: a font face installed
// from a file and used by name, and an image map whose fragment is an element's background.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>
#include "page_render.h"
#include "support/pixel_match.h"

namespace {

page_render::picture render(const std::string& markup, int w, int h) {
  page_render::page pg(std::vector<uint8_t>(markup.begin(), markup.end()), "/tmp/page.html", w, h);
  page_render::picture pic;
  EXPECT_TRUE(pg.paint() && pg.read(pic));
  return pic;
}

// The rightmost column holding a dark pixel, -1 when none.
int ink_right(const page_render::picture& pic) {
  int right = -1;
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      uint32_t p = pic.pixels[size_t(y) * size_t(pic.width) + size_t(x)];
      if ((p & 0xFF) < 0x80 && x > right) right = x;
    }
  return right;
}

TEST(resource_rules_pages, FontFaceIsUsedByItsFamilyName) {
  // A monospaced face sets narrow letters far wider than the proportional fallback does.
  auto page = [](const char* family) {
    return std::string("<html><head><style>@font-face { font-family: 'Face Probe'; "
                       "src: url(file:///usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf); }"
                       "body { margin: 0; background: #fff; color: #000; font: 20px '") +
           family + "' }</style></head><body>iiiiiiiiii</body></html>";
  };
  int with_face = ink_right(render(page("Face Probe"), 400, 40));
  int without = ink_right(render(page("No Such Face"), 400, 40));
  ASSERT_GT(without, 0);
  // Ten advances of 0.6em against about 0.28em.
  EXPECT_GT(with_face, without + 40) << with_face << " " << without;
}

// How far the ink's left edge in its top row lies right of that in its bottom row (a slant leans
// right), or -1000 without ink.
int lean(const page_render::picture& pic) {
  int top = -1, bottom = -1, top_left = 0, bottom_left = 0;
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x)
      if ((pic.pixels[size_t(y) * size_t(pic.width) + size_t(x)] & 0xFF) < 0x80) {
        if (top < 0) top = y, top_left = x;
        if (y != bottom) bottom = y, bottom_left = x;
        break;
      }
  return top < 0 ? -1000 : top_left - bottom_left;
}

TEST(resource_rules_pages, AFaceDeclaredItalicFromAnUprightFileIsSlanted) {
  auto page = [](const char* style) {
    return std::string("<html><head><style>@font-face { font-family: 'Slant Probe'; font-style: italic; "
                       "src: url(file:///usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf); }"
                       "body { margin: 0; background: #fff; color: #000; font: 60px 'Slant Probe'; font-style: ") +
           style + " }</style></head><body>&nbsp;|</body></html>";
  };
  int upright = lean(render(page("normal"), 120, 90));
  int italic = lean(render(page("italic"), 120, 90));
  EXPECT_LE(std::abs(upright), 1) << upright;
  EXPECT_GT(italic, 8) << italic;
}

TEST(resource_rules_pages, ImageMapFragmentPaintsItsCell) {
  // A 4 x 1 strip of 10-pixel cells: red, green, blue, black.
  const std::string page =
      "<html><head><style>"
      "@image-map strip { src: url(data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAACgAAAAKCAIAAABJ+IsHAAAAIElE"
      "QVQ4y2P8z4APMFImjUeOiWGAwKjFoxaPWjz0LQYAAnYDFDtJHaAAAAAASUVORK5CYII=); cells: 4 1; "
      "items: first, second, third, fourth; }"
      "body { margin: 0; background: #fff }"
      "div { width: 10px; height: 10px }"
      "</style></head><body>"
      "<div style='background-image: image-map(strip, third)'></div>"
      "<div style='background-image: image-map(strip, second)'></div>"
      "</body></html>";
  page_render::picture pic = render(page, 40, 40);
  auto at = [&](int x, int y) { return pic.pixels[size_t(y) * size_t(pic.width) + size_t(x)]; };
  EXPECT_TRUE(test_support::near_pixel(at(5, 5), 0xFF0000FF, 8)) << std::hex << at(5, 5);
  EXPECT_TRUE(test_support::near_pixel(at(5, 15), 0xFF00FF00, 8)) << std::hex << at(5, 15);
  EXPECT_TRUE(test_support::near_pixel(at(15, 5), 0xFFFFFFFF, 8)) << std::hex << at(15, 5);
}

}  // namespace
