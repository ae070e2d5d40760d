#include <gtest/gtest.h>
#include <map>
#include <string>
#include "style_fixtures.h"
#include "support/dom_fakes.h"
#include "support/fake_style_values.h"
#include "base/utf.h"
#include "dom/document.h"
#include "dom/tag_table.h"
#include "style/selectors/selector_match.h"
#include "style/sheets/css_parser.h"
#include "style/sheets/inline_style.h"
#include "style/sheets/sheet_dump.h"
#include "style/sheets/style_bag.h"
#include "style/sheets/style_request.h"

namespace {

using namespace style_test;

// A view that serves style sheets by URL, at once or later.
class sheet_view : public dom_test::fake_view {
 public:
  bool request(html::request* rq) override {
    requests.push_back(rq->url().c_str());
    auto it = sheets.find(rq->url().c_str());
    if (it == sheets.end()) {
      rq->complete(false);
      return true;
    }
    rq->data = tool::bytes(reinterpret_cast<const uint8_t*>(it->second.data()), it->second.size());
    if (later) {
      kept = rq;
      return true;
    }
    rq->complete(true);
    return true;
  }
  std::map<std::string, std::string> sheets;
  std::vector<std::string> requests;
  bool later = false;
  tool::handle<html::request> kept;
};

class CssParser : public ::testing::Test {
 protected:
  CssParser() : doc(new html::document(tool::chars("file:///t/index.html"), html::TAG_HTML)) {
    doc->style_store = new html::doc_style_bag();
    doc->set_view(&view);
  }
  ~CssParser() override { doc->set_view(nullptr); }

  html::style_bag& bag() { return *html::css_parser::document_bag(doc); }
  std::string dump() { return html::dump_style_bag(bag()).c_str(); }
  std::string parse(const char* text, const char* key = "7") {
    tool::ustring w = tool::utf8_to_ustring(tool::chars(text));
    html::css_parser p(tool::string(key), w(), doc, tool::string("file:///t/main.css"), 1);
    p.parse_style_sheet(tool::wchars(), false, nullptr);
    return dump();
  }

  sheet_view view;
  tool::handle<html::document> doc;
  debug_capture log;
};

TEST_F(CssParser, ShowsWhatItReads) {
  std::cout << parse(
      "a, b { color: red; width: 10px !important; --gap: 4px; -size: 3 }\n"
      "@const gap: 4px;\n@mixin frame(w) { border: w solid; padding: 2px }\n"
      "div { @frame(3px); }\n@keyframes pulse { from { opacity: 0 } 50% { opacity: 1 } to { opacity: 0.5 } "
      "}\n"
      "@set menu { li { color: red } }\n@media screen { p { color: blue } }\n");
  std::cout << log.text;
}

}  // namespace
