// Spelling marks and generated text elements, two small services of text blocks. A text block
// hands the text of its text nodes to a spell checker once per layout and marks what it reports
// with the mark "misspell" (the master style sheet draws that mark as a wavy underline). Generated
// text elements are small detached text blocks under a context element, for list markers and the
// text painting adds (an ellipsis).
#pragma once
#include "dom/element.h"

namespace tool {
class spell_checker;
}

namespace html {

// Clears "misspell" from the characters between the positions, then checks the text of every
// text node between them (whose element accepts hits) and marks the misspellings the checker
// reports. Without a checker only the clearing happens.
void mark_misspellings(view* v, tool::spell_checker* checker, const bookmark& start, const bookmark& end);

// A new marker-tag element holding the text, with the context element as its parent and layout
// owner, flagged as generated content and laid out as a text block (an empty text gives no
// children and a flow without lines).
tool::handle<element> make_text_pseudo_element(element* context, view* v, tool::wchars text);

}  // namespace html
