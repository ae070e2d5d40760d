// Text analysis with DirectWrite: collection, itemisation, break adjustments, font assignment
// with fallback, and shaping into the glyph arrays.
#include "backends/direct2d/text_analysis.h"

#include "base/char_table.h"
#include "base/utf.h"
#include "sys/user/dpi.h"

namespace d2d {

namespace {

using html::tflow::continues_emoji_sequence;
// Reads the character at unit i without going past end, and sets units to the number of UTF-16
// units it takes, by which the callers advance.
inline uint32_t code_point_at(const char16_t* t, uint32_t end, uint32_t i, uint32_t& units) {
  return html::tflow::code_point_at_unit(t, end, i, units);
}

// Two regional indicators make a flag.
inline bool is_regional_indicator(uint32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }


}  // namespace

text_analysis::text_analysis(application& app) : html::tflow::run_analysis(app), app_(app) {}

// --- run list ---------------------------------------------------------------------------------

template <typename F>
HRESULT text_analysis::each_piece(UINT32 position, UINT32 length, const F& set) {
  // Splits the run list so that a run begins exactly at position, then applies set to successive
  // runs until length characters are covered. Runs are cut at both ends of the range, so
  // characters outside it keep their values. isolate_range() receives left by reference, and the
  // loop relies on it to count down.
  select_run_at(position);
  text_run& first = split_at(position);
  if (first.start != position) return E_FAIL;
  uint32_t left = length;
  while (left > 0) {
    text_run* run = isolate_range(left);
    if (!run) return E_FAIL;
    set(*run);
  }
  return S_OK;
}

// --- IUnknown and the source ------------------------------------------------------------------

HRESULT text_analysis::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  // Both interfaces derive from IUnknown, so the object contains two of them. IUnknown is always
  // answered with the source's, because COM compares that pointer to tell whether two interfaces
  // belong to one object.
  if (iid == IID_IDWriteTextAnalysisSource || iid == IID_IUnknown)
    *object = static_cast<IDWriteTextAnalysisSource*>(this);
  else if (iid == IID_IDWriteTextAnalysisSink)
    *object = static_cast<IDWriteTextAnalysisSink*>(this);
  else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The caller receives a counted reference and has to release it.
  add_ref();
  return S_OK;
}

HRESULT text_analysis::GetTextAtPosition(UINT32 position, const WCHAR** text, UINT32* length) {
  if (!text || !length) return E_INVALIDARG;
  // Hands out everything from position to the end in one piece: for 10 units of text, position 4
  // gives 6. The pointer goes straight into text_, so the text must not change or move while the
  // analyzer is running.
  uint32_t n = uint32_t(text_.length());
  *text = position < n ? text_.head() + position : nullptr;
  *length = position < n ? n - position : 0;
  return S_OK;
}

HRESULT text_analysis::GetTextBeforePosition(UINT32 position, const WCHAR** text, UINT32* length) {
  if (!text || !length) return E_INVALIDARG;
  uint32_t n = uint32_t(text_.length());
  // The block returned ends just before position and starts at the head of the text, so position 4
  // gives the first 4 units. Position 0, or one beyond the end, gives null and a length of 0.
  bool ok = position > 0 && position <= n;
  *text = ok ? text_.head() : nullptr;
  *length = ok ? position : 0;
  return S_OK;
}

DWRITE_READING_DIRECTION text_analysis::GetParagraphReadingDirection() {
  return paragraph_rtl ? DWRITE_READING_DIRECTION_RIGHT_TO_LEFT : DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
}

HRESULT text_analysis::GetLocaleName(UINT32 position, UINT32* length, const WCHAR** name) {
  if (!length || !name) return E_INVALIDARG;
  *name = u"";
  for (const text_run& r : runs_)
    if (position >= r.start && position < r.start + r.count && r.style) {
      *name = r.style->locale.c_str();
      break;
    }
  uint32_t n = uint32_t(text_.length());
  *length = position < n ? n - position : 0;
  return S_OK;
}

HRESULT text_analysis::GetNumberSubstitution(UINT32 position, UINT32* length, IDWriteNumberSubstitution** s) {
  if (!length || !s) return E_INVALIDARG;
  *s = nullptr;
  // Null is answered for the whole rest of the text, so the analyzer has no need to ask again
  // further on.
  uint32_t n = uint32_t(text_.length());
  *length = position < n ? n - position : 0;
  return S_OK;
}

// --- the sink -----------------------------------------------------------------------------------

HRESULT text_analysis::SetScriptAnalysis(UINT32 position, UINT32 length, const DWRITE_SCRIPT_ANALYSIS* a) {
  if (!a) return E_INVALIDARG;
  // Only the script bits and the no-visual flag are replaced. The bidi level and other flags share
  // the same word and have to survive, whichever analysis reports first.
  return each_piece(position, length, [&](text_run& r) {
    r.analysis =
        (r.analysis & ~(analysis_script_mask | analysis_no_visual)) | (a->script & analysis_script_mask);
    if (a->shapes == DWRITE_SCRIPT_SHAPES_NO_VISUAL) r.analysis |= analysis_no_visual;
  });
}

HRESULT text_analysis::SetLineBreakpoints(UINT32 position, UINT32 length, const DWRITE_LINE_BREAKPOINT* b) {
  if (!b) return E_INVALIDARG;
  // Stores one byte per character, a raw copy of DirectWrite's packed break conditions. Anything
  // reported past the end of the array is ignored.
  uint32_t n = uint32_t(break_flags_.length());
  for (uint32_t i = 0; i < length && position + i < n; ++i)
    std::memcpy(&break_flags_[int(position + i)], &b[i], 1);
  return S_OK;
}

HRESULT text_analysis::SetBidiLevel(UINT32 position, UINT32 length, uint8_t, uint8_t level) {
  // Only the resolved level is kept; the explicit level is ignored. The mask stops a large level
  // from spilling into neighbouring flags.
  return each_piece(position, length, [&](text_run& r) {
    r.analysis =
        (r.analysis & ~analysis_bidi_mask) | ((uint32_t(level) << analysis_bidi_shift) & analysis_bidi_mask);
  });
}

HRESULT text_analysis::SetNumberSubstitution(UINT32 position, UINT32 length, IDWriteNumberSubstitution* s) {
  return each_piece(position, length, [&](text_run& r) {
    if (s)
      r.analysis |= analysis_digit_substitution;
    else
      r.analysis &= ~analysis_digit_substitution;
  });
}

// --- itemisation ----------------------------------------------------------------------------------

void text_analysis::assign_fonts(int index) {
  // Gives the run its style's font, then scans it for stretches that need another font and cuts
  // those out as runs of their own. A run without a style or font is left alone.
  text_run& run = runs_[index];
  if (!run.style || !run.style->font) return;
  tool::handle<gool::font> primary = run.style->font;
  run.font = primary;
  const char16_t* t = text_.head();
  uint32_t end = run.start + run.count;
  struct range {
    uint32_t start, count;
    tool::handle<gool::font> font;
  };
  // Ranges are gathered first and cut afterwards, because the scan reads the run's bounds and
  // cutting changes the run list.
  tool::array<range> ranges;
  tool::handle<run_style> style = run.style;
  for (uint32_t i = run.start; i < end;) {
    uint32_t units;
    uint32_t cp = code_point_at(t, end, i, units);
    // A character followed by the emoji presentation selector is shown by the colour emoji font,
    // as the system shows it, even where the run's font has a plain glyph of it.
    uint32_t after = 0;
    // For U+2764 followed by U+FE0F this is true even if the primary font has U+2764. It is
    // withdrawn below when the emoji font cannot be had or lacks the glyph, and the ordinary rules
    // then apply.
    bool emoji = i + units < end && code_point_at(t, end, i + units, after) == 0xFE0F;
    tool::handle<gool::font> f;
    if (emoji && (!app_.fallback_font(f, tool::ustring(u"Segoe UI Emoji"), primary, locale,
                                      tool::char_table::SCRIPT_SYMBOLS, cp) ||
                  !f || !f->has_glyph(cp)))
      emoji = false;
    if (!emoji && primary->has_glyph(cp)) {
      i += units;
      continue;
    }
    // With no fallback font found, the character stays in the primary font and the scan moves on.
    if (!emoji &&
        (!app_.fallback_font(f, style->font_family, primary, locale, tool::char_table::script_group(cp), cp) ||
         !f)) {
      i += units;
      continue;
    }
    uint32_t from = i;
    uint32_t prev = cp;
    // Counts consecutive regional indicators so that they pair up. With four in a row, the second
    // joins the first as the odd count becomes even; the third is not the second half of a flag,
    // so this rule does not join it.
    int indicators = is_regional_indicator(cp) ? 1 : 0;  // of the flag being made
    i += units;
    while (i < end) {
      uint32_t u;
      uint32_t next = code_point_at(t, end, i, u);
      bool second_of_flag = indicators % 2 == 1 && is_regional_indicator(next);
      // The range grows over characters that continue an emoji sequence or complete a flag, even
      // if the primary font has them, since splitting would break the combined glyph. Other
      // characters join only if the primary font lacks them, the fallback has them, and the
      // previous character is not in the symbol group.
      bool joins = continues_emoji_sequence(next) || second_of_flag ||
                   (tool::char_table::script_group(prev) != tool::char_table::SCRIPT_SYMBOLS &&
                    !primary->has_glyph(next) && f->has_glyph(next));
      if (!joins) break;
      indicators = is_regional_indicator(next) ? indicators + 1 : 0;
      prev = next;
      i += u;
    }
    ranges.push(range{from, i - from, f});
  }
  for (const range& r : ranges) cut_range(r.start, r.count, r.font);
}

// Runs the whole analysis in order: breaks, bidi and scripts from DirectWrite, then fonts,
// long-run splitting and shaping. Each step may cut runs further, so shaping must come last. False
// means the analyzer could not be made, memory ran out or an analysis failed.
bool text_analysis::analyze(shaped_text& out) {
  out = shaped_text();
  // An empty block with a style gets one thin space, so there is a run to analyse and shape.
  if (text_.length() == 0 && empty_block_style) {
    runs_.clear();
    char16_t thin_space = 0x2009;
    append_run(tool::wchars(&thin_space, 1), empty_block_style);
  }
  uint32_t length = uint32_t(text_.length());
  // Whatever the outcome, the characters end in `out`: moved there once the analysis is done with
  // them, rather than copied at the start.
  struct hand_over_chars {
    tool::array<char16_t>& from;
    tool::array<char16_t>& to;
    ~hand_over_chars() { to = std::move(from); }
  } hand_over{text_, out.chars};
  // Nothing to analyse is a success with empty results, not a failure.
  if (length == 0) return true;

  sys::com_ptr<IDWriteTextAnalyzer> analyzer;
  IDWriteFactory* factory = app_.dwrite_factory();
  if (!factory || FAILED(factory->CreateTextAnalyzer(analyzer.put())) || !analyzer) return false;
  if (!break_flags_.size(int(length))) return false;
  // Characters the analyzer does not report must not keep flags from an earlier analysis.
  for (uint8_t& b : break_flags_) b = 0;
  auto* source = static_cast<IDWriteTextAnalysisSource*>(this);
  auto* sink = static_cast<IDWriteTextAnalysisSink*>(this);
  if (FAILED(analyzer->AnalyzeLineBreakpoints(source, 0, length, sink)) ||
      FAILED(analyzer->AnalyzeBidi(source, 0, length, sink)) ||
      FAILED(analyzer->AnalyzeScript(source, 0, length, sink)))
    return false;

  int count = runs_.length();
  // Goes from the last run to the first because assign_fonts() may cut run i into several. The
  // additional runs land behind it, so indexes still to be visited stay valid.
  for (int i = count - 1; i >= 0; --i) {
    text_run& run = runs_[i];
    // An inline box takes its style's font without a fallback search and loses any no-visual flag
    // set by the script analysis.
    if (run.is_inline_box(text_.head())) {
      if (run.style) run.font = run.style->font;
      run.analysis &= ~analysis_no_visual;
      continue;
    }
    if (run.style && run.style->no_wrap) adjust_no_wrap_breaks(run);
    assign_fonts(i);
  }
  split_long_runs();

  hand_over_runs(out);
  // shape() still reads text_, which moves into the result only when hand_over is destroyed on
  // return.
  shape(out, analyzer.get());
  out.breaks = std::move(break_flags_);
  return true;
}

// --- shaping ------------------------------------------------------------------------------------------

namespace {

// The features of a run's style: one range over the whole run, at most 16 features.
int run_features(const run_style* s, DWRITE_FONT_FEATURE (&f)[16]) {
  // Fills the caller's array and returns how many entries are used; entries past 16 are dropped.
  int n = 0;
  if (!s) return 0;
  auto add = [&](const char* tag, UINT32 value) {
    if (n < 16) f[n++] = DWRITE_FONT_FEATURE{DWRITE_MAKE_OPENTYPE_TAG(tag[0], tag[1], tag[2], tag[3]), value};
  };
  // Once any of the four bits is set, all five features are written out. A value of 2 turns dlig
  // off and liga, clig, hlig and calt on; bit 1 governs both liga and clig. With no bit set, the
  // shaper's defaults hold.
  if (s->ligatures_off & 15) {
    add("liga", s->ligatures_off & 1 ? 0 : 1);
    add("clig", s->ligatures_off & 1 ? 0 : 1);
    add("dlig", s->ligatures_off & 2 ? 0 : 1);
    add("hlig", s->ligatures_off & 4 ? 0 : 1);
    add("calt", s->ligatures_off & 8 ? 0 : 1);
  }
  switch (s->caps) {
    case run_style::caps_small:
      add("smcp", 1);
      break;
    case run_style::caps_all_small:
      // Two features are needed: smcp changes the lowercase letters and c2sc the capitals.
      add("smcp", 1), add("c2sc", 1);
      break;
    case run_style::caps_petite:
      add("pcap", 1);
      break;
    case run_style::caps_all_petite:
      add("pcap", 1), add("c2pc", 1);
      break;
    case run_style::caps_unicase:
      add("unic", 1);
      break;
    case run_style::caps_titling:
      add("titl", 1);
      break;
    default:
      break;
  }
  return n;
}

}  // namespace

// Shapes the runs one after another into shared glyph arrays, with g as the next free slot. A run
// that fails or has no usable font keeps a glyph count of 0 and does not stop the others.
void text_analysis::shape(shaped_text& out, IDWriteTextAnalyzer* analyzer) {
  uint32_t length = uint32_t(text_.length());
  // A first guess at the glyph count: 100 characters reserve 166 slots. Clusters need no guess, as
  // there is one per character.
  uint32_t estimate = length * 3 / 2 + 16;
  out.glyphs.size(int(estimate));
  out.advances.size(int(estimate));
  out.offsets.size(int(estimate));
  out.clusters.size(int(length));
  const char16_t* t = text_.head();
  uint32_t g = 0;
  tool::array<DWRITE_SHAPING_TEXT_PROPERTIES> text_props;
  tool::array<DWRITE_SHAPING_GLYPH_PROPERTIES> glyph_props;
  float pixels_per_dip = float(GetDpiForSystem()) / 96.0f;

  for (text_run& run : out.runs) {
    run.first_glyph = g;
    run.glyph_count = 0;
    if (run.count == 0) continue;
    if (place_inline_box(out, run, g, t)) continue;
    // A font that is not of this backend gives null here, and the run is left without glyphs.
    auto* f = dynamic_cast<font*>(run.font.ptr());
    IDWriteFontFace* face = f ? f->face() : nullptr;
    if (!face) continue;
    const run_style* style = run.style.ptr();
    const WCHAR* locale_name = style ? style->locale.c_str() : u"";
    BOOL sideways = (run.analysis & analysis_sideways) != 0;
    // Odd bidi levels run right to left, even ones left to right.
    BOOL rtl = run.bidi_level() & 1;
    DWRITE_SCRIPT_ANALYSIS sa{
        UINT16(run.analysis & analysis_script_mask),
        run.analysis & analysis_no_visual ? DWRITE_SCRIPT_SHAPES_NO_VISUAL : DWRITE_SCRIPT_SHAPES_DEFAULT};
    // If fewer slots remain than the run has characters, the array grows: a run of 40 with 30
    // slots left gets 76.
    uint32_t room = uint32_t(out.glyphs.length()) - g;
    if (room < run.count) {
      room = run.count * 3 / 2 + 16;
      out.glyphs.size(int(g + room));
    }
    DWRITE_FONT_FEATURE feature_list[16];
    DWRITE_TYPOGRAPHIC_FEATURES features{feature_list, UINT32(run_features(style, feature_list))};
    const DWRITE_TYPOGRAPHIC_FEATURES* feature_ranges[1] = {&features};
    UINT32 range_lengths[1] = {run.count};
    UINT32 ranges = features.featureCount ? 1 : 0;
    text_props.size(int(run.count));
    glyph_props.size(int(room));
    UINT32 actual = 0;
    HRESULT hr = E_FAIL;
    // One retry with more room, for example 76 and then 130. Array pointers are taken anew on each
    // attempt because resizing may move the storage. If the second attempt is also too small, the
    // run is skipped.
    for (int attempt = 0; attempt < 2; ++attempt) {
      hr = analyzer->GetGlyphs(t + run.start, run.count, face, sideways, rtl, &sa, locale_name, nullptr,
                               ranges ? feature_ranges : nullptr, ranges ? range_lengths : nullptr, ranges,
                               room, out.clusters.head() + run.start, text_props.head(),
                               out.glyphs.head() + g, glyph_props.head(), &actual);
      if (hr != E_NOT_SUFFICIENT_BUFFER) break;
      room = room * 3 / 2 + 16;
      glyph_props.size(int(room));
      out.glyphs.size(int(g + room));
    }
    // g has not advanced, so the next run overwrites whatever was written here.
    if (FAILED(hr)) continue;
    // Only the first glyph is tested. If it is 0, the missing glyph, and the first character is
    // above the space, all glyphs of the run are replaced; a run starting with a space or control
    // character is left as it is.
    if (actual > 0 && out.glyphs[int(g)] == 0 && t[run.start] >= 33)
      for (uint32_t k = 0; k < actual; ++k) out.glyphs[int(g + k)] = 0xFFFD;
    if (out.advances.length() < int(g + actual)) out.advances.size(int(g + actual));
    if (out.offsets.length() < int(g + actual)) out.offsets.size(int(g + actual));
    float em = f->size;
    // Rendering mode 0, or no style, uses the font's ideal widths. Other modes use GDI-compatible
    // widths fitted to the pixel grid, which is why only that call needs pixels_per_dip.
    if (style == nullptr || style->rendering_mode == 0)
      hr = analyzer->GetGlyphPlacements(t + run.start, out.clusters.head() + run.start, text_props.head(),
                                        run.count, out.glyphs.head() + g, glyph_props.head(), actual, face,
                                        em, sideways, rtl, &sa, locale_name,
                                        ranges ? feature_ranges : nullptr, ranges ? range_lengths : nullptr,
                                        ranges, out.advances.head() + g, out.offsets.head() + g);
    else
      hr = analyzer->GetGdiCompatibleGlyphPlacements(
          t + run.start, out.clusters.head() + run.start, text_props.head(), run.count, out.glyphs.head() + g,
          glyph_props.head(), actual, face, em, pixels_per_dip, nullptr, FALSE, sideways, rtl, &sa,
          locale_name, ranges ? feature_ranges : nullptr, ranges ? range_lengths : nullptr, ranges,
          out.advances.head() + g, out.offsets.head() + g);
    if (FAILED(hr)) continue;
    // The glyphs stay in the arrays with no width, so the cluster map still points at valid
    // entries.
    if (run.analysis & analysis_no_visual)
      for (uint32_t k = 0; k < actual; ++k) out.advances[int(g + k)] = 0;
    run.glyph_count = actual;
    g += actual;
  }
  // Cuts off the unused part of the estimate so that the array lengths equal the real glyph count.
  out.glyphs.size(int(g));
  out.advances.size(int(g));
  out.offsets.size(int(g));
  // Starts as a copy, so justification can change widths without losing the natural ones.
  out.justified_advances = out.advances;
}

}  // namespace d2d
