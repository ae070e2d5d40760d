/*
 * Checks the key that identifies an element among its like, the comparison of two trees built on
 * that key, and the rectangle of a caret. The comparison looks at node kinds, tags, keys, text and
 * the number and order of children, and leaves other attributes such as class out. The helpers
 * build loose nodes with no document, while the caret test needs a document and a view for the
 * pixel density.
 */
#include <gtest/gtest.h>
#include "dom/attribute_names.h"
#include "dom/element.h"
#include "dom/element_keys.h"
#include "dom/text.h"
#include "support/dom_fakes.h"

using dom_test::add;
using dom_test::add_text;
using dom_test::make;
using html::element;

namespace {

// Writes straight into the attribute list, which is all that the key lookup reads here.
tool::handle<element> with(uint32_t tag, uint32_t attribute, const char16_t* value) {
  tool::handle<element> e = make(tag);
  e->attributes.set(attribute, tool::ustring(value));
  return e;
}

// Copies by length into a standard string so that results compare with plain literals. A null node
// is allowed and gives an empty key.
std::u16string key(const html::node* n) {
  tool::ustring k = html::element_key(n);
  return std::u16string(k.c_str(), k.length());
}

}  // namespace

// The attributes are added from weakest to strongest, name, then key, then id, so each step has to
// override the one before. An empty id is passed over and the key attribute still wins.
TEST(ElementKey, FirstNonEmptyOfTheKeyAttributes) {
  tool::handle<element> e = make(html::TAG_DIV);
  EXPECT_EQ(key(e), u"");
  e->attributes.set(html::ATTR_NAME, tool::ustring(u"n"));
  EXPECT_EQ(key(e), u"n");
  e->attributes.set(html::ATTR_VALUE, tool::ustring(u"v"));
  EXPECT_EQ(key(e), u"n");  // value counts only for OPTION and BUTTON
  e->attributes.set(html::ATTR_KEY, tool::ustring(u"k"));
  EXPECT_EQ(key(e), u"k");
  e->attributes.set(html::ATTR_ID, tool::ustring(u""));
  EXPECT_EQ(key(e), u"k");
  e->attributes.set(html::ATTR_ID, tool::ustring(u"i"));
  EXPECT_EQ(key(e), u"i");
  EXPECT_EQ(key(with(html::TAG_OPTION, html::ATTR_VALUE, u"v")), u"v");
  EXPECT_EQ(key(with(html::TAG_BUTTON, html::ATTR_VALUE, u"b")), u"b");
  // The text happens to read "id", but text nodes have no key. Its two characters show up in
  // node_text, which in turn is empty for elements.
  tool::handle<html::text> t(new html::text(tool::wchars(u"id")));
  EXPECT_EQ(key(t), u"");
  EXPECT_EQ(key(nullptr), u"");
  EXPECT_EQ(html::node_text(t).length, 2u);
  EXPECT_EQ(html::node_text(e).length, 0u);
}

// Each row is compared in both directions. Two comments never match, even with equal text, and
// text is compared with case.
TEST(SameStructure, ComparesShapeAndKeysOnly) {
  struct row {
    tool::handle<html::node> a, b;
    bool same;
  } rows[] = {
      {with(html::TAG_DIV, html::ATTR_CLASS, u"x"), with(html::TAG_DIV, html::ATTR_CLASS, u"y"), true},
      {with(html::TAG_DIV, html::ATTR_ID, u"x"), with(html::TAG_DIV, html::ATTR_ID, u"y"), false},
      {with(html::TAG_OPTION, html::ATTR_VALUE, u"1"), with(html::TAG_OPTION, html::ATTR_VALUE, u"1"), true},
      {with(html::TAG_OPTION, html::ATTR_VALUE, u"1"), with(html::TAG_OPTION, html::ATTR_VALUE, u"2"), false},
      {make(html::TAG_DIV), make(html::TAG_P), false},
      {new html::comment(tool::wchars(u"c")), new html::comment(tool::wchars(u"c")), false},
      {new html::text(tool::wchars(u"ab")), new html::text(tool::wchars(u"ab")), true},
      {new html::text(tool::wchars(u"ab")), new html::text(tool::wchars(u"aB")), false},
      {new html::text(tool::wchars(u"c")), new html::comment(tool::wchars(u"c")), false},
      {make(html::TAG_DIV), nullptr, false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(html::same_structure(rows[i].a, rows[i].b), rows[i].same) << i;
    // The reverse check is a member call on b, so the row with a null b can only go through the
    // free function.
    if (rows[i].b) {
      EXPECT_EQ(rows[i].b->same_structure(rows[i].a), rows[i].same) << i;
    }
  }
}

TEST(SameStructure, WalksTheChildren) {
  // Builds ul > (li > text, li), so two results differ only in text two levels down.
  auto tree = [](const char16_t* leaf) {
    tool::handle<element> root = make(html::TAG_UL);
    element* li = add(root, make(html::TAG_LI));
    add_text(li, leaf);
    add(root, make(html::TAG_LI));
    return root;
  };
  EXPECT_TRUE(html::same_structure(tree(u"a"), tree(u"a")));
  EXPECT_FALSE(html::same_structure(tree(u"a"), tree(u"b")));
  // The first two children equal those of the other tree; only the extra third one makes the
  // difference.
  tool::handle<element> longer = tree(u"a");
  add(longer, make(html::TAG_LI));
  EXPECT_FALSE(html::same_structure(tree(u"a"), longer));
  // Valid indexes are 0 to 2 here, and both ends outside that range give null.
  EXPECT_EQ(html::child_at(longer, 2), longer->children[2].ptr());
  EXPECT_EQ(html::child_at(longer, 3), nullptr);
  EXPECT_EQ(html::child_at(longer, -1), nullptr);
}

// Edges are rounded and the width is added to the left: at 144 dpi 10.4 becomes 10 and the right
// side is 10 + 2 = 12. Without a provider the width is 1, so 20.6 gives 21 and 22.
TEST(CaretRect, EdgeAndPixelScale) {
  dom_test::fake_view v;
  v.dpi = {144, 144};
  tool::handle<element> doc(new dom_test::fake_document(&v));
  element* p = add(doc, make(html::TAG_P));

  html::caret_position pos;
  pos.leading_x = 10.4f;
  pos.trailing_x = 20.6f;
  pos.top = 3;
  pos.bottom = 17;
  pos.provider = p;
  html::caret_box box = html::caret_rect(pos);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.right, 12);
  EXPECT_EQ(box.top, 3);
  EXPECT_EQ(box.bottom, 17);

  pos.at_trailing_edge = true;
  pos.provider = nullptr;
  box = html::caret_rect(pos);
  EXPECT_EQ(box.left, 21);
  EXPECT_EQ(box.right, 22);

  // The value does not fit into 32 bits, so the right side must stop at the maximum and not wrap
  // around when the width is added.
  pos.trailing_x = 1e30f;
  EXPECT_EQ(html::caret_rect(pos).right, INT32_MAX);
}
