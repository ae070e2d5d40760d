#include "dom/document_fragment.h"
#include "dom/tag_table.h"

namespace html {

document_fragment::document_fragment() : element(TAG_FRAGMENT) { flags |= element_flags::SYNTHETIC; }

tool::array<tool::handle<node>> document_fragment::fragment_children() const {
  tool::array<tool::handle<node>> out;
  for (const tool::handle<node>& c : children)
    if (c) out.push(c);
  return out;
}

}  // namespace html
