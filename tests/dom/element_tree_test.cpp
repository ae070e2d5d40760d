/*
 * Builds small trees and checks what inserting, moving, detaching, cloning, splitting and merging
 * do to children, indexes, parents, state and the view. A list of three items with the ids a, b
 * and c is a common start, and shape() turns the outcome into a string such as "bac" while it
 * checks the links of the children. The calls that the fake view records show what is reported and
 * in which order. Detaching with 0 asks to keep the state and the document, detaching with 1 lets
 * go of them, and several tests rest on that difference.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "base/error.h"
#include "dom/attribute_names.h"
#include "dom/element.h"
#include "dom/text.h"
#include "support/dom_fakes.h"

using dom_test::add;
using dom_test::add_text;
using dom_test::make;
using html::element;
using html::node;

namespace {

// The first letter of each child's id ('#' for other nodes), checking on the way that every
// child's index and parent match its place.
std::string shape(const element* p) {
  std::string out;
  for (int i = 0; i < p->children.length(); ++i) {
    const node* c = p->children[i].ptr();
    EXPECT_EQ(c->index, i);
    EXPECT_EQ(c->parent_ptr(), p);
    const element* e = html::as_element(c);
    // An element child must have an id, as its first letter is read here.
    out += e ? char(e->attributes.find(html::ATTR_ID)[0]) : '#';
  }
  return out;
}

tool::handle<element> abc() {
  tool::handle<element> p = make(html::TAG_UL);
  for (const char16_t* id : {u"a", u"b", u"c"}) add(p, make(html::TAG_LI, id));
  return p;
}

}  // namespace

TEST(ElementTree, MovingAChildWithinItsParent) {
  // The target index is counted before the child leaves its old place: moving 0 to 2 aims at the
  // gap before c, which is index 1 once a is gone, giving "bac". Indexes out of range are clamped,
  // so -4 means the front and 99 the end.
  struct row {
    int from, to;
    const char* result;
  } rows[] = {{0, 2, "bac"}, {0, 3, "bca"}, {2, 0, "cab"}, {1, 1, "abc"}, {1, -4, "bac"}, {0, 99, "bca"}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.from) + " to " + std::to_string(r.to));
    tool::handle<element> p = abc();
    EXPECT_TRUE(p->insert_child(r.to, p->children[r.from], nullptr));
    EXPECT_EQ(shape(p), r.result);
  }
}

TEST(ElementTree, InsertingAtItsOwnIndexPostsNothing) {
  dom_test::fake_view v;
  tool::handle<element> p = abc();
  EXPECT_TRUE(p->insert_child(1, p->children[1], &v));
  EXPECT_TRUE(v.calls.empty());
}

TEST(ElementTree, AppendingAChildOfAnotherParentMovesIt) {
  dom_test::fake_view v;
  tool::handle<element> from = abc();
  tool::handle<element> to = make(html::TAG_OL);
  element* b = static_cast<element*>(from->children[1].ptr());
  EXPECT_TRUE(to->append_child(b, &v));
  EXPECT_EQ(shape(from), "ac");
  EXPECT_EQ(shape(to), "b");
  ASSERT_GE(v.calls.size(), 2u);
  // The old parent reports its loss first. Further calls may follow, so the report of the new
  // parent is looked for at the end of the record.
  EXPECT_EQ(v.calls[0].what, "queue");
  EXPECT_EQ(v.calls[0].el, from.ptr());
  EXPECT_EQ(v.calls[1].what, "changed");
  EXPECT_EQ(v.calls[1].el, from.ptr());
  EXPECT_EQ(v.calls[1].arg, html::CONTENT_REMOVED);
  EXPECT_EQ(v.calls.back().what, "changed");
  EXPECT_EQ(v.calls.back().el, to.ptr());
  EXPECT_EQ(v.calls.back().arg, html::CONTENT_ADDED);
}

TEST(ElementTree, AnOpenUpdateScopeTakesTheChange) {
  dom_test::fake_view v;
  // While a scope is open the view gets the whole change as one call, with no queueing or change
  // report beside it.
  v.scope_open = true;
  tool::handle<element> p = abc();
  p->insert_child(0, make(html::TAG_LI, u"z"), &v);
  EXPECT_EQ(shape(p), "zabc");
  ASSERT_EQ(v.calls.size(), 1u);
  EXPECT_EQ(v.calls[0].what, "scope");
}

TEST(ElementTree, RefusesCyclesAndNull) {
  tool::handle<element> p = abc();
  element* a = static_cast<element*>(p->children[0].ptr());
  // The parent into itself, the parent into its own child, and null: all are refused and leave the
  // tree as it was, which the shape and the missing parent at the end confirm.
  EXPECT_FALSE(p->append_child(p, nullptr));
  EXPECT_FALSE(a->append_child(p, nullptr));
  EXPECT_FALSE(a->insert_child(0, p, nullptr));
  EXPECT_FALSE(p->append_child(nullptr, nullptr));
  tool::handle<node> self[] = {tool::handle<node>(a)};
  EXPECT_FALSE(a->append_children(tool::slice<tool::handle<node>>(self, 1), nullptr));
  EXPECT_EQ(shape(p), "abc");
  EXPECT_EQ(p->parent_ptr(), nullptr);
}

TEST(ElementTree, InsertingSeveralNodes) {
  tool::handle<element> p = abc();
  tool::handle<element> other = make(html::TAG_DIV);
  add(other, make(html::TAG_LI, u"y"));
  // The three come from nowhere, from another parent and from a later place in the same parent.
  // They land at index 1 in the order given: a, then x, y, c, then b.
  tool::handle<node> nodes[] = {make(html::TAG_LI, u"x"), other->children[0], p->children[2]};
  EXPECT_TRUE(p->insert_children(1, tool::slice<tool::handle<node>>(nodes, 3), nullptr));
  EXPECT_EQ(shape(p), "axycb");
  EXPECT_EQ(other->children.length(), 0);
}

TEST(ElementTree, ElementIndexSkipsTextsAndIsRebuiltAfterChanges) {
  tool::handle<element> p = make(html::TAG_DIV);
  add_text(p, u"t");
  element* a = add(p, make(html::TAG_P, u"a"));
  dom_test::add_comment(p, u"c");
  element* b = add(p, make(html::TAG_P, u"b"));
  EXPECT_EQ(a->element_index(), 0);
  EXPECT_EQ(b->element_index(), 1);
  EXPECT_EQ(p->element_child_count(), 2);
  // The indexes have been asked for already, so the insertion must make the earlier answers void:
  // z takes 0 and pushes a to 1 and b to 2.
  p->insert_child(0, make(html::TAG_P, u"z"), nullptr);
  EXPECT_EQ(a->element_index(), 1);
  EXPECT_EQ(b->element_index(), 2);
  b->detach(1, nullptr);
  EXPECT_EQ(p->element_child_count(), 2);
  EXPECT_EQ(make(html::TAG_P)->element_index(), 0);
}

TEST(ElementTree, DetachKeepsTheDocumentOnRequest) {
  dom_test::fake_view v;
  tool::handle<element> doc(new dom_test::fake_document(&v));
  element* body = add(doc, make(html::TAG_BODY));
  element* kept = add(body, make(html::TAG_DIV));
  element* dropped = add(body, make(html::TAG_DIV));
  tool::handle<element> hold_kept(kept), hold_dropped(dropped);

  // A detach with 0 leaves a link to the document in place of the parent: parent_element() gives
  // the document although the element sat in the body, while index -1 and is_attached() show that
  // it is out of the tree.
  EXPECT_TRUE(kept->detach(0, nullptr));
  EXPECT_EQ(kept->get_document(), doc.ptr());
  EXPECT_EQ(kept->parent_element(), doc.ptr());
  EXPECT_FALSE(kept->is_attached());
  EXPECT_EQ(kept->index, -1);
  EXPECT_EQ(dropped->index, 0);
  // the node's own view hears about the siblings that moved
  EXPECT_EQ(v.count("update"), 1);

  EXPECT_TRUE(dropped->detach(1, nullptr));
  EXPECT_EQ(dropped->get_document(), nullptr);
  EXPECT_EQ(body->children.length(), 0);
  EXPECT_FALSE(dropped->detach(1, nullptr));
}

TEST(ElementTree, ReinsertionResetsStateUnlessKept) {
  tool::handle<element> p = make(html::TAG_DIV);
  tool::handle<element> e = make(html::TAG_DIV);
  // Without STATE_INITIALISED the insertion computes the state anew from the attributes, of which
  // there are none, so HOVER disappears.
  e->state = html::state_bits::HOVER;
  p->append_child(e, nullptr);
  EXPECT_EQ(e->state, 0u);
  e->state = html::state_bits::CHECKED;
  // With this flag and a keep request CHECKED survives the insertion, which clears UNBOUND.
  e->flags |= html::element_flags::STATE_INITIALISED | html::element_flags::UNBOUND;
  e->detach(0, nullptr);  // a keep request
  p->append_child(e, nullptr);
  EXPECT_EQ(e->state, html::state_bits::CHECKED);
  EXPECT_FALSE(e->flags & html::element_flags::UNBOUND);
  e->detach(1, nullptr);  // no keep: the state comes again from the attributes
  p->append_child(e, nullptr);
  EXPECT_EQ(e->state, 0u);
}

TEST(ElementTree, CloneCopiesTheTreeButNotTransientStates) {
  using namespace html::state_bits;
  tool::handle<element> p = make(html::TAG_DIV, u"root");
  p->attributes.set(html::ATTR_CLASS, tool::ustring(u"x y"));
  add_text(p, u"hello");
  add(p, make(html::TAG_SPAN, u"s"));
  // LINK, DISABLED, READ_ONLY and SYNTHETIC pass to the clone; HOVER, FOCUS, CURRENT and CHECKED
  // do not, and neither does the MEASURED flag. The two still count as equal, so is_equal_node
  // does not compare these states.
  p->state = LINK | HOVER | FOCUS | CURRENT | CHECKED | DISABLED | READ_ONLY | SYNTHETIC;
  p->flags |= html::element_flags::SYNTHETIC | html::element_flags::MEASURED;

  tool::handle<element> c = p->clone(true, true);
  EXPECT_TRUE(c->is_equal_node(p));
  EXPECT_EQ(c->state, LINK | DISABLED | READ_ONLY | SYNTHETIC);
  EXPECT_EQ(c->flags, html::element_flags::SYNTHETIC | html::element_flags::STATE_INITIALISED);
  EXPECT_EQ(c->attributes.class_names().length(), 2);
  ASSERT_EQ(c->children.length(), 2);
  EXPECT_EQ(c->children[1]->parent_ptr(), c.ptr());
  EXPECT_NE(c->children[1].ptr(), p->children[1].ptr());

  tool::handle<element> shallow = p->clone(false, false);
  EXPECT_EQ(shallow->children.length(), 0);
  EXPECT_EQ(shallow->attributes.size(), 0);
  EXPECT_FALSE(shallow->is_equal_node(p));
}

TEST(ElementTree, StateFromAttributes) {
  using namespace html::state_bits;
  // An empty disabled or collapsed switches the state on, while "off" and "no" switch it off;
  // expanded="no" therefore reads as COLLAPSED. UNCHECKED appears in each row where checked is not
  // on.
  struct row {
    uint32_t tag;
    std::vector<std::pair<uint32_t, const char16_t*>> attributes;
    html::element_state expected;
  } rows[] = {
      {html::TAG_INPUT, {{html::ATTR_DISABLED, u""}, {html::ATTR_CHECKED, u"off"}}, DISABLED | UNCHECKED},
      {html::TAG_INPUT, {{html::ATTR_READONLY, u"yes"}, {html::ATTR_CHECKED, u"true"}}, READ_ONLY | CHECKED},
      {html::TAG_A, {{html::ATTR_HREF, u"x.htm"}}, LINK | UNCHECKED},
      {html::TAG_A, {{html::ATTR_HREF, u""}}, UNCHECKED},
      {html::TAG_LINK, {{html::ATTR_HREF, u"x.css"}}, UNCHECKED},  // not rendered: no link state
      {html::TAG_DIV, {{html::ATTR_EXPANDED, u"no"}}, COLLAPSED | UNCHECKED},
      {html::TAG_OPTION, {{html::ATTR_COLLAPSED, u""}}, COLLAPSED | UNCHECKED},
  };
  for (const row& r : rows) {
    tool::handle<element> e = make(r.tag);
    for (const auto& [name, value] : r.attributes) e->attributes.set(name, tool::ustring(value));
    e->init_state_from_attributes();
    EXPECT_EQ(e->state, r.expected) << e->debug_text().c_str();
    e->attributes.set(html::ATTR_DISABLED, tool::ustring(u"true"));
    e->init_state_from_attributes();  // once per binding
    EXPECT_EQ(e->state, r.expected);
  }
}

TEST(ElementTree, DebugText) {
  tool::handle<element> e = make(html::TAG_DIV, u"a");
  e->attributes.set(html::ATTR_CLASS, tool::ustring(u"x y"));
  EXPECT_EQ(e->debug_text(), "Element(DIV#a.x.y)");
  EXPECT_EQ(make(html::TAG_SPAN)->debug_text(), "Element(SPAN)");
}

TEST(ElementTree, LanguageAndThemeAreInheritedAndCached) {
  tool::handle<element> root = make(html::TAG_HTML);
  root->attributes.set(html::ATTR_LANG, tool::ustring(u"EN-gb"));
  root->attributes.set(html::ATTR_THEME, tool::ustring(u"Dark"));
  element* child = add(add(root, make(html::TAG_BODY)), make(html::TAG_P));
  node* t = add_text(child, u"x");
  // The text node answers from its ancestors. This query is also what fills the cache, since
  // child->language() is first called after the root has changed.
  EXPECT_TRUE(t->language()() == u"en-gb");
  EXPECT_TRUE(child->theme()() == u"dark");
  root->attributes.set(html::ATTR_LANG, tool::ustring(u"fr"));
  EXPECT_TRUE(child->language()() == u"en-gb");  // cached
}

TEST(ElementTree, SplitAtAnOffset) {
  // The offset is the number of children that stay on the left. At 0 and at 3 one side would be
  // empty, which is refused unless the split is forced.
  struct row {
    int offset;
    bool force;
    const char* left;  // null: no split
    const char* right;
  } rows[] = {
      {1, false, "a", "bc"},        {2, false, "ab", "c"}, {0, false, nullptr, nullptr},
      {3, false, nullptr, nullptr}, {0, true, "", "abc"},  {3, true, "abc", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.offset) + (r.force ? " forced" : ""));
    tool::handle<element> root = make(html::TAG_DIV);
    tool::handle<element> p = abc();
    p->attributes.set(html::ATTR_ID, tool::ustring(u"list"));
    p->attributes.set(html::ATTR_CLASS, tool::ustring(u"k"));
    // The split puts the new element next to the old one, so there has to be a parent: the root
    // ends with two children and the rest has index 1.
    add(root, p);
    tool::handle<element> rest = p->split(nullptr, r.offset, r.force);
    if (!r.left) {
      EXPECT_FALSE(rest);
      EXPECT_EQ(shape(p), "abc");
      continue;
    }
    ASSERT_TRUE(rest);
    EXPECT_EQ(shape(p), r.left);
    EXPECT_EQ(shape(rest), r.right);
    EXPECT_EQ(rest->tag, html::TAG_UL);
    EXPECT_FALSE(rest->attributes.exist(html::ATTR_ID));  // ids stay unique
    EXPECT_TRUE(rest->attributes.find(html::ATTR_CLASS)() == u"k");
    EXPECT_EQ(root->children.length(), 2);
    EXPECT_EQ(rest->index, 1);
  }
}

TEST(ElementTree, SplitOfEngineMadeElements) {
  // An ordinary element splits into two of its own tag. A synthetic one gives a P instead, except
  // for a TEXT inside PLAINTEXT, which stays a TEXT.
  struct row {
    uint32_t tag, parent_tag;
    bool synthetic;
    uint32_t expected;
  } rows[] = {
      {html::TAG_DIV, html::TAG_BODY, false, html::TAG_DIV},
      {html::TAG_TBODY, html::TAG_TABLE, true, html::TAG_P},
      {html::TAG_TEXT, html::TAG_BODY, true, html::TAG_P},
      {html::TAG_TEXT, html::TAG_PLAINTEXT, true, html::TAG_TEXT},
  };
  for (const row& r : rows) {
    tool::handle<element> parent = make(r.parent_tag);
    element* e = add(parent, make(r.tag));
    if (r.synthetic) e->state |= html::state_bits::SYNTHETIC;
    add_text(e, u"x");
    add_text(e, u"y");
    tool::handle<element> rest = e->split(nullptr, 1, false);
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->tag, r.expected);
  }
  // Forced, so that an empty side is no reason to refuse and only the missing parent remains.
  EXPECT_FALSE(make(html::TAG_DIV)->split(nullptr, 0, true));  // no parent
}

TEST(ElementTree, MergeNext) {
  tool::handle<element> root = make(html::TAG_DIV);
  element* first = add(root, make(html::TAG_UL, u"f"));
  add(first, make(html::TAG_LI, u"a"));
  element* second = add(root, make(html::TAG_UL, u"s"));
  add(second, make(html::TAG_LI, u"b"));
  add(second, make(html::TAG_LI, u"c"));
  // The second list leaves the tree in the merge; the handle keeps it alive for the checks below.
  tool::handle<element> hold(second);
  EXPECT_EQ(first->merge_next(nullptr), 1);
  EXPECT_EQ(shape(first), "abc");
  EXPECT_EQ(shape(root), "f");
  EXPECT_EQ(second->parent_ptr(), nullptr);
  EXPECT_EQ(second->children.length(), 0);

  struct row {
    // A merge needs a following element of the same tag. When there is none, the error carries the
    // text of the condition that failed.
    const char* next;  // what follows the element
    const char* message;
  } rows[] = {
      {"text", "nn && nn->is_element()"}, {"none", "nn && nn->is_element()"}, {"ol", "ne->tag == tag"}};
  for (const row& r : rows) {
    tool::handle<element> p = make(html::TAG_DIV);
    element* ul = add(p, make(html::TAG_UL));
    if (std::string(r.next) == "text") add_text(p, u"t");
    if (std::string(r.next) == "ol") add(p, make(html::TAG_OL));
    try {
      ul->merge_next(nullptr);
      ADD_FAILURE() << r.next;
    } catch (const tool::error& e) {
      EXPECT_STREQ(e.what(), r.message);
    }
  }
}

TEST(ElementTree, RemovingAndReplacingChildren) {
  struct row {
    // The range includes start and excludes end. An end past the last child is cut back, so {1,
    // 99} leaves "a"; a negative start, an empty range and a start at the child count remove
    // nothing.
    int start, end;
    const char* left;
  } rows[] = {{0, 1, "bc"}, {1, 99, "a"}, {0, 3, ""}, {-1, 2, "abc"}, {2, 2, "abc"}, {3, 4, "abc"}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.start) + ".." + std::to_string(r.end));
    tool::handle<element> p = abc();
    tool::handle<node> first = p->children[0];
    p->remove_children(r.start, r.end, nullptr);
    EXPECT_EQ(shape(p), r.left);
    if (r.start == 0) {
      EXPECT_EQ(first->index, -1);
    }
  }
  tool::handle<element> p = abc();
  tool::handle<node> b = p->children[1];
  p->replace_child(b, make(html::TAG_LI, u"x"), nullptr);
  EXPECT_EQ(shape(p), "axc");
  EXPECT_EQ(b->parent_ptr(), nullptr);
  p->remove_all_children(nullptr);
  EXPECT_EQ(shape(p), "");

  tool::handle<element> source = abc();
  p->replace_content_with_clones(nullptr, source);
  EXPECT_EQ(shape(p), "abc");
  EXPECT_NE(p->children[0].ptr(), source->children[0].ptr());
}

TEST(ElementTree, DetachingFromAViewUnbindsTheSubtreeOnce) {
  dom_test::fake_view v;
  tool::handle<element> doc(new dom_test::fake_document(&v));
  element* div = add(doc, make(html::TAG_DIV));
  element* span = add(div, make(html::TAG_SPAN));
  tool::handle<element> hold(div);
  div->state |= html::state_bits::HOVER;
  // The detach with 1 unbinds the DIV and the SPAN, one report each, and UNBOUND makes the second
  // unbind() do nothing. Inserting the DIV again clears the flag.
  EXPECT_TRUE(div->detach(1, &v));
  EXPECT_TRUE(div->flags & html::element_flags::UNBOUND);
  EXPECT_TRUE(span->flags & html::element_flags::UNBOUND);
  EXPECT_EQ(v.count("unbound"), 2);
  EXPECT_EQ(v.calls[0].what, "release");  // the view lets go of hover and popups first
  EXPECT_EQ(v.calls[0].el, div);
  div->unbind(&v);
  EXPECT_EQ(v.count("unbound"), 2);
  doc->append_child(div, nullptr);
  EXPECT_FALSE(div->flags & html::element_flags::UNBOUND);
}

TEST(ElementTree, DetachWithAKeepRequestAndOtherHoldersDoesNotUnbind) {
  dom_test::fake_view v;
  tool::handle<element> doc(new dom_test::fake_document(&v));
  tool::handle<element> div = make(html::TAG_DIV);
  add(doc, div);
  // The handle div is the other holder. Together with the 0 it keeps the element bound and its
  // document known.
  EXPECT_TRUE(div->detach(0, &v));
  EXPECT_FALSE(div->flags & html::element_flags::UNBOUND);
  EXPECT_EQ(div->get_document(), doc.ptr());
}

TEST(ElementTree, ADeepTreeIsFreedWithoutDeepRecursion) {
  // Linked by hand: building it through append_child would check every ancestor each time.
  html::element* leaf = nullptr;
  {
    tool::handle<element> root = make(html::TAG_DIV);
    element* at = root;
    for (int i = 0; i < 100000; ++i) {
      tool::handle<element> c = make(html::TAG_DIV);
      // Parent, index and child list must agree, which append_child would otherwise see to. The
      // list holds the new node, so a raw pointer to it is enough once c is gone.
      c->parent = at;
      c->index = 0;
      at->children.push(c);
      at = c;
    }
    // Leaving the block drops the root and with it 100000 nested elements. A release that called
    // itself once per level could exhaust the stack, so getting past the brace is the result that
    // counts. The pointer leaf must not be used after it.
    leaf = at;
    add_text(leaf, u"x");
  }
  SUCCEED();
}

TEST(ElementTree, DetachMakesTheViewForgetTheElement) {
  dom_test::fake_view v;
  tool::handle<element> doc(new dom_test::fake_document(&v));
  element* body = add(doc, make(html::TAG_BODY));
  tool::handle<element> div = make(html::TAG_DIV);
  add(body, div);
  div->state |= html::state_bits::FOCUS | html::state_bits::HOVER;
  // The view points at the element in three ways, and detaching has to undo them all along with
  // the matching state bits, or the view would keep naming an element outside the tree.
  v.focus = div;
  v.hover = div;
  v.captured = div;
  EXPECT_TRUE(div->detach(0, &v));  // kept alive by the caller: no unbind, yet out of the tree
  EXPECT_FALSE(div->flags & html::element_flags::UNBOUND);
  EXPECT_NE(v.focus, div.ptr());
  EXPECT_NE(v.hover, div.ptr());
  EXPECT_EQ(v.captured, nullptr);
  EXPECT_FALSE(div->state & (html::state_bits::FOCUS | html::state_bits::HOVER));
}

TEST(ElementTree, InsertingChildrenKeepsTheStateOfAKeptNode) {
  dom_test::fake_view v;
  tool::handle<element> doc(new dom_test::fake_document(&v));
  element* body = add(doc, make(html::TAG_BODY));
  tool::handle<element> e = make(html::TAG_DIV);
  add(body, e);
  e->state = html::state_bits::CHECKED;
  // The flag marks the state as set up, so the insertion below does not compute it again from the
  // attributes.
  e->flags |= html::element_flags::STATE_INITIALISED;
  e->detach(0, nullptr);  // a keep request: the document is still known
  // Taken after the detach, so that only calls made by the insertion would show as a difference.
  size_t calls = v.calls.size();
  tool::handle<element> other = make(html::TAG_DIV);
  tool::handle<node> nodes[] = {e};
  EXPECT_TRUE(other->append_children(tool::slice<tool::handle<node>>(nodes, 1), nullptr));
  EXPECT_EQ(e->state, html::state_bits::CHECKED);
  EXPECT_EQ(e->parent_ptr(), other.ptr());
  EXPECT_EQ(v.calls.size(), calls);  // the former document's layout is left alone
}
