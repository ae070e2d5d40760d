// Ranges and table cells written for the clipboard and the editors: HTML fragments between
// "<!--StartFragment-->" and "<!--EndFragment-->" markers, and plain text.
#pragma once
#include "base/slice.h"
#include "dom/node.h"

namespace html {

class ostream;

namespace clipboard {

// The markup between two positions with the tags that open and close around it. With a fragment
// root the markers are written and the ancestors inside the root are written too.
void emit_fragment(ostream& os, const bookmark& start, const bookmark& end, const element* root);
// The selected cells in one table, a row for each run of cells of one row.
void emit_cells_fragment(ostream& os, tool::slice<tool::handle<element>> cells);
// Plain text between two positions: white space collapsed as the styles say, CR LF between blocks
// and for BR, images as their "alt" text, hidden elements left out.
void emit_text(view* v, ostream& os, const bookmark& start, const bookmark& end);
void emit_cells_text(view* v, ostream& os, tool::slice<tool::handle<element>> cells);

}  // namespace clipboard
}  // namespace html
