// Repeated short texts and attribute values of one parse share their strings; the nodes stay
// independent (a change to one leaves the others), and long texts are not looked up.
#include <gtest/gtest.h>
#include <string>
#include "base/debug_output.h"
#include "dom/attribute_names.h"
#include "dom/element.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/istream.h"
#include "dom/markup/shared_texts.h"
#include "dom/text.h"
#include "support/dom_fakes.h"

using html::element;

namespace {

tool::handle<element> parse(const std::string& markup) {
  // Static, so that the view outlives the documents returned to the tests.
  static dom_test::fake_view view;
  tool::handle<element> doc(new dom_test::fake_document(&view));
  html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(markup.data()), markup.size()),
                   tool::string("file:///d/t.htm"));
  html::parse_html(nullptr, in, doc, nullptr);
  return doc;
}

// The first text node under the first element with the tag, depth first.
html::text* text_in(element* e, uint32_t tag) {
  for (const tool::handle<html::node>& c : e->children) {
    // Null for a text node. Text directly under the element passed in is therefore skipped, even
    // if that element has the tag.
    element* ce = html::as_element(c.ptr());
    if (!ce) continue;
    // The text must be the first child; a matching element that starts with something else is
    // searched like any other branch.
    if (ce->tag == tag && ce->children.length() && ce->children[0]->is_text())
      return static_cast<html::text*>(ce->children[0].ptr());
    if (html::text* t = text_in(ce, tag)) return t;
  }
  return nullptr;
}

TEST(SharedTexts, TableHandsOutOneStringPerText) {
  html::markup::shared_texts table;
  // One unit over the limit, the shortest text the table does not look up.
  std::u16string long_text(html::markup::shared_texts::max_length + 1, u'x');
  struct row {
    std::u16string a, b;
    bool shared;
  } rows[] = {
      {u"\n  ", u"\n  ", true},      {u"one", u"one", true}, {u"one", u"two", false},
      {long_text, long_text, false}, {u"", u"", false},  // the empty string has no block to share
  };
  for (const row& r : rows) {
    tool::ustring a = table.get(tool::wchars(r.a.data(), r.a.size()));
    tool::ustring b = table.get(tool::wchars(r.b.data(), r.b.size()));
    EXPECT_EQ(a() == tool::wchars(r.a.data(), r.a.size()), true);
    EXPECT_EQ(b() == tool::wchars(r.b.data(), r.b.size()), true);
    // The contents have to be right in all rows, shared or not. The emptiness test keeps strings
    // without a block from counting as shared.
    EXPECT_EQ(a.shares_block_with(b) && !a.is_empty(), r.shared) << r.a.size();
  }
}

TEST(SharedTexts, ParsedNodesShareAndStayIndependent) {
  tool::set_debug_output(nullptr, nullptr);
  tool::handle<element> doc = parse("<body><p>same</p><div><p>same</p><h1>same</h1></div></body>");
  html::text* first = text_in(doc, html::TAG_P);
  html::text* heading = text_in(doc, html::TAG_H1);
  ASSERT_TRUE(first && heading);
  EXPECT_TRUE(first->characters.shares_block_with(heading->characters));
  // set_chars must move this node to another block. Writing into the shared one would change the
  // heading too, which the check on its text would show.
  EXPECT_TRUE(first->set_chars(tool::wchars(u"changed", 7), nullptr));
  EXPECT_EQ(first->characters() == tool::wchars(u"changed", 7), true);
  EXPECT_EQ(heading->characters() == tool::wchars(u"same", 4), true);

  // A text that grows by a later piece ("a < b" is read in pieces) gets a block of its own.
  doc = parse("<body><p>x</p><h1>x < y</h1></body>");
  // Assigning doc let go of the first tree, so first and heading may no longer be used: they
  // pointed into it without owning it.
  html::text* x = text_in(doc, html::TAG_P);
  html::text* grown = text_in(doc, html::TAG_H1);
  ASSERT_TRUE(x && grown);
  // The heading begins with the piece x, equal to the paragraph's text. Appending the rest inside
  // a shared block would lengthen the paragraph as well.
  EXPECT_EQ(x->characters() == tool::wchars(u"x", 1), true);
  EXPECT_EQ(grown->characters() == tool::wchars(u"x < y", 5), true);
  tool::set_debug_output(&tool::default_debug_output, nullptr);
}

TEST(SharedTexts, AttributeValuesShareAndStayIndependent) {
  tool::set_debug_output(nullptr, nullptr);
  tool::handle<element> doc =
      parse("<body><p class=\"a b\" title=t>1</p><h1 class=\"a b\" title=t>2</h1></body>");
  html::text* t1 = text_in(doc, html::TAG_P);
  html::text* t2 = text_in(doc, html::TAG_H1);
  ASSERT_TRUE(t1 && t2);
  element* p = t1->parent_ptr();
  element* h = t2->parent_ptr();
  EXPECT_TRUE(p->attributes.find(html::ATTR_CLASS).shares_block_with(h->attributes.find(html::ATTR_CLASS)));
  EXPECT_EQ(p->attributes.class_names().length(), 2);
  EXPECT_EQ(h->attributes.class_names().length(), 2);
  // Both elements hold one shared value, so the change has to replace the string and class list of
  // p alone: p goes from two names to one, h keeps a and b.
  EXPECT_TRUE(p->set_attribute(html::ATTR_CLASS, tool::ustring(u"c"), nullptr));
  EXPECT_EQ(p->attributes.class_names().length(), 1);
  ASSERT_EQ(h->attributes.class_names().length(), 2);
  EXPECT_EQ(h->attributes.class_names()[1] == tool::wchars(u"b", 1), true);
  // Puts back the output silenced at the top, a global setting that later tests would inherit.
  tool::set_debug_output(&tool::default_debug_output, nullptr);
}

}  // namespace
