// What line composition makes of a text flow and painting draws: glyph runs (a run's glyphs on one
// line, placed at a pen x, line by line and each line in visual order) and the line boxes.
#pragma once
#include <cstdint>
#include <utility>
#include "layout/text/text_run.h"

namespace html::tflow {

struct glyph_run {
  tool::handle<html::style> style;  // the text run's marks style (null without marks)
  tool::handle<html::node> node;
  tool::handle<gool::font> font;
  float x = 0;  // pen x: the left end, or the right end when the run is right-to-left
  int32_t first_glyph = 0;
  int32_t glyph_count = 0;
  uint8_t bidi_level = 0;
  uint8_t flags = 0;
  uint8_t vertical_align = 6;
  int32_t line = 0;
  int16_t marks = 0;

  bool is_rtl() const { return bidi_level & 1; }
  // (x0, x1) of the run from the shaped advances.
  std::pair<float, float> extent(const text_flow& flow) const;
  // Cuts the run at the first glyph that crosses the limit (keeping one glyph when asked) and
  // answers the pen position at the cut.
  float truncate_at(const text_flow& flow, float limit, bool keep_one);
  // The atomic inline element the run stands for, or none.
  html::element* inline_element(html::view* v) const;
  html::element* element() const;
};

struct text_line {
  int32_t top = 0;       // top of the line box in the block's box
  int32_t baseline = 0;  // from top
  int32_t height = 0;
  int32_t first_glyph_run = 0;
  int32_t last_glyph_run = 0;
  int32_t first_char = 0;
  int32_t end_char = 0;
  int16_t page = 0;
};

}  // namespace html::tflow
