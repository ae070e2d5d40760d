// Text blocks analysed with Uniscribe, laid out and painted through the GDI+ backend as the tools
// do it: the thin space of an empty paragraph, right-to-left runs stored in reading order, break
// opportunities that agree with the DirectWrite analysis, runs whose glyphs need more room than
// the estimate, fonts lacking a script, and the picture of a mixed paragraph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/direct2d/application.h"
#include "backends/direct2d/text_analysis.h"
#include "backends/gdiplus/text_analysis.h"
#include "dom/element.h"
#include "layout/text/text_block.h"
#include "layout/text/text_flow.h"
#include "page_render.h"
#include "sys/gdiplus/gdiplus.h"
#include "sys/usp/usp10.h"

namespace {

struct GdiTextFlows : ::testing::Test {
  void SetUp() override { page_render::use_backend(page_render::backend::gdiplus); }

  static html::element* by_id(page_render::page& pg, const char16_t* id) {
    return pg.root()->find_by_id(tool::wchars(id, std::char_traits<char16_t>::length(id)), false, false);
  }
  static html::tflow::text_flow* flow_of(html::element* el) {
    auto* f = tool::type_cast<html::tflow::text_flow>(el->layout.ptr());
    if (f) f->valid = 0;
    return html::text_block::ensure_flow(el, nullptr);
  }
  static std::u16string text_of(const html::tflow::text_flow& f) {
    return std::u16string(f.text.head(), size_t(f.text.length()));
  }
};

TEST_F(GdiTextFlows, AnEmptyTextNodeGetsAThinSpaceABlankOneDoesNot) {
  page_render::page pg("<div><p id=empty>x</p><p id=blank>x</p></div>", 200, 100);
  struct row {
    const char16_t* id;
    const char16_t* text;
    std::u16string flow_text;
  } rows[] = {{u"empty", u"", std::u16string(1, char16_t(0x2009))}, {u"blank", u" ", u""}};
  for (const row& r : rows) {
    html::element* p = by_id(pg, r.id);
    ASSERT_TRUE(p && p->first_child());
    p->first_child()->set_chars(tool::wchars(r.text, std::char_traits<char16_t>::length(r.text)), nullptr);
    html::tflow::text_flow* f = flow_of(p);
    ASSERT_TRUE(f);
    EXPECT_EQ(text_of(*f), r.flow_text);
    if (!r.flow_text.empty()) {
      ASSERT_EQ(f->runs.length(), 1);
      EXPECT_EQ(f->runs[0].glyph_count, 1);  // so the paragraph has a line height and a caret
    }
  }
}

TEST_F(GdiTextFlows, AHebrewRunIsStoredInReadingOrder) {
  page_render::page pg("<p id=p style='font-family:Arial'>ab \u05D0\u05D1\u05D2</p>", 300, 100);
  html::tflow::text_flow* f = flow_of(by_id(pg, u"p"));
  ASSERT_TRUE(f);
  ASSERT_EQ(f->runs.length(), 2);
  const html::tflow::text_run& hebrew = f->runs[1];
  EXPECT_EQ(hebrew.first_char, 3);
  EXPECT_EQ((hebrew.script_analysis >> 16) & 0x1F, 1u);  // bidi level 1
  ASSERT_EQ(hebrew.glyph_count, 3);
  // Uniscribe answers the letters in visual order; the flow keeps them in reading order, as the
  // font's own glyphs for alef, bet, gimel.
  auto* font = dynamic_cast<gdi::font*>(hebrew.font.ptr());
  ASSERT_TRUE(font);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(f->glyph_ids[hebrew.first_glyph + i], font->glyph_index(0x05D0 + i)) << i;
    EXPECT_EQ(f->cluster_map[hebrew.first_char + i], i) << i;
    EXPECT_GT(f->advances[hebrew.first_glyph + i], 0) << i;
  }
}

// Where a line may end after each code unit, as the line builder reads it.
std::vector<bool> break_after(const tool::array<uint8_t>& flags) {
  std::vector<bool> out;
  for (uint8_t b : flags) out.push_back(((b >> 2) & 3) != 2);
  return out;
}

TEST_F(GdiTextFlows, BreaksOfAMultiScriptParagraphAgreeWithTheDirectWriteAnalysis) {
  const char* paragraph =
      "<p id=p style='font-family:Arial'>Hello world\u6F22\u5B57\u304B\u306A \u05E9\u05DC\u05D5\u05DD "
      "\u05E2\u05D5\u05DC\u05DD abc\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22 x-y z.</p>";
  std::vector<bool> gdi_breaks, d2d_breaks;
  std::u16string gdi_text, d2d_text;
  {
    page_render::page pg(paragraph, 400, 100);
    html::tflow::text_flow* f = flow_of(by_id(pg, u"p"));
    ASSERT_TRUE(f);
    gdi_text = text_of(*f);
    gdi_breaks = break_after(f->break_flags);
  }
  {
    page_render::use_backend(page_render::backend::direct2d);
    page_render::page pg(paragraph, 400, 100);
    html::tflow::text_flow* f = flow_of(by_id(pg, u"p"));
    ASSERT_TRUE(f);
    d2d_text = text_of(*f);
    d2d_breaks = break_after(f->break_flags);
  }
  ASSERT_EQ(gdi_text, d2d_text);
  ASSERT_EQ(gdi_breaks.size(), d2d_breaks.size());
  // The last code unit ends the paragraph in both.
  for (size_t i = 0; i + 1 < gdi_breaks.size(); ++i) EXPECT_EQ(gdi_breaks[i], d2d_breaks[i]) << "after " << i;
}

// Preformatted text ends a line after every line separator, as the DirectWrite analysis has it
// (the separator is white space too, yet no place a line merely may end).
TEST_F(GdiTextFlows, PreformattedLinesEndAtEveryLineSeparator) {
  const char* separators[] = {"\n", "\u2028", "\u2029", "\u000C"};
  for (const char* sep : separators) {
    std::string paragraph = std::string("<p id=p style='font-family:Arial; white-space:pre'>ab cd") + sep + "ef gh" +
                            sep + "ij</p>";
    std::vector<size_t> musts[2];
    const page_render::backend backends[] = {page_render::backend::gdiplus, page_render::backend::direct2d};
    for (int i = 0; i < 2; ++i) {
      page_render::use_backend(backends[i]);
      page_render::page pg(paragraph, 400, 100);
      html::tflow::text_flow* f = flow_of(by_id(pg, u"p"));
      ASSERT_TRUE(f);
      for (int j = 0; j < f->break_flags.length(); ++j)
        if (((f->break_flags[j] >> 2) & 3) == html::tflow::break_must) musts[i].push_back(size_t(j));
    }
    EXPECT_EQ(musts[0], (std::vector<size_t>{5, 11})) << int(sep[0]);
    EXPECT_EQ(musts[0], musts[1]) << int(sep[0]);
  }
}

// No-break spaces are white space that joins its neighbours: no line may end after one.
TEST_F(GdiTextFlows, NoBreakSpacesHoldTheirNeighboursTogether) {
  const char* texts[] = {"X\u00A0X\u00A0X X", "1\u2007000 m", "a\u202Fb c"};
  for (const char* text : texts) {
    std::string paragraph = std::string("<p id=p style='font-family:Arial'>") + text + "</p>";
    std::vector<bool> breaks[2];
    const page_render::backend backends[] = {page_render::backend::gdiplus, page_render::backend::direct2d};
    for (int i = 0; i < 2; ++i) {
      page_render::use_backend(backends[i]);
      page_render::page pg(paragraph, 400, 100);
      html::tflow::text_flow* f = flow_of(by_id(pg, u"p"));
      ASSERT_TRUE(f);
      breaks[i] = break_after(f->break_flags);
    }
    ASSERT_GT(breaks[0].size(), 2u);
    ASSERT_EQ(breaks[0].size(), breaks[1].size());
    EXPECT_FALSE(breaks[0][1]) << text;  // after the no-break space
    // The last code unit ends the paragraph in both.
    for (size_t i = 0; i + 1 < breaks[0].size(); ++i) EXPECT_EQ(breaks[0][i], breaks[1][i]) << text << " after " << i;
  }
}

TEST(GdiTextAnalysis, ARunWhoseGlyphsOverflowTheRoomIsShapedWithMore) {
  ULONG_PTR token = 0;
  GdiplusStartupInput input;
  ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
  {
    tool::handle<html::tflow::analysis_style> style(new html::tflow::analysis_style());
    style->font_family = tool::ustring(u"Arial");
    style->font = gdi::fonts().create_font(tool::ustring(u"Arial"), 16, 400, false, 1);
    std::u16string word = u"abcdefgh";
    gdi::text_analysis a(gdi::fonts());
    a.first_glyph_room = 2;  // far less than the run needs
    a.append_run(tool::wchars(word.data(), word.size()), style);
    html::tflow::shaped_text out;
    ASSERT_TRUE(a.analyze(out));
    ASSERT_EQ(out.runs.length(), 1);
    EXPECT_EQ(out.runs[0].glyph_count, word.size());
    EXPECT_EQ(out.glyphs.length(), int(word.size()));
    for (float adv : out.advances) EXPECT_GT(adv, 0);
  }
  gdi::fonts().drop_fonts();
  GdiplusShutdown(token);
}

TEST(GdiTextAnalysis, RunsTheFontCannotShowKeepNoGlyphsAndTheRestIsShaped) {
  ULONG_PTR token = 0;
  GdiplusStartupInput input;
  ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
  {
    tool::handle<html::tflow::analysis_style> style(new html::tflow::analysis_style());
    style->font_family = tool::ustring(u"Arial");
    style->font = gdi::fonts().create_font(tool::ustring(u"Arial"), 16, 400, false, 1);
    // A private-use character nobody has between two words: its run keeps no glyphs (the font
    // lacks its script); the words around it are shaped.
    std::u16string text = u"ab \xE000\xE001 cd";
    gdi::text_analysis a(gdi::fonts());
    a.append_run(tool::wchars(text.data(), text.size()), style);
    html::tflow::shaped_text out;
    ASSERT_TRUE(a.analyze(out));
    uint32_t shaped = 0;
    for (const auto& r : out.runs) shaped += r.glyph_count;
    EXPECT_GE(shaped, 5u);
    EXPECT_EQ(out.chars.length(), int(text.size()));
  }
  gdi::fonts().drop_fonts();
  GdiplusShutdown(token);
}

TEST_F(GdiTextFlows, AMixedParagraphPaintsItsGlyphs) {
  page_render::picture out;
  ASSERT_TRUE(page_render::render(
      "<p style='font:20px Arial;margin:0'>Abc \u05D0\u05D1\u05D2 \u6F22\u5B57</p>", 200, 40, out, std::getenv("GDI_TEXT_PNG")));
  // Dark pixels in the thirds of the text: the Latin word, the Hebrew one and the ideographs.
  auto dark_in = [&](int x0, int x1) {
    int n = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = x0; x < x1; ++x) n += (out.pixels[size_t(y * out.width + x)] & 0xFF) < 128;
    return n;
  };
  EXPECT_GT(dark_in(0, 35), 20);
  EXPECT_GT(dark_in(40, 75), 20);
  EXPECT_GT(dark_in(80, 130), 20);
}

}  // namespace
