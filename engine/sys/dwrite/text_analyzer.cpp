// Text analysis: scripts from ICU, bidi levels from FriBidi, line breaks from ICU's line break
// iterator (dictionary-based for Thai, Lao, Khmer and Burmese; emoji sequences kept whole), and
// shaping and placement from HarfBuzz. Script ids are ICU's script codes.
#include "sys/dwrite/text_analyzer.h"

#include <fribidi.h>
#include <hb.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "sys/dwrite/font_store.h"
#include "sys/nls/utf.h"

namespace sys::dwrite {

namespace {

// The text of [position, position + length) as the source hands it out, chunk by chunk.
HRESULT read_text(IDWriteTextAnalysisSource* source, UINT32 position, UINT32 length, std::u16string& out) {
  // Ends with out no longer than length, but possibly shorter, so the Analyze methods size all
  // their work by the text they got and not by the length they asked for.
  out.clear();
  // The Analyze methods leave the null check of source to this line and call source themselves
  // only after read_text has succeeded.
  if (!source) return E_INVALIDARG;
  out.reserve(length);
  while (out.size() < length) {
    const WCHAR* chunk = nullptr;
    UINT32 n = 0;
    HRESULT hr = source->GetTextAtPosition(position + UINT32(out.size()), &chunk, &n);
    if (FAILED(hr)) return hr;
    // A source that hands out no text ends the loop with success; without this exit an empty chunk
    // would be asked for again forever.
    if (!chunk || n == 0) break;
    // A chunk may reach past the range, so it is cut: with length 10 and 6 units read, a chunk of
    // 8 adds only 4.
    out.append(chunk, std::min<size_t>(n, length - out.size()));
  }
  return S_OK;
}

// The code point at i and its length in code units; unpaired surrogates read as U+FFFD.
inline uint32_t code_point_at(const char16_t* t, size_t len, size_t i, int& units) {
  char16_t c = t[i];
  units = 1;
  // A pair counts only if its second half lies within len, so a range that ends in the middle of a
  // pair reads its last unit as U+FFFD. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
  // 0x1F600, with units = 2.
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < len && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF) {
    units = 2;
    return 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(t[i + 1]) - 0xDC00);
  }
  if (c >= 0xD800 && c <= 0xDFFF) return 0xFFFD;
  return c;
}

// Goes by the Unicode general category: tabs and line feeds are controls and count as having no
// visual, while an ordinary space does not.
bool is_no_visual(uint32_t cp) {
  int8_t type = u_charType(UChar32(cp));
  return type == U_CONTROL_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool is_mandatory_break(char16_t c) {
  return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Line break iterators of this thread, one per locale: opening one loads its rules and
// dictionaries, so they are kept for the thread's life.
struct iterator_closer {
  void operator()(UBreakIterator* b) const { ubrk_close(b); }
};
// The pointer stays owned by the thread's list and is valid until a later call drops its entry, so
// callers use it at once and neither close nor keep it. Null means that ICU could not open an
// iterator for the locale.
UBreakIterator* line_iterator(const std::string& locale) {
  thread_local std::vector<std::pair<std::string, std::unique_ptr<UBreakIterator, iterator_closer>>> open;
  // A hit does not move its entry, so the list stays in the order of opening and the entry dropped
  // at the limit of 8 is the one opened first, even if it was used a moment ago.
  for (auto& [name, it] : open)
    if (name == locale) return it.get();
  UErrorCode err = U_ZERO_ERROR;
  UBreakIterator* it = ubrk_open(UBRK_LINE, locale.c_str(), nullptr, 0, &err);
  if (U_FAILURE(err) || !it) {
    if (it) ubrk_close(it);
    return nullptr;
  }
  // A page may name any number of languages; a few are kept, the oldest goes first.
  if (open.size() >= 8) open.erase(open.begin());
  open.emplace_back(locale, std::unique_ptr<UBreakIterator, iterator_closer>(it));
  return it;
}

// DirectWrite keeps the first letter of a tag in the low byte, HarfBuzz in the high byte, so the
// bytes are turned round: 0x6167696C becomes 0x6C696761, "liga".
hb_tag_t hb_tag_of(DWRITE_FONT_FEATURE_TAG tag) {
  return HB_TAG(char(tag & 0xFF), char((tag >> 8) & 0xFF), char((tag >> 16) & 0xFF), char(tag >> 24));
}

// The last shaping of this thread, so that the placement call that follows GetGlyphs reuses it.
struct shaping {
  face_data* face = nullptr;
  bool rtl = false;
  std::u16string text;
  // The glyph ids of infos cut to 16 bits, index for index, as callers receive them; infos and
  // positions have the same length as this.
  std::vector<uint16_t> glyphs;
  std::vector<hb_glyph_info_t> infos;          // logical order
  std::vector<hb_glyph_position_t> positions;  // logical order, design units
};
thread_local shaping last_shaping;
// Created on the first shaping of the thread and reused from then on; shape resets it each time,
// so no text or property of an earlier run remains.
thread_local hb_buffer_t* shaping_buffer = nullptr;

// Shapes one run of a single direction and script into out, replacing all it held. The face must
// not be null; place and GetGlyphs check that first. Glyphs, infos and positions come out in
// logical order, with positions still in design units, so the result does not depend on the em
// size and place can scale it for any.
HRESULT shape(const WCHAR* text, UINT32 length, face_data* face, BOOL rtl,
              const DWRITE_SCRIPT_ANALYSIS* analysis, const WCHAR* locale,
              const DWRITE_TYPOGRAPHIC_FEATURES** features, const UINT32* range_lengths, UINT32 ranges,
              shaping& out) {
  if (!shaping_buffer) shaping_buffer = hb_buffer_create();
  hb_buffer_t* buf = shaping_buffer;
  hb_buffer_reset(buf);
  // The text is added from offset 0 as UTF-16, so each cluster value HarfBuzz reports is a code
  // unit index into text; the cluster map in GetGlyphs is built on that.
  hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(text), int(length), 0, int(length));
  hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  if (analysis) hb_buffer_set_script(buf, hb_script_from_iso15924_tag(script_tag(analysis->script)));
  if (locale && *locale) {
    std::string l = to_utf8(std::u16string_view(locale));
    hb_buffer_set_language(buf, hb_language_from_string(l.c_str(), int(l.size())));
  }
  // Fills in only what is still unset, such as the script when analysis is null. It has to follow
  // the text and the explicit settings, because it guesses from the buffer's content.
  hb_buffer_guess_segment_properties(buf);
  std::vector<hb_feature_t> feats;
  if (features && range_lengths) {
    // The ranges follow one another and are given by length: lengths 3 and 2 become [0, 3) and [3,
    // 5). A null entry adds no features but still moves start on, so the ranges after it keep
    // their place.
    unsigned start = 0;
    for (UINT32 r = 0; r < ranges; ++r) {
      unsigned end = start + range_lengths[r];
      if (features[r])
        for (UINT32 f = 0; f < features[r]->featureCount && features[r]->features; ++f)
          feats.push_back(hb_feature_t{hb_tag_of(features[r]->features[f].nameTag),
                                       features[r]->features[f].parameter, start, end});
      start = end;
    }
  }
  hb_shape(face->hb, buf, feats.data(), unsigned(feats.size()));
  unsigned n = 0;
  hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
  out.face = face;
  out.rtl = rtl;
  // A copy, since the caller's text need not outlive this call and place compares against it
  // later.
  out.text.assign(text, length);
  out.infos.assign(infos, infos + n);
  out.positions.assign(pos, pos + n);
  // HarfBuzz gives right-to-left runs in visual order; DirectWrite's callers expect logical order.
  if (rtl) {
    // Both arrays are turned together so that index i still means one glyph. Clusters that came as
    // 2, 1, 0 now read 0, 1, 2, the rising order the loop in GetGlyphs needs.
    std::reverse(out.infos.begin(), out.infos.end());
    std::reverse(out.positions.begin(), out.positions.end());
  }
  // DirectWrite glyph indices have 16 bits; an id that does not fit becomes glyph 0, the missing
  // glyph, rather than wrapping round to some other glyph.
  out.glyphs.resize(n);
  for (unsigned i = 0; i < n; ++i)
    out.glyphs[i] = out.infos[i].codepoint < 65536 ? uint16_t(out.infos[i].codepoint) : 0;
  return S_OK;
}

// The common part of both placement methods: finds or makes the shaping of this text, then turns
// design units into advances and offsets for em_size. With a glyph_count of zero the three glyph
// arrays may be null, but text may not.
HRESULT place(const WCHAR* text, UINT32 length, const UINT16* glyphs, UINT32 glyph_count,
              IDWriteFontFace* face_object, FLOAT em_size, FLOAT pixels_per_dip, bool snap, BOOL rtl,
              const DWRITE_SCRIPT_ANALYSIS* analysis, const WCHAR* locale,
              const DWRITE_TYPOGRAPHIC_FEATURES** features, const UINT32* range_lengths, UINT32 ranges,
              FLOAT* advances, DWRITE_GLYPH_OFFSET* offsets) {
  face_data* face = face_of(face_object);
  if (!face || !text || (glyph_count && (!glyphs || !advances || !offsets))) return E_INVALIDARG;
  shaping& s = last_shaping;
  // The sizes are compared before the contents, so std::equal never reads past the caller's
  // arrays. Usually GetGlyphs has just filled the thread's shaping and nothing is shaped again.
  bool same = s.face == face && bool(s.rtl) == bool(rtl) && s.glyphs.size() == glyph_count &&
              s.text.size() == length && std::equal(s.glyphs.begin(), s.glyphs.end(), glyphs) &&
              std::equal(s.text.begin(), s.text.end(), text);
  if (!same) {
    HRESULT hr = shape(text, length, face, rtl, analysis, locale, features, range_lengths, ranges, s);
    if (FAILED(hr)) return hr;
    // The loop below indexes positions by the caller's glyph_count, so a new shaping of another
    // size cannot be used.
    if (s.glyphs.size() != glyph_count) return E_INVALIDARG;
  }
  double scale = double(em_size) / face->upem;
  double px = snap && pixels_per_dip > 0 ? double(pixels_per_dip) : 0;
  // Rounds to whole device pixels and returns to DIPs. An advance of 600 units at 1000 per em and
  // size 16 is 9.6; at 1.5 pixels per DIP that is 14.4 pixels, rounded to 14, which gives about
  // 9.33. With px at 0 the value passes unchanged.
  auto snapped = [&](double v) { return px > 0 ? std::round(v * px) / px : v; };
  for (UINT32 i = 0; i < glyph_count; ++i) {
    const hb_glyph_position_t& p = s.positions[i];
    advances[i] = float(snapped(p.x_advance * scale));
    // DirectWrite measures advanceOffset along the reading direction, HarfBuzz measures x to the
    // right, so the sign flips for right-to-left runs. The vertical offset points up in both.
    offsets[i].advanceOffset = float(snapped((rtl ? -p.x_offset : p.x_offset) * scale));
    offsets[i].ascenderOffset = float(snapped(p.y_offset * scale));
  }
  return S_OK;
}

// Has no fields: what passes from GetGlyphs to a placement call lives in the thread's
// last_shaping. A placement call on another thread, or after other text was shaped, still works
// but shapes the text again.
class text_analyzer final : public com_object<IDWriteTextAnalyzer> {
 public:
  bool answers(REFIID) const override { return false; }

  HRESULT WINAPI AnalyzeScript(IDWriteTextAnalysisSource* source, UINT32 position, UINT32 length,
                               IDWriteTextAnalysisSink* sink) override {
    if (!sink) return E_INVALIDARG;
    std::u16string t;
    if (HRESULT hr = read_text(source, position, length, t); FAILED(hr)) return hr;
    size_t len = t.size();
    // One entry for each code unit, where -1 marks a unit without a script of its own until the
    // second pass fills it.
    std::vector<int> script(len, -1);
    std::vector<uint8_t> hidden(len, 0);
    int first_strong = -1;
    for (size_t i = 0; i < len;) {
      int units;
      uint32_t cp = code_point_at(t.data(), len, i, units);
      UErrorCode err = U_ZERO_ERROR;
      int sc = uscript_getScript(UChar32(cp), &err);
      if (U_FAILURE(err) || sc == USCRIPT_COMMON || sc == USCRIPT_INHERITED || sc == USCRIPT_UNKNOWN) sc = -1;
      if (sc >= 0 && first_strong < 0) first_strong = sc;
      // Both halves of a pair get the same values, so no reported run can split one.
      for (int u = 0; u < units; ++u) {
        script[i + u] = sc;
        hidden[i + u] = is_no_visual(cp);
      }
      i += units;
    }
    // Neutral characters (spaces, digits, punctuation, emoji) join the script before them.
    int current = first_strong < 0 ? USCRIPT_COMMON : first_strong;
    // Text before the first real script takes that script: in "12 ab" the digits and the space
    // become Latin, and the whole is one run. Text with no real script at all stays Common.
    for (size_t i = 0; i < len; ++i) {
      if (script[i] < 0)
        script[i] = current;
      else
        current = script[i];
    }
    // A run ends where the script or the visibility changes, so a line feed within Latin text gets
    // a run of its own that keeps the Latin script id.
    for (size_t i = 0; i < len;) {
      size_t j = i + 1;
      while (j < len && script[j] == script[i] && hidden[j] == hidden[i]) ++j;
      DWRITE_SCRIPT_ANALYSIS a{UINT16(script[i]),
                               hidden[i] ? DWRITE_SCRIPT_SHAPES_NO_VISUAL : DWRITE_SCRIPT_SHAPES_DEFAULT};
      if (HRESULT hr = sink->SetScriptAnalysis(position + UINT32(i), UINT32(j - i), &a); FAILED(hr))
        return hr;
      i = j;
    }
    return S_OK;
  }

  HRESULT WINAPI AnalyzeBidi(IDWriteTextAnalysisSource* source, UINT32 position, UINT32 length,
                             IDWriteTextAnalysisSink* sink) override {
    if (!sink) return E_INVALIDARG;
    std::u16string t;
    if (HRESULT hr = read_text(source, position, length, t); FAILED(hr)) return hr;
    size_t len = t.size();
    if (len == 0) return S_OK;
    std::vector<FriBidiChar> cps;
    // FriBidi works on code points, the sink on code units. For a letter, an emoji pair and a
    // letter this holds 0, 1, 3, which turns a run of levels back into text positions.
    std::vector<uint32_t> unit_of;  // first code unit of each code point
    cps.reserve(len);
    unit_of.reserve(len);
    for (size_t i = 0; i < len;) {
      int units;
      cps.push_back(code_point_at(t.data(), len, i, units));
      unit_of.push_back(uint32_t(i));
      i += units;
    }
    FriBidiStrIndex n = FriBidiStrIndex(cps.size());
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    std::vector<FriBidiLevel> levels(n);
    fribidi_get_bidi_types(cps.data(), n, types.data());
    // Needs the types from the call before; the levels then take both, so that paired brackets
    // resolve together.
    fribidi_get_bracket_types(cps.data(), n, types.data(), brackets.data());
    bool rtl = source->GetParagraphReadingDirection() == DWRITE_READING_DIRECTION_RIGHT_TO_LEFT;
    FriBidiParType base = rtl ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    // Returns the highest level plus one, so zero means failure and not a paragraph at level 0.
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()))
      return E_FAIL;
    // The explicit level reported for each run is the paragraph's own level; the resolved level
    // comes from FriBidi.
    uint8_t explicit_level = rtl ? 1 : 0;
    for (FriBidiStrIndex i = 0; i < n;) {
      FriBidiStrIndex j = i + 1;
      while (j < n && levels[j] == levels[i]) ++j;
      uint32_t from = unit_of[i], to = j < n ? unit_of[j] : uint32_t(len);
      if (HRESULT hr = sink->SetBidiLevel(position + from, to - from, explicit_level, uint8_t(levels[i]));
          FAILED(hr))
        return hr;
      i = j;
    }
    return S_OK;
  }

  HRESULT WINAPI AnalyzeLineBreakpoints(IDWriteTextAnalysisSource* source, UINT32 position, UINT32 length,
                                        IDWriteTextAnalysisSink* sink) override {
    if (!sink) return E_INVALIDARG;
    std::u16string t;
    if (HRESULT hr = read_text(source, position, length, t); FAILED(hr)) return hr;
    size_t len = t.size();
    if (len == 0) return S_OK;
    // ICU takes text lengths as signed 32-bit values.
    if (len > size_t(INT32_MAX)) return E_INVALIDARG;
    std::string lang;
    const WCHAR* locale = nullptr;
    UINT32 locale_length = 0;
    if (SUCCEEDED(source->GetLocaleName(position, &locale_length, &locale)) && locale)
      lang = to_utf8(std::u16string_view(locale));
    UBreakIterator* lines = line_iterator(lang);
    if (!lines) return E_FAIL;
    UErrorCode err = U_ZERO_ERROR;
    // The iterator reads t in place, so t must stay alive and unchanged while the loop below steps
    // through it. The cached iterator gets new text here on every call before it is moved.
    ubrk_setText(lines, reinterpret_cast<const UChar*>(t.data()), int32_t(len), &err);
    if (U_FAILURE(err)) return E_FAIL;
    // The condition between unit i - 1 and unit i, for i in 1..len: the iterator's boundaries are
    // the places a line may (soft) or must (hard) end; everywhere else it may not.
    std::vector<uint8_t> between(len + 1, DWRITE_BREAK_CONDITION_MAY_NOT_BREAK);
    // For "ab cd" the boundaries are 3 and 5: a line may end after the space, so slot 3 becomes
    // CAN_BREAK, while slot 5, the end, is set separately below.
    for (int32_t b = ubrk_following(lines, 0); b != UBRK_DONE && size_t(b) <= len; b = ubrk_next(lines)) {
      int32_t status = ubrk_getRuleStatus(lines);
      between[size_t(b)] = status >= UBRK_LINE_HARD && status < UBRK_LINE_HARD_LIMIT
                               ? DWRITE_BREAK_CONDITION_MUST_BREAK
                               : DWRITE_BREAK_CONDITION_CAN_BREAK;
    }
    // The end of the text is no forced break unless a line separator ends it.
    between[len] =
        is_mandatory_break(t[len - 1]) ? DWRITE_BREAK_CONDITION_MUST_BREAK : DWRITE_BREAK_CONDITION_CAN_BREAK;
    // What comes before the range is not known here, so the first unit leaves the decision to its
    // neighbour.
    between[0] = DWRITE_BREAK_CONDITION_NEUTRAL;
    std::vector<DWRITE_LINE_BREAKPOINT> out(len);
    for (size_t i = 0; i < len; ++i) {
      // Both halves of a pair describe one character.
      size_t first =
          t[i] >= 0xDC00 && t[i] <= 0xDFFF && i > 0 && t[i - 1] >= 0xD800 && t[i - 1] <= 0xDBFF ? i - 1 : i;
      int units;
      uint32_t cp = code_point_at(t.data(), len, first, units);
      // Neighbouring units share a slot: the condition after unit i is the very value before unit
      // i + 1, so the two cannot disagree.
      out[i].breakConditionBefore = between[i];
      out[i].breakConditionAfter = between[i + 1];
      out[i].isWhitespace = u_isUWhiteSpace(UChar32(cp)) ? 1 : 0;
      out[i].isSoftHyphen = cp == 0xAD ? 1 : 0;
      out[i].padding = 0;
    }
    return sink->SetLineBreakpoints(position, UINT32(len), out.data());
  }

  HRESULT WINAPI GetGlyphs(const WCHAR* text, UINT32 length, IDWriteFontFace* face_object, BOOL, BOOL rtl,
                           const DWRITE_SCRIPT_ANALYSIS* analysis, const WCHAR* locale,
                           IDWriteNumberSubstitution*, const DWRITE_TYPOGRAPHIC_FEATURES** features,
                           const UINT32* range_lengths, UINT32 ranges, UINT32 max_glyphs, UINT16* clusters,
                           DWRITE_SHAPING_TEXT_PROPERTIES* text_props, UINT16* glyphs,
                           DWRITE_SHAPING_GLYPH_PROPERTIES* glyph_props, UINT32* actual) override {
    face_data* face = face_of(face_object);
    if (!face || !actual || (length && (!text || !clusters || !glyphs))) return E_INVALIDARG;
    *actual = 0;
    // Success with no glyphs, and nothing is written to the other arrays.
    if (length == 0) return S_OK;
    shaping& s = last_shaping;
    HRESULT hr = shape(text, length, face, rtl, analysis, locale, features, range_lengths, ranges, s);
    if (FAILED(hr)) return hr;
    size_t n = s.glyphs.size();
    // The cluster map holds 16-bit glyph positions: more glyphs than that cannot be described.
    if (n > 65535) return E_INVALIDARG;
    // Tells the caller to come back with larger arrays; up to here only the glyph count has been
    // written, as 0.
    if (n > max_glyphs) return E_NOT_SUFFICIENT_BUFFER;
    std::copy(s.glyphs.begin(), s.glyphs.end(), glyphs);
    std::fill(clusters, clusters + length, UINT16(0));
    if (text_props) std::fill(text_props, text_props + length, DWRITE_SHAPING_TEXT_PROPERTIES{});
    // Each pass takes one cluster, the glyphs g to next that share a cluster value. If a ligature
    // covers units 0 and 1 and a second glyph covers unit 2, the clusters are 0 and 2, and the map
    // becomes 0, 0, 1.
    for (size_t g = 0; g < n;) {
      uint32_t c = s.infos[g].cluster;
      size_t next = g + 1;
      while (next < n && s.infos[next].cluster == c) ++next;
      uint32_t end = next < n ? std::max(s.infos[next].cluster, c + 1) : length;
      for (uint32_t u = c; u < end && u < length; ++u) clusters[u] = UINT16(g);
      // Shaping may be split only after the last unit of a cluster, here unit 1 for the ligature
      // and never unit 0.
      if (text_props && end >= 1 && end - 1 < length) text_props[end - 1].canBreakShapingAfter = 1;
      if (glyph_props)
        for (size_t k = g; k < next; ++k) {
          glyph_props[k] = DWRITE_SHAPING_GLYPH_PROPERTIES{};
          glyph_props[k].isClusterStart = k == g;
          // A glyph that follows the first of its cluster and takes no width of its own is taken
          // for a mark.
          glyph_props[k].isDiacritic = k != g && s.positions[k].x_advance == 0;
        }
      g = next;
    }
    *actual = UINT32(n);
    return S_OK;
  }

  HRESULT WINAPI GetGlyphPlacements(const WCHAR* text, const UINT16*, DWRITE_SHAPING_TEXT_PROPERTIES*,
                                    UINT32 length, const UINT16* glyphs, const DWRITE_SHAPING_GLYPH_PROPERTIES*,
                                    UINT32 glyph_count, IDWriteFontFace* face, FLOAT em_size, BOOL, BOOL rtl,
                                    const DWRITE_SCRIPT_ANALYSIS* analysis, const WCHAR* locale,
                                    const DWRITE_TYPOGRAPHIC_FEATURES** features, const UINT32* range_lengths,
                                    UINT32 ranges, FLOAT* advances, DWRITE_GLYPH_OFFSET* offsets) override {
    // Passes no pixel size and no snapping, so the advances stay fractional and independent of
    // resolution.
    return place(text, length, glyphs, glyph_count, face, em_size, 0, false, rtl, analysis, locale, features,
                 range_lengths, ranges, advances, offsets);
  }

  HRESULT WINAPI GetGdiCompatibleGlyphPlacements(
      const WCHAR* text, const UINT16*, DWRITE_SHAPING_TEXT_PROPERTIES*, UINT32 length, const UINT16* glyphs,
      const DWRITE_SHAPING_GLYPH_PROPERTIES*, UINT32 glyph_count, IDWriteFontFace* face, FLOAT em_size,
      FLOAT pixels_per_dip, const DWRITE_MATRIX*, BOOL, BOOL, BOOL rtl, const DWRITE_SCRIPT_ANALYSIS* analysis,
      const WCHAR* locale, const DWRITE_TYPOGRAPHIC_FEATURES** features, const UINT32* range_lengths,
      UINT32 ranges, FLOAT* advances, DWRITE_GLYPH_OFFSET* offsets) override {
    // Snaps advances and offsets to whole pixels; a pixels_per_dip of zero or less leaves them
    // unsnapped.
    return place(text, length, glyphs, glyph_count, face, em_size, pixels_per_dip, true, rtl, analysis,
                 locale, features, range_lengths, ranges, advances, offsets);
  }
};

}  // namespace

IDWriteTextAnalyzer* make_text_analyzer() { return new text_analyzer(); }

// ICU's short script names are the four-letter ISO 15924 codes, such as "Latn". An id without such
// a name falls back to Zyyy, the code for Common.
uint32_t script_tag(UINT16 script) {
  const char* name = uscript_getShortName(UScriptCode(script));
  if (!name || std::char_traits<char>::length(name) != 4) return HB_TAG('Z', 'y', 'y', 'y');
  return HB_TAG(name[0], name[1], name[2], name[3]);
}

}  // namespace sys::dwrite
