// html::document_fragment: an element that stands for its children. Inserting it inserts its
// children, in order, and leaves it empty. It is made by the engine (never by markup), so its
// script wrappers are not cached.
#pragma once
#include "dom/element.h"

namespace html {

class document_fragment : public element {
 public:
  HALVIR_TYPE_TOKEN(document_fragment, element)
  document_fragment();

  tool::chars class_name() const override { return tool::chars("html::document_fragment"); }
  bool is_document_fragment() const override { return true; }
  bool is_fragment() const override { return true; }
  tool::array<tool::handle<node>> fragment_children() const override;
};

}  // namespace html
