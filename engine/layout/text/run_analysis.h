// html::tflow::run_analysis: the half of a text block's analysis that both rendering backends
// share. The layout's content walker appends the block's text run by run (one run per stretch of
// one node); a backend then finds break opportunities, bidi levels and scripts (splitting runs on
// their borders), gives every run a font and shapes the runs into the glyph arrays of a
// shaped_text, which fill_text_flow hands to the block's text flow.
//
// Runs are kept in a work array with a `next` link, so that a split appends the second piece at the
// end while the list keeps logical order.
#pragma once

#include "base/array.h"
#include "base/resource.h"
#include "base/string.h"
#include "graphics/font.h"
#include "graphics/ports/application_fonts.h"
#include "sys/dwrite/dwrite.h"

namespace html {
class element;
class view;
}  // namespace html

namespace html::tflow {

class text_flow;

// What the analysis reads of the style of a run (filled by the caller from the computed style).
struct analysis_style : tool::resource {
  tool::ustring font_family;      // the font-family text
  tool::handle<gool::font> font;  // the style's font
  tool::ustring locale;           // lower-cased "lang" of the run's element (inherited)
  bool rtl = false;               // direction: rtl
  bool no_wrap = false;           // white-space nowrap or pre, on a style other than the block's
  uint8_t ligatures_off = 0;  // font-variant-ligatures: 1 common, 2 discretionary, 4 historical, 8 contextual
  uint8_t caps = 0;           // font-variant-caps (caps_ values below)
  int32_t rendering_mode = 0;  // font-rendering-mode; 0 places glyphs by design metrics
  float inline_width = 0;      // width of the inline box a U+0000 placeholder stands for

  enum : uint8_t {
    caps_normal = 0,
    caps_small = 1,
    caps_all_small = 2,
    caps_petite = 3,
    caps_all_petite = 4,
    caps_unicase = 5,
    caps_titling = 6
  };
};

// Bits of the run's analysis word (the layout of SCRIPT_ANALYSIS).
enum : uint32_t {
  analysis_script_mask = 0x3FF,
  analysis_no_visual = 1u << 15,
  analysis_bidi_shift = 16,
  analysis_bidi_mask = 0x1Fu << 16,
  analysis_digit_substitution = 1u << 24,
  analysis_sideways = 1u << 29,
};

struct work_run {
  int32_t node_offset = 0;  // position of the first character in its node's text
  uint32_t start = 0;       // code-unit range in the text
  uint32_t count = 0;
  uint32_t first_glyph = 0;  // range in the glyph arrays
  uint32_t glyph_count = 0;
  uint32_t analysis = 0;
  tool::handle<analysis_style> style;
  tool::handle<gool::font> font;
  uint16_t collector = 0;  // the text collector's own value
  int32_t next = 0;        // work list only: index of the following run

  unsigned bidi_level() const { return (analysis & analysis_bidi_mask) >> analysis_bidi_shift; }
  bool is_inline_box(const char16_t* text) const { return count == 1 && text[start] == 0; }
};

// The arrays an analysis fills: characters, runs in text order, break bytes (DWRITE_LINE_BREAKPOINT
// layout), per code unit the 16-bit glyph position of its cluster relative to its run's first
// glyph, and per glyph its index, advance, adjustable advance and offsets.
struct shaped_text {
  tool::array<char16_t> chars;
  tool::array<work_run> runs;
  tool::array<uint8_t> breaks;
  tool::array<uint16_t> clusters;
  tool::array<uint16_t> glyphs;
  tool::array<float> advances;
  tool::array<float> justified_advances;
  tool::array<DWRITE_GLYPH_OFFSET> offsets;
};

// An inline box's run (one placeholder character) takes one empty glyph as wide as the box at
// glyph position g, which moves past it; false for any other run.
bool place_inline_box(shaped_text& out, work_run& run, uint32_t& g, const char16_t* text);

// Longest run handed to shaping: far enough below 65,535 that even scripts that make several glyphs
// per code unit keep their glyph positions inside the 16-bit cluster map.
inline constexpr uint32_t max_shaped_run = 16384;

// The code point at i (a lone surrogate reads as itself) and its length in code units.
uint32_t code_point_at_unit(const char16_t* t, uint32_t end, uint32_t i, uint32_t& units);
// What continues an emoji sequence into one picture: the joiner, skin tones, the presentation
// selectors, the keycap mark and the tag characters of subdivision flags.
inline bool continues_emoji_sequence(uint32_t cp) {
  return cp == 0x200D || (cp >= 0x1F3FB && cp <= 0x1F3FF) || cp == 0xFE0E || cp == 0xFE0F || cp == 0x20E3 ||
         (cp >= 0xE0020 && cp <= 0xE007F);
}
// Break conditions of the break bytes.
enum : uint8_t { break_may = 1, break_may_not = 2, break_must = 3 };

class run_analysis : public tool::resource {
 public:
  // The caller's reference is taken here, so platform callers' AddRef and Release never free it.
  explicit run_analysis(gool::application_fonts& fonts) : fonts_(fonts) { add_ref(); }
  ~run_analysis() override = default;

  bool paragraph_rtl = false;  // the block's direction is rtl
  tool::ustring locale;        // the block element's lower-cased "lang"
  // Set when the block's content is a single text node that is empty or only
  // white space: an empty text may then get one U+2009 run of this style, so the block has a line
  // and a caret.
  tool::handle<analysis_style> empty_block_style;

  // Appends characters as one run of `style`.
  void append_run(tool::wchars chars, analysis_style* style, int32_t node_offset = 0, uint16_t collector = 0);
  // Itemises, assigns fonts and shapes into `out` (emptied first). False when the platform cannot
  // analyse; `out` then holds the characters only.
  virtual bool analyze(shaped_text& out) = 0;

  // Run list operations.
  void select_run_at(uint32_t position);
  work_run& split_at(uint32_t position);
  work_run* isolate_range(uint32_t& count);
  const tool::array<work_run>& work_runs() const { return runs_; }

 protected:
  void adjust_no_wrap_breaks(const work_run& run);
  void cut_range(uint32_t start, uint32_t count, gool::font* f);
  void split_long_runs();
  // The runs in link order into `out` (the break bytes follow once shaping is done with them).
  void hand_over_runs(shaped_text& out);

  gool::application_fonts& fonts_;
  tool::array<char16_t> text_;
  tool::array<work_run> runs_;
  tool::array<uint8_t> break_flags_;
  int current_ = 0;
};

// Gathers the block's inline content into the analysis, runs it and moves its arrays into the
// flow (emptied first). False when the analysis fails.
bool fill_text_flow(view* v, element* block, text_flow& flow, run_analysis& a);

}  // namespace html::tflow
