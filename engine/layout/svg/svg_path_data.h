// Reading SVG path data ("d" of PATH, script paths) into a path, and the number readers the SVG
// attributes share (viewBox, points). The reader emits absolute coordinates only: relative and
// smooth commands become explicit points, arcs go to the path's own elliptical arc.
#pragma once
#include "base/slice.h"
#include "graphics/path.h"

namespace html {

// Skips whitespace and commas, then reads one number; false (text as it was after the skip) when
// no number starts there.
bool parse_svg_number(tool::wchars& text, float& out);
bool parse_svg_pair(tool::wchars& text, gool::pointf& out);
// Skips whitespace and commas, then reads a signed decimal integer (so "11" is one flag).
bool parse_svg_flag(tool::wchars& text, bool& out);

// Adds the segments of the text to the path; true when the whole text was read. Segments read
// before an error stay in the path.
bool parse_svg_path_data(gool::path& p, tool::wchars text);

}  // namespace html
