// Character marks: every character of a text node carries a 16-bit set of named marks (spelling
// errors and other highlights; each name owns one bit through the text-mark registry). Marks are
// added, removed and read over a range of text positions; marked characters form runs of their
// own, styled by the element's rules for those marks.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/string.h"
#include "dom/node.h"

namespace html {

// Sets (clears) the bits of the named marks on every character from start to end; each element
// the walk enters has its text laid out again and is queued for repainting. Answers how many
// characters were written; 0 unless both positions are valid.
int add_text_marks(view* v, const bookmark& start, const bookmark& end, tool::slice<tool::chars> names);
int remove_text_marks(view* v, const bookmark& start, const bookmark& end, tool::slice<tool::chars> names);
// The same with a set of mark bits.
int change_text_marks(view* v, const bookmark& start, const bookmark& end, uint16_t bits, bool add);
// The mark set of the character at a position (0 for an element position).
uint16_t text_marks_at(const bookmark& pos);
// The marks of the character when start and end are one position, else the union over the
// characters from start to end; 0 for invalid positions.
uint16_t text_marks_of_range(const bookmark& start, const bookmark& end);
// The run of characters around a position of a text node that carry the named mark, within that
// node: start before its first character, end after its last, and its text. False (outputs left
// as they are) when the character at the position does not carry the mark.
bool word_range_at(const bookmark& pos, bookmark& start, bookmark& end, tool::chars mark, tool::ustring& text);

}  // namespace html
