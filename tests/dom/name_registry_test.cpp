/*
 * Pins the ids, codes and limits of the name tables for tags, attributes, CSS properties and
 * marks. Names turn into integers or bits given out in order of registration, and many checks go
 * through tables shared by the whole process. What an earlier test added is still there, so counts
 * are compared with a value read beforehand or with a lower bound. Capacity and refusal are tried
 * on local tables instead.
 */
#include <gtest/gtest.h>
#include <string>
#include "base/symbol_table.h"
#include "dom/attribute_names.h"
#include "dom/css_property.h"
#include "dom/name_flags.h"
#include "dom/name_tables.h"
#include "dom/tag_table.h"
#include "support/dom_fakes.h"

namespace tag = html::tag;
namespace prop = html::css_property;

namespace {

std::string str(const tool::string& s) { return std::string(s.c_str(), s.length()); }

}  // namespace

TEST(TagTable, BuiltInTagsInAnyCase) {
  struct row {
    const char* name;
    int id, display, kind, model;
  } rows[] = {
      {"DIV", 43, 2, 0, 0},  {"Div", 43, 2, 0, 0},      {"div", 43, 2, 0, 0},     {"_UNKNOWN", 0, 3, 0, 1},
      {"br", 22, 1, 1, 5},   {"TEXTAREA", 27, 1, 2, 3}, {"a", 59, 3, 0, 2},       {"td", 69, 7, 0, 0},
      {"head", 67, 8, 0, 0}, {"canvas", 141, 2, 1, 0},  {"_TOTAL", 144, 3, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    int id = tag::symbol(tool::string(r.name), false);
    EXPECT_EQ(id, r.id);
    EXPECT_EQ(tag::type(id), r.display);
    EXPECT_EQ(tag::content_kind(id), r.kind);
    EXPECT_EQ(tag::model(id), r.model);
  }
  // A variable, since name takes the id by reference and sets it to 0 when the table has no such
  // id.
  int id = 43;
  EXPECT_EQ(str(tag::name(id)), "div");
  EXPECT_EQ(std::string(tag::name_chars(html::TAG_BLOCKQUOTE)), "blockquote");
}

TEST(TagTable, NewNamesAndOutOfRangeIds) {
  int before = tag::process_table().count();
  EXPECT_EQ(tag::symbol(tool::string("no-such-tag"), false), 0);
  EXPECT_EQ(tag::process_table().count(), before);

  // The first tag a process adds follows the built-in ones.
  int widget = tag::symbol(tool::string("my-widget"), true);
  EXPECT_GE(widget, 145);
  // Ids 0 to 144 are built in. The exact new id can be checked just when nothing was added before,
  // which a repeated run in one process makes false.
  if (before == 145) {
    EXPECT_EQ(widget, 145);
  }
  EXPECT_EQ(tag::symbol_of_chars(tool::chars("MY-WIDGET")), widget);
  EXPECT_EQ(tag::type(widget), 0);
  EXPECT_EQ(tag::content_kind(widget), 0);
  EXPECT_EQ(tag::model(widget), 0);

  int far = 100000;
  EXPECT_EQ(str(tag::name(far)), "_unknown");
  EXPECT_EQ(far, 0);
  // An id past the end has the display code of id 0 but model 0, while the negative ids below get
  // model 1 as id 0 does.
  EXPECT_EQ(tag::type(100000), 3);
  EXPECT_EQ(tag::content_kind(100000), 0);
  EXPECT_EQ(tag::model(100000), 0);
  for (int reserved : {-1, -2}) {
    int id = reserved;
    EXPECT_EQ(str(tag::name(id)), "_unknown");
    EXPECT_EQ(tag::type(reserved), 3);
    EXPECT_EQ(tag::content_kind(reserved), 0);
    EXPECT_EQ(tag::model(reserved), 1);
  }
}

TEST(TagTable, RegisteringAgainKeepsTheCodes) {
  // Planted so that its removal can be seen: registering a known tag again drops the defaults and
  // answers false, and the new codes 8, 2 and 3 are ignored.
  tag::process_table().at(html::TAG_P)->defaults = new dom_test::fake_declarations();
  EXPECT_FALSE(tag::register_tag(tool::chars("P"), 8, 2, 3));
  EXPECT_TRUE(tag::process_table().at(html::TAG_P)->defaults.is_null());
  EXPECT_EQ(tag::type(html::TAG_P), 2);
  EXPECT_EQ(tag::model(html::TAG_P), 1);
}

TEST(TagTable, InlineTagsLeaveOutTheAnchor) {
  tool::array<int32_t> ids;
  tag::inline_tags(ids);
  // The anchor has display code 3 like the tags listed, so its absence is an exception and does
  // not follow from the code.
  EXPECT_EQ(ids.index_of(html::TAG_A), -1);
  EXPECT_EQ(ids[0], 0);
  EXPECT_NE(ids.index_of(html::TAG_SPAN), -1);
  EXPECT_EQ(ids.index_of(html::TAG_DIV), -1);
  for (int32_t id : ids) EXPECT_EQ(tag::type(id), 3);
}

TEST(TagTable, AFullTableAnswersUnknown) {
  // Room for three entries, the unknown one at id 0 included. After a and b the table is full: c
  // answers 0, while b is still found, in either case.
  tag::table small(3);
  EXPECT_TRUE(small.register_tag(tool::chars("_UNKNOWN"), 3, 0, 1));
  EXPECT_EQ(small.symbol(tool::chars("a"), true), 1);
  EXPECT_EQ(small.symbol(tool::chars("b"), true), 2);
  EXPECT_EQ(small.symbol(tool::chars("c"), true), 0);
  EXPECT_FALSE(small.register_tag(tool::chars("d"), 2, 0, 0));
  EXPECT_EQ(small.count(), 3);
  EXPECT_EQ(small.symbol(tool::chars("B"), true), 2);
  int id = 2;
  EXPECT_EQ(str(small.name(id)), "b");
}

TEST(AttributeNames, FixedSymbols) {
  struct row {
    const char* name;
    uint32_t id;
  } rows[] = {
      {"class", 1},      {"CLASS", 1},    {"style", 2},          {"name", 3},      {"id", 4},
      {"href", 6},       {"src", 7},      {"width", 8},          {"height", 9},    {"type", 11},
      {"value", 30},     {"checked", 44}, {"disabled", 46},      {"readonly", 47}, {"expanded", 69},
      {"collapsed", 70}, {"rel", 76},     {"window-state", 124},
  };
  // Interning adds a missing name, so a fixed one that had gone would show up with an id of 125 or
  // more.
  for (const row& r : rows) EXPECT_EQ(html::intern_symbol_locked(r.name), r.id) << r.name;
  EXPECT_EQ(str(html::attribute_name(html::ATTR_ARIA_LABEL)), "aria-label");
  EXPECT_GE(html::intern_symbol_locked("data-something-new"), 125u);
}

TEST(PropertyNames, FixedIdsAndClasses) {
  struct row {
    const char* name;
    int id, change;
  } rows[] = {
      {"direction", 0, 4},
      {"color", 5, 1},
      {"border-bottom-width", 74, 4},
      {"border-top-width", 89, 3},
      {"margin", 91, 3},
      {"hover-on!", 223, 1},
      {"zoom", 248, 4},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // lookup comes first because symbol adds what it does not find; in the other order lookup
    // could not miss.
    EXPECT_EQ(prop::lookup(tool::chars(r.name)), r.id);
    EXPECT_EQ(prop::symbol(tool::chars(r.name)), r.id);
    EXPECT_EQ(prop::change_class(r.id), r.change);
    EXPECT_EQ(str(prop::name(r.id)), r.name);
  }
  EXPECT_EQ(str(prop::name(-1)), "");
  // 249 in a process that added no property
  int end = prop::process_registry().count();
  EXPECT_GE(end, 249);
  // One past the last id, name answers with the entry of id 0, whereas -1 gives an empty string.
  EXPECT_EQ(str(prop::name(end)), "direction");
  EXPECT_EQ(prop::change_class(-1), 0);
  EXPECT_EQ(prop::change_class(100000), 0);
}

TEST(PropertyNames, CaseSensitiveAndAddedWithClassZero) {
  int before = prop::lookup(tool::chars("Color"));
  EXPECT_TRUE(before == -1 || before >= 249);  // -1 until some run of this test adds it
  // Case counts here, unlike for tags: Color becomes a property of its own beside color at 5.
  int added = prop::symbol(tool::chars("Color"));
  EXPECT_GE(added, 249);
  EXPECT_EQ(prop::lookup(tool::chars("Color")), added);
  EXPECT_EQ(prop::change_class(added), 0);
  EXPECT_EQ(prop::lookup(tool::chars("color")), 5);
}

TEST(PropertyNames, TreeWalkOnAnyText) {
  prop::registry r;
  // Ids follow insertion order, whatever the place in the tree. The set has names that are
  // prefixes of others, an empty one and a byte above 7F.
  const char* names[] = {"b", "a", "c", "ab", "", "\xff\x01", "abc"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(r.intern(tool::chars(names[i])), i) << i;
  for (int i = 0; i < 7; ++i) EXPECT_EQ(r.lookup(tool::chars(names[i])), i) << i;
  EXPECT_EQ(r.lookup(tool::chars("abcd")), -1);
  EXPECT_EQ(r.lookup(tool::chars("a\0b", 3)), 1);  // a name ends at its first 0 byte
  std::string long_name(5000, 'x');
  int id = r.intern(tool::chars(long_name.c_str(), long_name.size()));
  EXPECT_EQ(r.lookup(tool::chars(long_name.c_str(), long_name.size())), id);
  EXPECT_EQ(r.name(id).length(), 5000u);
}

TEST(PropertyNames, AFullTreeAnswersUnknownAndStaysIntact) {
  // A name costs one node per byte and one for its end, less the prefix it shares: abc takes 4 and
  // abd 2 more. Seven on top of 6 would pass 12, so the long name is refused and leaves no trace:
  // xy gets the next id, 2, and brings the total to 9.
  prop::registry r(12);
  EXPECT_EQ(r.intern(tool::chars("abc")), 0);      // 4 nodes
  EXPECT_EQ(r.intern(tool::chars("abd")), 1);      // 2 more
  EXPECT_EQ(r.intern(tool::chars("xyzuvw")), -1);  // would need 7
  EXPECT_EQ(r.set(tool::chars("xyzuvw"), 4), -1);
  EXPECT_EQ(r.intern(tool::chars("xy")), 2);  // 3 more: 9
  EXPECT_EQ(r.count(), 3);
  EXPECT_EQ(r.lookup(tool::chars("abc")), 0);
  EXPECT_EQ(r.lookup(tool::chars("abd")), 1);
  EXPECT_EQ(r.lookup(tool::chars("xy")), 2);
  EXPECT_EQ(r.lookup(tool::chars("xyzuvw")), -1);
  EXPECT_LE(r.node_count(), 12);
}

TEST(PropertyNames, FillingTheWholeTreeKeepsEveryName) {
  prop::registry r;
  // Counts in base 26 with four letters: 0 is aaaa, 1 is aaab, 26 is aaba.
  auto name_of = [](int i) {
    std::string s(4, 'a');
    for (int k = 3; k >= 0; --k, i /= 26) s[size_t(k)] = char('a' + i % 26);
    return s;
  };
  // Also the id expected next; the loop ends as soon as intern answers anything else, such as -1
  // from a full tree.
  int added = 0;
  while (r.intern(tool::chars(name_of(added).c_str())) == added) ++added;
  EXPECT_GT(added, 10000);
  EXPECT_LE(r.node_count(), 0xFFFF);
  EXPECT_EQ(r.count(), added);
  for (int i = 0; i < added; i += 997) EXPECT_EQ(r.lookup(tool::chars(name_of(i).c_str())), i);
  EXPECT_EQ(r.intern(tool::chars("zzzzzzzz")), -1);
  // A name already in the tree needs no new node, so a full tree still answers with its id.
  EXPECT_EQ(r.intern(tool::chars(name_of(added - 1).c_str())), added - 1);
}

TEST(MarkNames, SixteenBitsThenNone) {
  html::name_flags::registry marks;
  for (int k = 1; k <= 16; ++k) {
    std::string name = "mark" + std::to_string(k);
    EXPECT_EQ(marks.bit_of(tool::chars(name.c_str())), uint16_t(1u << (k - 1))) << name;
  }
  EXPECT_EQ(marks.bit_of(tool::chars("MARK3")), 4);
  EXPECT_EQ(marks.bit_of(tool::chars("mark17")), 0);
  EXPECT_FALSE(marks.has(0xFFFF, tool::chars("mark17")));
  EXPECT_TRUE(marks.has(0x8000, tool::chars("mark16")));
  EXPECT_FALSE(marks.has(0x4000, tool::chars("mark16")));

  // 8005 hex is bits 15, 2 and 0; the names come back from the lowest bit up.
  tool::array<tool::string> names = marks.names_of(0x8005);
  ASSERT_EQ(names.length(), 3);
  EXPECT_EQ(str(names[0]), "mark1");
  EXPECT_EQ(str(names[1]), "mark3");
  EXPECT_EQ(str(names[2]), "mark16");
}

TEST(MarkNames, EmptyMaskRegistersNothingAndFullTableGivesNoBit) {
  html::name_flags::registry marks(8, 8);
  EXPECT_FALSE(marks.has(0, tool::chars("first")));
  EXPECT_EQ(marks.bit_of(tool::chars("second")), 1);  // "first" took no place
  // Eighteen characters do not fit in this small table, so the answer is 0 and names_of then lists
  // one name.
  EXPECT_EQ(marks.bit_of(tool::chars("a-much-longer-name")), 0);
  EXPECT_EQ(marks.names_of(0xFFFF).length(), 1);
}

// Testing names spends no bit: after sixteen unknown names are tested, the next name added still
// gets the first bit.
TEST(MarkNames, TestsAndLookupsRegisterNothing) {
  html::name_flags::registry marks;
  for (int k = 1; k <= 16; ++k) {
    std::string name = "unknown" + std::to_string(k);
    EXPECT_FALSE(marks.has(0xFFFF, tool::chars(name.c_str()))) << name;
    EXPECT_EQ(marks.find_bit(tool::chars(name.c_str())), 0) << name;
  }
  EXPECT_EQ(marks.bit_of(tool::chars("misspell")), 1);
  EXPECT_EQ(marks.find_bit(tool::chars("MISSPELL")), 1);
  EXPECT_TRUE(marks.has(0x0001, tool::chars("Misspell")));
  EXPECT_EQ(marks.names_of(0xFFFF).length(), 1);
}

TEST(NameTables, BuiltOnceAndDefaultsDropped) {
  int builds = dom_test::tag_default_builds();
  EXPECT_GE(builds, 1);
  html::build_name_tables(true);
  EXPECT_EQ(dom_test::tag_default_builds(), builds);
  tag::process_table().at(html::TAG_DIV)->defaults = new dom_test::fake_declarations();
  // false drops the defaults but not the names: div stays 43. The next call with true builds the
  // defaults once more, under the same ids.
  html::build_name_tables(false);
  EXPECT_TRUE(tag::process_table().at(html::TAG_DIV)->defaults.is_null());
  EXPECT_EQ(tag::symbol(tool::string("div"), false), 43);
  html::build_name_tables(true);
  EXPECT_EQ(dom_test::tag_default_builds(), builds + 1);
  EXPECT_EQ(tag::symbol(tool::string("div"), false), 43);
  EXPECT_EQ(html::intern_symbol_locked("window-state"), 124u);
  EXPECT_EQ(prop::lookup(tool::chars("zoom")), 248);
}
