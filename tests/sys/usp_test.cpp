// Uniscribe over the layer: items by script and bidi level, break attributes that agree with the
// DirectWrite analyzer, shaping with the device context's font (room, visual order, fonts lacking
// the script), placement, digit substitution, and bad input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sys/dwrite/text_analyzer.h"
#include "sys/gdi/gdi.h"
#include "sys/usp/usp10.h"

namespace {

// Unpacks the tag with the highest byte first, so 0x4C61746E reads as "Latn" and can be compared
// with the plain text in the tables below.
std::string tag_of(WORD script) {
  uint32_t t = sys::dwrite::script_tag(script);
  return {char(t >> 24), char(t >> 16), char(t >> 8), char(t)};
}

// A memory device context with a font of the shipped configuration selected.
struct font_dc {
  // Declared before the font, so it exists first; the constructor's body needs both to select one
  // into the other.
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font;
  // The height is passed negated because GDI takes a negative height as the em size and a positive
  // one as the cell height, so px = 20 means a 20 pixel em.
  explicit font_dc(const char16_t* face, int px = 20)
      : font(CreateFontW(-px, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, face)) {
    SelectObject(dc, font);
  }
  ~font_dc() {
    // The device context goes first: a font must not be deleted while it is still selected into
    // one.
    DeleteDC(dc);
    DeleteObject(font);
  }
};

TEST(Uniscribe, ItemsFollowScriptsAndBidiLevels) {
  struct item {
    // Index of the item's first UTF-16 unit. In "abc " plus Hebrew the space stays with the Latin
    // item, so the Hebrew one starts at 4.
    int at;
    const char* script;
    // Bidi embedding level; odd levels run right to left.
    int level;
  };
  struct row {
    std::u16string text;
    bool rtl_paragraph;
    std::vector<item> items;
  } rows[] = {
      {u"abc \u05E9\u05DC\u05D5\u05DD", false, {{0, "Latn", 0}, {4, "Hebr", 1}}},
      {u"\u05E9\u05DC\u05D5\u05DD abc", true, {{0, "Hebr", 1}, {5, "Latn", 2}}},
      {u"ab\u6F22\u5B57cd", false, {{0, "Latn", 0}, {2, "Hani", 0}, {4, "Latn", 0}}},
      {u"x", false, {{0, "Latn", 0}}},
  };
  for (const row& r : rows) {
    SCRIPT_CONTROL control{};
    SCRIPT_STATE state{};
    // The level handed in is the paragraph's own. With 1, Hebrew sits at level 1 and Latin inside
    // it has to rise to the next even level, 2.
    state.uBidiLevel = r.rtl_paragraph ? 1 : 0;
    // At worst each unit is an item of its own, and one entry more is needed for the closing item.
    std::vector<SCRIPT_ITEM> items(r.text.size() + 1);
    int count = 0;
    ASSERT_EQ(ScriptItemize(r.text.data(), int(r.text.size()), int(items.size()), &control, &state, items.data(),
                            &count),
              S_OK);
    // Fatal on a mismatch, since the loop below indexes the expected items by the returned count.
    ASSERT_EQ(count, int(r.items.size())) << int(r.text[0]);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(items[i].iCharPos, r.items[i].at);
      EXPECT_EQ(tag_of(items[i].a.eScript), r.items[i].script) << i;
      EXPECT_EQ(int(items[i].a.s.uBidiLevel), r.items[i].level) << i;
      // The direction flag has to match the level's parity: Latin at level 2 in a right-to-left
      // paragraph is still left to right.
      EXPECT_EQ(int(items[i].a.fRTL), r.items[i].level & 1) << i;
    }
    EXPECT_EQ(items[count].iCharPos, int(r.text.size()));  // the closing item
  }
}

TEST(Uniscribe, ItemizeRefusesBadInput) {
  std::u16string t = u"ab\u6F22";
  SCRIPT_ITEM items[4];
  int count = 7;
  EXPECT_EQ(ScriptItemize(t.data(), 0, 4, nullptr, nullptr, items, &count), E_INVALIDARG);
  EXPECT_EQ(ScriptItemize(nullptr, 3, 4, nullptr, nullptr, items, &count), E_INVALIDARG);
  // Room for a single entry is an invalid argument rather than a shortage, because even one item
  // needs a second entry to close it.
  EXPECT_EQ(ScriptItemize(t.data(), 3, 1, nullptr, nullptr, items, &count), E_INVALIDARG);
  // Two items need three entries.
  EXPECT_EQ(ScriptItemize(t.data(), 3, 2, nullptr, nullptr, items, &count), E_OUTOFMEMORY);
  EXPECT_EQ(ScriptItemize(t.data(), 3, 3, nullptr, nullptr, items, &count), S_OK);
  EXPECT_EQ(count, 2);
}

// What the DirectWrite analyzer reports, collected per code unit.
struct break_sink final : IDWriteTextAnalysisSource, IDWriteTextAnalysisSink {
  std::u16string text;
  std::vector<DWRITE_LINE_BREAKPOINT> breaks;
  HRESULT WINAPI QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The object lives on the test's stack, so the reference counts are constant and nothing is ever
  // deleted through them.
  ULONG WINAPI AddRef() override { return 1; }
  ULONG WINAPI Release() override { return 1; }
  // Hands out the rest of the text as one run; a position at or past the end gets null and a
  // length of 0, which tells the analyzer that the text is over.
  HRESULT WINAPI GetTextAtPosition(UINT32 p, const WCHAR** t, UINT32* n) override {
    *t = p < text.size() ? text.data() + p : nullptr;
    *n = p < text.size() ? UINT32(text.size() - p) : 0;
    return S_OK;
  }
  HRESULT WINAPI GetTextBeforePosition(UINT32, const WCHAR** t, UINT32* n) override {
    *t = nullptr, *n = 0;
    return S_OK;
  }
  DWRITE_READING_DIRECTION WINAPI GetParagraphReadingDirection() override {
    return DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
  }
  HRESULT WINAPI GetLocaleName(UINT32, UINT32* n, const WCHAR** name) override {
    *name = u"", *n = UINT32(text.size());
    return S_OK;
  }
  HRESULT WINAPI GetNumberSubstitution(UINT32, UINT32* n, IDWriteNumberSubstitution** s) override {
    *s = nullptr, *n = UINT32(text.size());
    return S_OK;
  }
  HRESULT WINAPI SetScriptAnalysis(UINT32, UINT32, const DWRITE_SCRIPT_ANALYSIS*) override { return S_OK; }
  // Replaces the whole vector and ignores the position, so it holds only if the analyzer reports
  // the full range in one call. The test's size check fails if the range comes in pieces.
  HRESULT WINAPI SetLineBreakpoints(UINT32, UINT32 n, const DWRITE_LINE_BREAKPOINT* b) override {
    breaks.assign(b, b + n);
    return S_OK;
  }
  HRESULT WINAPI SetBidiLevel(UINT32, UINT32, uint8_t, uint8_t) override { return S_OK; }
  HRESULT WINAPI SetNumberSubstitution(UINT32, UINT32, IDWriteNumberSubstitution*) override { return S_OK; }
};

TEST(Uniscribe, BreaksOfEachItemAgreeWithTheWholeParagraphsAnalysis) {
  // Both texts mix scripts, so many breaks fall exactly on item borders, where an item read on its
  // own could differ from the paragraph.
  const std::u16string texts[] = {
      u"Hello world \u6F22\u5B57\u304B\u306A \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD end.",
      u"abc\u6F22\u5B57def\u3002\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22 x-y",
  };
  for (const std::u16string& text : texts) {
    break_sink whole;
    whole.text = text;
    IDWriteTextAnalyzer* analyzer = sys::dwrite::make_text_analyzer();
    ASSERT_EQ(analyzer->AnalyzeLineBreakpoints(&whole, 0, UINT32(text.size()), &whole), S_OK);
    analyzer->Release();
    // The comparison below indexes this by text position, so there must be one entry for each
    // unit.
    ASSERT_EQ(whole.breaks.size(), text.size());

    std::vector<SCRIPT_ITEM> items(text.size() + 1);
    int count = 0;
    // Null control and state give the default left-to-right paragraph, the same direction the sink
    // reports to the analyzer.
    ASSERT_EQ(ScriptItemize(text.data(), int(text.size()), int(items.size()), nullptr, nullptr, items.data(),
                            &count),
              S_OK);
    ASSERT_GT(count, 2);
    for (int i = 0; i < count; ++i) {
      // The closing item makes items[i + 1] valid for the last item too, where it gives the end of
      // the text.
      int from = items[i].iCharPos, to = items[i + 1].iCharPos;
      std::vector<SCRIPT_LOGATTR> attrs(size_t(to - from));
      // The pointer goes into the paragraph that was itemised, not to a copy, and comes with the
      // item's own analysis; the next test covers text without that context.
      ASSERT_EQ(ScriptBreak(text.data() + from, to - from, &items[i].a, attrs.data()), S_OK);
      for (int j = from; j < to; ++j) {
        // Both sides describe the break before the unit. Only an optional break counts here; a
        // mandatory one would read as false.
        bool may = whole.breaks[size_t(j)].breakConditionBefore == DWRITE_BREAK_CONDITION_CAN_BREAK;
        EXPECT_EQ(bool(attrs[size_t(j - from)].fSoftBreak), may) << "at " << j;
        EXPECT_EQ(bool(attrs[size_t(j - from)].fWhiteSpace), bool(whole.breaks[size_t(j)].isWhitespace)) << j;
      }
    }
  }
}

TEST(Uniscribe, AnItemOfNoKnownParagraphIsReadAfterAWord) {
  // A copy of the item, not inside the itemised paragraph: a break before an ideograph after a
  // word, none before a letter.
  std::u16string han = u"\u6F22\u5B57", latin = u"ab";
  SCRIPT_LOGATTR attrs[2];
  ASSERT_EQ(ScriptBreak(han.data(), 2, nullptr, attrs), S_OK);
  EXPECT_TRUE(attrs[0].fSoftBreak);
  EXPECT_TRUE(attrs[1].fSoftBreak);
  ASSERT_EQ(ScriptBreak(latin.data(), 2, nullptr, attrs), S_OK);
  EXPECT_FALSE(attrs[0].fSoftBreak);
  EXPECT_TRUE(attrs[0].fCharStop);
  // An empty run is refused, just as ScriptItemize refuses an empty text.
  EXPECT_EQ(ScriptBreak(latin.data(), 0, nullptr, attrs), E_INVALIDARG);
}

TEST(Uniscribe, ShapeAndPlaceWithTheSelectedFont) {
  font_dc f(u"DejaVu Sans");
  // Has to start null; the calls below share it, and it is freed before the test ends.
  SCRIPT_CACHE cache = nullptr;
  std::u16string hebrew = u"\u05D0\u05D1\u05D2";
  SCRIPT_ITEM items[3];
  int count = 0;
  ASSERT_EQ(ScriptItemize(hebrew.data(), 3, 3, nullptr, nullptr, items, &count), S_OK);
  ASSERT_EQ(count, 1);
  // A copy, because ScriptShape takes the analysis by non-const pointer and may change it.
  SCRIPT_ANALYSIS rtl = items[0].a;
  ASSERT_TRUE(rtl.fRTL);
  WORD glyphs[8], clusters[3];
  SCRIPT_VISATTR visual[8];
  int n = 0;
  ASSERT_EQ(ScriptShape(f.dc, &cache, hebrew.data(), 3, 8, &rtl, glyphs, clusters, visual, &n), S_OK);
  ASSERT_EQ(n, 3);
  // Visual order: the first letter's glyph comes last.
  WORD alef = 0;
  GetGlyphIndicesW(f.dc, hebrew.data(), 1, &alef, 0);
  // Glyph 0 is the missing glyph; without this check the next comparison could pass with a font
  // that lacks the letter.
  ASSERT_NE(alef, 0);
  EXPECT_EQ(glyphs[2], alef);
  // Clusters are indexed by character and hold glyph positions, so in a right-to-left run they
  // fall: character 0 maps to glyph 2 and character 2 to glyph 0.
  EXPECT_EQ(clusters[0], 2);
  EXPECT_EQ(clusters[2], 0);
  int advances[8];
  GOFFSET offsets[8];
  ABC abc{};
  // Placement takes the glyphs and visual attributes just as shaping left them, with the same
  // analysis, so it can only follow a successful ScriptShape.
  ASSERT_EQ(ScriptPlace(f.dc, &cache, glyphs, n, visual, &rtl, advances, offsets, &abc), S_OK);
  int sum = 0;
  for (int i = 0; i < n; ++i) {
    // Loose bounds for a 20 pixel em: they catch zero widths and full-em advances without tying
    // the test to exact metrics.
    EXPECT_GT(advances[i], 5);
    EXPECT_LT(advances[i], 20);
    sum += advances[i];
  }
  // The B width is expected to carry the run's whole advance, with nothing split off into A or C.
  EXPECT_EQ(abc.abcB, UINT(sum));

  // Too little room: E_OUTOFMEMORY, as the caller grows the room and shapes again.
  SCRIPT_ANALYSIS ltr{};
  std::u16string word = u"office";
  // Two glyphs are too few even if the font joins "ffi" into one, which would still leave four.
  EXPECT_EQ(ScriptShape(f.dc, &cache, word.data(), 6, 2, &ltr, glyphs, clusters, visual, &n), E_OUTOFMEMORY);
  // Freeing also clears the handle, which the next call relies on: with a filled cache, shaping
  // may not need a device context at all.
  EXPECT_EQ(ScriptFreeCache(&cache), S_OK);
  EXPECT_EQ(cache, nullptr);
  // No cache and no device context: the caller must give one.
  EXPECT_EQ(ScriptShape(nullptr, &cache, word.data(), 6, 8, &ltr, glyphs, clusters, visual, &n), HRESULT(0x8000000A));
  EXPECT_EQ(ScriptShape(f.dc, &cache, word.data(), 0, 8, &ltr, glyphs, clusters, visual, &n), E_INVALIDARG);
  ScriptFreeCache(&cache);
}

TEST(Uniscribe, AFontWithoutTheScriptSaysSo) {
  font_dc latin(u"Liberation Sans");
  std::u16string han = u"\u6F22\u5B57";
  SCRIPT_ANALYSIS a{};
  a.eScript = 17;  // whatever the item says; the font has none of the characters
  WORD glyphs[8], clusters[2];
  SCRIPT_VISATTR visual[8];
  // Starts nonzero so that the check for 0 proves the failed call wrote the count.
  int n = 5;
  SCRIPT_CACHE cache = nullptr;
  EXPECT_EQ(ScriptShape(latin.dc, &cache, han.data(), 2, 8, &a, glyphs, clusters, visual, &n),
            USP_E_SCRIPT_NOT_IN_FONT);
  EXPECT_EQ(n, 0);
  // Spaces and controls alone do not count.
  std::u16string blank = u"  ";
  // Same font and same script number as the refused call, so only the characters make the
  // difference.
  EXPECT_EQ(ScriptShape(latin.dc, &cache, blank.data(), 2, 8, &a, glyphs, clusters, visual, &n), S_OK);
  ScriptFreeCache(&cache);
}

TEST(Uniscribe, DigitSubstitutionFollowsTheRecord) {
  struct row {
    DWORD kind;
    // Unknown kinds, such as 9, are refused and must leave both flags at zero.
    HRESULT result;
    int substitute;
    int context;
  } rows[] = {{SCRIPT_DIGITSUBSTITUTE_NONE, S_OK, 0, 0},
              {SCRIPT_DIGITSUBSTITUTE_NATIONAL, S_OK, 1, 0},
              {SCRIPT_DIGITSUBSTITUTE_TRADITIONAL, S_OK, 1, 0},
              {SCRIPT_DIGITSUBSTITUTE_CONTEXT, S_OK, 1, 1},
              {9, E_INVALIDARG, 0, 0}};
  for (const row& r : rows) {
    SCRIPT_DIGITSUBSTITUTE d{};
    // Both languages are the same in each row, so only the kind can change the outcome.
    d.NationalDigitLanguage = 0x01;
    d.TraditionalDigitLanguage = 0x01;
    d.DigitSubstitute = r.kind;
    // Made afresh for each row, so that flags set by one kind cannot carry over to the next.
    SCRIPT_CONTROL c{};
    SCRIPT_STATE s{};
    EXPECT_EQ(ScriptApplyDigitSubstitution(&d, &c, &s), r.result) << r.kind;
    EXPECT_EQ(int(s.fDigitSubstitute), r.substitute) << r.kind;
    EXPECT_EQ(int(c.fContextDigits), r.context) << r.kind;
  }
  SCRIPT_CONTROL c{};
  SCRIPT_STATE s{};
  EXPECT_EQ(ScriptApplyDigitSubstitution(nullptr, &c, &s), S_OK);  // the user's settings: none
  EXPECT_EQ(int(s.fDigitSubstitute), 0);
  // The control is required even when the record is null.
  EXPECT_EQ(ScriptApplyDigitSubstitution(nullptr, nullptr, &s), E_INVALIDARG);
}

}  // namespace
