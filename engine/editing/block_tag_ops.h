// Block tags in the rich-text editor: the text blocks of the selection take another tag (a table
// cell or the root, which keep theirs, get a new block of the tag around their content), the
// selected blocks go into an element of a tag (neighbours sharing one), and elements of a tag in
// the selection turn back into paragraphs.
#pragma once
#include <cstdint>
#include "dom/node.h"

namespace html {

class view;
class element;

namespace behavior {

class richtext_ctl;

// A block whose content is inline: laid out as a text block, or (not laid out yet) a block-like
// element without block-like element children.
bool holds_inline_content(view* v, element* b);

// Without EXECUTE only whether some text block of the range has another tag; with it the change
// (true also when there was nothing to change).
bool morph_block(view* v, richtext_ctl& ed, bookmark s, bookmark e, uint32_t tag, bool execute);
// The selected blocks go into an element of the tag; false when the ends lie in different
// containers or the range holds no block.
bool apply_block(view* v, richtext_ctl& ed, bookmark s, bookmark e, uint32_t tag);
// Elements of the tag around the selected blocks become paragraphs; false when there are none.
bool reset_block(view* v, richtext_ctl& ed, bookmark s, bookmark e, uint32_t tag);

}  // namespace behavior
}  // namespace html
