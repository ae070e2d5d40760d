// Implemented by: engine/dom/ (html::document)
// What a parse needs of the document it builds into: its URL, its entity table, its style unit
// counter and the style sheets its STYLE and LINK elements bring.
#pragma once
#include <cstdint>
#include "base/slice.h"
#include "base/string.h"

namespace html {

class element;

namespace markup {

class document_host {
 public:
  virtual tool::string document_url() = 0;
  // A name the document's entity table knows; false when unknown.
  virtual bool resolve_entity(tool::chars name, tool::ustring& out) = 0;
  virtual void define_entity(tool::chars name, tool::wchars value) = 0;
  // Adds 1 to the document's style unit counter and answers it.
  virtual uint32_t next_style_unit() = 0;
  // A closed STYLE element or style-sheet LINK hands its sheet to the document.
  virtual void style_element(element* el) = 0;

 protected:
  ~document_host() = default;
};

}  // namespace markup
}  // namespace html
