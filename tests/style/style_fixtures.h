// Fixture documents for the style tests: markup parsed into a document, and readable names of the
// elements found.
#pragma once
#include <string>
#include <vector>
#include "dom/element.h"
#include "style/selectors/selector.h"

namespace style_test {

// One style-sheet selector parsed from the text (source "t.css"); null unless it is one selector.
tool::handle<html::style_def> sheet_selector(const char* text);

// Parses the markup into a new document.
tool::handle<html::element> make_document(const char* markup);
// The element with the id, or null.
html::element* by_id(html::element* root, const char* id);
// "tag#id", or "tag" without an id; "null" for null.
std::string name(html::element* e);
// The same of each element, joined by spaces.
std::string names(const std::vector<html::element*>& elements);
std::string names(const tool::array<tool::handle<html::element>>& elements);

// Captures the process debug output while alive.
class debug_capture {
 public:
  debug_capture();
  ~debug_capture();
  std::string text;
};

}  // namespace style_test
