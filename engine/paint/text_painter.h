// Painting a text block's lines: the glyph runs of its text flow with the background of inline
// elements behind them, decorations (underline, overline, line-through; solid, double, dotted,
// dashed or wavy, which is also how spelling marks look), the selection of an editor, embedded
// inline boxes, and the "ellipsis" text-overflow at the end of a line that does not fit.
#pragma once
#include <cstdint>
#include "dom/element.h"
#include "graphics/graphics.h"
#include "layout/text/text_flow.h"

namespace html {

// What an editor selected in this block, as glyph indices of its flow (empty when start >= end).
struct selection_marks {
  gool::argb background;
  gool::argb overlay;  // over selected embedded boxes
  gool::argb text;     // alpha 0: selected text keeps its colour
  uint32_t start = 0, end = 0;
  uint32_t marked_start = 0, marked_end = 0;
};

// Paints the runs with their lines' tops at origin.y and their pen positions from origin.x.
void paint_text_lines(view* v, element* block, tflow::text_flow& flow, gool::graphics* g, gool::point origin,
                      const selection_marks* marks);

// Paints the outlines of the inline elements and the atomic inline boxes of the flow (placed as
// for paint_text_lines): an inline element gets one outline around each line's part of it.
void paint_inline_outlines(view* v, element* block, tflow::text_flow& flow, gool::graphics* g,
                           gool::point origin);

// Dash and period of a decoration line of thickness n: dotted (2) n and 2n, dashed (3) 2n and 4n.
bool decoration_dash(int32_t decoration_style, int32_t n, int32_t& dash, int32_t& period);

// The wave a wavy decoration tiles: the 1x picture at 96 to 191 dpi, the 2x one otherwise.
const char16_t* wave_image_name(int32_t dpi_y);

}  // namespace html
