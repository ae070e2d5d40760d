// Whole pages painted through the Direct2D backend and compared, with a tolerance for antialiased
// edges, with committed pictures (HALVIR_UPDATE_FIXTURES=1 rewrites them; each run leaves its PNG in
// the test temporary folder for a look).
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include "page_render.h"
#include "sys/d2d/d2d1.h"

namespace {

int channel(uint32_t p, int shift) { return int((p >> shift) & 0xFF); }

// `cascade`: styled by the cascade (master sheet and inline styles) rather than the layout fixture;
// `prepare` runs on such a page before it is painted.
void expect_like_fixture(const char* name, int32_t w, int32_t h, bool cascade = false,
                         const std::function<bool(page_render::page&)>& prepare = nullptr) {
  const char* data = std::getenv("HALVIR_TEST_DATA");
  ASSERT_TRUE(data) << "HALVIR_TEST_DATA names the fixtures folder";
  std::string base = std::string(data) + "/paint/" + name;
  std::ifstream f(base + ".html", std::ios::binary);
  ASSERT_TRUE(f) << base;
  std::string markup((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::string out = ::testing::TempDir() + "paint_" + name + ".png";
  bool update = std::getenv("HALVIR_UPDATE_FIXTURES") != nullptr;
  page_render::picture pic;
  std::string png_path = update ? base + ".png" : out;
  const char* png = png_path.c_str();
  if (cascade) {
    page_render::page pg(std::vector<uint8_t>(markup.begin(), markup.end()), (base + ".html").c_str(), w, h);
    ASSERT_TRUE(!prepare || prepare(pg));
    ASSERT_TRUE(pg.paint() && pg.read(pic) && pg.write_png(png));
  } else {
    ASSERT_TRUE(page_render::render(markup, w, h, pic, png));
  }
  UINT fw = 0, fh = 0;
  std::vector<uint32_t> expected;
  ASSERT_EQ(sys::d2d::read_png((base + ".png").c_str(), &fw, &fh, &expected), S_OK) << base << ".png";
  ASSERT_EQ(int(fw), w);
  ASSERT_EQ(int(fh), h);
  int differing = 0;
  for (size_t i = 0; i < expected.size(); ++i)
    for (int shift : {0, 8, 16, 24})
      if (std::abs(channel(pic.pixels[i], shift) - channel(expected[i], shift)) > 12) {
        ++differing;
        break;
      }
  // Antialiasing may move a few edge pixels between cairo versions; shapes may not.
  EXPECT_LE(differing, w * h / 200) << name << ": compare " << out << " with " << base << ".png";
}

// Coloured, rounded, dashed, semi-transparent, rotated and outlined boxes; stacked positioned
// boxes; a rounded box clipping its children.
TEST(pictures, boxes) { expect_like_fixture("boxes", 260, 320); }

// A table with a caption, head, foot, row and column spans and collapsed borders; a right-to-left
// table with spacing and a cell over two rows.
TEST(pictures, tables) { expect_like_fixture("tables", 220, 210, true); }

// Grids: named areas with spacing, and a form laid out by a row template.
TEST(pictures, grids) { expect_like_fixture("grids", 220, 200, true); }

// Wrapped text, underline, line-through, wavy and dashed decorations, an ellipsis and an inline
// background.
TEST(pictures, text) { expect_like_fixture("text", 260, 200); }

// Linear and radial gradients, square and rounded; outer, rounded, inset and half-transparent box
// shadows.
TEST(pictures, effects) { expect_like_fixture("effects", 260, 340, true); }

// Each filter function on a two-coloured box: blur, brightness, contrast, grayscale, sepia,
// saturate, hue-rotate, invert, opacity and drop-shadow.
TEST(pictures, filters) { expect_like_fixture("filters", 380, 150, true); }

// A blurring and a greying backdrop filter (the second rounded and tinted) over coloured stripes.
TEST(pictures, backdrop) { expect_like_fixture("backdrop", 180, 160, true); }

// Hard, soft and double text shadows; square and rounded glow outlines.
TEST(pictures, text_shadows) { expect_like_fixture("text_shadows", 260, 220, true); }

// Images from files next to the page and from a data URL, inline and as blocks, sized by their
// attributes and styles, a broken image, and backgrounds placed, repeated and sized.
TEST(pictures, images) { expect_like_fixture("images", 160, 324, true); }

// A page of SVG icons: SVG files as image sources (sized, natural, coloured by the element's fill,
// fragments of a sprite), as single and tiled backgrounds, and inline SVG with arcs, curves, dashes,
// linear and radial gradients, USE, polygons, transforms and group opacity.
TEST(pictures, svg_icons) { expect_like_fixture("svg_icons", 640, 140, true); }

// A box scrolled down and right with both bars (track, slider, corner) styled by the master sheet,
// and a box that always shows its (disabled) bars.
TEST(pictures, scrollbars) {
  expect_like_fixture("scrollbars", 220, 200, true,
                      [](page_render::page& pg) { return pg.scroll("scrolled", 40, 60); });
}

}  // namespace
