/*
 * Feeds markup as raw bytes, wide text and fragments through the loading functions and checks the
 * tree that comes out. The tests work on a document built by hand, with a fake view in place of a
 * window. Each result is flattened by shape into a short string such as "b(x)i(y)", with texts
 * turned into UTF-8, so one comparison covers structure and decoding at once.
 */
#include "view/html_text.h"
#include <gtest/gtest.h>
#include <string>
#include "base/utf.h"
#include "dom/document.h"
#include "dom/text.h"
#include "support/dom_fakes.h"

namespace {

// The tag names and texts under an element, as "b(x)i(y)".
std::string shape(html::node* n) {
  std::string out;
  html::element* el = html::as_element(n);
  // A text ends the recursion. An element's own tag is written by its caller, so shape(target)
  // shows only what is inside target.
  if (!el) return tool::ustring_to_utf8(n->chars()).c_str();
  for (const tool::handle<html::node>& c : el->children) {
    if (c->is_element())
      out += std::string(c->tag_name().c_str()) + "(" + shape(c) + ")";
    else
      out += shape(c);
  }
  return out;
}

// Takes the length from the string, so the zero bytes inside UTF-16 input are kept.
tool::bytes text_bytes_of(const std::string& s) {
  return tool::bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

class HtmlText : public ::testing::Test {
 protected:
  HtmlText()
      : doc(new html::document(tool::chars("file:///app/main.htm"), html::TAG_HTML)),
        target(new html::element(html::TAG_DIV)) {
    // Target must sit in a document before any test runs, because parsing needs one.
    doc->append_child(target, nullptr);
  }
  dom_test::fake_view view;
  tool::handle<html::document> doc;
  tool::handle<html::element> target;
};

TEST_F(HtmlText, BytesAreReadAsUtf8UnlessMarkedAs16Bit) {
  struct row {
    const char* what;
    // UTF-16 rows are built with an explicit length, 10 and 8 bytes, since a plain literal would
    // end at its first zero byte.
    std::string bytes;
    std::string shape;
  } rows[] = {
      {"markup", "<b>x</b>", "b(x)"},
      {"UTF-8 without mark", "<i>\xC3\xA9\xF0\x9F\x98\x80</i>", "i(\xC3\xA9\xF0\x9F\x98\x80)"},
      {"UTF-8 with mark", "\xEF\xBB\xBF<i>\xC3\xA9</i>", "i(\xC3\xA9)"},
      {"UTF-16 little-endian with mark", std::string("\xFF\xFE<\0b\0>\0\xE9\0", 10), "b(\xC3\xA9)"},
      {"UTF-16 big-endian without mark", std::string("\0<\0i\0>\0z", 8), "i(z)"},
      {"empty", "", ""},
  };
  for (const row& r : rows) {
    // INSERT_CONTENT replaces what target held, so the rows can share it; the empty row must leave
    // it with no children.
    EXPECT_TRUE(html::load_html_into(&view, target, text_bytes_of(r.bytes), html::INSERT_CONTENT, tool::string()))
        << r.what;
    EXPECT_EQ(shape(target), r.shape) << r.what;
  }
}

TEST_F(HtmlText, WideTextKeepsCharactersBeyondTheBasicPlane) {
  // U+1F600 is a surrogate pair in UTF-16: converted unit by unit it would come back as two
  // replacement characters.
  std::u16string text = u"<p>smile \U0001F600 \u00E9</p>";
  ASSERT_TRUE(html::insert_text_html(&view, target, tool::wchars(text.data(), text.size()), tool::string()));
  EXPECT_EQ(shape(target), "p(smile \xF0\x9F\x98\x80 \xC3\xA9)");
}

TEST_F(HtmlText, FragmentsGiveTheirOnlyElementOrAHolder) {
  struct row {
    std::string bytes;
    std::string result;
  } rows[] = {
      {"<b>bold</b>", "b:bold"},
      {"<b>x</b><i>y</i>", "div:b(x)i(y)"},
      {"just text", "div:just text"},
  };
  for (const row& r : rows) {
    // Goes in as the element to parse for and comes out as the result, so each turn starts with a
    // fresh handle and target stays as it is.
    tool::handle<html::element> el = target;
    ASSERT_TRUE(html::parse_fragment(&view, text_bytes_of(r.bytes), el)) << r.bytes;
    ASSERT_TRUE(el);
    // A single element is returned itself, while several elements or bare text come back inside a
    // div.
    EXPECT_EQ(std::string(el->tag_name().c_str()) + ":" + shape(el), r.result) << r.bytes;
    EXPECT_FALSE(el->parent_ptr()) << "the result stands alone";
  }
  tool::handle<html::element> loose = new html::element(html::TAG_DIV);
  EXPECT_FALSE(html::parse_fragment(&view, text_bytes_of("<b>x</b>"), loose)) << "no document to parse for";
}

}  // namespace
