// The GDI backend's fonts: family resolution with the GDI generic table, the pool's key, the
// realization into an HFONT and a GDI+ font with whole-pixel metrics and UTF-16 ranges, the
// fallback for characters a font lacks, dropping, and bad requests.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>
#include <limits>

#include "backends/gdiplus/font.h"
#include "sys/gdiplus/gdiplus.h"

namespace {

struct GdiFonts : ::testing::Test {
  ULONG_PTR token = 0;
  void SetUp() override {
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
  }
  void TearDown() override {
    gdi::fonts().drop_fonts();
    GdiplusShutdown(token);
  }
  static std::u16string text(const tool::ustring& s) { return std::u16string(s.c_str(), s.length()); }
};

TEST_F(GdiFonts, FamilyListsResolveWithTheGdiTable) {
  gdi::font_service& s = gdi::fonts();
  struct row {
    const char16_t* list;
    const char16_t* resolved;
  } rows[] = {
      {u"SANS-SERIF", u"segoe ui"},
      {u"  Arial ; serif ", u"Arial"},
      {u"No Such Face, serif", u"times new roman"},  // given without asking whether it exists
      {u"monospace", u"consolas"},
      {u"No Such Face", u"Segoe UI"},  // the system font
      {u"", u"Segoe UI"},
  };
  for (const row& r : rows) EXPECT_EQ(text(s.resolve_font_family(tool::ustring(r.list))), r.resolved) << text(tool::ustring(r.list)).size();
  EXPECT_EQ(text(s.resolve_font_family(tool::ustring(u"system-ui"))), text(s.system_font_name()));
  EXPECT_EQ(text(s.resolve_font_family(tool::ustring(u"system"))), text(s.system_font_name()));
}

TEST_F(GdiFonts, RealizedFontsHaveHandlesMetricsAndRanges) {
  gdi::font_service& s = gdi::fonts();
  tool::handle<gool::font> a = s.create_font(tool::ustring(u"Arial"), 16, 400, false, 1);
  tool::handle<gool::font> same = s.create_font(tool::ustring(u"Arial"), 16, 400, false, 1);
  tool::handle<gool::font> other_case = s.create_font(tool::ustring(u"arial"), 16, 400, false, 1);
  EXPECT_EQ(a.ptr(), same.ptr());
  EXPECT_NE(a.ptr(), other_case.ptr());  // the key is case-sensitive
  auto* f = dynamic_cast<gdi::font*>(a.ptr());
  ASSERT_TRUE(f);
  EXPECT_NE(f->hfont, nullptr);
  ASSERT_NE(f->gp_font, nullptr);
  // Liberation Sans at 16 px: a line of 18.4 px and a cell ascent of 14.5 px.
  EXPECT_EQ(f->ascent, 14);
  EXPECT_EQ(f->descent, 5);
  EXPECT_EQ(f->x_height, 9);
  EXPECT_NEAR(f->design_scale, 16.0f / 2048, 1e-6);
  ASSERT_GT(f->unicode_ranges.length(), 1);
  for (int i = 1; i < f->unicode_ranges.length(); ++i)
    EXPECT_LT(f->unicode_ranges[i - 1] & 0xFFFF, f->unicode_ranges[i] & 0xFFFF);
  struct row {
    uint32_t cp;
    bool has;
  } rows[] = {{u'A', true}, {0x05D0, true}, {0x6F22, false}, {0x1F600, false}, {0x0, false}};
  for (const row& r : rows) EXPECT_EQ(f->has_glyph(r.cp), r.has) << r.cp;
  EXPECT_NE(f->glyph_index(u'A'), 0);
  EXPECT_EQ(f->glyph_index(0x6F22), 0);

  // Dropped fonts let go of their handles and come back on their next realization.
  s.drop_fonts();
  EXPECT_EQ(f->hfont, nullptr);
  EXPECT_EQ(f->gp_font, nullptr);
  EXPECT_FALSE(f->has_glyph(u'A'));
  EXPECT_TRUE(s.realize_font(f));
  EXPECT_TRUE(f->has_glyph(u'A'));
}

TEST_F(GdiFonts, FallbackFindsAFontWithTheCharacter) {
  gdi::font_service& s = gdi::fonts();
  tool::handle<gool::font> base = s.create_font(tool::ustring(u"Arial"), 20, 700, false, 1);
  tool::handle<gool::font> out;
  ASSERT_TRUE(s.fallback_font(out, tool::ustring(u"Arial"), base, tool::ustring(), 0, 0x6F22));
  ASSERT_TRUE(out);
  EXPECT_NE(out.ptr(), base.ptr());
  EXPECT_TRUE(out->has_glyph(0x6F22));
  EXPECT_EQ(out->size, 20);  // the base font's values
  EXPECT_EQ(out->weight, 700);
  // Nobody has a private-use character: the base font stays.
  ASSERT_TRUE(s.fallback_font(out, tool::ustring(u"Arial"), base, tool::ustring(), 0, 0xF8FF));
  EXPECT_EQ(out.ptr(), base.ptr());
  EXPECT_FALSE(s.fallback_font(out, tool::ustring(u"Arial"), nullptr, tool::ustring(), 0, 0x6F22));
}

TEST_F(GdiFonts, BadSizesMakeUnrealizedFontsThatAnswerNothing) {
  gdi::font_service& s = gdi::fonts();
  // A size that rounds to no pixels at all would ask GDI for its default height instead.
  for (float size : {std::numeric_limits<float>::quiet_NaN(), -4.0f, 1e9f, std::numeric_limits<float>::infinity(),
                     0.0f, 0.4f}) {
    tool::handle<gool::font> f = s.create_font(tool::ustring(u"Arial"), size, 400, false, 1);
    ASSERT_TRUE(f);
    auto* g = dynamic_cast<gdi::font*>(f.ptr());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->gp_font, nullptr) << size;
    EXPECT_FALSE(f->has_glyph(u'A'));
    EXPECT_EQ(f->glyph_index(u'A'), 0);
    EXPECT_EQ(f->ascent, 0);
  }
}

TEST_F(GdiFonts, StyleSheetFontsRegisterOnceAndRefuseWhatIsNoFont) {
  gdi::font_service& s = gdi::fonts();
  std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
  std::vector<uint8_t> mono((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GT(mono.size(), 10000u);
  tool::bytes bytes(mono.data(), mono.size());
  std::vector<uint8_t> junk(2048, 0x41);
  EXPECT_FALSE(s.add_memory_font(tool::ustring(u"Junk Probe"), 400, false, tool::bytes(junk.data(), junk.size())));
  EXPECT_FALSE(s.add_memory_font(tool::ustring(u""), 400, false, bytes));
  EXPECT_FALSE(s.add_memory_font(tool::ustring(u"Empty Probe"), 400, false, tool::bytes()));
  EXPECT_EQ(text(s.resolve_font_family(tool::ustring(u"Junk Probe"))), text(s.system_font_name()));

  ASSERT_TRUE(s.add_memory_font(tool::ustring(u"Mono Probe"), 400, false, bytes));
  EXPECT_TRUE(s.add_memory_font(tool::ustring(u"MONO PROBE"), 400, false, bytes));  // known already
  EXPECT_EQ(text(s.resolve_font_family(tool::ustring(u"No Such Face, Mono Probe, Arial"))), u"Mono Probe");
  // The family name is the style sheet's; the font is the file's, in the weight asked for.
  tool::handle<gool::font> f = s.create_font(tool::ustring(u"Mono Probe"), 16, 700, false, 1);
  auto* g = dynamic_cast<gdi::font*>(f.ptr());
  ASSERT_TRUE(g && g->hfont);
  LOGFONTW logical{};
  ASSERT_EQ(GetObjectW(g->hfont, sizeof logical, &logical), int(sizeof logical));
  EXPECT_EQ(std::u16string(logical.lfFaceName), u"DejaVu Sans Mono");
  EXPECT_EQ(logical.lfWeight, 700);
}

}  // namespace
