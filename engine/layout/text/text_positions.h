// Between the laid-out text flow of a text block and text positions: the character a position
// stands on and back, clusters and lines of characters, the caret geometry of a glyph, and the
// glyph range a selection covers. Characters are indices into the flow's `text`; glyphs into its
// glyph arrays.
#pragma once
#include <cstdint>
#include <vector>
#include "dom/ports/text_positions.h"
#include "layout/text/text_flow.h"

namespace html::tflow {

// Characters of right-to-left runs in a line's visual order carry this bit.
constexpr uint32_t VISUAL_RTL = 0x80000000u;

struct char_of_position {
  int32_t index = -1;  // -1: the position belongs to no run of the flow
  bool rtl = false;    // the run holding it is right-to-left
};

// The character a position stands before (after it with `include_after` and the after-flag),
// moved to the start of its cluster. A position inside an atomic inline element stands on that
// element's character; one on an inline element's boundary on the first or last character of its
// content; one the runs do not hold on the nearest run edge of its node.
char_of_position position_to_char(const text_flow& f, const element* block, const bookmark& pos,
                                  bool include_after);
// The position of a character: clamped to the last one (after it when past the end); a last line
// feed is stood after by the character before it. Empty without runs.
bookmark char_to_position(const text_flow& f, int32_t i);
int32_t glyph_of_char(const text_flow& f, int32_t i);
// The first (with `trailing` the last) character of the cluster the glyph belongs to; past the
// glyphs the last character (trailing) or 0.
int32_t char_of_glyph(const text_flow& f, int32_t glyph, bool trailing);
// Whether a caret may stand before character i: a cluster start that cuts neither a surrogate pair
// nor a base character from its combining marks (0 and the end of the text always may).
bool is_cluster_start(const text_flow& f, int32_t i);
// To the first character of the next (previous) cluster; false at the end (start) of the text.
bool next_cluster_char(const text_flow& f, int32_t& i);
bool prev_cluster_char(const text_flow& f, int32_t& i);
int32_t line_of_char(const text_flow& f, int32_t i);
// The last character a caret stands before: length - 1, or length - 2 after a final line feed.
int32_t last_caret_char(const text_flow& f);
// The line's characters in visual order; those of right-to-left runs last to first with VISUAL_RTL.
void line_visual_chars(const text_flow& f, int32_t line, std::vector<uint32_t>& out);
// The caret geometry at a glyph, in the block's box; false without glyph runs.
bool glyph_caret_metrics(const text_flow& f, int32_t glyph, caret_metrics& out);
// The glyph range [first, end) of the selection between two positions for painting the block;
// false when the selection does not reach the block.
bool selection_glyphs(view* v, element* block, const text_flow& f, const bookmark& a, const bookmark& b,
                      int32_t& first, int32_t& end);

}  // namespace html::tflow
