// Preformatted blocks in the rich-text editor: the text blocks of the selection become the lines
// of one PRE (runs of white space folded to one space, one line per block), or every PRE the
// selection touches becomes paragraphs again, one per line. Each is one undo step.
#pragma once

namespace html {

class view;

namespace behavior {

class richtext_ctl;

// The selection holds at least one text block, and all of them share one parent.
bool can_apply_pre(view* v, richtext_ctl& ed);
// The selected text blocks become one PRE; false (nothing changed) without a text block.
bool apply_pre(view* v, richtext_ctl& ed);
// Every PRE of the selection becomes paragraphs; false when the selection touches none.
bool remove_pre(view* v, richtext_ctl& ed);

}  // namespace behavior
}  // namespace html
