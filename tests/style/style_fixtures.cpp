/*
 * Turns markup and selector text into parsed objects for the style tests, and turns elements into
 * short strings a test can compare. Markup runs through the HTML parser into a new document, by_id
 * finds elements in it, and name and names render them. debug_capture diverts the debug output of
 * the process into its own text through capture_output.
 */
#include "style_fixtures.h"
#include "base/debug_output.h"
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/istream.h"
#include "style/syntax/css_tokenizer.h"
#include "support/dom_fakes.h"

namespace style_test {

namespace {

void capture_output(void* param, unsigned, unsigned, const char16_t* text, unsigned length) {
  static_cast<debug_capture*>(param)->text += tool::ustring_to_utf8(tool::wchars(text, length)).c_str();
}

}  // namespace

tool::handle<html::element> make_document(const char* markup) {
  // Static, so the view is still there after the call, while the returned document is in use.
  static dom_test::fake_view view;
  tool::handle<html::document> doc(new html::document(tool::chars("file:///fixture.html"), html::TAG_HTML));
  // The UTF-8 byte order mark states the encoding, so non-ASCII markup does not depend on a
  // default.
  std::string bytes = std::string("\xEF\xBB\xBF") + markup;
  html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                   doc->document_url());
  html::parse_html(&view, in, doc, doc.ptr());
  return tool::handle<html::element>(doc.ptr());
}

html::element* by_id(html::element* root, const char* id) {
  return root->find_by_id(tool::utf8_to_ustring(tool::chars(id))(), true, false);
}

std::string name(html::element* e) {
  if (!e) return "null";
  std::string out = e->tag_name().c_str();
  tool::ustring id = e->attributes.find(html::ATTR_ID);
  if (!id.is_empty()) out += "#" + std::string(tool::ustring_to_utf8(id()).c_str());
  return out;
}

std::string names(const std::vector<html::element*>& elements) {
  std::string out;
  for (html::element* e : elements) {
    if (!out.empty()) out += ' ';
    out += name(e);
  }
  return out;
}

std::string names(const tool::array<tool::handle<html::element>>& elements) {
  std::vector<html::element*> v;
  for (const auto& e : elements) v.push_back(e.ptr());
  return names(v);
}

debug_capture::debug_capture() { tool::set_debug_output(capture_output, this); }
// Puts back the default output, not the one that was set before, so captures must not be nested.
debug_capture::~debug_capture() { tool::set_debug_output(tool::default_debug_output, nullptr); }

tool::handle<html::style_def> sheet_selector(const char* text) {
  tool::ustring w = tool::ansi_to_ustring(tool::chars(text));
  html::css_tokenizer t(w(), tool::string("t.css"), 1);
  html::selector_list list;
  html::parse_selectors(t, list, html::selector_origin::style_sheet);
  return list.length() == 1 ? list[0] : tool::handle<html::style_def>();
}

}  // namespace style_test
