// Text analysis with Uniscribe: itemisation, break attributes, font assignment with the GDI
// fallback, and shaping into the glyph arrays.
#include "backends/gdiplus/text_analysis.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <cstring>

#include "base/error.h"
#include "base/locale.h"
#include "layout/text/text_flow.h"

namespace gdi {

namespace {

using html::tflow::break_may;
using html::tflow::break_may_not;
using html::tflow::break_must;
using html::tflow::shaped_text;
using html::tflow::work_run;

// A failed Uniscribe call ends the step it belongs to.
void check_usp(HRESULT hr) {
  if (SUCCEEDED(hr)) return;
  if (hr == E_INVALIDARG) throw tool::error("invalid arg");
  if (hr == E_OUTOFMEMORY) throw tool::error("out of memory");
  if (hr == USP_E_SCRIPT_NOT_IN_FONT) throw tool::error("script not in the font");
  char text[48];
  std::snprintf(text, sizeof text, "text_analysis failure %X", unsigned(hr));
  throw tool::error(text);
}

void set_condition(uint8_t& flags, bool before, uint8_t condition) {
  // A break byte holds two conditions of two bits: bits 0-1 before the unit, bits 2-3 after it.
  // Setting condition 1 after a unit whose byte is 10 clears bits 2-3, which leaves 2, then adds 4
  // and gives 6.
  int shift = before ? 0 : 2;
  flags = uint8_t((flags & ~(3 << shift)) | (condition << shift));
}
uint8_t condition_of(uint8_t flags, bool before) { return (flags >> (before ? 0 : 2)) & 3; }

// Spaces that join their neighbours: white space after which no line may end.
bool usp_is_no_break_space(char16_t c) { return c == 0xA0 || c == 0x2007 || c == 0x202F || c == 0xFEFF; }

// Whether a line must end after the unit: a line or paragraph separator, a form feed or vertical
// tab, or a carriage return that no line feed follows.
bool usp_ends_line_after(const char16_t* t, uint32_t j, uint32_t length) {
  char16_t c = t[j];
  // In a CR LF pair the line ends after the LF, so the pair gives one break and not two.
  if (c == u'\r') return j + 1 >= length || t[j + 1] != u'\n';
  return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

text_analysis::text_analysis(font_service& fonts)
    : html::tflow::run_analysis(fonts), service_(fonts), dc_(CreateCompatibleDC(nullptr)) {}

text_analysis::~text_analysis() {
  // The cache and the device context go here, before the members are destroyed, so current_font_
  // still holds its font while the context lets go of it.
  ScriptFreeCache(&script_cache_);
  if (dc_) {
    if (saved_object_) SelectObject(dc_, saved_object_);
    DeleteDC(dc_);
  }
}

void text_analysis::itemize() {
  uint32_t length = uint32_t(text_.length());
  const char16_t* t = text_.head();
  script_control_ = SCRIPT_CONTROL{};
  script_state_ = SCRIPT_STATE{};
  if (paragraph_rtl) script_state_.uBidiLevel = 1;
  script_control_.uDefaultLanguage = tool::locale::lcid_of(tool::wchars(locale.c_str(), locale.length())) & 0xFFFF;
  check_usp(ScriptApplyDigitSubstitution(nullptr, &script_control_, &script_state_));
  // An item covers at least one unit and ScriptItemize adds an end item, so length + 1 entries are
  // enough. A text of one unit gives 2, the least the call accepts.
  items_.size(int(length) + 1);
  int count = 0;
  check_usp(ScriptItemize(t, int(length), items_.length(), &script_control_, &script_state_, items_.head(), &count));
  // The end item stays: its iCharPos is the text length, which gives the last item its upper
  // bound.
  items_.size(count + 1);

  // Every run piece takes the analysis of its item.
  for (int i = 0; i < count; ++i) {
    uint32_t from = uint32_t(items_[i].iCharPos), to = uint32_t(items_[i + 1].iCharPos);
    uint32_t analysis;
    static_assert(sizeof analysis == sizeof(SCRIPT_ANALYSIS));
    std::memcpy(&analysis, &items_[i].a, sizeof analysis);
    select_run_at(from);
    if (split_at(from).start != from) throw tool::error("text_analysis failure: run split");
    uint32_t left = to - from;
    // One item can cover several runs, each of which needs the analysis. The loop relies on
    // isolate_range to lower left.
    while (left > 0) {
      work_run* r = isolate_range(left);
      if (!r) throw tool::error("text_analysis failure: run split");
      r->analysis = analysis;
    }
  }

  // Break bytes: nothing may break until the items' attributes say so.
  for (uint8_t& b : break_flags_) b = 10;
  std::vector<SCRIPT_LOGATTR> attrs;
  for (int i = 0; i < count; ++i) {
    uint32_t from = uint32_t(items_[i].iCharPos), to = uint32_t(items_[i + 1].iCharPos);
    // ScriptBreak fills one entry per unit of the item, so attrs is indexed from the item's start
    // and not the text's.
    attrs.resize(to - from);
    check_usp(ScriptBreak(t + from, int(to - from), &items_[i].a, attrs.data()));
    for (uint32_t j = from; j < to; ++j) {
      const SCRIPT_LOGATTR& a = attrs[j - from];
      uint8_t& f = break_flags_[int(j)];
      bool last = j + 1 == length;
      if (a.fWhiteSpace) {
        f |= 0x10;
        // The opportunity is written on both sides of the gap: in "a b" after unit 1 and before
        // unit 2. The last unit has no neighbour to mark.
        if (!last && !usp_is_no_break_space(t[j])) {
          set_condition(f, false, break_may);
          set_condition(break_flags_[int(j + 1)], true, break_may);
        }
      } else if (a.fSoftBreak || a.fWordStop) {
        // A separator before this unit may already have forced a break here, and a mere
        // opportunity must not weaken it.
        if (condition_of(f, true) != break_must) set_condition(f, true, break_may);
        // The line builder reads the condition after a character: a break before an item's first
        // character is written after the previous item's last one too.
        if (j > 0 && condition_of(break_flags_[int(j - 1)], false) != break_must)
          set_condition(break_flags_[int(j - 1)], false, break_may);
      }
      if (a.fSoftBreak) f |= 0x20;
      // Separators are white space as well: the line's end they force comes last.
      if (!last && usp_ends_line_after(t, j, length)) {
        set_condition(f, false, break_must);
        set_condition(break_flags_[int(j + 1)], true, break_must);
      }
    }
  }
}

// Keeps the style's font for the run and gives stretches it cannot show to a fallback font. The
// stretches are collected as text offsets and cut at the end, so run is not read once the cutting
// starts.
void text_analysis::assign_fonts(int index) {
  work_run& run = runs_[index];
  if (!run.style || !run.style->font) return;
  tool::handle<gool::font> primary = run.style->font;
  run.font = primary;
  const char16_t* t = text_.head();
  uint32_t end = run.start + run.count;
  struct range {
    uint32_t start, count;
    tool::handle<gool::font> font;
  };
  tool::array<range> ranges;
  tool::handle<html::tflow::analysis_style> style = run.style;
  for (uint32_t i = run.start; i < end;) {
    uint32_t units;
    uint32_t cp = html::tflow::code_point_at_unit(t, end, i, units);
    tool::handle<gool::font> f;
    // Control characters and the space stay with the primary font. The fallback is looked up only
    // for a missing glyph, and a lookup that finds nothing, or the primary font again, changes
    // nothing.
    if (cp < 33 || primary->has_glyph(cp) ||
        !service_.fallback_font(f, style->font_family, primary, locale, 0, cp) || !f || f == primary) {
      i += units;
      continue;
    }
    uint32_t from = i;
    i += units;
    // The range grows while the fallback font has the glyphs, even ones the primary has too, which
    // avoids needless cuts. A missing character at unit 3 with f covering units 3 to 6 gives start
    // 3 and count 4.
    while (i < end) {
      uint32_t u;
      uint32_t next = html::tflow::code_point_at_unit(t, end, i, u);
      if (!f->has_glyph(next)) break;
      i += u;
    }
    ranges.push(range{from, i - from, f});
  }
  for (const range& r : ranges) cut_range(r.start, r.count, r.font);
}

// An empty text succeeds with no runs. A failure while itemizing or assigning fonts returns false
// with just the text in out, while a run that fails in shaping is left without glyphs and the call
// still succeeds.
bool text_analysis::analyze(shaped_text& out) {
  out = shaped_text();
  out.chars = text_;
  uint32_t length = uint32_t(text_.length());
  if (length == 0) return true;
  if (!dc_ || !break_flags_.size(int(length))) return false;
  try {
    itemize();
    // Goes from the last run down, so that pieces a cut adds behind i do not shift the runs still
    // to be visited.
    for (int i = runs_.length() - 1; i >= 0; --i) {
      work_run& run = runs_[i];
      if (run.is_inline_box(text_.head())) {
        if (run.style) run.font = run.style->font;
        run.analysis &= ~html::tflow::analysis_no_visual;
        continue;
      }
      // Breaks are adjusted while run still covers its full range, since assign_fonts may cut it
      // into pieces.
      if (run.style && run.style->no_wrap) adjust_no_wrap_breaks(run);
      assign_fonts(i);
    }
  } catch (const tool::error&) {
    return false;
  }
  split_long_runs();
  // shape walks out.runs, so the runs are handed over first. The break bytes are moved out last,
  // when no step needs them any more.
  hand_over_runs(out);
  shape(out);
  out.breaks = std::move(break_flags_);
  return true;
}

void text_analysis::select_font(font* f) {
  if (f == current_font_.ptr()) return;
  current_font_ = f;
  HGDIOBJ old = f && f->hfont ? SelectObject(dc_, f->hfont) : nullptr;
  // The first selection returns the object the context was created with, later ones return fonts
  // of earlier runs. The destructor has to put back that first one.
  if (!saved_object_) saved_object_ = old;
  // The cache belongs to the selected font.
  ScriptFreeCache(&script_cache_);
}

void text_analysis::shape_run(shaped_text& out, work_run& run, uint32_t& g) {
  const char16_t* t = text_.head();
  auto* f = dynamic_cast<font*>(run.font ? run.font.ptr() : (run.style ? run.style->font.ptr() : nullptr));
  if (!f || !f->hfont) throw tool::error("invalid arg");
  select_font(f);
  uint32_t room = uint32_t(out.glyphs.length()) - g;
  if (first_glyph_room) room = std::min(room, first_glyph_room);
  // When what is left of the shared array is shorter than the run, the run gets its own estimate:
  // 10 units with 4 slots left ask for 10 * 3 / 2 + 16 = 31.
  if (room < run.count && !first_glyph_room) room = run.count * 3 / 2 + 16;
  // A copy is used because ScriptShape may change the analysis. ScriptPlace must then get that
  // same copy, along with the visual attributes ScriptShape wrote.
  SCRIPT_ANALYSIS sa;
  std::memcpy(&sa, &run.analysis, sizeof sa);
  std::vector<SCRIPT_VISATTR> visual;
  int count = 0;
  // A run whose glyphs do not fit the room gets more and is shaped again, while the cluster map
  // can still describe its glyphs.
  for (;;) {
    if (out.glyphs.length() < int(g + room)) out.glyphs.size(int(g + room));
    visual.resize(room);
    HRESULT hr = ScriptShape(dc_, &script_cache_, t + run.start, int(run.count), int(room), &sa,
                             out.glyphs.head() + g, out.clusters.head() + run.start, visual.data(), &count);
    // Room grows from 31 to 62 to 109 and so on. Cluster entries are 16-bit glyph indexes, hence
    // the cap; a run that does not fit 65535 glyphs fails in check_usp.
    if (hr == E_OUTOFMEMORY && room < 65535) {
      room = std::min<uint32_t>(room * 3 / 2 + 16, 65535);
      continue;
    }
    check_usp(hr);
    break;
  }
  uint32_t n = uint32_t(count);
  if (out.advances.length() < int(g + n)) out.advances.size(int(g + n));
  if (out.offsets.length() < int(g + n)) out.offsets.size(int(g + n));
  std::vector<int> advances(n);
  std::vector<GOFFSET> offsets(n);
  ABC abc{};
  check_usp(ScriptPlace(dc_, &script_cache_, out.glyphs.head() + g, count, visual.data(), &sa, advances.data(),
                        offsets.data(), &abc));
  for (uint32_t k = 0; k < n; ++k) {
    out.advances[int(g + k)] = float(advances[k]);
    out.offsets[int(g + k)] = DWRITE_GLYPH_OFFSET{float(offsets[k].du), float(offsets[k].dv)};
  }
  // Uniscribe answers right-to-left runs in visual order; the flow keeps reading order.
  if (run.bidi_level() & 1) {
    std::reverse(out.glyphs.head() + g, out.glyphs.head() + g + n);
    std::reverse(out.clusters.head() + run.start, out.clusters.head() + run.start + run.count);
    std::reverse(out.advances.head() + g, out.advances.head() + g + n);
    std::reverse(out.offsets.head() + g, out.offsets.head() + g + n);
  }
  if (run.analysis & html::tflow::analysis_no_visual)
    for (uint32_t k = 0; k < n; ++k) out.advances[int(g + k)] = 0;
  run.glyph_count = n;
  // g moves only after success, so the next run writes over whatever a failed one left in the
  // arrays.
  g += n;
}

void text_analysis::shape(shaped_text& out) {
  uint32_t length = uint32_t(text_.length());
  uint32_t estimate = length * 3 / 2 + 16;
  out.glyphs.size(int(estimate));
  out.advances.size(int(estimate));
  out.offsets.size(int(estimate));
  out.clusters.size(int(length));
  const char16_t* t = text_.head();
  uint32_t g = 0;
  for (work_run& run : out.runs) {
    run.first_glyph = g;
    run.glyph_count = 0;
    if (run.count == 0) continue;
    if (place_inline_box(out, run, g, t)) continue;
    try {
      shape_run(out, run, g);
    } catch (const tool::error&) {
      run.glyph_count = 0;  // the rest of the text is shaped all the same
    }
  }
  out.glyphs.size(int(g));
  out.advances.size(int(g));
  out.offsets.size(int(g));
  out.justified_advances = out.advances;
}

bool text_flow_analysis::analyse_text_flow(html::view* v, html::element* block, html::tflow::text_flow& flow) {
  gdi::text_analysis a(fonts());
  return html::tflow::fill_text_flow(v, block, flow, a);
}

tool::handle<gool::font> text_flow_analysis::get_font(html::view*, const html::tflow::font_request& r) {
  return fonts().create_font(fonts().resolve_font_family(r.family), r.size, r.weight, r.italic, 1);
}

text_flow_analysis& gdi_text_layout() {
  // The object is never deleted, so the reference stays valid while the process shuts down.
  static auto* analysis = new text_flow_analysis();
  return *analysis;
}

}  // namespace gdi
