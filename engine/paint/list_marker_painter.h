// List-item markers: the disc, circle and square shapes, and the number, letter, roman-numeral or
// single-character texts, placed on the item's first line inside its content box or centred in the
// gap beside it.
#pragma once
#include <cstdint>
#include <string>
#include "dom/element.h"
#include "graphics/graphics.h"
#include "style/cascade/style.h"

namespace html {

// True when the style asks for a marker: a list item with a list-style-type other than none.
bool has_list_marker(const style& s);
// The number an item shows: the parent's "start" (default 1) minus one, plus one for the item and each
// directly preceding list item of the same list-style-type; a non-zero "value" met on the way is added
// in place of one and ends the count (so start 1 with value 10 shows 10).
int32_t list_item_number(const element* item, int32_t type, view* v);
// The marker text of a numbering type (4 decimal, 5 and 6 roman, 7 and 8 letters, 9 index), or the
// character of a character-code type.
std::u16string list_marker_text(int32_t type, int32_t n);

void paint_list_marker(element* el, view* v, gool::graphics* g, gool::point at);

}  // namespace html
