/*
 * Walks a subtree in document order until a caller's test accepts an element, and compares
 * attribute values exactly.
 */
#include "dom/element_find.h"

namespace html {

element* first_element_below(element* root, const std::function<bool(element*)>& accept, bool into_documents) {
  if (!root) return nullptr;
  for (element* e = root->first_element_child() ? root->next_in_subtree(root) : nullptr; e;) {
    if (e->is_document() && !into_documents) {
      // Steps over the frame's document with everything in it, without offering it to the test.
      e = e->next_after_subtree(root);
      continue;
    }
    if (accept(e)) return e;
    e = e->next_in_subtree(root);
  }
  return nullptr;
}

bool attribute_is(const element* el, uint32_t name, tool::wchars text) {
  tool::ustring value;
  return el && el->attributes.get(name, value) && value() == text;
}

}  // namespace html
