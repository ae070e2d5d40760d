// Pages painted through the GDI+ backend and through Direct2D: they differ only along antialiased
// edges (GDI+ puts pixel centres on whole coordinates, so antialiased shapes lie half a pixel off)
// and in the rasterization of glyphs, so few pixels differ much.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "page_render.h"

namespace {

// The share of pixels where a channel differs by more than `tolerance`.
double differing_share(const page_render::picture& a, const page_render::picture& b, int tolerance) {
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 1.0;
  size_t differ = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    uint32_t p = a.pixels[i], q = b.pixels[i];
    for (int shift = 0; shift < 32; shift += 8) {
      int d = int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF);
      if (d > tolerance || d < -tolerance) {
        ++differ;
        break;
      }
    }
  }
  return double(differ) / double(a.pixels.size());
}

page_render::picture paint_file(const std::string& file, page_render::backend b) {
  page_render::use_backend(b);
  std::ifstream f(file, std::ios::binary);
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  page_render::page pg(data, file.c_str(), 320, 240);
  page_render::picture out;
  EXPECT_TRUE(pg.paint() && pg.read(out)) << file;
  return out;
}

page_render::picture paint_markup(const std::string& markup, page_render::backend b) {
  page_render::use_backend(b);
  page_render::picture out;
  EXPECT_TRUE(page_render::render(markup, 200, 120, out)) << markup;
  return out;
}

TEST(GdiPages, FixturePagesLookAsThroughDirect2D) {
  const char* root = std::getenv("HALVIR_TEST_DATA");
  ASSERT_NE(root, nullptr);
  const std::string data = root;
  // (The filters page is left out: this backend applies no filters.)
  const char* files[] = {"paint/backdrop.html",   "paint/boxes.html",     "paint/effects.html",
                         "paint/grids.html",      "paint/images.html",    "paint/scrollbars.html",
                         "paint/svg_icons.html",  "paint/tables.html",    "paint/text.html",
                         "paint/text_shadows.html", "html/sample.html",   "../../samples/hello/main.html",
                         "../../samples/hello/colours.html"};
  for (const char* f : files) {
    page_render::picture d2d = paint_file(data + "/" + f, page_render::backend::direct2d);
    page_render::picture gdi = paint_file(data + "/" + f, page_render::backend::gdiplus);
    double share = differing_share(d2d, gdi, 64);
    EXPECT_LT(share, 0.10) << f;
  }
  const char* markups[] = {
      R"m(<div style="width:100px;height:50px;background:#3a6"></div>)m",
      R"m(<div style="width:100px;height:50px;border:4px solid red;border-radius:10px"></div>)m",
      R"m(<div style="width:150px;height:60px;background:linear-gradient(to right, red, blue)"></div>)m",
      R"m(<div style="width:100px;height:100px;background:radial-gradient(yellow, green)"></div>)m",
      R"m(<p style="font:20px Arial">Halvir paints text</p>)m",
      R"m(<p style="font:18px 'Times New Roman';direction:rtl">שלום עולם</p>)m",
      R"m(<div style="width:80px;height:80px;background:navy;opacity:0.5"></div>)m",
      R"m(<div style="width:120px;height:40px;border:2px dashed black"></div>)m",
  };
  for (const char* m : markups) {
    page_render::picture d2d = paint_markup(m, page_render::backend::direct2d);
    page_render::picture gdi = paint_markup(m, page_render::backend::gdiplus);
    double share = differing_share(d2d, gdi, 64);
    EXPECT_LT(share, 0.10) << m;
  }
  page_render::use_backend(page_render::backend::direct2d);
}

// The left and right ends of the dark ink, {-1, -1} without any.
std::pair<int, int> ink_columns(const page_render::picture& pic) {
  std::pair<int, int> ends{-1, -1};
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x)
      if ((pic.pixels[size_t(y) * size_t(pic.width) + size_t(x)] & 0xFF) < 0x80) {
        if (ends.first < 0 || x < ends.first) ends.first = x;
        if (x > ends.second) ends.second = x;
      }
  return ends;
}

TEST(GdiPages, TextOfNoSizeLeavesNoInk) {
  for (const char* size : {"0px", "+0pt", "0.2px", "0em"}) {
    std::string markup = std::string("<html><body style='margin:0; background:#fff'><div style='color:#000; font-size:") +
                         size + "'>Filler Text</div></body></html>";
    page_render::use_backend(page_render::backend::gdiplus);
    page_render::page pg(std::vector<uint8_t>(markup.begin(), markup.end()), "/tmp/no-size.html", 200, 40);
    page_render::picture pic;
    ASSERT_TRUE(pg.paint() && pg.read(pic)) << size;
    EXPECT_EQ(ink_columns(pic).second, -1) << size;
  }
  page_render::use_backend(page_render::backend::direct2d);
}

TEST(GdiPages, StyleSheetFontsSetTextAsThroughDirect2D) {
  // One family from two files that look nothing alike: the upright face monospaced, the bold one a
  // serif. A page in a family GDI does not know would be set in the proportional system font.
  const std::string faces =
      "@font-face { font-family: 'Face Probe'; "
      "src: url(file:///usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf) }"
      "@font-face { font-family: 'Face Probe'; font-weight: bold; "
      "src: url(file:///usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf) }";
  const char* weights[] = {"normal", "bold"};
  for (const char* weight : weights) {
    std::string markup = "<html><head><style>" + faces +
                         "body { margin: 0; background: #fff; color: #000; font: 20px 'Face Probe'; font-weight: " +
                         weight + " }</style></head><body>iiiiiiiiiiWW</body></html>";
    page_render::picture pics[2];
    const page_render::backend backends[] = {page_render::backend::direct2d, page_render::backend::gdiplus};
    for (int i = 0; i < 2; ++i) {
      page_render::use_backend(backends[i]);
      page_render::page pg(std::vector<uint8_t>(markup.begin(), markup.end()), "/tmp/face-probe.html", 320, 40);
      ASSERT_TRUE(pg.paint() && pg.read(pics[i])) << weight;
    }
    std::pair<int, int> d2d = ink_columns(pics[0]), gdi = ink_columns(pics[1]);
    ASSERT_GT(d2d.second, 100) << weight;  // ten monospaced i and two W at 20px
    EXPECT_NEAR(gdi.first, d2d.first, 2) << weight;
    // GDI advances are whole pixels: twelve glyphs may end a few pixels apart.
    EXPECT_NEAR(gdi.second, d2d.second, 5) << weight;
    EXPECT_LT(differing_share(pics[0], pics[1], 64), 0.10) << weight;
  }
  page_render::use_backend(page_render::backend::direct2d);
}

}  // namespace
