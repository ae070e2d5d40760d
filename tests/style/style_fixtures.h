// Fixture trees for the style tests, written as a small subset of HTML:
// <tag name=value name="value" bare>children</tag>, text, and <!-- comments -->. Every element of
// the fixture is a test element that can be given an effective state and a visibility.
#pragma once
#include <string>
#include <vector>
#include "dom/element.h"
#include "dom/element_display.h"

namespace style_test {

// An element with an effective state word of its own, like the document's elements compute it:
// the stored word, "root" for a document, and "disabled" and "read-only" from the ancestors when
// asked.
class test_element : public html::element, public html::state_provider, public html::visibility_provider {
 public:
  explicit test_element(uint32_t tag) : html::element(tag) {}
  html::element_state get_state(bool full) const override;
  bool is_visible(html::view*) override { return !hidden; }
  bool hidden = false;
};

// The document root: answers is_document and its own document.
class test_document : public test_element {
 public:
  test_document();
  bool is_document() const override { return true; }
  html::element* get_document() const override { return const_cast<test_document*>(this); }
};

// Builds the markup into a new document.
tool::handle<html::element> make_document(const char* markup);
// The element with the id, or null.
html::element* by_id(html::element* root, const char* id);
// "tag#id", or "tag" without an id; "null" for null.
std::string name(html::element* e);
// The same of each element, or "tag" without an id, joined by spaces.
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
