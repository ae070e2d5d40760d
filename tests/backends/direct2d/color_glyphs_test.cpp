// Colour glyphs: translation of glyph runs into colour runs (layers from COLR/CPAL, bitmap images
// from CBDT) and their drawing by the colour-aware application, checked on the pixels. The layered
// font is DejaVu Sans given COLR and CPAL tables here, so the test needs no colour font of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "backends/direct2d/application_plus.h"
#include "backends/direct2d/text_analysis.h"
#include "sys/d2d/d2d1.h"

namespace {

using tool::ustring;

constexpr const char* sans_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* emoji_file = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

std::vector<uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x >> 8));
  v.push_back(uint8_t(x));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x >> 16);
  put16(v, x & 0xFFFF);
}

struct layer {
  uint16_t glyph, palette_index;
};
struct base_glyph {
  uint16_t glyph;
  std::vector<layer> layers;
};

// The font with COLR (version 0) and CPAL tables added; bases sorted by glyph, colours as BGRA.
std::vector<uint8_t> with_colour_tables(const std::vector<uint8_t>& font, const std::vector<base_glyph>& bases,
                                        const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> colr, cpal;
  size_t layer_count = 0;
  for (const base_glyph& b : bases) layer_count += b.layers.size();
  put16(colr, 0);
  put16(colr, uint32_t(bases.size()));
  put32(colr, 14);
  put32(colr, uint32_t(14 + 6 * bases.size()));
  put16(colr, uint32_t(layer_count));
  size_t first = 0;
  for (const base_glyph& b : bases) {
    put16(colr, b.glyph);
    put16(colr, uint32_t(first));
    put16(colr, uint32_t(b.layers.size()));
    first += b.layers.size();
  }
  for (const base_glyph& b : bases)
    for (const layer& l : b.layers) {
      put16(colr, l.glyph);
      put16(colr, l.palette_index);
    }
  put16(cpal, 0);
  put16(cpal, uint32_t(argb.size()));
  put16(cpal, 1);
  put16(cpal, uint32_t(argb.size()));
  put32(cpal, 14);
  put16(cpal, 0);
  for (uint32_t c : argb) {
    cpal.push_back(uint8_t(c));
    cpal.push_back(uint8_t(c >> 8));
    cpal.push_back(uint8_t(c >> 16));
    cpal.push_back(uint8_t(c >> 24));
  }
  struct table {
    uint32_t tag;
    std::vector<uint8_t> bytes;
  };
  std::vector<table> tables;
  uint32_t count = uint32_t(font[4]) << 8 | font[5];
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* rec = font.data() + 12 + 16 * i;
    uint32_t offset = be32(rec + 8), length = be32(rec + 12);
    tables.push_back({be32(rec), std::vector<uint8_t>(font.begin() + offset, font.begin() + offset + length)});
  }
  tables.push_back({0x434F4C52, colr});  // "COLR"
  tables.push_back({0x4350414C, cpal});  // "CPAL"
  std::sort(tables.begin(), tables.end(), [](const table& a, const table& b) { return a.tag < b.tag; });
  std::vector<uint8_t> out(font.begin(), font.begin() + 4);
  put16(out, uint32_t(tables.size()));
  put16(out, 0);
  put16(out, 0);
  put16(out, 0);
  uint32_t offset = uint32_t(12 + 16 * tables.size());
  for (const table& t : tables) {
    put32(out, t.tag);
    put32(out, 0);  // checksums are not checked by the readers
    put32(out, offset);
    put32(out, uint32_t(t.bytes.size()));
    offset += (uint32_t(t.bytes.size()) + 3) & ~3u;
  }
  for (const table& t : tables) {
    out.insert(out.end(), t.bytes.begin(), t.bytes.end());
    while (out.size() % 4) out.push_back(0);
  }
  return out;
}

struct colour_glyphs : ::testing::Test {
  d2d::application_plus app;
  sys::com_ptr<ID2D1RenderTarget> target;
  static constexpr int width = 400, height = 80;

  void SetUp() override {
    ASSERT_TRUE(app.draws_color_glyphs());
    ASSERT_EQ(sys::d2d::create_memory_render_target(width, height, target.put()), S_OK);
  }

  // Shapes the text in the family and draws its runs from x = 10 in the ARGB colour.
  void draw(const char16_t* family, const std::u16string& text, uint32_t argb, float size = 48) {
    tool::handle<d2d::run_style> s(new d2d::run_style());
    s->font_family = ustring(family);
    s->font = app.create_font(app.resolve_font_family(s->font_family), size, 400, false, 1);
    d2d::text_analysis a(app);
    a.append_run(tool::wchars(text.data(), text.size()), s);
    d2d::shaped_text out;
    ASSERT_TRUE(a.analyze(out));
    target->BeginDraw();
    D2D1_COLOR_F white{1, 1, 1, 1};
    target->Clear(&white);
    float x = 10;
    for (const d2d::text_run& r : out.runs) {
      app.draw_glyph_run(target.get(), out, r, D2D1_POINT_2F{x, 60}, argb, false);
      for (uint32_t g = r.first_glyph; g < r.first_glyph + r.glyph_count; ++g) x += out.advances[int(g)];
    }
    ASSERT_EQ(target->EndDraw(nullptr, nullptr), S_OK);
  }

  // Pixels in columns [x0, x1) close to the colour (BGRA in memory).
  int count(int x0, int x1, uint8_t r, uint8_t g, uint8_t b) {
    UINT stride = 0;
    const uint8_t* px = sys::d2d::memory_target_pixels(target.get(), &stride);
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = x0; x < x1 && x < width; ++x) {
        const uint8_t* p = px + y * stride + x * 4;
        n += std::abs(p[2] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[0] - b) < 40;
      }
    return n;
  }
  void save(const char* name) {
    std::string path = ::testing::TempDir() + name;
    if (const char* dir = std::getenv("HALVIR_TEST_OUTPUT")) path = std::string(dir) + "/" + name;
    EXPECT_EQ(sys::d2d::write_png(target.get(), path.c_str()), S_OK);
  }
};

TEST_F(colour_glyphs, layers_draw_in_palette_colours_each_at_its_own_glyph) {
  std::vector<uint8_t> sans = read_file(sans_file);
  ASSERT_FALSE(sans.empty());
  // Glyph ids of DejaVu Sans through a plain font of the same file.
  ASSERT_TRUE(app.add_memory_font(ustring(u"Plain Probe"), 400, false, tool::bytes(sans.data(), sans.size())));
  auto probe = app.create_font(ustring(u"Plain Probe"), 48, 400, false, 1);
  uint16_t h = probe->glyph_index('H'), bar = probe->glyph_index('_'), o = probe->glyph_index('o');
  ASSERT_TRUE(h && bar && o);
  // "H": red H with a blue underscore; "o": an o in the text's colour (palette entry 0xFFFF).
  std::vector<uint8_t> fixed =
      with_colour_tables(sans,
                         h < o ? std::vector<base_glyph>{{h, {{h, 0}, {bar, 1}}}, {o, {{o, 0xFFFF}}}}
                               : std::vector<base_glyph>{{o, {{o, 0xFFFF}}}, {h, {{h, 0}, {bar, 1}}}},
                         {0xFFFF0000, 0xFF0000FF});
  ASSERT_TRUE(app.add_memory_font(ustring(u"Layered"), 400, false, tool::bytes(fixed.data(), fixed.size())));

  // Two layered H's, a plain x and a foreground-coloured o, in green text.
  draw(u"Layered", u"HHxo", 0xFF00A000);
  save("colour_layers.png");
  float advance = 0, unused = 0;
  auto layered = app.create_font(ustring(u"Layered"), 48, 400, false, 1);
  ASSERT_TRUE(layered->glyph_metrics(h, 48, advance, unused));
  int first = 10, second = 10 + int(advance), third = 10 + int(2 * advance);
  EXPECT_GT(count(first, second, 255, 0, 0), 50);  // each H red, at its own place
  EXPECT_GT(count(second, third, 255, 0, 0), 50);
  EXPECT_GT(count(first, third, 0, 0, 255), 20);  // underscores blue
  EXPECT_EQ(count(first, third, 0, 160, 0), 0);   // no H in the text colour
  EXPECT_GT(count(third, width, 0, 160, 0), 50);  // x and o in the text colour
  EXPECT_EQ(count(third, width, 255, 0, 0), 0);
  EXPECT_EQ(count(0, width, 0, 0, 0), 0);  // nothing in a colour of the font's own choosing
}

TEST_F(colour_glyphs, runs_without_colour_draw_once_in_the_text_colour) {
  draw(u"Arial", u"Hello", 0xFF0000FF);
  EXPECT_GT(count(0, width, 0, 0, 255), 100);
  // The plain path answers "no colour" for such a run.
  auto arial = app.create_font(ustring(u"Arial"), 48, 400, false, 1);
  auto* f = dynamic_cast<d2d::font*>(arial.ptr());
  ASSERT_TRUE(f && f->face());
  sys::com_ptr<IDWriteFactory4> factory;
  ASSERT_EQ(app.dwrite_factory()->QueryInterface(IID_IDWriteFactory4, reinterpret_cast<void**>(factory.put())),
            S_OK);
  UINT16 glyphs[] = {f->glyph_index('H')};
  FLOAT advances[] = {30};
  DWRITE_GLYPH_RUN run{f->face(), 48, 1, glyphs, advances, nullptr, FALSE, 0};
  sys::com_ptr<IDWriteColorGlyphRunEnumerator1> layers;
  EXPECT_EQ(
      factory->TranslateColorGlyphRun(D2D1_POINT_2F{0, 0}, &run, nullptr, DWRITE_GLYPH_IMAGE_FORMATS(0xFF),
                                      DWRITE_MEASURING_MODE_NATURAL, nullptr, 0, layers.put()),
      DWRITE_E_NOCOLOR);
  EXPECT_FALSE(layers);
  EXPECT_EQ(
      factory->TranslateColorGlyphRun(D2D1_POINT_2F{0, 0}, nullptr, nullptr, DWRITE_GLYPH_IMAGE_FORMATS(0xFF),
                                      DWRITE_MEASURING_MODE_NATURAL, nullptr, 0, layers.put()),
      E_INVALIDARG);
}

TEST_F(colour_glyphs, bitmap_emoji_draw_in_their_own_colours) {
  if (read_file(emoji_file).empty()) GTEST_SKIP() << "no bitmap emoji font installed";
  draw(u"Segoe UI Emoji", u"🦀🎉", 0xFF000000);
  save("colour_emoji.png");
  int coloured = 0;
  UINT stride = 0;
  const uint8_t* px = sys::d2d::memory_target_pixels(target.get(), &stride);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = px + y * stride + x * 4;
      coloured += std::abs(int(p[2]) - int(p[0])) > 60;
    }
  EXPECT_GT(coloured, 300);
}

}  // namespace
