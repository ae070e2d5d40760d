// A document built by the parser answers its lookups: the parser fills it through the document's
// own host side (URL, entities, style units, style elements).
#include <gtest/gtest.h>
#include <string>
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/istream.h"
#include "dom/tag_table.h"
#include "support/dom_fakes.h"

using html::document;
using html::element;

namespace {

struct parsed_document {
  dom_test::fake_view view;
  tool::handle<document> doc;

  explicit parsed_document(const std::string& markup) {
    doc = new document(tool::chars("http://example.com/app/index.html"), html::TAG_HTML);
    std::string bytes = "\xEF\xBB\xBF" + markup;
    html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                     doc->document_url());
    html::parse_html(&view, in, doc, doc.ptr());
  }
};

}  // namespace

TEST(ParsedDocument, AnswersTitleLanguageIdsAndUrls) {
  parsed_document p(
      "<html lang=fr><head><title>Report</title><style>p{}</style></head>"
      "<body><div #a>one</div><p id=b>two</p><p id=b>three</p></body></html>");
  document* doc = p.doc;
  EXPECT_EQ(doc->accessible_name(), tool::ustring(u"Report"));
  EXPECT_EQ(doc->language(), tool::ustring(u"fr"));
  element* a = doc->find_by_id(u"a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->tag, html::TAG_DIV);
  element* b = doc->find_by_id(u"b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->text_content(), tool::ustring(u"two"));  // the first in document order

  // An id change and a removal are seen at once.
  a->attributes.set(html::ATTR_ID, tool::ustring(u"renamed"));
  EXPECT_EQ(doc->find_by_id(u"a"), nullptr);
  EXPECT_EQ(doc->find_by_id(u"renamed"), a);
  tool::handle<element> kept(b);
  b->detach(0, nullptr);
  element* b2 = doc->find_by_id(u"b");
  ASSERT_NE(b2, nullptr);
  EXPECT_EQ(b2->text_content(), tool::ustring(u"three"));

  EXPECT_EQ(std::string(doc->resolve_url(tool::chars("img/x.png")).c_str()),
            "http://example.com/app/img/x.png");
  ASSERT_EQ(doc->style_elements.length(), 1);
  EXPECT_EQ(doc->style_elements[0].lock()->tag, html::TAG_STYLE);
}

TEST(ParsedDocument, EntitiesDefinedInTheMarkupResolveInIt) {
  parsed_document p("<!ENTITY who \"world\"><p id=g>hello &who;</p>");
  tool::ustring value;
  ASSERT_TRUE(p.doc->entity(tool::chars("who"), value));
  EXPECT_EQ(value, tool::ustring(u"world"));
  element* g = p.doc->find_by_id(u"g");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->text_content(), tool::ustring(u"hello world"));
}
