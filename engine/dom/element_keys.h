// Element keys, structural comparison of subtrees and the caret box of a text position.
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "base/string.h"

namespace html {

class element;
class node;

// The identifying key of an element: the first non-empty of "id", "key", "value" (OPTION and
// BUTTON only) and "name"; empty for other nodes.
tool::ustring element_key(const node* n);
// The characters of a text node; empty for other nodes.
tool::wchars node_text(const node* n);
// The child at the index of an element; null for other nodes and out of range.
node* child_at(const node* n, int index);
// Same node types; texts with the same code units; elements with the same tag, key and number of
// children whose pairs have the same structure. Comments never do.
bool same_structure(const node* a, const node* b);

// Where the caret stands at a text position, as the element's caret code fills it.
struct caret_position {
  float leading_x = 0;
  float trailing_x = 0;
  int32_t top = 0;
  int32_t bottom = 0;
  bool at_trailing_edge = false;
  int32_t glyph_box[4] = {};       // the character's box: left, top, right, bottom
  tool::handle<element> provider;  // the element whose view gives the pixel scale
};

struct caret_box {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// One device-independent pixel wide, at the edge the position names.
caret_box caret_rect(const caret_position& pos);

}  // namespace html
