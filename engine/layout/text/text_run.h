// The runs of a text flow: stretches of the flow's characters that share a node, a style, a font,
// a bidi level and a script, in logical order, with the range of glyphs the backend shaped them
// into; and the per-character break flags the line breaker reads.
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "dom/element.h"
#include "graphics/font.h"
#include "style/cascade/style.h"

namespace html {
class view;
}

namespace html::tflow {

class text_flow;

// Break conditions (before: bits 0-1, after: bits 2-3 of a break flag byte).
enum break_condition : uint8_t { BREAK_NEUTRAL = 0, BREAK_CAN = 1, BREAK_MAY_NOT = 2, BREAK_MUST = 3 };
enum break_bits : uint8_t { BREAK_WHITESPACE = 0x10, BREAK_SOFT = 0x20 };
inline int break_before(uint8_t f) { return f & 3; }
inline int break_after(uint8_t f) { return (f >> 2) & 3; }
inline uint8_t break_flag(int before, int after, bool whitespace) {
  return uint8_t((before & 3) | ((after & 3) << 2) | (whitespace ? BREAK_WHITESPACE : 0));
}

// The character standing for an atomic inline element, and the one an empty block gets so that
// it has a line and a caret position.
constexpr char16_t PLACEHOLDER_CHAR = 0;
constexpr char16_t EMPTY_BLOCK_CHAR = 0x2009;

struct text_run {
  int32_t node_offset = 0;  // offset of the first character's source in its node's text
  int32_t first_char = 0;
  int32_t char_count = 0;
  int32_t first_glyph = 0;
  int32_t glyph_count = 0;
  // The backend's script analysis; the layout reads the bidi level (bits 16-20) and the flag that
  // glyph runs copy (bit 29).
  uint32_t script_analysis = 0;
  tool::handle<html::style> style;  // style of the run's marks; null without marks
  tool::handle<gool::font> font;    // the font the run is shaped with
  int32_t marks = 0;
  tool::handle<html::node> node;  // the text node, or the atomic inline element

  uint8_t bidi_level() const { return uint8_t((script_analysis >> 16) & 0x1F); }
  void set_bidi_level(unsigned level) {
    script_analysis = (script_analysis & ~(0x1Fu << 16)) | ((level & 0x1F) << 16);
  }
  uint8_t flag() const { return uint8_t((script_analysis >> 29) & 1); }
  bool is_rtl() const { return bidi_level() & 1; }
  int32_t end_char() const { return first_char + char_count; }
  // `node` when it is an element, else its parent element.
  html::element* element() const;
};

// The run read for an index outside the runs: all zero, so its glyph range is empty.
const text_run& empty_text_run();

// The used style of the run (its marks' style, else its element's); the null style without one.
const html::style& run_style(html::view* v, const text_run& r);
// The run's font: the shaped one, else the font of its style (kept in the run).
gool::font* run_font(html::view* v, text_run& r);

}  // namespace html::tflow
