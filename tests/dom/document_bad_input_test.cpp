#include <gtest/gtest.h>
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "support/dom_fakes.h"

using dom_test::add;
using dom_test::make;
using html::document;
using html::element;

TEST(DocumentBadInput, DetachedElementsAskedForTheirDocument) {
  tool::handle<element> lone = make(html::TAG_DIV, u"x");
  EXPECT_EQ(lone->get_document(), nullptr);
  EXPECT_EQ(lone->get_view(), nullptr);
  EXPECT_FALSE(lone->is_focusable(nullptr));
  EXPECT_TRUE(lone->accessible_name().is_empty());
  lone->attributes.set(html::ATTR_ARIA_LABELLEDBY, tool::ustring(u"x"));
  EXPECT_TRUE(lone->accessible_name().is_empty());

  // the element outlives its document
  tool::handle<element> kept;
  {
    tool::handle<document> doc(new document(tool::chars("http://example.com/"), html::TAG_HTML));
    kept = add(add(doc, make(html::TAG_BODY)), make(html::TAG_DIV, u"k"));
    ASSERT_EQ(doc->find_by_id(u"k"), kept.ptr());
  }
  EXPECT_EQ(kept->get_document(), nullptr);
  EXPECT_TRUE(kept->language().is_empty());
  kept->restyle(nullptr);
  kept->forget_view(nullptr);
}

TEST(DocumentBadInput, DeadAndStaleIdEntries) {
  tool::handle<document> doc(new document(tool::chars(""), html::TAG_HTML));
  element* body = add(doc, make(html::TAG_BODY));
  element* a = add(body, make(html::TAG_DIV, u"a"));
  ASSERT_EQ(doc->find_by_id(u"a"), a);
  body->children.clear();  // the tree lets go without telling anyone: the entry dies
  EXPECT_EQ(doc->find_by_id(u"a"), nullptr);
  // an element with an id holding only blanks and one with an empty id
  add(body, make(html::TAG_DIV, u" "));
  add(body, make(html::TAG_DIV, u""));
  EXPECT_EQ(doc->find_by_id(u""), nullptr);
  EXPECT_NE(doc->find_by_id(u" "), nullptr);
}

TEST(DocumentBadInput, UnloadTwiceAndUseAfterUnload) {
  dom_test::fake_view v;
  tool::handle<document> doc(new document(tool::chars("http://example.com/"), html::TAG_HTML));
  doc->set_view(&v);
  doc->drop_script_object(&v);
  doc->drop_script_object(&v);
  EXPECT_EQ(doc->load_state, html::DOC_UNLOADED);
  doc->set_view(nullptr);
  EXPECT_EQ(doc->get_view(), nullptr);
  tool::value out;
  EXPECT_FALSE(doc->media_var_value(u"width", out));
  doc->adopt_detached(nullptr);
  EXPECT_EQ(doc->detached.length(), 0);
  doc->on_data_arrived(&v, nullptr);
  doc->end_evaluation(nullptr, nullptr);
}
