// Line breaking and fitting of a text flow: words (unbreakable stretches) measured cluster by
// cluster, fitted into the band that floats leave free on each line, floats met on the way placed,
// each line handed to line composition; also the flow's min-content and max-content widths,
// letter-spacing and tab widths.
#pragma once
#include <cstdint>
#include <vector>
#include "layout/text/text_flow.h"

namespace html::tflow {

struct word_measure {
  float word_width = 0;      // advances of its non-space clusters
  float trailing_width = 0;  // breakable spaces after it (tabs at their width)
  bool forced_break = false;
  html::element* inline_element = nullptr;  // the atomic inline element at the start, if any
  int32_t end = 0;                          // position after the word
};

struct flexible_box {
  html::element* el = nullptr;
  int32_t glyph = 0;
};

struct line_fit {
  int32_t end = 0;
  int32_t x1 = 0, x2 = 0;
  std::vector<html::element*> left_floats, right_floats;  // to place after the line
  std::vector<flexible_box> flexible;
  float last_word_width = 0;
  float width = 0;
  bool placed = false;
};

// The text block's properties line layout reads, in device pixels and codes.
struct text_params {
  int32_t white_space = 0;  // normal 0, nowrap 1, pre 2, pre-wrap 3
  int32_t word_wrap = 0;    // normal 0, break-word 1, anywhere 2
  int32_t word_break = 0;   // normal 0, keep-all 1, break-all 2
  int32_t direction = 0;
  int32_t tab_size = 8;  // at least 1
  bool collapse() const { return white_space == 0 || white_space == 1; }
  bool wrap() const { return white_space == 0 || white_space == 3; }
};
text_params text_params_of(view* v, element* block);

int32_t layout_lines(text_flow& f, view* v, element* block);
struct intrinsic_pair {
  int32_t min_content = 0;
  int32_t max_content = 0;
};
intrinsic_pair intrinsic_widths(text_flow& f, view* v, element* block);
void apply_letter_spacing(text_flow& f, view* v, element* block);

word_measure measure_word(text_flow& f, view* v, element* block, int32_t pos, float limit, int32_t line_start);
float tab_width(text_flow& f, view* v, element* block, int32_t tab, int32_t line_start);
bool is_breakable_space(const text_flow& f, int32_t c);
// Float-safe conversion of a width to whole pixels.
int32_t whole_px(double w);

}  // namespace html::tflow
