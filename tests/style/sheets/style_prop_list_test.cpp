/*
 * Checks how a list of style declarations is stored, applied to a style and shown back as a value,
 * with fake property values from the support header. Tests that apply a list build an element
 * context around a local style, call apply and then read that style. The last argument of apply
 * selects the pass, 0 for plain declarations and 1 for important ones. The last test covers
 * style_prop_map, which replaces the entry of a property where the list keeps both declarations.
 */
#include <gtest/gtest.h>
#include "support/fake_style_values.h"
#include "style/values/element_context.h"
#include "style/cascade/style.h"
#include "style/sheets/style_bag.h"
#include "style/sheets/style_prop_list.h"

namespace {

using namespace style_test;
using html::style;

// The context is given the address of s, so the style has to live as long as the returned context.
html::element_context context_for(style& s) {
  html::element_context c(nullptr, nullptr);
  c.set_style(&s);
  return c;
}

struct appearance_row {
  const char* what;
  tool::value value;
  int32_t code;
};

TEST(AppearanceFromValue, Table) {
  // NONE gives 1 in upper case just as lower-case none does further down. A plain integer passes
  // through, 7 to 7, while floats and unknown words end as UNDEFINED_VALUE.
  const appearance_row rows[] = {
      {"undefined", tool::value(), html::UNDEFINED_VALUE},
      {"inherit marker", tool::value::make_null(0xFFFF), html::INHERIT_VALUE},
      {"none marker", tool::value::make_null(0xAFEE), 1},
      {"auto marker", tool::value::make_null(0xAFEF), 0},
      {"NONE", tool::value(u"NONE"), 1},
      {"inherit text", tool::value(u"inherit"), html::INHERIT_VALUE},
      {"other text", tool::value(u"fancy"), html::UNDEFINED_VALUE},
      {"integer", tool::value(7), 7},
      {"table keyword", tool::value::make_enum(html::appearance_keywords(), 2), 2},
      {"float", tool::value(1.5), html::UNDEFINED_VALUE},
  };
  for (const appearance_row& r : rows) EXPECT_EQ(html::appearance_from_value(r.value), r.code) << r.what;
}

TEST(StylePropList, LaterDeclarationWinsAndShowsOnce) {
  tool::handle<html::style_prop_list> list = new html::style_prop_list();
  list->add(P_COLOR, colour(0xFF0000), 0);
  list->add(P_COLOR, colour(0x0000FF), 0);
  // Adding does not replace: both colours stay stored, and the later one wins only when the list
  // is applied.
  EXPECT_EQ(list->declarations.length(), 2);
  style s;
  html::element_context ctx = context_for(s);
  // The result is false although a colour is set, so it must not be read as "something was
  // applied".
  EXPECT_FALSE(list->apply(ctx, s, 127, 0));
  EXPECT_EQ(s.color, 0x0000FFu);
  tool::value view = list->to_value();
  EXPECT_EQ(view.get_item("type"), tool::value(u"default-style"));
  tool::value props = view.get_item("properties");
  EXPECT_EQ(props.size(), 1);
  EXPECT_EQ(props.get_item(tool::value(u"color")), colour(0x0000FF));
}

TEST(StylePropList, ImportantOnlyInTheSecondPass) {
  tool::handle<html::style_prop_list> list = new html::style_prop_list();
  list->add(P_COLOR, colour(1), 1);
  EXPECT_TRUE(list->has_important());
  style s;
  html::element_context ctx = context_for(s);
  list->apply(ctx, s, 127, 0);
  EXPECT_EQ(s.color, html::COLOR_UNDEFINED);
  EXPECT_TRUE(list->apply(ctx, s, 127, 1));
  EXPECT_EQ(s.color, 1u);
  // An important value is wrapped in a function value named "!important", so a reader of the
  // properties has to unwrap it.
  tool::value shown = list->properties_value().get_item(tool::value(u"color"));
  ASSERT_TRUE(shown.is_function());
  EXPECT_EQ(shown.get_function()->name, tool::ustring(u"!important"));
}

TEST(StylePropList, EmptyListAppliesNothing) {
  tool::handle<html::style_prop_list> list = new html::style_prop_list();
  style s;
  html::element_context ctx = context_for(s);
  EXPECT_FALSE(list->apply(ctx, s, 127, 0));
  EXPECT_FALSE(list->apply(ctx, s, 127, 1));
  EXPECT_FALSE(list->has_important());
  EXPECT_TRUE(s.equal(style()));
}

TEST(StylePropList, StyleSetAndAppearanceWhateverTheRow) {
  tool::handle<html::style_prop_list> list = new html::style_prop_list();
  // The name is taken on add, with no apply, and the flag gives no priority: plain "menu" later
  // replaces important "toolbar".
  list->add(html::PROP_STYLE_SET, tool::value(u"toolbar"), 1);
  EXPECT_EQ(list->style_set, tool::string("toolbar"));
  list->add(html::PROP_STYLE_SET, tool::value(u"menu"), 0);
  tool::string name;
  list->style_set_name(name);
  EXPECT_EQ(name, tool::string("menu"));
  list->add(html::PROP_APPEARANCE, tool::value(u"none"), 0);
  int32_t code = html::UNDEFINED_VALUE;
  EXPECT_EQ(list->appearance(code), 1);
  EXPECT_EQ(code, 1);
}

TEST(StylePropList, AddValues) {
  tool::handle<html::style_prop_list> list = new html::style_prop_list();
  tool::value two[] = {px(1), px(2)};
  list->add_values(P_WIDTH, tool::slice<tool::value>(two, 2), 0);
  // An empty slice still adds a declaration, holding an empty array and not an undefined value.
  list->add_values(P_WIDTH, tool::slice<tool::value>(), 0);
  ASSERT_EQ(list->declarations.length(), 2);
  EXPECT_EQ(list->declarations[0].value.size(), 2);
  EXPECT_TRUE(list->declarations[1].value.is_array());
  EXPECT_EQ(list->declarations[1].value.size(), 0);
}

TEST(StylePropList, OwnerGoneStillApplies) {
  tool::handle<html::style_prop_list> list = new html::style_prop_list();
  {
    tool::handle<html::style_bag> bag = new html::style_bag();
    list->owner = bag.ptr();
    list->add(P_WIDTH, px(3), 0);
    style s;
    html::element_context ctx = context_for(s);
    list->apply(ctx, s, 127, 0);
    EXPECT_EQ(installed_fake_values().last_bag, bag.ptr());
  }
  style s;
  html::element_context ctx = context_for(s);
  list->apply(ctx, s, 127, 0);
  // The inner block released the bag, so owner must now read as null; a plain pointer would keep
  // the dead address.
  EXPECT_EQ(installed_fake_values().last_bag, nullptr);
  EXPECT_EQ(s.width.number(), 3000);
}

TEST(StylePropMap, ReplacesAndRemoves) {
  tool::handle<html::style_prop_map> map = new html::style_prop_map();
  EXPECT_TRUE(map->add(P_COLOR, colour(1), 0));
  // add reports whether the map changed, so the same colour again gives false.
  EXPECT_FALSE(map->add(P_COLOR, colour(1), 0));
  EXPECT_TRUE(map->add(P_COLOR, colour(2), 1));
  EXPECT_EQ(map->declarations.length(), 1);
  EXPECT_TRUE(map->important.is_empty());
  EXPECT_EQ(map->change_class(), 1);
  EXPECT_TRUE(map->add(P_WIDTH, px(1), 0));
  EXPECT_EQ(map->change_class(), 4);
  // An undefined value removes the entry; the second removal finds nothing and gives false.
  EXPECT_TRUE(map->add(P_WIDTH, tool::value(), 0));
  EXPECT_FALSE(map->add(P_WIDTH, tool::value(), 0));
  // The class stays at 4 with the width gone: removal does not bring it back to 1.
  EXPECT_EQ(map->change_class(), 4);
  EXPECT_EQ(map->to_value().get_item("type"), tool::value(u"runtime-style"));
  EXPECT_TRUE(map->is_runtime_map());
}

}  // namespace
