#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dom/attribute_names.h"
#include "dom/bookmark.h"
#include "dom/element.h"
#include "dom/text.h"
#include "support/dom_fakes.h"

using dom_test::add;
using dom_test::add_text;
using dom_test::make;
using html::bookmark;
using html::element;
using html::node;

namespace {

// <div><p>ab<b>c</b></p><i/></div> inside an outer root, so that the DIV itself is attached.
struct sample {
  tool::handle<element> root = make(html::TAG_BODY);
  element* div = add(root, make(html::TAG_DIV));
  element* p = add(div, make(html::TAG_P));
  node* ab = add_text(p, u"ab");
  element* b = add(p, make(html::TAG_B));
  node* c = add_text(b, u"c");
  element* i = add(div, make(html::TAG_I));
};

// Each yielded position as node:pos[+], with the passed character in brackets.
std::string walk(const bookmark& from, const bookmark& to, bool forward) {
  html::range_iterator it(from, to, forward);
  std::string out;
  bookmark at;
  while (it.next(at)) {
    if (it.passed()) out += std::string("[") + char(it.passed()) + "]";
    out += at.node->is_text() ? std::string(1, char(at.node->chars()[0])) : at.node->tag_name().c_str();
    out += std::to_string(at.pos) + (at.after ? "+ " : " ");
  }
  if (it.passed()) out += std::string("[") + char(it.passed()) + "]";
  return out;
}

}  // namespace

TEST(Bookmark, Validity) {
  sample s;
  EXPECT_TRUE(bookmark(s.ab, 0, false).valid());
  EXPECT_FALSE(bookmark(s.ab, html::UNDEFINED_POS, false).valid());
  EXPECT_FALSE(bookmark().valid());
  EXPECT_FALSE(bookmark(s.root, 0, false).valid());  // not attached
  tool::handle<node> loose(new html::text(tool::wchars(u"x")));
  EXPECT_FALSE(bookmark(loose, 0, false).valid());
  EXPECT_TRUE(bookmark(s.b, 0, false).at_element_start());
  EXPECT_TRUE(bookmark(s.b, 0, true).at_element_end());
  EXPECT_TRUE(bookmark(s.i, 0, true).at_element_end());  // no children: end is (E, 0, after)
  EXPECT_FALSE(bookmark(s.ab, 0, false).at_element_start());

  element* blockish = add(s.div, dom_test::make_with_display(html::TAG_SECTION, html::DISPLAY_BLOCK));
  element* img = add(s.div, make(html::TAG_IMG));
  EXPECT_TRUE(bookmark(blockish, 0, false).at_block_container_start(nullptr));
  EXPECT_TRUE(bookmark(blockish, 0, true).at_block_container_end(nullptr));
  EXPECT_FALSE(bookmark(s.b, 0, false).at_block_container_start(nullptr));
  EXPECT_TRUE(bookmark(img, 0, false).at_atomic_box_start());
  EXPECT_FALSE(bookmark(s.b, 0, false).at_atomic_box_start());
}

TEST(Bookmark, DocumentOrder) {
  sample s;
  // Positions listed in document order.
  std::vector<bookmark> order = {
      {s.div, 0, false}, {s.p, 0, false},  {s.ab, 0, false}, {s.ab, 0, true},  {s.ab, 1, false},
      {s.ab, 1, true},   {s.ab, 2, false}, {s.p, 0, true},   {s.p, 1, false},  {s.b, 0, false},
      {s.c, 0, false},   {s.b, 0, true},   {s.p, 1, true},   {s.div, 0, true}, {s.i, 0, false},
      {s.i, 0, true},    {s.div, 1, true},
  };
  for (size_t a = 0; a < order.size(); ++a)
    for (size_t b = 0; b < order.size(); ++b) {
      SCOPED_TRACE(std::to_string(a) + " vs " + std::to_string(b));
      EXPECT_EQ(html::is_after(order[a], order[b]), a > b);
      EXPECT_EQ(html::is_before(order[a], order[b]), a < b);
    }
  EXPECT_FALSE(html::is_after(bookmark(s.ab, 0, false), bookmark()));
  EXPECT_FALSE(differs(bookmark(s.ab, html::UNDEFINED_POS, false), bookmark(s.ab, 0, false)));
  EXPECT_TRUE(differs(bookmark(s.ab, 0, true), bookmark(s.ab, 0, false)));
}

TEST(Bookmark, RangeWalks) {
  sample s;
  struct row {
    bookmark from, to;
    bool forward;
    const char* expected;
  } rows[] = {
      // "bc" of the text: characters are passed on the steps into after-positions
      {{s.ab, 1, false}, {s.c, 0, false}, true, "a1 [b]a1+ p0+ p1 b0 "},
      {{s.c, 0, false}, {s.ab, 1, false}, true, "a1 [b]a1+ p0+ p1 b0 "},  // swapped
      // an end after the last character is taken as the position before what follows
      {{s.ab, 1, false}, {s.c, 0, true}, true, "a1 [b]a1+ p0+ p1 b0 c0 [c]c0+ "},
      {{s.p, 0, false}, {s.p, 1, true}, true, "p0 a0 [a]a0+ a1 [b]a1+ p0+ p1 b0 c0 [c]c0+ b0+ p1+ "},
      {{s.ab, 0, false}, {s.ab, 2, false}, false, "a1+ [b]a1 a0+ [a]a0 "},
      {{s.ab, 0, false}, {s.ab, 0, false}, true, ""},
      {{}, {s.ab, 0, false}, true, ""},
      {{s.ab, 0, false}, {}, false, ""},
  };
  for (const row& r : rows) EXPECT_EQ(walk(r.from, r.to, r.forward), r.expected);
}

TEST(Bookmark, DisabledElementsAreCrossedAsOneUnit) {
  sample s;
  s.b->state |= html::state_bits::DISABLED;
  EXPECT_EQ(walk({s.p, 1, false}, {s.p, 1, true}, true), "p1 b0 b0+ p1+ ");
}

TEST(Bookmark, NeighbourNodes) {
  sample s;
  EXPECT_EQ(html::next_node(s.c, s.root), s.i);
  EXPECT_EQ(html::next_node(s.i, s.root), nullptr);
  EXPECT_EQ(html::next_node(s.c, s.b), nullptr);
  EXPECT_EQ(html::previous_node(s.b, s.root), s.ab);
  EXPECT_EQ(html::previous_node(s.ab, s.root), nullptr);
  EXPECT_EQ(html::common_ancestor(s.c, s.ab), s.p);
  EXPECT_EQ(html::common_ancestor(s.c, s.c), s.c);
  EXPECT_EQ(html::common_ancestor(s.c, make(html::TAG_P)), nullptr);
}

TEST(Bookmark, ElementIterators) {
  sample s;
  add_text(s.div, u"t");
  element* e = nullptr;
  std::string seen;
  html::child_element_iterator children(s.div);
  while (children.next(e)) seen += e->tag_name().c_str() + std::string(" ");
  EXPECT_EQ(seen, "p i ");

  seen.clear();
  html::subtree_element_iterator all(s.root);
  while (all.next(e)) {
    seen += e->tag_name().c_str() + std::string(" ");
    if (e == s.p) all.skip_children();
  }
  EXPECT_EQ(seen, "div p i ");

  seen.clear();
  html::element_walker walker(
      nullptr, s.div, [](void*, element* x) { return x->tag == html::TAG_I; },
      [](void*, element* x) { return x->tag == html::TAG_P; });
  while (walker.next(e)) seen += e->tag_name().c_str();
  EXPECT_EQ(seen, "i");
}

TEST(Bookmark, TypedValuesFromText) {
  using k = html::text_value_kind;
  struct row {
    const char16_t* text;
    k kind;
    tool::value expected;
  } rows[] = {
      {u"12", k::automatic, tool::value(12)},
      {u"1.5", k::automatic, tool::value(1.5)},
      {u"12px", k::automatic, tool::value(tool::ustring(u"12px"))},
      {u"12", k::number, tool::value(12.0)},
      {u"1.5", k::integer, tool::value(tool::ustring(u"1.5"))},
      {u"-3", k::integer, tool::value(-3)},
      {u"", k::automatic, tool::value(tool::ustring(u""))},
      {u"7", k::string, tool::value(tool::ustring(u"7"))},
  };
  for (const row& r : rows) EXPECT_TRUE(html::value_from_text(tool::ustring(r.text), r.kind) == r.expected);

  html::attribute_list list;
  list.set(html::ATTR_VALUE, tool::ustring(u"42abc"));
  list.set(html::ATTR_WIDTH, tool::ustring(u"wide"));
  EXPECT_EQ(list.get_int(html::ATTR_VALUE, -1), 42);
  EXPECT_EQ(list.get_int(html::ATTR_WIDTH, -1), -1);
  EXPECT_EQ(list.get_int(html::ATTR_HEIGHT, 7), 7);
}
