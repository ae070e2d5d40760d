// Analysis and shaping of text blocks: runs, scripts, bidi levels, breaks, fonts with fallback,
// glyph arrays; the drawing of a mixed-script paragraph; bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "backends/direct2d/text_analysis.h"
#include "sys/d2d/d2d1.h"
#include "sys/dwrite/text_analyzer.h"
#include "sys/fail.h"

namespace {

using tool::ustring;

// Each UTF-16 unit gives one output character, and units from 128 up become '?', so a family name
// outside ASCII still compares and prints without conversion.
std::string narrow_text(const ustring& s) {
  std::string out;
  for (size_t i = 0; i < s.length(); ++i) out += char(s.c_str()[i] < 128 ? s.c_str()[i] : '?');
  return out;
}

// The tag keeps its first letter in the top byte, so shifting by 24, 16, 8 and 0 spells it in
// reading order, as in "Latn". The mask drops the other analysis flags, leaving the script number
// that script_tag looks up.
std::string script_of(const d2d::text_run& r) {
  uint32_t tag = sys::dwrite::script_tag(UINT16(r.analysis & d2d::analysis_script_mask));
  return {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)};
}

// Googletest builds a new fixture object for every test, so no test sees an application that
// another one has used.
struct analysis : ::testing::Test {
  d2d::application app;

  tool::handle<d2d::run_style> style(const char16_t* family, float size = 20, bool rtl = false) {
    tool::handle<d2d::run_style> s(new d2d::run_style());
    s->font_family = ustring(family);
    s->font = app.create_font(app.resolve_font_family(s->font_family), size, 400, false, 1);
    s->rtl = rtl;
    return s;
  }
  // Passes an explicit length, so the text needs no terminator. A literal argument becomes a
  // temporary string that lives only until the end of the calling statement.
  static tool::wchars chars(const std::u16string& t) { return tool::wchars(t.data(), t.size()); }

  // The run covering a code unit.
  static const d2d::text_run* run_at(const d2d::shaped_text& out, uint32_t at) {
    // A run covers the half-open range from start to start + count. The result points into
    // out.runs, so it holds only while that shaped text stays alive and unchanged.
    for (const d2d::text_run& r : out.runs)
      if (at >= r.start && at < r.start + r.count) return &r;
    return nullptr;
  }
};

// Offsets into this text count UTF-16 units, not characters: a simple emoji takes two units, and
// the joined family takes eight, three pairs and two joiners.
const std::u16string mixed =
    u"Hello, Привет! 中文字符 and 日本語かな. مرحبا بالعالم "
    u"שלום עולם 🦀🎉👍🏽 👨‍👩‍👧 done.";

TEST_F(analysis, mixed_paragraph_gets_scripts_levels_breaks_and_fonts) {
  d2d::text_analysis a(app);
  a.locale = ustring(u"en");
  a.append_run(chars(mixed), style(u"Segoe UI, sans-serif"));
  d2d::shaped_text out;
  ASSERT_TRUE(a.analyze(out));
  // These arrays hold one entry per UTF-16 unit, which lets the checks below index breaks with
  // offsets found in the source string.
  ASSERT_EQ(out.chars.length(), int(mixed.size()));
  ASSERT_EQ(out.breaks.length(), int(mixed.size()));
  ASSERT_EQ(out.clusters.length(), int(mixed.size()));

  struct row {
    char16_t ch;
    const char* script;
    unsigned level;
    const char* font;
  } rows[] = {{u'H', "Latn", 0, "Segoe UI"},         {u'П', "Cyrl", 0, "Segoe UI"},
              {u'中', "Hani", 0, "Microsoft YaHei"}, {u'か', "Hira", 0, "Meiryo UI"},
              {u'ر', "Arab", 1, "Segoe UI"},         {u'ש', "Hebr", 1, "Segoe UI"}};
  for (const row& r : rows) {
    // Finds the first occurrence only, so each row's character stands for the first stretch of its
    // script in the paragraph.
    size_t at = mixed.find(r.ch);
    ASSERT_NE(at, std::u16string::npos);
    const d2d::text_run* run = run_at(out, uint32_t(at));
    ASSERT_TRUE(run) << r.script;
    EXPECT_EQ(script_of(*run), r.script);
    EXPECT_EQ(run->bidi_level(), r.level) << r.script;
    EXPECT_EQ(narrow_text(run->font->family), r.font) << r.script;
  }
  // Emoji with a skin tone and a joined family go to one colour font range each.
  size_t crab = mixed.find(u"🦀");
  const d2d::text_run* emoji = run_at(out, uint32_t(crab));
  ASSERT_TRUE(emoji);
  EXPECT_EQ(narrow_text(emoji->font->family), "Noto Color Emoji");
  // The family starts with a surrogate pair, and offset 7 is the second half of its last pair.
  // Equal font pointers at both ends show that fallback chose one font for the sequence.
  size_t family = mixed.find(u"👨");
  EXPECT_EQ(run_at(out, uint32_t(family))->font.ptr(), run_at(out, uint32_t(family + 7))->font.ptr());

  // Breaks: after a space, not inside a word.
  size_t space = mixed.find(u' ');
  // Each break entry packs the condition before the character in bits 0 and 1, the condition after
  // it in bits 2 and 3, and the whitespace flag in bit 4 (0x10). The first space is at index 6,
  // and index 1 is the "e" of "Hello".
  EXPECT_EQ(out.breaks[int(space)] >> 2 & 3, DWRITE_BREAK_CONDITION_CAN_BREAK);
  EXPECT_EQ(out.breaks[1] >> 2 & 3, DWRITE_BREAK_CONDITION_MAY_NOT_BREAK);
  EXPECT_TRUE(out.breaks[int(space)] & 0x10);

  // Runs cover the text in order, glyph ranges follow each other, and nothing shows as a box.
  uint32_t next_char = 0, next_glyph = 0;
  for (const d2d::text_run& r : out.runs) {
    EXPECT_EQ(r.start, next_char);
    EXPECT_EQ(r.first_glyph, next_glyph);
    next_char += r.count;
    next_glyph += r.glyph_count;
    // Runs without visuals are exempt from the box check, but their characters and glyphs were
    // already counted above, so the totals after the loop still have to match.
    if (r.analysis & d2d::analysis_no_visual) continue;
    for (uint32_t g = r.first_glyph; g < r.first_glyph + r.glyph_count; ++g) {
      EXPECT_NE(out.glyphs[int(g)], 0) << "box in run at " << r.start;
      EXPECT_NE(out.glyphs[int(g)], 0xFFFD) << "box in run at " << r.start;
    }
  }
  EXPECT_EQ(next_char, mixed.size());
  EXPECT_EQ(next_glyph, uint32_t(out.glyphs.length()));
  EXPECT_EQ(out.justified_advances.length(), out.advances.length());
}

// A flag's two regional indicators, and a character asking for emoji presentation, shape in the
// colour emoji font as one picture each, not as letters or a plain glyph.
TEST_F(analysis, flags_and_emoji_presentation_shape_as_pictures) {
  struct row {
    std::u16string text;
    // Counts glyphs, not units: the two flags take eight UTF-16 units and four code points but
    // must shape to 2 glyphs.
    uint32_t glyphs;  // of the whole text
  } rows[] = {{u"🇫🇷🇩🇪", 2}, {u"🇯🇵", 1}, {u"❤\uFE0F", 1}, {u"#\uFE0F\u20E3", 1}};
  for (const row& r : rows) {
    d2d::text_analysis a(app);
    a.locale = ustring(u"en");
    a.append_run(chars(r.text), style(u"Segoe UI"));
    d2d::shaped_text out;
    ASSERT_TRUE(a.analyze(out));
    // Summed over the runs, so the expected count does not depend on how the text was divided.
    uint32_t glyphs = 0;
    for (const d2d::text_run& run : out.runs) {
      // The colour font, by its own name or the system's name for it.
      std::string family = narrow_text(run.font->family);
      EXPECT_TRUE(family == "Noto Color Emoji" || family == "Segoe UI Emoji") << family << " " << int(r.text[0]);
      glyphs += run.glyph_count;
    }
    EXPECT_EQ(glyphs, r.glyphs) << int(r.text[0]);
  }
}

// Draws the runs on one line in visual order (levels reversed from the highest down to 1).
void draw_line(d2d::application& app, ID2D1RenderTarget* target, const d2d::shaped_text& out, float x, float y) {
  // Holds run indexes, first in logical order and then rearranged into left-to-right order. The
  // runs themselves do not move, so their glyph offsets stay valid.
  tool::array<int> order;
  unsigned top = 0;
  for (int i = 0; i < out.runs.length(); ++i) {
    order.push(i);
    top = std::max(top, out.runs[i].bidi_level());
  }
  // Each pass works on the order left by the higher levels. With run levels 0, 1, 2, 1 the level 2
  // pass reverses a single run, and the level 1 pass turns 0 1 2 3 into 0 3 2 1. Stopping at 1
  // also keeps the unsigned counter from wrapping below zero.
  for (unsigned level = top; level >= 1; --level)
    for (int i = 0; i < order.length();) {
      if (out.runs[order[i]].bidi_level() < level) {
        ++i;
        continue;
      }
      // The run at i already has a high enough level, so j moves at least one step and the loop
      // always makes progress.
      int j = i;
      while (j < order.length() && out.runs[order[j]].bidi_level() >= level) ++j;
      std::reverse(order.begin() + i, order.begin() + j);
      i = j;
    }
  for (int index : order) {
    const d2d::text_run& r = out.runs[index];
    float width = 0;
    for (uint32_t g = r.first_glyph; g < r.first_glyph + r.glyph_count; ++g) width += out.advances[int(g)];
    bool rtl = r.bidi_level() & 1;
    // A run with an odd level is drawn leftwards from its origin, so it starts at its right edge.
    // The pen still moves right by the full width afterwards, whichever way the run reads.
    app.draw_glyph_run(target, out, r, D2D1_POINT_2F{rtl ? x + width : x, y}, 0xFF202020, false);
    x += width;
  }
}

TEST_F(analysis, mixed_paragraph_draws_every_character) {
  d2d::text_analysis a(app);
  a.append_run(chars(mixed), style(u"Segoe UI", 22));
  d2d::shaped_text out;
  ASSERT_TRUE(a.analyze(out));
  sys::com_ptr<ID2D1RenderTarget> target;
  ASSERT_EQ(sys::d2d::create_memory_render_target(1100, 60, target.put()), S_OK);
  target->BeginDraw();
  D2D1_COLOR_F white{1, 1, 1, 1};
  target->Clear(&white);
  draw_line(app, target.get(), out, 10, 38);
  // Direct2D reports errors from earlier drawing calls here, so this also checks the glyph runs
  // drawn above.
  ASSERT_EQ(target->EndDraw(nullptr, nullptr), S_OK);
  UINT stride = 0;
  const uint8_t* px = sys::d2d::memory_target_pixels(target.get(), &stride);
  int inked = 0, coloured = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 1100; ++x) {
      const uint8_t* p = px + y * stride + x * 4;
      // The text colour has 0x20, or 32, in each colour channel and the background is white, so a
      // value below 128 marks a pixel mostly covered by ink.
      inked += p[0] < 128;
      // Grey text on white keeps the two channels nearly equal, so a gap above 60 can come only
      // from a coloured picture.
      coloured += std::abs(int(p[2]) - int(p[0])) > 60;  // the colour emoji
    }
  EXPECT_GT(inked, 2000);
  EXPECT_GT(coloured, 100);
  std::string path = ::testing::TempDir() + "mixed_paragraph.png";
  if (const char* dir = std::getenv("HALVIR_TEST_OUTPUT")) path = std::string(dir) + "/mixed_paragraph.png";
  EXPECT_EQ(sys::d2d::write_png(target.get(), path.c_str()), S_OK);
}

TEST_F(analysis, long_unbroken_text_keeps_glyphs_and_carets_past_the_16_bit_cluster_map) {
  // Cluster entries are 16-bit, so they reach at most 65535. A text of 70000 glyphs can be mapped
  // only if it is split and each run counts its clusters from its own first glyph.
  const uint32_t n = 70000;
  std::u16string text(n, u'a');
  d2d::text_analysis a(app);
  a.append_run(chars(text), style(u"Arial", 12));
  d2d::shaped_text out;
  ASSERT_TRUE(a.analyze(out));
  ASSERT_GE(out.runs.length(), 5);
  ASSERT_EQ(out.glyphs.length(), int(n));
  uint16_t a_glyph = out.glyphs[0];
  for (const d2d::text_run& r : out.runs) {
    EXPECT_LE(r.count, d2d::max_shaped_run);
    // With one glyph per letter, the run's first glyph plus the run-relative cluster must give
    // back the character's own index. The loop samples every 997th character.
    EXPECT_EQ(r.glyph_count, r.count);
    // The caret of every character finds its own glyph.
    for (uint32_t i = r.start; i < r.start + r.count; i += 997)
      EXPECT_EQ(r.first_glyph + out.clusters[int(i)], i);
  }
  EXPECT_EQ(out.glyphs[int(n - 1)], a_glyph);
}

TEST_F(analysis, long_runs_split_between_characters_not_inside_them) {
  // Pairs of a letter and a combining mark: no split may separate the two.
  std::u16string text;
  // Makes 24000 units with the letters at even offsets. A split inside a pair would leave a run
  // that starts with the combining mark.
  for (int i = 0; i < 12000; ++i) text += u"e\u0301";
  d2d::text_analysis a(app);
  a.append_run(chars(text), style(u"Arial", 12));
  d2d::shaped_text out;
  ASSERT_TRUE(a.analyze(out));
  // Without at least one split, the loop below would prove nothing.
  ASSERT_GE(out.runs.length(), 2);
  for (const d2d::text_run& r : out.runs) EXPECT_EQ(out.chars[int(r.start)], u'e');
}

TEST_F(analysis, no_wrap_runs_have_no_break_inside_but_keep_line_feeds) {
  auto normal = style(u"Arial");
  auto nowrap = style(u"Arial");
  nowrap->no_wrap = true;
  d2d::text_analysis a(app);
  // The three pieces cover offsets 0 to 5, 6 to 13 and 14 to 16. Offset 8 is therefore the space
  // inside the unwrapped span and offset 11 its line feed.
  a.append_run(chars(u"aa bb "), normal);
  a.append_run(chars(u"cc dd\nee"), nowrap, 0);
  a.append_run(chars(u" ff"), normal);
  d2d::shaped_text out;
  ASSERT_TRUE(a.analyze(out));
  auto after = [&](int i) { return out.breaks[i] >> 2 & 3; };
  EXPECT_EQ(after(2), DWRITE_BREAK_CONDITION_CAN_BREAK);       // "aa |"
  EXPECT_EQ(after(8), DWRITE_BREAK_CONDITION_MAY_NOT_BREAK);   // "cc |dd" inside the span
  EXPECT_EQ(after(11), DWRITE_BREAK_CONDITION_MUST_BREAK);     // the line feed
  EXPECT_EQ(after(13), DWRITE_BREAK_CONDITION_MAY_NOT_BREAK);  // the span's last character
}

TEST_F(analysis, ligature_settings_reach_shaping) {
  struct row {
    uint8_t off;
    int glyphs;
  } rows[] = {{0, 1}, {1, 2}};
  for (const row& r : rows) {
    auto s = style(u"DejaVu Serif");
    s->ligatures_off = r.off;
    d2d::text_analysis a(app);
    a.append_run(chars(u"fi"), s);
    d2d::shaped_text out;
    ASSERT_TRUE(a.analyze(out));
    EXPECT_EQ(out.glyphs.length(), r.glyphs) << int(r.off);
    // With the ligature, 1 - 1 = 0 puts the "i" in the same cluster as the "f". Without it, 2 - 1
    // = 1 gives the "i" its own glyph.
    EXPECT_EQ(out.clusters[1], r.glyphs - 1) << "a ligature is one cluster of both characters";
  }
}

TEST_F(analysis, inline_boxes_and_empty_blocks) {
  auto text_style = style(u"Arial");
  auto box = style(u"Arial");
  box->inline_width = 30;
  {
    d2d::text_analysis a(app);
    a.append_run(chars(u"ab"), text_style);
    // The box is represented in the text by one NUL unit, which is why the length is passed
    // explicitly.
    char16_t nul = 0;
    a.append_run(tool::wchars(&nul, 1), box);
    d2d::shaped_text out;
    ASSERT_TRUE(a.analyze(out));
    ASSERT_EQ(out.runs.length(), 2);
    EXPECT_EQ(out.runs[1].glyph_count, 1u);
    // The glyph's advance comes from the style's inline_width, so the box takes up room on the
    // line like a letter 30 wide.
    EXPECT_EQ(out.advances[int(out.runs[1].first_glyph)], 30);
    // The placeholder is a control character, yet its run must stay visible or the box would be
    // skipped.
    EXPECT_EQ(out.runs[1].analysis & d2d::analysis_no_visual, 0u);
  }
  {
    // A block whose only content is a blank text node gets one thin space.
    d2d::text_analysis a(app);
    a.empty_block_style = text_style;
    d2d::shaped_text out;
    ASSERT_TRUE(a.analyze(out));
    ASSERT_EQ(out.chars.length(), 1);
    EXPECT_EQ(out.chars[0], 0x2009);
    ASSERT_EQ(out.runs.length(), 1);
    EXPECT_EQ(out.runs[0].glyph_count, 1u);
  }
  {
    // With neither runs nor an empty-block style, analysis succeeds with empty output, so callers
    // cannot assume that a first run exists.
    d2d::text_analysis a(app);
    d2d::shaped_text out;
    EXPECT_TRUE(a.analyze(out));
    EXPECT_EQ(out.runs.length(), 0);
    EXPECT_EQ(out.glyphs.length(), 0);
  }
}

TEST_F(analysis, bad_text_gets_defined_results) {
  // Unpaired surrogates, controls, a NUL inside text and a private-use character nobody has.
  std::u16string text =
      u"a\xD800"
      u"b\x01\x07c\xDC00\t\U0010FFFD"
      u"d";
  d2d::text_analysis a(app);
  a.append_run(chars(text), style(u"Arial"));
  d2d::shaped_text out;
  ASSERT_TRUE(a.analyze(out));
  uint32_t covered = 0;
  for (const d2d::text_run& r : out.runs) covered += r.count;
  EXPECT_EQ(covered, text.size());
  // Only an upper bound is checked, because the number of glyphs bad text produces is left open.
  for (int i = 0; i < out.clusters.length(); ++i) EXPECT_LE(out.clusters[i], out.glyphs.length());
}

TEST_F(analysis, a_run_whose_font_lacks_its_first_character_is_marked_missing) {
  d2d::text_analysis a(app);
  a.append_run(chars(u"\U0010FFFD\U0010FFFD"), style(u"Arial"));
  d2d::shaped_text out;
  ASSERT_TRUE(a.analyze(out));
  ASSERT_GT(out.glyphs.length(), 0);
  // A missing character is marked with 0xFFFD rather than glyph 0, so code that looks for missing
  // glyphs has to know this value.
  for (uint16_t g : out.glyphs) EXPECT_EQ(g, 0xFFFD);
  // Drawing such a run draws nothing and breaks nothing.
  sys::com_ptr<ID2D1RenderTarget> target;
  ASSERT_EQ(sys::d2d::create_memory_render_target(50, 30, target.put()), S_OK);
  target->BeginDraw();
  app.draw_glyph_run(target.get(), out, out.runs[0], {5, 20}, 0xFF000000, false);
  EXPECT_EQ(target->EndDraw(nullptr, nullptr), S_OK);
}

TEST_F(analysis, gdi_rendering_mode_places_on_whole_pixels) {
  auto s = style(u"Arial", 13);
  s->rendering_mode = 1;
  d2d::text_analysis a(app);
  a.append_run(chars(u"Wavy kerning text"), s);
  d2d::shaped_text out;
  ASSERT_TRUE(a.analyze(out));
  // The comparison is exact: each advance must already be a whole number, not merely close to one.
  for (float adv : out.advances) EXPECT_EQ(adv, std::round(adv));
}

TEST_F(analysis, right_to_left_paragraph_starts_runs_at_level_one) {
  d2d::text_analysis a(app);
  a.paragraph_rtl = true;
  a.append_run(chars(u"abc"), style(u"Arial", 20, true));
  EXPECT_EQ(a.GetParagraphReadingDirection(), DWRITE_READING_DIRECTION_RIGHT_TO_LEFT);
  // Read before analyze, so this is the level the run received when it was appended. The analysis
  // then raises it to 2.
  EXPECT_EQ(a.work_runs()[0].bidi_level(), 1u);
  d2d::shaped_text out;
  ASSERT_TRUE(a.analyze(out));
  EXPECT_EQ(out.runs[0].bidi_level(), 2u);  // Latin inside a right-to-left paragraph
}

TEST_F(analysis, without_an_analyzer_only_the_characters_remain) {
  // Armed before the analysis object exists, so the failure is waiting whenever the analyzer is
  // first requested.
  sys::fail_next("CreateTextAnalyzer", 0);
  d2d::text_analysis a(app);
  a.append_run(chars(u"abc"), style(u"Arial"));
  d2d::shaped_text out;
  EXPECT_FALSE(a.analyze(out));
  // The characters are filled in even though analyze returns false, so a caller must test the
  // result and not just look for text.
  EXPECT_EQ(out.chars.length(), 3);
  EXPECT_EQ(out.glyphs.length(), 0);
}

TEST_F(analysis, run_list_splits_keep_logical_order) {
  d2d::text_analysis a(app);
  auto s = style(u"Arial");
  a.append_run(chars(u"abcdef"), s, 10);
  a.append_run(chars(u"ghij"), s);
  // Makes the run holding offset 3 the current one, which split_at then cuts.
  a.select_run_at(3);
  d2d::text_run& second = a.split_at(3);
  EXPECT_EQ(second.start, 3u);
  EXPECT_EQ(second.count, 3u);
  // The first run was appended with node offset 10, so the half that begins three characters later
  // starts at 13.
  EXPECT_EQ(second.node_offset, 13);
  EXPECT_EQ(a.work_runs()[0].count, 3u);
  // Splitting adds the new run at the end of the array and relinks it, so logical order is 0, 2,
  // 1. Code that needs text order here must follow next, not the array index.
  EXPECT_EQ(a.work_runs()[0].next, 2);
  EXPECT_EQ(a.work_runs()[2].next, 1);
  // Count goes in as the wanted length and comes back as what is still uncovered. Taking 2 of the
  // 3 characters in "def" leaves 0 and cuts off "f", making four runs: "abc", "de", "f" and
  // "ghij".
  uint32_t count = 2;
  d2d::text_run* covered = a.isolate_range(count);
  ASSERT_TRUE(covered);
  EXPECT_EQ(covered->start, 3u);
  EXPECT_EQ(covered->count, 2u);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(a.work_runs().length(), 4);
  // The COM face answers the two interfaces of the analysis, nothing else.
  void* p = nullptr;
  EXPECT_EQ(a.QueryInterface(IID_IDWriteTextAnalysisSink, &p), S_OK);
  // A successful QueryInterface adds a reference, and this gives it back. The pointer is cast
  // first to the interface that was requested, because a void pointer carries no type to adjust
  // from.
  static_cast<IUnknown*>(static_cast<IDWriteTextAnalysisSink*>(p))->Release();
  EXPECT_EQ(a.QueryInterface(IID_IDWriteFactory, &p), E_NOINTERFACE);
}

}  // namespace
