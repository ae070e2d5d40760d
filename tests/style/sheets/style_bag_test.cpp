/*
 * Fills style bags by hand and checks how rules and constants are numbered, sorted, removed and
 * looked up. Selectors are parsed by a fixture helper and paired with a one-property declaration
 * list, then added under an origin name that later serves to remove them. Bags can be linked as
 * parent and child set or copied with assign, and the tests check what each side sees of the
 * other. Where the order of rules matters, sort_rules is called after the last rule is added and
 * before the result is read.
 */
#include <gtest/gtest.h>
#include "style_fixtures.h"
#include "support/fake_style_values.h"
#include "base/utf.h"
#include "style/syntax/css_tokenizer.h"
#include "style/sheets/style_bag.h"
#include "style/sheets/style_prop_list.h"

namespace {

using namespace style_test;

// Makes the smallest declaration list a rule can carry, so that a test can tell rules apart by a
// single value.
tool::handle<html::style_prop_list> declaring(int property, const tool::value& v) {
  tool::handle<html::style_prop_list> l = new html::style_prop_list();
  l->add(uint32_t(property), v, 0);
  return l;
}

// Sequence numbers start at 1 and rise with each rule, so the second rule has 2. After clear the
// next rule must get 1 again, not 3.
TEST(StyleBag, SequenceNumbersStartAgainAfterClear) {
  tool::handle<html::style_bag> bag = new html::style_bag();
  bag->add_rule(tool::string("A"), sheet_selector(".a"), declaring(P_COLOR, colour(1)));
  bag->add_rule(tool::string("A"), sheet_selector(".b"), declaring(P_COLOR, colour(2)));
  EXPECT_EQ(bag->rules[1]->sequence, 2);
  bag->clear();
  EXPECT_TRUE(bag->rules.is_empty());
  bag->add_rule(tool::string("A"), sheet_selector(".c"), declaring(P_COLOR, colour(3)));
  EXPECT_EQ(bag->rules[0]->sequence, 1);
}

// Lookup goes upward only: the child set finds the constant c of its parent, but the parent does
// not find the child's "only". A second constant of the same name in one bag is refused and the
// first value, 1, stays.
TEST(StyleBag, ConstantsFollowTheParentChain) {
  tool::handle<html::style_bag> doc = new html::style_bag();
  tool::handle<html::style_bag> set = new html::style_bag(doc);
  doc->add_child_set(tool::string("s"), set);
  EXPECT_TRUE(doc->add_const(tool::string("c"), tool::value(1), tool::string("A")));
  EXPECT_FALSE(doc->add_const(tool::string("c"), tool::value(2), tool::string("A")));
  set->add_const(tool::string("only"), tool::value(3), tool::string("A"));
  EXPECT_EQ(set->get_const(tool::string("c")), tool::value(1));
  EXPECT_TRUE(doc->get_const(tool::string("only")).is_undefined());
  tool::value v;
  EXPECT_TRUE(set->resolve(tool::wchars(u"only"), v));
  EXPECT_EQ(doc->child_set(tool::string("s")), set.ptr());
  EXPECT_EQ(doc->child_set(tool::string("")), nullptr);
}

// The origin is matched as a prefix: removing "a" takes the rules from "a" and "ab" and the
// constant from "aX", and leaves those from "b".
TEST(StyleBag, RemoveOriginByPrefix) {
  tool::handle<html::style_bag> bag = new html::style_bag();
  bag->add_rule(tool::string("a"), sheet_selector(".x"), declaring(P_COLOR, colour(1)));
  bag->add_rule(tool::string("ab"), sheet_selector(".y"), declaring(P_COLOR, colour(1)));
  bag->add_rule(tool::string("b"), sheet_selector(".z"), declaring(P_COLOR, colour(1)));
  bag->add_const(tool::string("k1"), tool::value(1), tool::string("aX"));
  bag->add_const(tool::string("k2"), tool::value(2), tool::string("b"));
  bag->remove_origin(tool::string("a"));
  ASSERT_EQ(bag->rules.length(), 1);
  EXPECT_EQ(bag->rules[0]->origin, tool::string("b"));
  EXPECT_TRUE(bag->get_const(tool::string("k1")).is_undefined());
  EXPECT_EQ(bag->get_const(tool::string("k2")), tool::value(2));
}

// Assign copies the rule of the source and puts the child one level above it. Rules added
// afterwards carry level 1, so .b follows the inherited .a, and #i comes last because an id
// outweighs a class.
TEST(StyleBag, AssignedBagSortsAfterItsSource) {
  tool::handle<html::style_bag> base = new html::style_bag();
  base->add_rule(tool::string("z"), sheet_selector(".a"), declaring(P_COLOR, colour(1)));
  tool::handle<html::style_bag> child = new html::style_bag();
  child->assign(*base);
  EXPECT_EQ(child->level, 1);
  child->add_rule(tool::string("z"), sheet_selector(".b"), declaring(P_COLOR, colour(2)));
  child->add_rule(tool::string("z"), sheet_selector("#i"), declaring(P_COLOR, colour(3)));
  child->sort_rules();
  EXPECT_EQ(child->rules[0]->sequence, 1);
  EXPECT_EQ(child->rules[1]->level, 1);
  EXPECT_EQ(child->rules[2]->id, tool::ustring(u"i"));
}

TEST(StyleBag, UsedAttributesIncludeChildSets) {
  tool::handle<html::style_bag> doc = new html::style_bag();
  tool::handle<html::style_bag> set = new html::style_bag(doc);
  doc->add_child_set(tool::string("s"), set);
  set->add_rule(tool::string("z"), sheet_selector("[title]"), declaring(P_COLOR, colour(1)));
  // The attribute's number is taken from a parsed selector, so the test does not depend on how
  // names are numbered. Adding 1000 gives a number that no rule here uses.
  tool::handle<html::style_def> probe = sheet_selector("[title]");
  uint32_t title = probe->attributes[0].name;
  EXPECT_TRUE(doc->uses_attribute(title));
  EXPECT_FALSE(doc->uses_attribute(title + 1000));
  EXPECT_FALSE(doc->has_rules_from(tool::string("t.css")));  // the set's rules, not the bag's
  EXPECT_TRUE(set->has_rules_from(tool::string("t.css")));
  EXPECT_FALSE(set->has_rules_from(tool::string("u.css")));
}

TEST(StyleBag, StyleForClass) {
  tool::handle<html::style_bag> bag = new html::style_bag();
  // With no matching rule the result is null, not an empty style.
  EXPECT_TRUE(bag->style_for_class(tool::ustring(u"base"), 0, nullptr).is_null());
  bag->add_rule(tool::string("z"), sheet_selector(".base"), declaring(P_WIDTH, px(5)));
  bag->add_rule(tool::string("z"), sheet_selector(".base:hover"), declaring(P_WIDTH, px(7)));
  bag->add_rule(tool::string("z"), sheet_selector(".slider"), declaring(P_WIDTH, px(9)));
  // The plain and the hover rule both match a hovered element, so they must be in cascade order
  // for 7px to win over 5px.
  bag->sort_rules();
  tool::handle<html::style> plain = bag->style_for_class(tool::ustring(u"base"), 0, nullptr);
  ASSERT_TRUE(plain);
  // Lengths are held in thousandths, so 5px reads as 5000.
  EXPECT_EQ(plain->width.number(), 5000);
  // Every state bit is set, which includes hover. With state 0 the :hover rule does not apply and
  // the width stays 5px.
  tool::handle<html::style> hovered =
      bag->style_for_class(tool::ustring(u"base"), html::element_state(~0ull), nullptr);
  EXPECT_EQ(hovered->width.number(), 7000);
  // The same class and state give back the very same record, even after another state was asked
  // for in between.
  EXPECT_EQ(bag->style_for_class(tool::ustring(u"base"), 0, nullptr).ptr(), plain.ptr());
  EXPECT_TRUE(bag->style_for_class(tool::ustring(u"prev"), 0, nullptr).is_null());
}

}  // namespace
