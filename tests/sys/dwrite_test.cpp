// The DirectWrite family over the shipped font configuration: family names, matching, metrics,
// characters, analysis (scripts, bidi levels, breaks), shaping, outlines and the memory target.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "sys/d2d/d2d1.h"
#include "sys/dwrite/dwrite.h"
#include "sys/dwrite/font_store.h"
#include "sys/dwrite/text_analyzer.h"
#include "sys/fail.h"
#include "support/pixel_match.h"

namespace {

using sys::com_ptr;

// The factory comes back as an IUnknown pointer. Asking for IID_IDWriteFactory is what makes the
// static_cast valid, so the two must change together.
com_ptr<IDWriteFactory> make_factory() {
  com_ptr<IUnknown> unknown;
  EXPECT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory, unknown.put()), S_OK);
  return com_ptr<IDWriteFactory>(static_cast<IDWriteFactory*>(unknown.get()));
}

// The factory is made by its member initialiser, so it exists by the time SetUp asks it for the
// collection. Each test gets its own fixture object.
struct fonts : ::testing::Test {
  com_ptr<IDWriteFactory> factory = make_factory();
  com_ptr<IDWriteFontCollection> system;
  void SetUp() override { ASSERT_EQ(factory->GetSystemFontCollection(system.put(), FALSE), S_OK); }

  // Goes from name to family index to family to the closest font, with the stretch fixed at
  // normal. An unknown family gives an empty pointer, not a test failure, so callers assert on the
  // result where they need it.
  com_ptr<IDWriteFont> font(const char16_t* family, DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL,
                            DWRITE_FONT_STYLE style = DWRITE_FONT_STYLE_NORMAL) {
    UINT32 index = 0;
    BOOL exists = FALSE;
    com_ptr<IDWriteFontFamily> fam;
    com_ptr<IDWriteFont> f;
    EXPECT_EQ(system->FindFamilyName(family, &index, &exists), S_OK);
    if (!exists || FAILED(system->GetFontFamily(index, fam.put()))) return f;
    fam->GetFirstMatchingFont(weight, DWRITE_FONT_STRETCH_NORMAL, style, f.put());
    return f;
  }
  // Uses the normal weight and style, and passes on the empty pointer when the family is unknown.
  com_ptr<IDWriteFontFace> face(const char16_t* family) {
    com_ptr<IDWriteFontFace> ff;
    if (auto f = font(family)) f->CreateFontFace(ff.put());
    return ff;
  }
};

// Lookup ignores case and knows localized names, as the Chinese name of Microsoft YaHei shows. A
// name that is not there, even the empty one, is a successful call that answers FALSE.
TEST_F(fonts, windows_family_names_exist_through_the_shipped_configuration) {
  struct row {
    const char16_t* name;
    bool exists;
  } rows[] = {{u"Segoe UI", true},
              {u"SEGOE UI", true},
              {u"Arial", true},
              {u"Tahoma", true},
              {u"Verdana", true},
              {u"Courier New", true},
              {u"Times New Roman", true},
              {u"Microsoft YaHei", true},
              {u"微软雅黑", true},
              {u"Meiryo UI", true},
              {u"Malgun Gothic", true},
              {u"Miriam", true},
              {u"Segoe UI Emoji", true},
              {u"DejaVu Sans", true},
              {u"Vladimir Script", false},
              {u"Comic Sans MS", false},
              {u"", false}};
  for (const row& r : rows) {
    UINT32 index = 7;
    // 2 is neither TRUE nor FALSE and converts to true, so a call that left it unwritten fails the
    // rows that expect false.
    BOOL exists = 2;
    EXPECT_EQ(system->FindFamilyName(r.name, &index, &exists), S_OK);
    // The first code unit is printed as a number to tell the rows apart; it is 0 for the empty
    // name.
    EXPECT_EQ(bool(exists), r.exists) << int(r.name[0]);
  }
}

// The names pages use most stand for the fonts that keep their metrics (a page asking for Times
// gets a serif, not the fallback sans), and the generic names exist too.
TEST_F(fonts, common_page_names_map_to_their_metric_twins) {
  struct row {
    const char16_t* name;
    const char16_t* twin;
  } rows[] = {{u"Times", u"Liberation Serif"},
              {u"Tinos", u"Liberation Serif"},
              {u"Times New Roman", u"Liberation Serif"},
              {u"Courier", u"Liberation Mono"},
              {u"Cousine", u"Liberation Mono"},
              {u"Helvetica", u"Liberation Sans"},
              {u"Arimo", u"Liberation Sans"},
              {u"serif", u"Liberation Serif"},
              {u"sans-serif", u"DejaVu Sans"},
              {u"monospace", u"DejaVu Sans Mono"}};
  for (const row& r : rows) {
    com_ptr<IDWriteFontFace> a = face(r.name), b = face(r.twin);
    ASSERT_TRUE(a && b) << int(r.name[0]);
    // The interface pointers come from separate CreateFontFace calls, so the comparison is between
    // the faces underneath. Equality means both names reach the very same font, not just a similar
    // one.
    EXPECT_EQ(sys::dwrite::face_of(a.get()), sys::dwrite::face_of(b.get())) << int(r.name[0]) << int(r.name[1]);
  }
}

// The bold italic request must find a real font of that weight and style, since both are read back
// from the match and not from the request.
TEST_F(fonts, matching_picks_weight_and_style) {
  auto bold = font(u"Arial", DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STYLE_ITALIC);
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->GetWeight(), DWRITE_FONT_WEIGHT_BOLD);
  EXPECT_EQ(bold->GetStyle(), DWRITE_FONT_STYLE_ITALIC);
  auto regular = font(u"Segoe UI");
  ASSERT_TRUE(regular);
  EXPECT_EQ(regular->GetWeight(), DWRITE_FONT_WEIGHT_NORMAL);
  EXPECT_EQ(regular->GetStretch(), DWRITE_FONT_STRETCH_NORMAL);
  EXPECT_EQ(regular->GetStyle(), DWRITE_FONT_STYLE_NORMAL);
}

TEST_F(fonts, metrics_come_from_the_font_tables) {
  // Liberation Sans keeps Arial's vertical metrics; the colour emoji font has bitmaps only, its
  // units still those of its head table (else its lines come out twice as tall).
  const struct {
    const char16_t* family;
    UINT16 upem, ascent, descent;
  } cases[] = {{u"Arial", 2048, 1854, 434}, {u"Segoe UI Emoji", 2048, 1900, 500}};
  // Values are in design units. For Arial, ascent plus descent is 1854 + 434 = 2288 of 2048 units,
  // so a line at 16 pixels is about 17.9 pixels tall.
  for (const auto& c : cases) {
    auto f = font(c.family);
    ASSERT_TRUE(f);
    DWRITE_FONT_METRICS m{};
    f->GetMetrics(&m);
    EXPECT_EQ(m.designUnitsPerEm, c.upem);
    EXPECT_EQ(m.ascent, c.ascent);
    EXPECT_EQ(m.descent, c.descent);
  }
  DWRITE_FONT_METRICS m{};
  font(u"Arial")->GetMetrics(&m);
  // The bounds are 0.44 and 0.59 em: enough to catch a missing or wrongly scaled x-height without
  // fixing its exact value.
  EXPECT_GT(m.xHeight, 900);
  EXPECT_LT(m.xHeight, 1200);
}

// The answer is about this font alone, without fallback: Arial says no to U+4E2D although another
// family in the table has it. 0x110000 is one past the last code point and gets a plain FALSE, not
// an error.
TEST_F(fonts, has_character_follows_the_character_set) {
  struct row {
    const char16_t* family;
    UINT32 cp;
    bool has;
  } rows[] = {{u"Arial", 'A', true},
              {u"Arial", 0x4E2D, false},
              {u"Microsoft YaHei", 0x4E2D, true},
              {u"Miriam", 0x05D0, true},
              {u"Segoe UI Emoji", 0x1F600, true},
              {u"Segoe UI", 0x1F980, false},
              {u"Malgun Gothic", 0xD55C, true},
              {u"Arial", 0x110000, false}};
  for (const row& r : rows) {
    auto f = font(r.family);
    ASSERT_TRUE(f);
    BOOL has = 2;
    EXPECT_EQ(f->HasCharacter(r.cp, &has), S_OK);
    EXPECT_EQ(bool(has), r.has) << r.cp;
  }
}

TEST_F(fonts, family_names_answer_en_us) {
  UINT32 index = 0;
  BOOL exists = FALSE;
  ASSERT_EQ(system->FindFamilyName(u"Arial", &index, &exists), S_OK);
  com_ptr<IDWriteFontFamily> fam;
  ASSERT_EQ(system->GetFontFamily(index, fam.put()), S_OK);
  com_ptr<IDWriteLocalizedStrings> names;
  ASSERT_EQ(fam->GetFamilyNames(names.put()), S_OK);
  // The index starts away from 0, so the GetString below depends on FindLocaleName having written
  // it.
  UINT32 i = 9;
  ASSERT_EQ(names->FindLocaleName(u"en-US", &i, &exists), S_OK);
  EXPECT_TRUE(exists);
  WCHAR buffer[255];
  ASSERT_EQ(names->GetString(i, buffer, 255), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"Arial");
  // "Arial" needs six units with its terminator, so a buffer of three is refused.
  EXPECT_EQ(names->GetString(i, buffer, 3), E_NOT_SUFFICIENT_BUFFER);
  // Valid indexes end at the count minus one, which makes the count itself the first bad one.
  EXPECT_EQ(system->GetFontFamily(system->GetFontFamilyCount(), fam.put()), E_INVALIDARG);
}

TEST_F(fonts, unicode_ranges_cover_the_characters) {
  auto arial = font(u"Arial");
  com_ptr<IDWriteFont1> f1;
  ASSERT_EQ(arial->QueryInterface(IID_IDWriteFont1, reinterpret_cast<void**>(f1.put())), S_OK);
  std::vector<DWRITE_UNICODE_RANGE> ranges(1000);
  UINT32 n = 0;
  ASSERT_EQ(f1->GetUnicodeRanges(1000, ranges.data(), &n), S_OK);
  // More than one range is also what makes the last call of this test meaningful, as it offers
  // room for just one.
  ASSERT_GT(n, 1u);
  bool has_a = false;
  // Both ends of a range are inclusive.
  for (UINT32 i = 0; i < n; ++i) has_a |= ranges[i].first <= 'a' && 'a' <= ranges[i].last;
  EXPECT_TRUE(has_a);
  EXPECT_EQ(f1->GetUnicodeRanges(1, ranges.data(), &n), E_NOT_SUFFICIENT_BUFFER);
}

// After fail_next names an entry point, the next call to it must return E_FAIL. The collection
// pointer must also stay empty, so a caller cannot go on with half a result.
TEST_F(fonts, injected_failures_reach_the_caller) {
  sys::fail_next("GetSystemFontCollection", 0);
  com_ptr<IDWriteFontCollection> c;
  EXPECT_EQ(factory->GetSystemFontCollection(c.put(), FALSE), E_FAIL);
  EXPECT_FALSE(c);
  sys::fail_next("DWriteCreateFactory", 0);
  com_ptr<IUnknown> f;
  EXPECT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory, f.put()), E_FAIL);
}

// The analysis source and sink of the tests: the text and what the analyzer reports per code unit.
struct recorder final : sys::com_object<IDWriteTextAnalysisSource> {
  std::u16string text;
  bool rtl = false;
  // These three hold one entry per UTF-16 code unit of text, so a surrogate pair has two entries.
  std::vector<DWRITE_SCRIPT_ANALYSIS> scripts;
  std::vector<uint8_t> levels;
  std::vector<DWRITE_LINE_BREAKPOINT> breaks;
  // A separate object that writes into the recorder through r. The at() calls throw if the
  // analyzer reports a position past the end of the text, instead of writing outside the vectors.
  struct sink_part final : sys::com_object<IDWriteTextAnalysisSink> {
    recorder* r = nullptr;
    bool answers(REFIID) const override { return false; }
    HRESULT WINAPI SetScriptAnalysis(UINT32 p, UINT32 l, const DWRITE_SCRIPT_ANALYSIS* a) override {
      for (UINT32 i = p; i < p + l; ++i) r->scripts.at(i) = *a;
      return S_OK;
    }
    // Breakpoints come as an array with one entry per unit, indexed from 0 at position p. Scripts
    // and levels come as a single value that holds for the whole run.
    HRESULT WINAPI SetLineBreakpoints(UINT32 p, UINT32 l, const DWRITE_LINE_BREAKPOINT* b) override {
      for (UINT32 i = 0; i < l; ++i) r->breaks.at(p + i) = b[i];
      return S_OK;
    }
    // Only the resolved level is kept; the explicit one before it is ignored.
    HRESULT WINAPI SetBidiLevel(UINT32 p, UINT32 l, uint8_t, uint8_t level) override {
      for (UINT32 i = p; i < p + l; ++i) r->levels.at(i) = level;
      return S_OK;
    }
    HRESULT WINAPI SetNumberSubstitution(UINT32, UINT32, IDWriteNumberSubstitution*) override { return S_OK; }
  } sink;

  // The vectors take their size from text, which is declared before them and so is already filled;
  // t has been moved from by then. Levels start at 99, which no test expects, so a unit the
  // analyzer never reported stands out.
  explicit recorder(std::u16string t, bool right_to_left = false)
      : text(std::move(t)),
        rtl(right_to_left),
        scripts(text.size()),
        levels(text.size(), 99),
        breaks(text.size()) {
    // The sink keeps this address, so a recorder has to stay where it was built.
    sink.r = this;
  }
  bool answers(REFIID) const override { return false; }
  // Hands the text out in pieces of at most 5 units, as a source may.
  HRESULT WINAPI GetTextAtPosition(UINT32 p, const WCHAR** t, UINT32* l) override {
    *t = p < text.size() ? text.data() + p : nullptr;
    *l = p < text.size() ? std::min<UINT32>(5, UINT32(text.size()) - p) : 0;
    // Past the end the answer is still S_OK, with a null pointer and length 0 marking the end. A
    // piece may also end inside a surrogate pair: with two flags in the text, the piece from 0
    // covers units 0 to 4 while the third pair sits at 4 and 5, so the pieces have to be joined.
    return S_OK;
  }
  // The piece before p is the whole text up to it, so the pointer is always the start and the
  // length is p. There is nothing before position 0, which gives null and 0, as does a position
  // past the end. The end itself is valid.
  HRESULT WINAPI GetTextBeforePosition(UINT32 p, const WCHAR** t, UINT32* l) override {
    *t = p && p <= text.size() ? text.data() : nullptr;
    *l = p <= text.size() ? p : 0;
    return S_OK;
  }
  DWRITE_READING_DIRECTION WINAPI GetParagraphReadingDirection() override {
    return rtl ? DWRITE_READING_DIRECTION_RIGHT_TO_LEFT : DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
  }
  // One locale covers everything from p to the end, so p is expected to lie within the text.
  HRESULT WINAPI GetLocaleName(UINT32 p, UINT32* l, const WCHAR** name) override {
    *l = UINT32(text.size()) - p;
    *name = u"en-us";
    return S_OK;
  }
  HRESULT WINAPI GetNumberSubstitution(UINT32 p, UINT32* l, IDWriteNumberSubstitution** s) override {
    *l = UINT32(text.size()) - p;
    *s = nullptr;
    return S_OK;
  }
  // Runs the three passes over the whole text, each filling one of the vectors. An ASSERT here
  // leaves only this method, so the calling test goes on and its own checks see the starting
  // values.
  void analyse(IDWriteTextAnalyzer* a) {
    UINT32 n = UINT32(text.size());
    ASSERT_EQ(a->AnalyzeScript(this, 0, n, &sink), S_OK);
    ASSERT_EQ(a->AnalyzeBidi(this, 0, n, &sink), S_OK);
    ASSERT_EQ(a->AnalyzeLineBreakpoints(this, 0, n, &sink), S_OK);
  }
};

struct analysis : fonts {
  com_ptr<IDWriteTextAnalyzer> analyzer;
  // The base SetUp has to run too, because face() and font() look names up in the collection it
  // loads.
  void SetUp() override {
    fonts::SetUp();
    ASSERT_EQ(factory->CreateTextAnalyzer(analyzer.put()), S_OK);
  }
};

// The tag packs four letters with the first in the top byte: 0x4C61746E becomes "Latn".
std::string script_name(UINT16 script) {
  uint32_t tag = sys::dwrite::script_tag(script);
  return {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)};
}

TEST_F(analysis, mixed_scripts_get_scripts_levels_and_breaks) {
  // Latin, Cyrillic, Han, Arabic, Hebrew and an emoji (a surrogate pair).
  recorder r(u"Hello мир 中文 سلام שלום 😀!");
  r.analyse(analyzer.get());
  // The emoji at 23 and the "!" at 25 belong to no script of their own and take over that of the
  // Hebrew before them. Their level is 0 all the same: neutrals at the end of the text follow the
  // left-to-right paragraph, not the preceding word.
  struct row {
    size_t at;
    const char* script;
    uint8_t level;
  } rows[] = {{0, "Latn", 0},  {6, "Cyrl", 0},  {10, "Hani", 0}, {13, "Arab", 1},
              {18, "Hebr", 1}, {23, "Hebr", 0}, {25, "Hebr", 0}};
  for (const row& w : rows) {
    EXPECT_EQ(script_name(r.scripts[w.at].script), w.script) << w.at;
    EXPECT_EQ(r.levels[w.at], w.level) << w.at;
  }
  // Breaks: after the space following "Hello", not inside the word, none inside the pair.
  EXPECT_EQ(r.breaks[5].breakConditionAfter, DWRITE_BREAK_CONDITION_CAN_BREAK);
  // The same gap seen from its other side: the condition before unit 6 has to agree with the one
  // after unit 5.
  EXPECT_EQ(r.breaks[6].breakConditionBefore, DWRITE_BREAK_CONDITION_CAN_BREAK);
  EXPECT_EQ(r.breaks[1].breakConditionAfter, DWRITE_BREAK_CONDITION_MAY_NOT_BREAK);
  // Unit 23 is the first half of the emoji's surrogate pair, 24 the second.
  EXPECT_EQ(r.breaks[23].breakConditionAfter, DWRITE_BREAK_CONDITION_MAY_NOT_BREAK);
  EXPECT_TRUE(r.breaks[5].isWhitespace);
  EXPECT_FALSE(r.breaks[4].isWhitespace);
  // Between two Han characters a line may break.
  EXPECT_EQ(r.breaks[10].breakConditionAfter, DWRITE_BREAK_CONDITION_CAN_BREAK);
}

// Emoji sequences stay whole (flags are pairs of regional indicators, joined and modified emoji
// are one picture) and Thai, written without spaces, breaks between its words.
TEST_F(analysis, breaks_keep_emoji_sequences_whole_and_find_thai_words) {
  constexpr uint8_t may_not = DWRITE_BREAK_CONDITION_MAY_NOT_BREAK, can = DWRITE_BREAK_CONDITION_CAN_BREAK;
  struct row {
    const char16_t* text;
    std::vector<std::pair<size_t, uint8_t>> after;  // unit index, condition after it
  } rows[] = {
      // Two flags: no break inside a pair (nor inside its surrogates), one between the flags.
      {u"🇫🇷🇩🇪", {{0, may_not}, {1, may_not}, {3, can}, {5, may_not}, {7, can}}},
      // Woman + joiner + laptop, then thumbs up + skin tone.
      {u"👩\u200D💻👍🏽", {{1, may_not}, {2, may_not}, {4, can}, {6, may_not}, {8, can}}},
      // Hearts shown as emoji by the variation selector.
      {u"❤\uFE0F❤\uFE0F", {{0, may_not}, {1, can}, {2, may_not}}},
      // "ภาษา|ไทย|ง่าย|นิด|เดียว"
      {u"ภาษาไทยง่ายนิดเดียว",
       {{0, may_not}, {3, can}, {5, may_not}, {6, can}, {10, can}, {13, can}, {15, may_not}}},
  };
  // Indexes count UTF-16 units. In the second row the woman is 0 and 1, the joiner 2, the laptop 3
  // and 4, the thumb 5 and 6 and the skin tone 7 and 8, so the only places to break are after 4
  // and after 8.
  for (const row& w : rows) {
    recorder r(w.text);
    r.analyse(analyzer.get());
    for (auto [at, condition] : w.after) {
      EXPECT_EQ(r.breaks[at].breakConditionAfter, condition) << "after unit " << at << " of row " << &w - rows;
      // The last unit has no neighbour to compare with, as with unit 7 of the two flags.
      if (at + 1 < r.text.size()) EXPECT_EQ(r.breaks[at + 1].breakConditionBefore, condition);
    }
  }
}

TEST_F(analysis, line_feed_must_break_and_controls_have_no_visual) {
  // The line feed is unit 2 and the soft hyphen unit 5, the last one.
  recorder r(u"ab\ncd\u00AD");
  r.analyse(analyzer.get());
  EXPECT_EQ(r.breaks[2].breakConditionAfter, DWRITE_BREAK_CONDITION_MUST_BREAK);
  EXPECT_EQ(r.breaks[3].breakConditionBefore, DWRITE_BREAK_CONDITION_MUST_BREAK);
  EXPECT_EQ(r.scripts[2].shapes, DWRITE_SCRIPT_SHAPES_NO_VISUAL);
  EXPECT_EQ(r.scripts[1].shapes, DWRITE_SCRIPT_SHAPES_DEFAULT);
  EXPECT_TRUE(r.breaks[5].isSoftHyphen);
  // The end of the text alone does not force a break; only a character such as the line feed does.
  EXPECT_NE(r.breaks[5].breakConditionAfter, DWRITE_BREAK_CONDITION_MUST_BREAK);
}

TEST_F(analysis, right_to_left_paragraph_and_bad_text) {
  // The space between the two surrogates keeps them from forming a pair, so both are unpaired, and
  // a control character follows. The asserts in analyse require such text to be analysed without
  // an error.
  recorder r(u"abc \xD800 \xDC00\x01", true);
  r.analyse(analyzer.get());
  EXPECT_EQ(r.levels[0], 2);  // Latin inside a right-to-left paragraph
  // The paragraph's base level is 1, which the space keeps. The Latin letters need an even level
  // above it, hence 2.
  EXPECT_EQ(r.levels[3], 1);
  // With no text every pass gets length 0 and must still succeed.
  recorder empty(u"");
  empty.analyse(analyzer.get());
}

// clusters has one entry per code unit, the other vectors one per glyph. glyphs keeps the full
// size of the buffer offered, and only its first count entries are meaningful.
struct shaped {
  std::vector<UINT16> clusters, glyphs;
  std::vector<FLOAT> advances;
  std::vector<DWRITE_GLYPH_OFFSET> offsets;
  UINT32 count = 0;
  HRESULT hr = E_FAIL;
};

// Works in two steps, as a text layout would: GetGlyphs picks the glyphs, then a placement call
// turns them into advances and offsets, using the cluster map and properties from the first step.
// The size is 16, and script 0 is passed for any text.
shaped shape(IDWriteTextAnalyzer* a, IDWriteFontFace* face, const std::u16string& text, bool rtl,
             UINT32 max = 0, bool gdi = false) {
  shaped s;
  UINT32 n = UINT32(text.size());
  // A max of 0 asks for a roomy default: 4 units give 4 * 3 / 2 + 16 = 22 glyphs. Tests of the
  // limits pass their own.
  if (!max) max = n * 3 / 2 + 16;
  s.clusters.resize(n);
  s.glyphs.resize(max);
  std::vector<DWRITE_SHAPING_TEXT_PROPERTIES> tp(n);
  std::vector<DWRITE_SHAPING_GLYPH_PROPERTIES> gp(max);
  DWRITE_SCRIPT_ANALYSIS sa{0, DWRITE_SCRIPT_SHAPES_DEFAULT};
  s.hr = a->GetGlyphs(text.data(), n, face, FALSE, rtl, &sa, nullptr, nullptr, nullptr, nullptr, 0, max,
                      s.clusters.data(), tp.data(), s.glyphs.data(), gp.data(), &s.count);
  // advances and offsets stay empty when no glyphs were found, and hr holds the reason.
  if (FAILED(s.hr)) return s;
  s.advances.resize(s.count);
  s.offsets.resize(s.count);
  // The GDI form also takes the pixels per unit: at 1.25, a size of 16 is 20 pixels.
  s.hr = gdi ? a->GetGdiCompatibleGlyphPlacements(text.data(), s.clusters.data(), tp.data(), n,
                                                  s.glyphs.data(), gp.data(), s.count, face, 16, 1.25f,
                                                  nullptr, FALSE, FALSE, rtl, &sa, nullptr, nullptr, nullptr,
                                                  0, s.advances.data(), s.offsets.data())
             : a->GetGlyphPlacements(text.data(), s.clusters.data(), tp.data(), n, s.glyphs.data(), gp.data(),
                                     s.count, face, 16, FALSE, rtl, &sa, nullptr, nullptr, nullptr, 0,
                                     s.advances.data(), s.offsets.data());
  return s;
}

TEST_F(analysis, right_to_left_glyphs_come_in_logical_order) {
  auto hebrew = face(u"Miriam");
  ASSERT_TRUE(hebrew);
  std::u16string text = u"שלום";
  shaped s = shape(analyzer.get(), hebrew.get(), text, true);
  ASSERT_EQ(s.hr, S_OK);
  ASSERT_EQ(s.count, 4u);
  // Glyph i must be the font's glyph for character i, so the run is not reversed for display; that
  // is left to the drawing side. Advances stay positive for right-to-left text too.
  for (UINT32 i = 0; i < 4; ++i) {
    UINT32 cp = text[i];
    UINT16 g = 0;
    hebrew->GetGlyphIndices(&cp, 1, &g);
    EXPECT_EQ(s.glyphs[i], g) << i;
    EXPECT_EQ(s.clusters[i], i);
    EXPECT_GT(s.advances[i], 0);
  }
}

TEST_F(analysis, clusters_map_code_units_to_their_first_glyph) {
  auto arial = face(u"Arial");
  // "e" with a combining acute accent, then a surrogate pair the font lacks, then "x".
  std::u16string text = u"e\u0301\U0001F600x";
  shaped s = shape(analyzer.get(), arial.get(), text, false);
  ASSERT_EQ(s.hr, S_OK);
  // The accent shares its letter's cluster, whether the font composes them into one glyph or
  // places two. That is why the checks compare entries with each other and with count, not with
  // fixed numbers.
  EXPECT_EQ(s.clusters[0], s.clusters[1]);
  EXPECT_EQ(s.clusters[2], s.clusters[3]);
  EXPECT_LT(s.clusters[1], s.clusters[2]);
  EXPECT_EQ(s.glyphs[s.clusters[2]], 0);  // missing glyph
  // "x" is a single glyph at the end, so its cluster is the last index.
  EXPECT_EQ(s.clusters[4], s.count - 1);
}

TEST_F(analysis, glyph_buffer_limits) {
  auto arial = face(u"Arial");
  // Six letters need six glyphs and there is room for three.
  EXPECT_EQ(shape(analyzer.get(), arial.get(), u"abcdef", false, 3).hr, E_NOT_SUFFICIENT_BUFFER);
  // More glyphs than a 16-bit cluster map can index is refused rather than wrapped.
  std::u16string long_text(70000, u'a');
  // Cluster entries are 16 bits wide and stop at 65535, which 70000 letters exceed. The buffer of
  // 120000 is large enough, so the refusal cannot come from its size.
  EXPECT_EQ(shape(analyzer.get(), arial.get(), long_text, false, 120000).hr, E_INVALIDARG);
  // Starts at 5 to show that an empty text really sets the count to 0. With no text, null is
  // accepted for the analysis and the output arrays as well.
  UINT32 count = 5;
  EXPECT_EQ(analyzer->GetGlyphs(u"", 0, arial.get(), FALSE, FALSE, nullptr, nullptr, nullptr, nullptr,
                                nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, &count),
            S_OK);
  EXPECT_EQ(count, 0u);
}

TEST_F(analysis, gdi_compatible_placements_are_whole_pixels) {
  auto arial = face(u"Arial");
  shaped s = shape(analyzer.get(), arial.get(), u"Wavy text", false, 0, true);
  ASSERT_EQ(s.hr, S_OK);
  // Advances are in units, not pixels, so they are scaled back first: a glyph 8 pixels wide has an
  // advance of 8 / 1.25 = 6.4.
  for (FLOAT a : s.advances) EXPECT_FLOAT_EQ(a * 1.25f, std::round(a * 1.25f));
  // The same text placed naturally must have at least one fractional advance; otherwise the check
  // above could pass without any rounding being done.
  shaped natural = shape(analyzer.get(), arial.get(), u"Wavy text", false);
  bool fractional = false;
  for (FLOAT a : natural.advances) fractional |= a != std::round(a);
  EXPECT_TRUE(fractional);
}

// Counts what the outline is made of and tracks how far it reaches up and down. Only the end
// points of curves are noted, as control points may lie outside the shape.
struct outline_sink final : sys::com_object<IDWriteGeometrySink> {
  int figures = 0, segments = 0;
  // The limits start reversed, so the first point noted replaces both.
  float max_y = -1e9f, min_y = 1e9f;
  bool answers(REFIID) const override { return false; }
  void WINAPI SetFillMode(D2D1_FILL_MODE) override {}
  void WINAPI SetSegmentFlags(D2D1_PATH_SEGMENT) override {}
  void WINAPI BeginFigure(D2D1_POINT_2F p, D2D1_FIGURE_BEGIN) override {
    ++figures;
    note(p);
  }
  void WINAPI AddLines(const D2D1_POINT_2F* p, UINT32 n) override {
    segments += int(n);
    for (UINT32 i = 0; i < n; ++i) note(p[i]);
  }
  void WINAPI AddBeziers(const D2D1_BEZIER_SEGMENT* b, UINT32 n) override {
    segments += int(n);
    for (UINT32 i = 0; i < n; ++i) note(b[i].point3);
  }
  void WINAPI EndFigure(D2D1_FIGURE_END) override {}
  HRESULT WINAPI Close() override { return S_OK; }
  void note(D2D1_POINT_2F p) {
    max_y = std::max(max_y, p.y);
    min_y = std::min(min_y, p.y);
  }
};

TEST_F(fonts, glyph_run_outline_is_in_device_orientation) {
  auto arial = face(u"Arial");
  UINT32 cp = 'H';
  UINT16 g = 0;
  arial->GetGlyphIndices(&cp, 1, &g);
  FLOAT advance = 10;
  // Allocated with new because it is reference counted. The release waits until after the checks,
  // which read its fields.
  outline_sink* sink = new outline_sink;
  ASSERT_EQ(arial->GetGlyphRunOutline(20, &g, &advance, nullptr, 1, FALSE, FALSE, sink), S_OK);
  EXPECT_GE(sink->figures, 1);
  EXPECT_GE(sink->segments, 4);
  // Above the baseline is negative y; the letter is about 0.7 em tall.
  EXPECT_LT(sink->min_y, -12);
  // The letter stands on the baseline at 0, with half a unit allowed for the outline.
  EXPECT_LE(sink->max_y, 0.5);
  sink->Release();
}

TEST_F(fonts, memory_target_draws_glyph_runs) {
  com_ptr<ID2D1RenderTarget> target;
  ASSERT_EQ(sys::d2d::create_memory_render_target(40, 30, target.put()), S_OK);
  auto arial = face(u"Arial");
  UINT32 cp = 'H';
  UINT16 g = 0;
  arial->GetGlyphIndices(&cp, 1, &g);
  FLOAT advance = 14;
  DWRITE_GLYPH_RUN run{arial.get(), 24, 1, &g, &advance, nullptr, FALSE, 0};
  D2D1_COLOR_F black{0, 0, 0, 1}, white{1, 1, 1, 1};
  com_ptr<ID2D1SolidColorBrush> brush;
  ASSERT_EQ(target->CreateSolidColorBrush(&black, nullptr, brush.put()), S_OK);
  target->DrawGlyphRun({5, 25}, &run, brush.get(), DWRITE_MEASURING_MODE_NATURAL);
  // DrawGlyphRun returns nothing, so drawing before BeginDraw shows up as the error from EndDraw.
  // The full frame below then ends with S_OK, so that error is not carried over.
  EXPECT_EQ(target->EndDraw(nullptr, nullptr), D2DERR_WRONG_STATE);
  target->BeginDraw();
  target->Clear(&white);
  target->DrawGlyphRun({5, 25}, &run, brush.get(), DWRITE_MEASURING_MODE_NATURAL);
  ASSERT_EQ(target->EndDraw(nullptr, nullptr), S_OK);
  UINT stride = 0;
  const uint8_t* px = sys::d2d::memory_target_pixels(target.get(), &stride);
  ASSERT_TRUE(px);
  // Counts pixels by the first of their four bytes. The text is black on white, so one colour
  // channel is enough to tell ink from background.
  int dark = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) dark += px[y * stride + x * 4] < 64;
  EXPECT_GT(dark, 20);
  // Nothing above the cap height of the letter.
  for (int x = 0; x < 40; ++x) EXPECT_GT(px[2 * stride + x * 4], 200);
}

// Glyphs scaled past what FreeType sizes (65535 pixels to the em) cannot be drawn: that run is
// dropped, and what is drawn before and after it, inside and outside the open clip and layer,
// stays; the frame ends without an error.
TEST_F(fonts, a_refused_glyph_run_is_dropped_and_drawing_goes_on) {
  auto sans = face(u"Segoe UI");
  UINT32 x = 'x';
  UINT16 glyph = 0;
  ASSERT_EQ(sans->GetGlyphIndices(&x, 1, &glyph), S_OK);
  FLOAT advance = 8;
  DWRITE_GLYPH_RUN run{sans.get(), 16, 1, &glyph, &advance, nullptr, FALSE, 0};
  com_ptr<ID2D1RenderTarget> target;
  ASSERT_EQ(sys::d2d::create_memory_render_target(40, 30, target.put()), S_OK);
  D2D1_COLOR_F white{1, 1, 1, 1}, black{0, 0, 0, 1}, red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  com_ptr<ID2D1SolidColorBrush> ink, r, b;
  for (auto [colour, brush] : {std::pair{&black, &ink}, std::pair{&red, &r}, std::pair{&blue, &b}})
    ASSERT_EQ(target->CreateSolidColorBrush(colour, nullptr, brush->put()), S_OK);
  target->BeginDraw();
  target->Clear(&white);
  // middle runs to x = 35, past the clip's edge at 30, so the pixel at (32, 5) shows whether the
  // clip still works after the refused run.
  D2D1_RECT_F clip{0, 0, 30, 30}, left{0, 0, 10, 10}, middle{10, 0, 35, 10}, outside{30, 20, 40, 30};
  target->PushAxisAlignedClip(&clip, D2D1_ANTIALIAS_MODE_ALIASED);
  // The bounds are so large that only the clip limits the drawing, and everything in the layer is
  // blended at half opacity when it is popped.
  D2D1_LAYER_PARAMETERS layer{{-1e9f, -1e9f, 1e9f, 1e9f}, nullptr, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                              {1, 0, 0, 1, 0, 0},         0.5f,    nullptr,
                              D2D1_LAYER_OPTIONS_NONE};
  target->PushLayer(&layer, nullptr);
  target->FillRectangle(&left, b.get());
  // A size of 16 scaled by 7000 is 112000 pixels to the em, well over the limit. The offsets bring
  // the origin (5, 5) to 35000 - 35000 + 20 = 20 on both axes, inside the clip, so a glyph drawn
  // by mistake would be near (20, 20).
  D2D1_MATRIX_3X2_F huge{7000, 0, 0, 7000, -35000 + 20, -35000 + 20};
  target->SetTransform(&huge);
  target->DrawGlyphRun({5, 5}, &run, ink.get(), DWRITE_MEASURING_MODE_NATURAL);
  D2D1_MATRIX_3X2_F id{1, 0, 0, 1, 0, 0};
  // Back to the identity, or the rectangles that follow would be scaled as well.
  target->SetTransform(&id);
  target->FillRectangle(&middle, r.get());
  // The layer was pushed inside the clip, so it has to be popped first.
  target->PopLayer();
  target->PopAxisAlignedClip();
  target->FillRectangle(&outside, b.get());
  ASSERT_EQ(target->EndDraw(nullptr, nullptr), S_OK);
  UINT stride = 0;
  const uint8_t* px = sys::d2d::memory_target_pixels(target.get(), &stride);
  // Reads a pixel as one number with alpha in the top byte, then red, green and blue. Half-opaque
  // blue over white leaves red and green at about 127.5 and blue at full, giving 0xFF8080FF.
  auto at = [&](int x, int y) { return *reinterpret_cast<const uint32_t*>(px + y * stride + x * 4); };
  struct row {
    int x, y;
    uint32_t want;
  } rows[] = {{5, 5, 0xFF8080FF},     // blue at half opacity over white, drawn before the refusal
              {15, 5, 0xFFFF8080},    // red at half opacity, drawn after it
              {32, 5, 0xFFFFFFFF},    // the clip still holds
              {35, 25, 0xFF0000FF},   // and is gone once popped
              {20, 20, 0xFFFFFFFF}};  // no glyph
  for (const row& w : rows)
    EXPECT_TRUE(test_support::near_pixel(at(w.x, w.y), w.want, 1)) << w.x << "," << w.y;
}

}  // namespace
