#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dom/attribute_list.h"
#include "dom/attribute_names.h"

using html::attribute_list;

namespace {

std::vector<std::u16string> class_names(const attribute_list& a) {
  std::vector<std::u16string> out;
  for (tool::wchars c : a.class_names()) out.emplace_back(c.start, c.length);
  return out;
}

std::u16string value(const attribute_list& a, uint32_t name) {
  tool::ustring v = a.find(name);
  return std::u16string(v.c_str(), v.length());
}

}  // namespace

TEST(AttributeList, ClassNamesAreCutAtSpaces) {
  struct row {
    const char16_t* value;
    std::vector<std::u16string> names;
  } rows[] = {
      {u"a  b", {u"a", u"", u"b"}}, {u" a", {u"", u"a"}},           {u"a ", {u"a"}}, {u"", {}},
      {u"a\tb", {u"a\tb"}},         {u"one two", {u"one", u"two"}},
  };
  for (const row& r : rows) {
    attribute_list a;
    a.set(html::ATTR_CLASS, tool::ustring(r.value));
    EXPECT_EQ(class_names(a), r.names) << std::u16string(r.value).size();
  }
}

TEST(AttributeList, SetFindAndRemove) {
  attribute_list a;
  EXPECT_TRUE(a.set(html::ATTR_ID, tool::ustring(u"x")));
  a.hash = 77;
  EXPECT_FALSE(a.set(html::ATTR_ID, tool::ustring(u"x")));  // the same text
  EXPECT_EQ(a.hash, 77u);
  EXPECT_TRUE(a.set(html::ATTR_ID, tool::wchars(u"y")));
  EXPECT_EQ(a.hash, 0u);
  EXPECT_TRUE(a.set(html::ATTR_CLASS, tool::ustring(u"c d")));
  EXPECT_EQ(a.size(), 2);
  EXPECT_EQ(value(a, html::ATTR_ID), u"y");
  EXPECT_EQ(value(a, html::ATTR_HREF), u"");
  EXPECT_EQ(std::u16string(a.find(html::ATTR_HREF, u"none").c_str()), u"none");

  tool::ustring out(u"untouched");
  EXPECT_FALSE(a.get(html::ATTR_HREF, out));
  EXPECT_EQ(std::u16string(out.c_str()), u"untouched");
  EXPECT_TRUE(a.get(html::ATTR_ID, out));
  EXPECT_TRUE(out.shares_block_with(a.at(0).value));

  EXPECT_EQ(a.at(-1).name, 0xFFFFFFFFu);
  EXPECT_EQ(a.at(2).name, 0xFFFFFFFFu);
  EXPECT_TRUE(a.at(2).value.is_empty());
  EXPECT_TRUE(a.exist(0xFFFFFFFEu) == a.exist(html::ATTR_UNKNOWN));

  EXPECT_TRUE(a.remove(html::ATTR_ID));
  EXPECT_FALSE(a.remove(html::ATTR_ID));
  EXPECT_EQ(a.at(0).name, uint32_t(html::ATTR_CLASS));
  EXPECT_TRUE(a.remove(html::ATTR_CLASS));
  EXPECT_TRUE(a.class_names().is_empty());
}

TEST(AttributeList, BooleansAndTristates) {
  struct row {
    const char16_t* value;
    bool expected;
  } rows[] = {{u"false", false}, {u"no", false}, {u"off", false}, {u"False", true},
              {u"0", true},      {u"", true},    {u"yes", true},  {u"off ", true}};
  for (const row& r : rows) {
    attribute_list a;
    a.set(html::ATTR_CHECKED, tool::ustring(r.value));
    EXPECT_EQ(a.get_bool(html::ATTR_CHECKED, !r.expected), r.expected) << std::u16string(r.value).size();
    EXPECT_EQ(a.get_tristate(html::ATTR_CHECKED), r.expected ? 1 : 0);
  }
  attribute_list empty;
  EXPECT_TRUE(empty.get_bool(html::ATTR_CHECKED, true));
  EXPECT_FALSE(empty.get_bool(html::ATTR_CHECKED, false));
  EXPECT_EQ(empty.get_tristate(html::ATTR_CHECKED), 255);
}

TEST(AttributeList, CellSpacing) {
  struct row {
    const char16_t* value;
    int32_t expected;
  } rows[] = {{nullptr, -32768}, {u"", -32768}, {u"px", -32768}, {u"4", 4}, {u" 12px", 12}, {u"-3", -3}};
  for (const row& r : rows) {
    attribute_list a;
    if (r.value) a.set(html::ATTR_CELLSPACING, tool::ustring(r.value));
    EXPECT_EQ(a.cell_spacing(), r.expected);
  }
}

TEST(AttributeList, AtNamesAreCounted) {
  uint32_t at_name = html::intern_symbol_locked("@handler");
  attribute_list a;
  a.set(at_name, tool::ustring(u"1"));
  EXPECT_EQ(a.at_count(), 1);
  a.set(at_name, tool::ustring(u"2"));
  EXPECT_EQ(a.at_count(), 1);
  attribute_list b;
  b.merge(a);
  EXPECT_EQ(b.at_count(), 1);
  attribute_list c(a);
  EXPECT_EQ(c.at_count(), 1);
  a.remove(at_name);
  EXPECT_EQ(a.at_count(), 0);
}

TEST(AttributeList, DiffersByNameTextAndOrder) {
  attribute_list a, b;
  a.set(html::ATTR_ID, tool::ustring(u"x"));
  a.set(html::ATTR_CLASS, tool::ustring(u"c"));
  b.set(html::ATTR_ID, tool::ustring(u"x"));
  b.set(html::ATTR_CLASS, tool::ustring(u"c"));
  EXPECT_FALSE(differs(a, b));
  b.hash = 5;
  EXPECT_FALSE(differs(a, b));  // one signature not computed
  a.hash = 6;
  EXPECT_TRUE(differs(a, b));
  a.hash = b.hash = 0;

  attribute_list reordered;
  reordered.set(html::ATTR_CLASS, tool::ustring(u"c"));
  reordered.set(html::ATTR_ID, tool::ustring(u"x"));
  EXPECT_TRUE(differs(a, reordered));
  b.set(html::ATTR_CLASS, tool::ustring(u"C"));
  EXPECT_TRUE(differs(a, b));
  attribute_list unset;
  unset.entries.push({0xFFFFFFFFu, tool::ustring()});
  attribute_list zero;
  zero.entries.push({0u, tool::ustring()});
  EXPECT_FALSE(differs(unset, zero));
}

TEST(AttributeList, MergeWalksTheSourceBackwards) {
  attribute_list source, target;
  source.set(html::ATTR_ID, tool::ustring(u"a"));
  source.set(html::ATTR_HREF, tool::ustring(u"b"));
  target.merge(source);
  ASSERT_EQ(target.size(), 2);
  EXPECT_EQ(target.at(0).name, uint32_t(html::ATTR_HREF));
  EXPECT_EQ(target.at(1).name, uint32_t(html::ATTR_ID));

  attribute_list x, y;
  x.set(html::ATTR_CLASS, tool::ustring(u"x"));
  y.set(html::ATTR_CLASS, tool::ustring(u"y"));
  y.hash = 9;
  y.merge(x);
  EXPECT_EQ(y.size(), 1);
  EXPECT_EQ(value(y, html::ATTR_CLASS), u"x");
  EXPECT_EQ(class_names(y), (std::vector<std::u16string>{u"x"}));
  EXPECT_EQ(y.hash, 0u);
}

TEST(AttributeList, CopiesKeepTheirClassNamesValid) {
  attribute_list copy;
  {
    attribute_list original;
    original.set(html::ATTR_CLASS, tool::ustring(u"p q"));
    copy = original;
    original.set(html::ATTR_CLASS, tool::ustring(u"other"));
  }
  EXPECT_EQ(class_names(copy), (std::vector<std::u16string>{u"p", u"q"}));
  copy = copy;
  EXPECT_EQ(class_names(copy).size(), 2u);
}
