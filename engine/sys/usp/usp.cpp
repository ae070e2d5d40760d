// Uniscribe over the layer's DirectWrite analyzer (scripts from ICU, bidi levels from FriBidi,
// line breaks from ICU's line iterator) and HarfBuzz shaping with the device context's font.
#include <hb.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sys/dwrite/font_store.h"
#include "sys/dwrite/text_analyzer.h"
#include "sys/usp/usp10.h"

namespace {

#ifndef E_PENDING
constexpr HRESULT usp_pending = HRESULT(0x8000000A);
#else
constexpr HRESULT usp_pending = E_PENDING;
#endif

// One paragraph handed to the DirectWrite analyzer, collecting what it reports per code unit.
class usp_paragraph final : public IDWriteTextAnalysisSource, public IDWriteTextAnalysisSink {
 public:
  // Each array starts at a neutral value: script 0, visible, and the paragraph's base level (1 for
  // right to left, 0 otherwise). A unit the analyzer never reports on therefore still has a usable
  // entry. The text is not copied, so the buffer must outlive this object.
  usp_paragraph(const WCHAR* text, UINT32 length, bool rtl) : text_(text), length_(length), rtl_(rtl) {
    script.assign(length, 0);
    no_visual.assign(length, 0);
    level.assign(length, rtl ? 1 : 0);
  }
  std::vector<uint16_t> script;
  std::vector<uint8_t> no_visual;
  std::vector<uint8_t> level;
  std::vector<DWRITE_LINE_BREAKPOINT> breaks;

  // Offers no other interface, so the analyzer has to work through the source and sink pointers it
  // is handed directly.
  HRESULT WINAPI QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the caller's stack.
  ULONG WINAPI AddRef() override { return 1; }
  ULONG WINAPI Release() override { return 1; }

  // Hands out all the text from the position to the end as one chunk. At or past the end it gives
  // null with length 0, which tells the analyzer that there is no more text.
  HRESULT WINAPI GetTextAtPosition(UINT32 position, const WCHAR** text, UINT32* length) override {
    *text = position < length_ ? text_ + position : nullptr;
    *length = position < length_ ? length_ - position : 0;
    return S_OK;
  }
  // The chunk returned ends just before the position: position 5 gives units 0 to 4. The position
  // may equal the length, to look back from the end of the text.
  HRESULT WINAPI GetTextBeforePosition(UINT32 position, const WCHAR** text, UINT32* length) override {
    bool ok = position > 0 && position <= length_;
    *text = ok ? text_ : nullptr;
    *length = ok ? position : 0;
    return S_OK;
  }
  DWRITE_READING_DIRECTION WINAPI GetParagraphReadingDirection() override {
    return rtl_ ? DWRITE_READING_DIRECTION_RIGHT_TO_LEFT : DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
  }
  HRESULT WINAPI GetLocaleName(UINT32 position, UINT32* length, const WCHAR** name) override {
    *name = u"";
    *length = position < length_ ? length_ - position : 0;
    return S_OK;
  }
  // Reports one run without substitution up to the end of the text.
  HRESULT WINAPI GetNumberSubstitution(UINT32 position, UINT32* length, IDWriteNumberSubstitution** s) override {
    *s = nullptr;
    *length = position < length_ ? length_ - position : 0;
    return S_OK;
  }
  HRESULT WINAPI SetScriptAnalysis(UINT32 position, UINT32 length, const DWRITE_SCRIPT_ANALYSIS* a) override {
    // The loop is also bounded by the paragraph's length, so a reported range that runs past the
    // end cannot write outside the arrays.
    for (UINT32 i = position; i < position + length && i < length_; ++i) {
      script[i] = a->script;
      no_visual[i] = a->shapes == DWRITE_SCRIPT_SHAPES_NO_VISUAL;
    }
    return S_OK;
  }
  HRESULT WINAPI SetLineBreakpoints(UINT32 position, UINT32 length, const DWRITE_LINE_BREAKPOINT* b) override {
    // Only a report that starts at position 0 is stored. The users of breaks compare its size with
    // the text length before they index it, so a short report counts as a failure.
    if (position == 0) breaks.assign(b, b + std::min(length, length_));
    return S_OK;
  }
  HRESULT WINAPI SetBidiLevel(UINT32 position, UINT32 length, uint8_t, uint8_t resolved) override {
    // Only the resolved level is kept; the explicit one is ignored. Visual order and run splitting
    // depend on the resolved level alone.
    for (UINT32 i = position; i < position + length && i < length_; ++i) level[i] = resolved;
    return S_OK;
  }
  HRESULT WINAPI SetNumberSubstitution(UINT32, UINT32, IDWriteNumberSubstitution*) override { return S_OK; }

 private:
  const WCHAR* text_;
  UINT32 length_;
  bool rtl_;
};

IDWriteTextAnalyzer* usp_analyzer() {
  // Created on first use and shared by all threads. It may be null: ScriptItemize and ScriptBreak
  // test for that before they start, and paragraph_breaks relies on ScriptBreak having done so.
  static IDWriteTextAnalyzer* analyzer = sys::dwrite::make_text_analyzer();  // kept for the process
  return analyzer;
}

// What a script cache holds: the face of the font it was made for and its em size in pixels.
struct usp_cache {
  sys::com_ptr<IDWriteFontFace> face;
  float em = 0;
};

usp_cache* cache_for(HDC dc, SCRIPT_CACHE* cache) {
  // A filled cache wins over the device context, so a font selected later has no effect until
  // ScriptFreeCache empties the slot.
  if (cache && *cache) return static_cast<usp_cache*>(*cache);
  float em = 0;
  // Without a filled cache the font can only come from the device context. Null is returned when
  // there is none, or when it yields no face.
  IDWriteFontFace* face = dc ? sys::dc_font_face(dc, &em) : nullptr;
  if (!face) return nullptr;
  auto* c = new usp_cache{sys::com_ptr<IDWriteFontFace>(face), em};
  // With no slot to store it in, the new object belongs to the caller, which is why ScriptShape
  // and ScriptPlace delete it at their end when cache is null.
  if (cache)
    *cache = c;
  return c;
}

// The last shaping of this thread, in visual order, so that ScriptPlace can place its glyphs with
// their mark offsets as HarfBuzz positioned them.
struct usp_shaping {
  // Only compared with another face to recognise the font, not dereferenced.
  sys::dwrite::face_data* face = nullptr;
  std::vector<WORD> glyphs;
  std::vector<hb_glyph_position_t> positions;
};
thread_local usp_shaping last_usp_shaping;

// The paragraph ScriptItemize saw last on this thread: ScriptBreak of one of its items reads the
// paragraph's line breaks, so a break at an item's border is the one the whole text has.
struct usp_itemized {
  // The caller's buffer address, used only to locate an item within the paragraph; the characters
  // are read from the copy in text.
  const WCHAR* where = nullptr;
  std::u16string text;
  std::vector<DWRITE_LINE_BREAKPOINT> breaks;  // found on first need
};
thread_local usp_itemized last_itemized;

// The breaks of `length` units at `text` when they lie inside the last itemised paragraph.
const DWRITE_LINE_BREAKPOINT* paragraph_breaks(const WCHAR* text, int length) {
  usp_itemized& p = last_itemized;
  if (!p.where || text < p.where || text + length > p.where + p.text.size()) return nullptr;
  size_t at = size_t(text - p.where);
  // The address alone proves little, since a caller may reuse the buffer for other text. Comparing
  // the characters with the copy keeps stale breaks from being returned.
  if (p.text.compare(at, size_t(length), text, size_t(length)) != 0) return nullptr;
  // ScriptItemize clears breaks, so the sizes differ on the first request and the whole paragraph
  // is analysed once. Later items of the same paragraph reuse the result.
  if (p.breaks.size() != p.text.size()) {
    usp_paragraph whole(p.text.data(), UINT32(p.text.size()), false);
    if (FAILED(usp_analyzer()->AnalyzeLineBreakpoints(&whole, 0, UINT32(p.text.size()), &whole)) ||
        whole.breaks.size() != p.text.size())
      return nullptr;
    p.breaks = std::move(whole.breaks);
  }
  return p.breaks.data() + at;
}

}  // namespace

HRESULT WINAPI ScriptApplyDigitSubstitution(const SCRIPT_DIGITSUBSTITUTE* substitute, SCRIPT_CONTROL* control,
                                            SCRIPT_STATE* state) {
  if (!control || !state) return E_INVALIDARG;
  // Both flags are cleared first, so a null substitute and the NONE case need only return. The
  // default language is left as it was in those cases.
  control->fContextDigits = 0;
  state->fDigitSubstitute = 0;
  if (!substitute) return S_OK;
  switch (substitute->DigitSubstitute) {
    case SCRIPT_DIGITSUBSTITUTE_CONTEXT:
      control->fContextDigits = 1;
      control->uDefaultLanguage = substitute->NationalDigitLanguage;
      state->fDigitSubstitute = 1;
      return S_OK;
    case SCRIPT_DIGITSUBSTITUTE_NONE:
      return S_OK;
    case SCRIPT_DIGITSUBSTITUTE_NATIONAL:
      control->uDefaultLanguage = substitute->NationalDigitLanguage;
      state->fDigitSubstitute = 1;
      return S_OK;
    case SCRIPT_DIGITSUBSTITUTE_TRADITIONAL:
      control->uDefaultLanguage = substitute->TraditionalDigitLanguage;
      state->fDigitSubstitute = 1;
      return S_OK;
    default:
      return E_INVALIDARG;
  }
}

HRESULT WINAPI ScriptItemize(const WCHAR* text, int length, int max_items, const SCRIPT_CONTROL*,
                             const SCRIPT_STATE* state, SCRIPT_ITEM* items, int* item_count) {
  // Two is the smallest useful array: one real item and the closing one.
  if (!text || length <= 0 || max_items < 2 || !items) return E_INVALIDARG;
  IDWriteTextAnalyzer* analyzer = usp_analyzer();
  if (!analyzer) return E_FAIL;
  bool rtl = state && (state->uBidiLevel & 1);
  usp_paragraph p(text, UINT32(length), rtl);
  if (FAILED(analyzer->AnalyzeScript(&p, 0, UINT32(length), &p)) ||
      FAILED(analyzer->AnalyzeBidi(&p, 0, UINT32(length), &p)))
    return E_FAIL;
  int n = 0;
  // Each pass takes the longest run with equal script, level and visibility. Two Latin letters
  // followed by two Hebrew ones in a left-to-right paragraph have levels 0, 0, 1, 1, so items
  // start at 0 and 2, the closing item is at 4 and the count is 2.
  for (int i = 0; i < length;) {
    int j = i + 1;
    while (j < length && p.script[j] == p.script[i] && p.level[j] == p.level[i] &&
           p.no_visual[j] == p.no_visual[i])
      ++j;
    // On this return the items already written stay in the array, but item_count is not set and
    // the last itemised paragraph is not replaced.
    if (n + 1 >= max_items) return E_OUTOFMEMORY;  // the closing item needs room too
    SCRIPT_ITEM& it = items[n++];
    it = SCRIPT_ITEM{};
    it.iCharPos = i;
    // The mask keeps the ten bits that eScript can hold. ScriptShape turns this number back into a
    // script tag.
    it.a.eScript = p.script[i] & 0x3FF;
    // Odd bidi levels run right to left, even ones left to right.
    it.a.fRTL = p.level[i] & 1;
    it.a.fLayoutRTL = p.level[i] & 1;
    // Controls and separators have nothing to show.
    it.a.fNoGlyphIndex = p.no_visual[i];
    if (state) it.a.s = *state;
    // Must follow the copy of the caller's state, which carries the paragraph's level and would
    // otherwise overwrite the run's own.
    it.a.s.uBidiLevel = p.level[i] & 0x1F;
    i = j;
  }
  // The closing item is not counted, but it lets callers compute any item's length as the next
  // item's iCharPos minus its own.
  items[n] = SCRIPT_ITEM{};
  items[n].iCharPos = length;
  // Remembered only after success. Clearing the breaks forces paragraph_breaks to analyse the new
  // text, even if it has the same length as the old one.
  last_itemized.where = text;
  last_itemized.text.assign(text, size_t(length));
  last_itemized.breaks.clear();
  if (item_count) *item_count = n;
  return S_OK;
}

HRESULT WINAPI ScriptBreak(const WCHAR* text, int length, const SCRIPT_ANALYSIS*, SCRIPT_LOGATTR* attrs) {
  if (!text || length <= 0 || !attrs) return E_INVALIDARG;
  IDWriteTextAnalyzer* analyzer = usp_analyzer();
  if (!analyzer) return E_FAIL;
  const DWRITE_LINE_BREAKPOINT* breaks = paragraph_breaks(text, length);
  // An item of no known paragraph cannot say whether a line may break before its first character:
  // a letter put before it asks what the line iterator says after an ordinary word.
  std::u16string with_context;
  // Declared outside the branch because breaks may point into its vector until the loop below
  // ends. In the same way with_context must outlive it, as it holds the text being analysed.
  usp_paragraph p(nullptr, 0, false);
  if (!breaks) {
    with_context.reserve(size_t(length) + 1);
    with_context.push_back(u'a');
    with_context.append(text, size_t(length));
    p = usp_paragraph(with_context.data(), UINT32(with_context.size()), false);
    if (FAILED(analyzer->AnalyzeLineBreakpoints(&p, 0, UINT32(with_context.size()), &p)) ||
        p.breaks.size() != with_context.size())
      return E_FAIL;
    // Skips the entry of the added letter: for three characters four entries come back, and entry
    // 1 describes text[0].
    breaks = p.breaks.data() + 1;
  }
  for (int i = 0; i < length; ++i) {
    const DWRITE_LINE_BREAKPOINT& b = breaks[i];
    char16_t c = text[i];
    SCRIPT_LOGATTR a{};
    a.fSoftBreak = b.breakConditionBefore == DWRITE_BREAK_CONDITION_CAN_BREAK ||
                   b.breakConditionBefore == DWRITE_BREAK_CONDITION_MUST_BREAK;
    a.fWhiteSpace = b.isWhitespace;
    // The second half of a surrogate pair is not a caret position, so a pair gets one character
    // stop, on its first half. A lone low surrogate keeps its stop.
    bool low_surrogate = c >= 0xDC00 && c <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
    int8_t type = u_charType(UChar32(c));
    a.fCharStop = !low_surrogate && type != U_NON_SPACING_MARK && type != U_ENCLOSING_MARK &&
                  type != U_COMBINING_SPACING_MARK;
    a.fWordStop = a.fSoftBreak;
    attrs[i] = a;
  }
  return S_OK;
}

HRESULT WINAPI ScriptShape(HDC dc, SCRIPT_CACHE* cache, const WCHAR* text, int length, int max_glyphs,
                           SCRIPT_ANALYSIS* analysis, WORD* glyphs, WORD* clusters, SCRIPT_VISATTR* attrs,
                           int* glyph_count) {
  // Zeroed before any check, so each failure with a valid pointer reports no glyphs.
  if (glyph_count) *glyph_count = 0;
  if (!text || length <= 0 || max_glyphs < 0 || !glyphs || !clusters || !glyph_count || !analysis)
    return E_INVALIDARG;
  usp_cache* c = cache_for(dc, cache);
  // Without a device context the pending code tells the caller to try again with one; a context
  // that yields no face is an invalid argument.
  if (!c) return dc ? E_INVALIDARG : usp_pending;
  sys::dwrite::face_data* face = sys::dwrite::face_of(c->face.get());
  if (!face || !face->hb) return E_FAIL;
  bool rtl = analysis->fRTL;
  hb_buffer_t* buf = hb_buffer_create();
  // HarfBuzz numbers clusters by UTF-16 index into this text, so the cluster values below can be
  // used directly as character indices.
  hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(text), length, 0, length);
  hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buf, hb_script_from_iso15924_tag(sys::dwrite::script_tag(UINT16(analysis->eScript))));
  // Fills in only what is still unset, such as the language; the direction and a valid script set
  // above are kept.
  hb_buffer_guess_segment_properties(buf);
  hb_shape(face->hb, buf, nullptr, 0);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
  HRESULT hr = S_OK;
  // The glyph array is too small. Nothing is written to the output arrays, and the caller can
  // retry with more room.
  if (n > unsigned(max_glyphs)) hr = E_OUTOFMEMORY;
  // A font with none of the run's visible characters cannot show its script.
  bool any_visible = false, any_found = false;
  for (int i = 0; i < length && hr == S_OK; ++i) {
    UChar32 ch = text[i];
    if (u_isUWhiteSpace(ch) || u_charType(ch) == U_CONTROL_CHAR || (ch >= 0xD800 && ch <= 0xDFFF)) continue;
    any_visible = true;
  }
  // Glyph 0 is the font's missing-glyph shape. One real glyph is enough for the run to succeed, so
  // a partly covered run is returned with glyph 0 in its gaps.
  for (unsigned g = 0; g < n; ++g) any_found |= info[g].codepoint != 0;
  if (hr == S_OK && any_visible && !any_found && !analysis->fNoGlyphIndex) hr = USP_E_SCRIPT_NOT_IN_FONT;
  if (hr == S_OK) {
    // HarfBuzz gives visual order, as Uniscribe does; each character points at its cluster's
    // first glyph in that order (the rightmost one for a right-to-left run).
    std::fill(clusters, clusters + length, WORD(0));
    for (unsigned g = 0; g < n; ++g) {
      glyphs[g] = info[g].codepoint < 65536 ? WORD(info[g].codepoint) : 0;
      if (attrs) {
        attrs[g] = SCRIPT_VISATTR{};
        // In a right-to-left run the start of a cluster is its last glyph in visual order, so the
        // neighbour to compare is the next one, not the previous one. This agrees with the glyph
        // that clusters points to.
        bool start = rtl ? (g + 1 == n || info[g + 1].cluster != info[g].cluster)
                         : (g == 0 || info[g - 1].cluster != info[g].cluster);
        attrs[g].fClusterStart = start;
        attrs[g].fDiacritic = !start && pos[g].x_advance == 0;
        attrs[g].fZeroWidth = pos[g].x_advance == 0;
      }
    }
    std::vector<int> first_glyph(size_t(length), -1);
    // Left to right keeps the first glyph seen for a cluster, right to left the last. Characters
    // that begin no cluster stay at -1.
    for (unsigned g = 0; g < n; ++g) {
      unsigned cl = info[g].cluster;
      if (cl < unsigned(length) && (first_glyph[cl] < 0 || (rtl ? int(g) > first_glyph[cl] : false)))
        first_glyph[cl] = int(g);
    }
    // Characters at -1 take the glyph of the character before them. An "fi" ligature with one
    // glyph gives clusters 0, 0; three right-to-left letters with a glyph each have HarfBuzz
    // clusters 2, 1, 0 and give clusters 2, 1, 0.
    int current = rtl ? int(n) - 1 : 0;
    for (int i = 0; i < length; ++i) {
      if (first_glyph[size_t(i)] >= 0) current = first_glyph[size_t(i)];
      clusters[i] = WORD(std::max(current, 0));
    }
    *glyph_count = int(n);
    usp_shaping& s = last_usp_shaping;
    s.face = face;
    s.glyphs.assign(glyphs, glyphs + n);
    s.positions.assign(pos, pos + n);
  }
  // The info and pos arrays belong to the buffer, so it is destroyed only after they have been
  // copied.
  hb_buffer_destroy(buf);
  if (!cache) delete c;
  return hr;
}

HRESULT WINAPI ScriptPlace(HDC dc, SCRIPT_CACHE* cache, const WORD* glyphs, int glyph_count,
                           const SCRIPT_VISATTR*, SCRIPT_ANALYSIS*, int* advances, GOFFSET* offsets, ABC* abc) {
  if (glyph_count < 0 || (glyph_count && (!glyphs || !advances))) return E_INVALIDARG;
  usp_cache* c = cache_for(dc, cache);
  if (!c) return dc ? E_INVALIDARG : usp_pending;
  sys::dwrite::face_data* face = sys::dwrite::face_of(c->face.get());
  HRESULT hr = face && face->hb ? S_OK : E_FAIL;
  if (hr == S_OK) {
    // Converts font units to pixels: at an em of 16 pixels and 2048 units per em, an advance of
    // 1024 becomes 8.
    double scale = double(c->em) / (face->upem ? face->upem : 1000);
    usp_shaping& s = last_usp_shaping;
    // The stored positions are used only if the face and the whole glyph sequence match this
    // thread's last shaping. If another run was shaped in between or the glyphs were changed, the
    // font's plain advances are used, without offsets.
    bool shaped = s.face == face && s.glyphs.size() == size_t(glyph_count) &&
                  std::equal(s.glyphs.begin(), s.glyphs.end(), glyphs);
    long total = 0;
    for (int g = 0; g < glyph_count; ++g) {
      double advance = shaped ? s.positions[size_t(g)].x_advance : hb_font_get_glyph_h_advance(face->hb, glyphs[g]);
      // Each advance is rounded on its own and the total adds the rounded values, so the width in
      // abc equals the sum of the advances the caller receives.
      advances[g] = int(std::lround(advance * scale));
      total += advances[g];
      if (offsets)
        offsets[g] = shaped ? GOFFSET{LONG(std::lround(s.positions[size_t(g)].x_offset * scale)),
                                      LONG(std::lround(s.positions[size_t(g)].y_offset * scale))}
                            : GOFFSET{0, 0};
    }
    if (abc) *abc = ABC{0, UINT(std::max<long>(total, 0)), 0};
  }
  if (!cache) delete c;
  return hr;
}

HRESULT WINAPI ScriptFreeCache(SCRIPT_CACHE* cache) {
  if (!cache) return E_INVALIDARG;
  // An empty slot is fine, as deleting null does nothing. Resetting the slot makes the next
  // ScriptShape or ScriptPlace take the font from its device context again.
  delete static_cast<usp_cache*>(*cache);
  *cache = nullptr;
  return S_OK;
}
