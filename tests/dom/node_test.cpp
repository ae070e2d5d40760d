/*
 * Checks text, comment and element nodes: uids, kinds, character marks, splitting and merging,
 * positions inside a text, and lifetime. The tests build detached nodes or small trees with the
 * dom_test helpers and call the node methods directly. Where a view matters, a fake one records
 * the calls it gets, so a test can count them. The raw pointers kept from add and add_text are
 * borrowed from the tree, so the handle at its root has to outlive them. The uid counter is shared
 * by the whole process, which is why the test of its first values runs in a child process.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "base/error.h"
#include "dom/block.h"
#include "dom/element.h"
#include "dom/name_flags.h"
#include "dom/text.h"
#include "support/dom_fakes.h"

using dom_test::add;
using dom_test::add_text;
using dom_test::make;
using html::bookmark;
using html::element;
using html::node;
using html::text;

namespace {

std::u16string chars_of(const node* n) { return std::u16string(n->chars().start, n->chars().length); }

tool::handle<text> make_text(const char16_t* chars) {
  return tool::handle<text>(new text(tool::wchars(chars)));
}

// Each node is made in its own statement, so the order of creation is fixed. Texts and elements
// draw from one descending sequence: the element made third gets -1003.
bool first_uids_are_1001_to_1003() {
  tool::handle<text> a = make_text(u"a");
  tool::handle<text> b = make_text(u"b");
  tool::handle<element> c = make(html::TAG_DIV);
  return a->uid == -1001 && b->uid == -1002 && c->uid == -1003;
}

}  // namespace

TEST(NodeIds, FirstNodesOfAProcess) {
  // The threadsafe style starts the test binary afresh for the child and runs just this test
  // there. A plain fork would inherit the counter as earlier tests left it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code carries the answer out of the child: 0 when all three uids match, 1 otherwise.
  EXPECT_EXIT(std::exit(first_uids_are_1001_to_1003() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// Compares two neighbouring uids rather than fixed values, so it holds wherever earlier tests left
// the counter.
TEST(NodeIds, DecreaseByOne) {
  tool::handle<text> a = make_text(u"a");
  tool::handle<element> b = make(html::TAG_P);
  EXPECT_LT(a->uid, 0);
  EXPECT_EQ(b->uid, a->uid - 1);
}

TEST(NodeKinds, Constants) {
  tool::handle<node> t = make_text(u"x");
  tool::handle<node> c(new html::comment(tool::wchars(u"x")));
  tool::handle<node> e = make(html::TAG_DIV);
  // The rows borrow raw pointers; t, c and e above hold the nodes for as long as the table is
  // used.
  struct row {
    node* n;
    int type;
    const char* tag_name;
    const char* class_name;
    bool is_text, is_comment, is_element;
  } rows[] = {
      {t, 3, "#text", "text", true, false, false},
      {c, 8, "#comment", "html::comment", false, true, false},
      {e, 1, "div", "html::element", false, false, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.class_name);
    EXPECT_EQ(r.n->node_type(), r.type);
    EXPECT_EQ(r.n->tag_name(), r.tag_name);
    EXPECT_TRUE(r.n->class_name() == tool::chars(r.class_name));
    EXPECT_EQ(r.n->is_text(), r.is_text);
    EXPECT_EQ(r.n->is_comment(), r.is_comment);
    EXPECT_EQ(r.n->is_element(), r.is_element);
    EXPECT_TRUE(r.n->is_of_type(node::class_type_token()));
  }
  // By class token a comment is also a text, although is_text() is false for it. The relation goes
  // one way, as the next check shows.
  EXPECT_TRUE(c->is_of_type(text::class_type_token()));
  EXPECT_FALSE(t->is_of_type(html::comment::class_type_token()));
  EXPECT_FALSE(e->is_of_type(text::class_type_token()));
  // The comment holds "x" and still reports blank, unlike a text with visible characters.
  EXPECT_TRUE(c->is_blank());
  EXPECT_EQ(t->debug_text(), "Text");
  EXPECT_EQ(c->debug_text(), "Comment");

  tool::resource* seo = nullptr;
  EXPECT_TRUE(t->query_interface(tool::chars("!seo", 4), &seo));
  EXPECT_EQ(seo, static_cast<tool::resource*>(t.ptr()));
}

// Spaces, tabs, line breaks and U+2003 are blank, and so is an empty text. U+00A0 is not, so a
// single no-break space makes the text count as content.
TEST(TextNode, Blank) {
  struct row {
    const char16_t* chars;
    bool blank;
  } rows[] = {
      {u"", true},        {u" \t", true},       {u"\r\n \x2003", true},
      {u"\u00A0", false}, {u" \u00A0 ", false}, {u" a ", false},
  };
  for (const row& r : rows)
    EXPECT_EQ(make_text(r.chars)->is_blank(), r.blank) << std::u16string(r.chars).size();
}

TEST(TextNode, SetCharsQueuesTheBlockOnlyOnChange) {
  // Declared before the document that is given its address, so it is destroyed after it.
  dom_test::fake_view v;
  tool::handle<element> doc(new dom_test::fake_document(&v));
  tool::handle<element> blk(new html::block(html::TAG_DIV));
  add(doc, blk);
  element* span = add(blk, make(html::TAG_SPAN));
  node* t = add_text(span, u"abc");

  // Setting equal characters returns false and must leave the view alone.
  EXPECT_FALSE(t->set_chars(tool::wchars(u"abc"), &v));
  EXPECT_TRUE(v.calls.empty());
  EXPECT_TRUE(t->set_chars(tool::wchars(u"abcd"), &v));
  EXPECT_EQ(chars_of(t), u"abcd");
  ASSERT_EQ(v.calls.size(), 1u);
  EXPECT_EQ(v.calls[0].what, "queue");
  // The text sits in an inline span, so the update is queued for the nearest block above it, not
  // for its parent.
  EXPECT_EQ(v.calls[0].el, blk.ptr());
  EXPECT_EQ(v.calls[0].arg, html::UPDATE_CHILDREN_CHANGED);
  // Without a view the characters still change and the result is true, but nothing is queued, so
  // the count stays at 1.
  EXPECT_TRUE(t->set_chars(tool::wchars(u""), nullptr));
  EXPECT_EQ(v.calls.size(), 1u);
}

TEST(TextNode, MarksFollowTheTextLength) {
  tool::handle<text> t = make_text(u"abc");
  // Valid positions are 0 to 2 here; others are refused rather than growing the marks.
  EXPECT_FALSE(t->set_char_mark(5, 1));
  EXPECT_FALSE(t->set_char_mark(-1, 1));
  EXPECT_TRUE(t->set_char_mark(1, 2));
  // The result tells whether the marks changed, so setting the same bit again gives false.
  EXPECT_FALSE(t->set_char_mark(1, 2));
  EXPECT_EQ(t->get_char_mark(1), 2);
  EXPECT_EQ(t->get_char_mark(7), 0);
  // With ten characters position 5 becomes valid, and the mark set earlier at 1 survives the
  // growth.
  t->set_chars(tool::wchars(u"abcdefghij"), nullptr);
  EXPECT_TRUE(t->set_char_mark(5, 4));
  EXPECT_EQ(t->char_marks.length(), 10);
  EXPECT_EQ(t->get_char_mark(1), 2);

  uint16_t spell = html::name_flags::bit_of(tool::chars("node-test-spelling"));
  ASSERT_NE(spell, 0);
  t->set_char_mark(0, spell);
  // The name is looked up without regard to letter case.
  EXPECT_TRUE(t->has_char_mark(0, tool::chars("Node-Test-Spelling")));
  EXPECT_FALSE(t->has_char_mark(2, tool::chars("node-test-spelling")));
  // A clone does not take the marks along.
  EXPECT_FALSE(t->clone_node()->has_char_mark(0, tool::chars("node-test-spelling")));
}

TEST(TextNode, SplitAndMergeBack) {
  tool::handle<element> p = make(html::TAG_P);
  text* abc = static_cast<text*>(add_text(p, u"abc"));
  // This sibling shows that a split shifts later indexes, from 1 to 2, and later serves as a
  // neighbour that cannot be merged.
  add(p, make(html::TAG_B));
  // Unless forced, a split has to leave characters on both sides, so 0 and the length 3 are
  // refused like positions out of range.
  for (int bad : {0, 3, -1, 9}) EXPECT_TRUE(abc->split(nullptr, bad, false).is_null()) << bad;

  abc->set_char_mark(0, 1);
  abc->set_char_mark(2, 4);
  // Marks move with their characters: the one at 2 lands at 2 - 1 = 1 in the new node, while the
  // one at 0 stays.
  tool::handle<text> bc = abc->split(nullptr, 1, false);
  ASSERT_TRUE(bc);
  EXPECT_EQ(chars_of(abc), u"a");
  EXPECT_EQ(chars_of(bc), u"bc");
  ASSERT_EQ(p->children.length(), 3);
  EXPECT_EQ(p->children[1].ptr(), bc.ptr());
  EXPECT_EQ(bc->index, 1);
  EXPECT_EQ(p->children[2]->index, 2);
  EXPECT_EQ(abc->get_char_mark(0), 1);
  EXPECT_EQ(bc->get_char_mark(1), 4);
  EXPECT_EQ(bc->get_char_mark(0), 0);

  // Merging undoes the split: the mark at 1 in bc returns to 2. The node bc leaves the tree but
  // stays readable, because the test still holds it.
  EXPECT_EQ(abc->merge_next(nullptr), 1);
  EXPECT_EQ(chars_of(abc), u"abc");
  EXPECT_EQ(p->children.length(), 2);
  EXPECT_EQ(bc->index, -1);
  EXPECT_EQ(bc->parent_ptr(), nullptr);
  EXPECT_EQ(abc->get_char_mark(0), 1);
  EXPECT_EQ(abc->get_char_mark(2), 4);

  // the next sibling is now the B element
  try {
    abc->merge_next(nullptr);
    // Without this line a merge that fails to throw would pass unnoticed.
    ADD_FAILURE() << "no throw";
  } catch (const tool::error& e) {
    EXPECT_STREQ(e.what(), "nn && nn->is_text()");
  }
}

TEST(TextNode, ForcedSplitAtTheEnds) {
  tool::handle<element> p = make(html::TAG_P);
  text* t = static_cast<text*>(add_text(p, u"abc"));
  // The force flag allows the ends. Splitting at 3 gives an empty tail; splitting at 0 moves
  // everything out and leaves t empty but still in the tree.
  tool::handle<text> empty = t->split(nullptr, 3, true);
  ASSERT_TRUE(empty);
  EXPECT_EQ(chars_of(empty), u"");
  EXPECT_EQ(chars_of(t), u"abc");
  tool::handle<text> all = t->split(nullptr, 0, true);
  EXPECT_EQ(chars_of(all), u"abc");
  EXPECT_EQ(chars_of(t), u"");
  EXPECT_EQ(p->children.length(), 3);
  EXPECT_TRUE(make_text(u"abc")->split(nullptr, 1, true).is_null());  // no parent
}

TEST(TextNode, SplitWithAViewReportsTheInsertion) {
  dom_test::fake_view v;
  tool::handle<element> p = make(html::TAG_P);
  text* t = static_cast<text*>(add_text(p, u"abcd"));
  t->split(&v, 2, false);
  EXPECT_EQ(v.count("changed"), 1);
  EXPECT_EQ(v.count("queue"), 1);
  t->merge_next(&v);
  // The record is not cleared in between, so this is one queue call from the split plus one from
  // the merge.
  EXPECT_EQ(v.count("queue"), 2);
}

TEST(TextNode, Positions) {
  tool::handle<text> t = make_text(u"a\U0001F600b");  // a, a surrogate pair, b
  // Positions count UTF-16 units: a is at 0, the pair at 1 and 2, b at 3. After the pair therefore
  // means before 3. Normalizing clamps -5 to before the first character and 9 to after the last,
  // while position_to_before leaves both numbers as they are.
  struct row {
    int32_t pos;
    bool after;
    int32_t normal_pos;
    bool normal_after;
    int32_t before_pos;
  } rows[] = {
      {0, true, 0, true, 1},  {1, true, 1, true, 3},  // the pair counts as one character
      {3, true, 3, true, 4},  {-5, false, 0, false, -5},
      {9, false, 3, true, 9}, {html::UNDEFINED_POS, true, 0, false, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.pos);
    bookmark n(t, r.pos, r.after);
    t->normalize_position(n);
    EXPECT_EQ(n.pos, r.normal_pos);
    EXPECT_EQ(n.after, r.normal_after);
    // A fresh bookmark, since normalize_position has already changed the first one in place.
    bookmark b(t, r.pos, r.after);
    t->position_to_before(b);
    EXPECT_EQ(b.pos, r.before_pos);
    EXPECT_FALSE(b.after);
  }
  EXPECT_EQ(t->char_at(bookmark(t, 3, false)), u'b');
  EXPECT_EQ(t->char_at(bookmark(t, 4, false)), 0);
  EXPECT_EQ(t->char_at(bookmark(t, -1, false)), 0);
  bookmark e(t, 0, false);
  // An empty text has no last character to clamp to, so the position stays 0.
  make_text(u"")->normalize_position(e);
  EXPECT_EQ(e.pos, 0);
}

TEST(TextNode, CloneKeepsTheClass) {
  tool::handle<node> c(new html::comment(tool::wchars(u"note")));
  tool::handle<node> copy = c->clone_node();
  EXPECT_EQ(copy->node_type(), 8);
  EXPECT_EQ(copy->tag_name(), "#comment");
  EXPECT_EQ(chars_of(copy), u"note");
  EXPECT_TRUE(copy->is_equal_node(c));
  // Equal characters are not enough: a comment and a text differ in kind.
  EXPECT_FALSE(copy->is_equal_node(make_text(u"note")));
}

TEST(DetachedNode, AnswersNothing) {
  tool::handle<text> t = make_text(u"x");
  EXPECT_EQ(t->index, -1);
  EXPECT_EQ(t->get_view(), nullptr);
  EXPECT_EQ(t->get_document(), nullptr);
  EXPECT_EQ(t->next_sibling(), nullptr);
  EXPECT_EQ(t->previous_sibling(), nullptr);
  EXPECT_EQ(t->parent_element(), nullptr);
  EXPECT_EQ(t->block_parent(true), nullptr);
  EXPECT_EQ(t->node_style(nullptr), dom_test::test_null_style());
  EXPECT_TRUE(t->language().is_empty());
  EXPECT_FALSE(t->is_attached());
  EXPECT_FALSE(t->detach(0, nullptr));
  EXPECT_EQ(t->find_node_by_uid(t->uid), t.ptr());
  // Uids descend, so uid + 1 can only belong to an earlier node, and none lies below t.
  EXPECT_EQ(t->find_node_by_uid(t->uid + 1), nullptr);
}

TEST(NodeLifetime, ParentAndChildrenFreedWithTheLastHolder) {
  tool::weak_handle<element> weak_parent;
  tool::handle<node> survivor;
  {
    tool::handle<element> p = make(html::TAG_DIV);
    add_text(p, u"a");
    survivor = add(p, make(html::TAG_SPAN));
    add(p, make(html::TAG_B));
    weak_parent = p.ptr();
    EXPECT_EQ(weak_parent.lock().ptr(), p.ptr());
  }
  // the parent and the children nobody else holds are gone; the one still held is cut loose
  EXPECT_TRUE(weak_parent.lock().is_null());
  EXPECT_TRUE(weak_parent.expired());
  // The dying parent has to clear this back pointer, or the survivor would point at freed memory.
  EXPECT_EQ(survivor->parent_ptr(), nullptr);
  EXPECT_EQ(survivor->index, -1);
  EXPECT_FALSE(survivor->is_attached());
}

TEST(NodeLifetime, ExternalHolderKeepsTheNode) {
  tool::weak_handle<element> weak;
  element* raw = nullptr;
  {
    tool::handle<element> e = make(html::TAG_DIV);
    add_text(e, u"kept");
    raw = e.ptr();
    // The external count is separate from the one handles use, so the end of this block brings the
    // latter to 0 without freeing the element.
    raw->ext_add_ref();
    weak = raw;
  }
  // only the external count holds it now: alive, but no engine handle can be taken
  EXPECT_EQ(raw->get_ref_count(), 0);
  EXPECT_EQ(raw->children.length(), 1);
  // The child is still in the list, but its link to the parent is already cut.
  EXPECT_EQ(raw->children[0]->parent_ptr(), nullptr);
  EXPECT_TRUE(weak.lock().is_null());
  // Drops the last hold, so raw must not be used after this.
  raw->ext_release();
  EXPECT_TRUE(weak.expired());
}

TEST(NodeLifetime, TextHeldOnlyExternally) {
  text* raw = new text(tool::wchars(u"t"));
  raw->ext_add_ref();
  { tool::handle<text> h(raw); }
  EXPECT_EQ(chars_of(raw), u"t");
  raw->ext_release();
}
