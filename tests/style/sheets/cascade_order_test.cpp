// Rule sets applied through the collector in bag order, with a normal and an important pass: which
// declaration decides the element's colour.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "base/utf.h"
#include "dom/origin_key.h"
#include "style_fixtures.h"
#include "support/fake_style_values.h"
#include "style/values/element_context.h"
#include "style/cascade/rule_collector.h"
#include "style/syntax/css_tokenizer.h"
#include "style/sheets/style_bag.h"
#include "style/sheets/style_prop_list.h"

namespace {

using namespace style_test;

// The strings are borrowed, so whatever they point to must outlive the rule.
struct rule_def {
  const char* selector;
  const char* origin;
  uint32_t colour;
  bool important;
};

// Every rule is taken to match the element; the bag orders them.
uint64_t cascade(const std::vector<rule_def>& rules) {
  tool::handle<html::style_bag> bag = new html::style_bag();
  for (const rule_def& r : rules) {
    tool::handle<html::style_prop_list> l = new html::style_prop_list();
    // The last argument selects the pass: 0 for a normal declaration, 1 for an important one.
    l->add(P_COLOR, colour(r.colour), r.important ? 1 : 0);
    bag->add_rule(tool::string(r.origin), sheet_selector(r.selector), l);
  }
  // Sorting has to come before the sources are added. The collector applies them in the order
  // given and a later one overwrites an earlier one, so unsorted rules would win by insertion
  // alone.
  bag->sort_rules();
  html::rule_collector c;
  for (const tool::handle<html::style_def>& r : bag->rules) c.add_source(r);
  html::style working;
  html::element_context ctx(nullptr, nullptr);
  // The context is given the address of this local style, so the two must be used together within
  // this function.
  ctx.set_style(&working);
  c.compute(ctx, working, nullptr, nullptr);
  return working.color;
}

struct order_row {
  const char* what;
  std::vector<rule_def> rules;
  uint32_t colour;
};

class CascadeOrder : public ::testing::TestWithParam<order_row> {};

TEST_P(CascadeOrder, Winner) { EXPECT_EQ(cascade(GetParam().rules), GetParam().colour) << GetParam().what; }

// Colours 1 and 2 number the rules as they were added, so the expected colour names the winning
// rule. Specificity is compared first, then the origin key, then the order of adding: p from B
// loses to .a from A despite the later key, and with equal selectors B beats A although it was
// added first. Lower-case z sorts after upper-case Y. An important declaration beats every normal
// one.
const order_row order_rows[] = {
    {"later rule of equal weight", {{".a", "A", 1, false}, {".a", "A", 2, false}}, 2},
    {"more specific wins whatever the order", {{"#x .a", "A", 1, false}, {".b .a", "A", 2, false}}, 1},
    {"important from an earlier, less specific rule", {{".a", "A", 1, true}, {"#x.a", "A", 2, false}}, 1},
    {"two important: the later wins", {{".a", "A", 1, true}, {".a", "A", 2, true}}, 2},
    {"origin key before sequence", {{".a", "B", 1, false}, {".a", "A", 2, false}}, 1},
    {"style-set sheets after element sheets", {{".a", "z", 1, false}, {".a", "Y", 2, false}}, 1},
    {"tags weigh less than classes", {{".a", "A", 1, false}, {"p", "B", 2, false}}, 1},
};

// The rows run under the suite name Rows/CascadeOrder, which keeps them apart from the plain
// CascadeOrder tests below.
INSTANTIATE_TEST_SUITE_P(Rows, CascadeOrder, ::testing::ValuesIn(order_rows));

TEST(CascadeOrder, HundredsOfStyleSourcesKeepTheirOrder) {
  // One rule per style element, every element numbered by the document; the last one wins, and
  // none sorts before an earlier one or ties with the style-set key.
  std::vector<std::string> keys;
  for (uint32_t unit = html::FIRST_STYLE_UNIT; unit < html::FIRST_STYLE_UNIT + 300; ++unit)
    keys.push_back(std::string(html::style_origin_key(unit).chars()));
  std::vector<rule_def> rules;
  // The rules point into the strings of keys, so keys must be complete by now; growing it later
  // could move the strings and leave the pointers dangling.
  for (size_t i = 0; i < keys.size(); ++i) rules.push_back({".a", keys[i].c_str(), uint32_t(i + 1), false});
  EXPECT_EQ(cascade(rules), uint64_t(keys.size()));
  rules.push_back({".a", "z", 999, false});
  EXPECT_EQ(cascade(rules), 999u);
  // The style-set rule now has the lowest sequence and an element's rule the highest, so only the
  // key can still put it last.
  std::swap(rules.front(), rules.back());
  EXPECT_EQ(cascade(rules), 999u) << "the style-set sheet sorts after every element whatever its sequence";
}

TEST(CascadeOrder, RemovingOneElementsRulesLeavesTheOthers) {
  tool::handle<html::style_bag> bag = new html::style_bag();
  for (uint32_t unit = html::FIRST_STYLE_UNIT; unit < html::FIRST_STYLE_UNIT + 300; ++unit) {
    tool::handle<html::style_prop_list> l = new html::style_prop_list();
    tool::string key = html::style_origin_key(unit);
    bag->add_rule(key, sheet_selector(".a"), l);
    bag->add_rule(key + tool::string("A"), sheet_selector(".b"), l);  // an import inside the sheet
  }
  // Removing an origin also takes the rules whose key extends it, such as the import's. Of 600
  // rules exactly two go; 598 would not hold if another element's key began with this one.
  bag->remove_origin(html::style_origin_key(html::FIRST_STYLE_UNIT + 191));
  EXPECT_EQ(bag->rules.length(), 598);
}

TEST(RuleCollector, NormalPassOnlyWithoutImportantSources) {
  // The counter is shared by all tests, so it is reset before counting. Two rules with one
  // declaration each must then give exactly 2.
  installed_fake_values().applied = 0;
  EXPECT_EQ(cascade({{".a", "A", 1, false}, {".b", "A", 2, false}}), 2u);
  EXPECT_EQ(installed_fake_values().applied, 2);
}

TEST(RuleCollector, BaseStyleGivesInheritablePartsOnly) {
  tool::handle<html::style> base = new html::style();
  base->color = 5;
  base->width = html::length_triple::make(3, tool::px);
  base->is_private = true;
  html::rule_collector c;
  c.add_base_style(base);
  EXPECT_TRUE(c.must_be_private);
  html::style working;
  html::element_context ctx(nullptr, nullptr);
  ctx.set_style(&working);
  c.apply(ctx, working, 0);
  EXPECT_EQ(working.color, 5u);
  // Unit 0 means the width was never set: colour is inherited from the base style, width is not.
  EXPECT_EQ(working.width.unit(), 0u);
  // The base style takes part in the normal pass only, so the important pass leaves the colour
  // undefined.
  html::style important_pass;
  c.apply(ctx, important_pass, 1);
  EXPECT_EQ(important_pass.color, html::COLOR_UNDEFINED);
}

TEST(RuleCollector, MergeTakesANamedStyleSet) {
  html::rule_collector a, b, named;
  a.style_set = tool::string("first");
  // Merging a collector that names no style set keeps the current name; one that has a name
  // replaces it.
  a.merge(b);
  EXPECT_EQ(a.style_set, tool::string("first"));
  named.style_set = tool::string("second");
  named.important_count = 2;
  named.flags = html::STYLE_HAS_AFTER;
  a.merge(named);
  EXPECT_EQ(a.style_set, tool::string("second"));
  EXPECT_EQ(a.important_count, 2);
  html::style target;
  html::element_context ctx(nullptr, nullptr);
  ctx.set_style(&target);
  // The merged flags reach a style only when the collector is applied to it.
  a.apply(ctx, target, 0);
  EXPECT_EQ(target.flags, uint32_t(html::STYLE_HAS_AFTER));
}

TEST(CascadeBadInput, ThousandsOfRulesAndOddDeclarations) {
  tool::handle<html::style_bag> bag = new html::style_bag();
  // All 5000 rules share this one list, so each unusable declaration is met again for every rule
  // and must neither stop the run nor disturb the colour beside it.
  tool::handle<html::style_prop_list> odd = new html::style_prop_list();
  odd->add(P_WIDTH, tool::value(u"not a length"), 0);  // wrong kind
  odd->add(P_WIDTH, tool::value(), 0);                 // empty
  odd->add(P_COLOR, colour(3), 0);
  odd->add(P_COLOR, colour(3), 0);                            // duplicate
  odd->add(100000, tool::value(1), 1);                        // unknown property
  odd->add_values(P_DISPLAY, tool::slice<tool::value>(), 0);  // no values
  for (int i = 0; i < 5000; ++i)
    bag->add_rule(tool::string(i % 2 ? "A" : "B"), sheet_selector(i % 3 ? ".a" : "#b"), odd);
  bag->sort_rules();
  // No rule may sort before its predecessor. Ties are allowed by this check, since it only rejects
  // a strictly wrong order.
  for (int i = 1; i < bag->rules.length(); ++i)
    ASSERT_FALSE(html::rule_order(*bag->rules[i], *bag->rules[i - 1]));
  html::rule_collector c;
  for (const tool::handle<html::style_def>& r : bag->rules) c.add_source(r);
  html::style working;
  html::element_context ctx(nullptr, nullptr);
  ctx.set_style(&working);
  c.compute(ctx, working, nullptr, nullptr);
  EXPECT_EQ(working.color, 3u);
  // Neither the text nor the empty value was taken as a width, so it is still unset.
  EXPECT_EQ(working.width.unit(), 0u);
}

}  // namespace
