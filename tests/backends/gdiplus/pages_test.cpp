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

}  // namespace
