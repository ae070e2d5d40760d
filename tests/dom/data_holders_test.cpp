#include "dom/data_holders.h"
#include <gtest/gtest.h>
#include "dom/element.h"
#include "support/dom_fakes.h"

using html::element;

TEST(DataHolders, GettersAnswerTheFirstHolder) {
  tool::handle<element> e = dom_test::make(html::TAG_DIV);
  EXPECT_EQ(html::source_line_number(*e), int32_t(0x80000000));
  EXPECT_TRUE(html::sequential_id(*e).is_empty());
  EXPECT_TRUE(html::held_value(*e).is_undefined());
  EXPECT_EQ(html::held_html(*e), nullptr);
  html::add_line_number(*e, 12);
  html::add_line_number(*e, 40);
  html::add_sequential_id(*e, tool::string("seq-7"));
  html::add_value(*e, tool::value(5));
  html::add_html(*e, tool::ustring(u"<b>x</b>"));
  EXPECT_EQ(e->holders.length(), 5);
  EXPECT_EQ(html::source_line_number(*e), 12);
  EXPECT_EQ(html::sequential_id(*e), tool::ustring(u"seq-7"));
  EXPECT_EQ(html::held_value(*e).get_int(), 5);
  ASSERT_TRUE(html::held_html(*e));
  EXPECT_EQ(html::held_html(*e)->text, tool::ustring(u"<b>x</b>"));
}

TEST(DataHolders, RemovingValueHoldersKeepsTheOthersInOrder) {
  tool::handle<element> e = dom_test::make(html::TAG_DIV);
  html::add_line_number(*e, 1);
  html::add_value(*e, tool::value(1));
  html::add_sequential_id(*e, tool::string("id"));
  html::add_value(*e, tool::value(2));
  html::remove_value_holders(*e);
  ASSERT_EQ(e->holders.length(), 2);
  EXPECT_TRUE(tool::type_cast<html::line_no_holder>(e->holders[0].ptr()));
  EXPECT_TRUE(tool::type_cast<html::sequential_id_holder>(e->holders[1].ptr()));
  EXPECT_TRUE(html::held_value(*e).is_undefined());
}

TEST(DataHolders, ClassesAnswerOnlyForTheirOwnToken) {
  tool::handle<tool::resource> line(new html::line_no_holder(3));
  EXPECT_TRUE(line->is_of_type(html::line_no_holder::class_type_token()));
  EXPECT_FALSE(line->is_of_type(html::value_holder::class_type_token()));
  EXPECT_FALSE(line->is_of_type(nullptr));
}

TEST(DataHolders, KeptWhenTheElementMoves) {
  tool::handle<element> e = dom_test::make(html::TAG_DIV);
  html::add_value(*e, tool::value(9));
  // the holders belong to the element: moving it in the tree keeps them
  tool::handle<element> parent = dom_test::make(html::TAG_BODY);
  dom_test::add(parent, e);
  e->detach(1, nullptr);
  EXPECT_EQ(html::held_value(*e).get_int(), 9);
}
