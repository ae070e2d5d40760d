// The document's layout entry points: where it sits in its view and when its body counts as large.
#include <gtest/gtest.h>
#include "dom/document.h"
#include "dom/tag_table.h"

namespace {

TEST(document_layout, a_body_of_more_than_64_children_is_large) {
  tool::handle<html::document> d(new html::document(tool::chars("about:blank"), html::TAG_HTML));
  EXPECT_FALSE(d->has_large_body());
  tool::handle<html::element> body(new html::element(html::TAG_BODY));
  d->append_child(body, nullptr);
  for (int i = 0; i < 64; ++i) body->append_child(new html::element(html::TAG_DIV), nullptr);
  EXPECT_FALSE(d->has_large_body());
  body->append_child(new html::element(html::TAG_DIV), nullptr);
  EXPECT_TRUE(d->has_large_body());
}

TEST(document_layout, a_root_document_sits_at_its_box_and_a_copy_at_the_origin) {
  tool::handle<html::document> d(new html::document(tool::chars("about:blank"), html::TAG_HTML));
  d->layout = new html::block_layout_data();
  d->set_box_position({8, 12});
  EXPECT_EQ(d->view_position(nullptr), gool::point(8, 12));
  gool::pointf p = d->to_view_point(nullptr, {1.5f, 2.0f});
  EXPECT_FLOAT_EQ(p.x, 9.5f);
  EXPECT_FLOAT_EQ(p.y, 14.0f);
  d->is_copy = true;
  EXPECT_EQ(d->view_position(nullptr), gool::point(0, 0));
}

}  // namespace
