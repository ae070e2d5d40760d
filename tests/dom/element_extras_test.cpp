// The out-of-line fields of an element: reads never make the block, the first write does, and
// what is written there reads back.
#include <gtest/gtest.h>
#include "dom/element.h"
#include "dom/tag_table.h"
#include "support/dom_fakes.h"

using html::element;

namespace {

TEST(ElementExtras, ReadsLeaveTheBlockUnmade) {
  tool::handle<element> e(new element(html::TAG_DIV));
  EXPECT_EQ(e->variable(tool::wchars(u"size", 4)), nullptr);
  EXPECT_FALSE(e->extras().positioning_parent.lock());
  EXPECT_FALSE(e->extras().logical_owner.lock());
  EXPECT_EQ(e->extras().variables.length(), 0);
  EXPECT_EQ(e->extras_if_any(), nullptr);
}

TEST(ElementExtras, WritesMakeTheBlockAndReadBack) {
  dom_test::fake_view view;
  tool::handle<element> doc(new dom_test::fake_document(&view));
  tool::handle<element> owner(new element(html::TAG_DIV));
  tool::handle<element> box(new element(html::TAG_SPAN));
  doc->append_child(owner, nullptr);
  doc->append_child(box, nullptr);

  EXPECT_TRUE(box->set_variable(nullptr, tool::wchars(u"size", 4), tool::value(3), false));
  ASSERT_NE(box->extras_if_any(), nullptr);
  const tool::value* v = box->variable(tool::wchars(u"size", 4));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(*v, tool::value(3));

  EXPECT_TRUE(box->set_logical_owner(owner));
  EXPECT_EQ(box->extras().logical_owner.lock().ptr(), owner.ptr());
  // the owner's death empties the link
  doc->remove_child(owner);
  owner = nullptr;
  EXPECT_FALSE(box->extras().logical_owner.lock());
  // the other element never wrote and has no block
  tool::handle<element> plain(new element(html::TAG_P));
  doc->append_child(plain, nullptr);
  EXPECT_EQ(plain->extras_if_any(), nullptr);
}

}  // namespace
