/*
 * Checks whether parsed selectors match elements of small documents, and which traces the matching
 * leaves on them. A helper parses one selector as a style sheet would and calls match_rule with a
 * scope and the exact flag off. A large table covers combinators, structural tests, attributes,
 * languages, themes and negation; later tests cover states, dependency marks and generated boxes.
 * Matching writes to elements: it records tested states in used_states and sets sibling marks in
 * flags and flags2, so some tests clear these fields before they look.
 */
#include <gtest/gtest.h>
#include <string>
#include "base/utf.h"
#include "dom/tag_table.h"
#include "style/selectors/selector.h"
#include "style/selectors/selector_match.h"
#include "style/syntax/css_tokenizer.h"
#include "style_fixtures.h"

using html::element;
using style_test::by_id;
namespace sb = html::state_bits;
namespace ef = html::element_flags;

namespace {

tool::handle<html::style_def> sheet_selector(const char* text) {
  tool::ustring w = tool::utf8_to_ustring(tool::chars(text));
  html::css_tokenizer t(w(), tool::string(), 1);
  html::selector_list list;
  html::parse_selectors(t, list, html::selector_origin::style_sheet);
  // Null stands for anything but exactly one selector, so a text that yields none or several shows
  // up as a failure in matches.
  return list.length() == 1 ? list[0] : nullptr;
}

// Matches as a document's style sheet does: scoped to the document, not exact.
bool matches(const char* selector, element* e, element* scope) {
  tool::handle<html::style_def> s = sheet_selector(selector);
  EXPECT_TRUE(s) << selector;
  // EXPECT_TRUE does not stop the function, so the null check is still needed.
  return s && html::match_rule(s, e, scope, false);
}

// Details here serve particular rows: the comment before p2 must be skipped by h1 + p, the nested
// b elements test the nearest-ancestor rule, and p1 takes its language from the outer div.
const char* const page = R"(
<body id=body>
  <div id=d class="box dark" lang=en-US theme=dark-blue>
    <section id=s><p id=p1 class=note>text</p></section>
    <ul id=u><li id=l1>a</li><li id=l2 class=x>b</li><li id=l3 name=n>c</li><ol id=o><li id=l4>d</li></ol></ul>
    <h2 id=h2></h2><h1 id=h1></h1><!-- between --> <p id=p2 data-v="en-GB" title="one two"></p><p id=p3 lang=FR></p>
    <a id=A><b id=B1><b id=B2><i id=C></i></b></b></a>
  </div>
</body>)";

// Language is inherited and matched by whole value or leading part: p1 sits under en-US, so en and
// en-US fit but en-GB does not. A theme is split at its hyphen, so dark-blue answers to dark and
// to blue but not to the full name.
TEST(SelectorMatch, Rules) {
  tool::handle<element> doc = style_test::make_document(page);
  struct row {
    const char* selector;
    const char* id;
    const char* scope;  // null: the document
    bool expected;
  };
  // Two child signs in a row skip one level. The path to p1 is body, div, section, p, so div > > p
  // fits while body > > p is one level short. There is no backtracking: for a > b i the search
  // from C takes B2 as the nearest b, whose parent is B1, and does not go on to try B1. Among
  // attribute tests, = and ~= respect case, while == and %= ignore it.
  const row rows[] = {
      {"div p", "p1", nullptr, true},
      {"div p", "p1", "s", false},  // the only div lies above the scope
      {"ul > li", "l1", nullptr, true},
      {"ul > li", "l4", nullptr, false},
      {"ul li", "l4", nullptr, true},
      {"div > > p", "p1", nullptr, true},
      {"body > > p", "p1", nullptr, false},
      {"h1 + p", "p2", nullptr, true},  // only element siblings count
      {"h2 + p", "p2", nullptr, false},
      {"h2 ~ p", "p2", nullptr, true},
      {"h1 ~ p", "p3", nullptr, true},
      {"h2 + h1 + p", "p2", nullptr, true},
      {"a > b i", "C", nullptr, false},  // greedy: the nearest b is not a child of a
      {"a b i", "C", nullptr, true},
      {":root > body", "body", nullptr, true},
      {":root", "body", nullptr, false},
      {"*", "p1", nullptr, true},
      {"li:nth-child(odd)", "l3", nullptr, true},
      {"li:nth-child(odd)", "l2", nullptr, false},
      {"li:nth-last-child(2)", "l3", nullptr, true},
      {"li:last-child", "l4", nullptr, true},
      {"li:only-child", "l4", nullptr, true},
      {"li:only-child", "l1", nullptr, false},
      {"li:first-of-type", "l1", nullptr, true},
      {"li:first-of-type", "l2", nullptr, false},
      {"li:last-of-type", "l3", nullptr, true},
      {"li:only-of-type", "l4", nullptr, true},
      {"li:only-of-type", "l1", nullptr, false},
      {"ul:has-child-of-type(ol)", "u", nullptr, true},
      {"ul:has-child-of-type(li)", "u", nullptr, false},
      {"ul:has(li)", "u", nullptr, true},
      {"ul:has(p)", "u", nullptr, false},
      {".box", "d", nullptr, true},
      {".dark.box", "d", nullptr, true},
      {".bo", "d", nullptr, false},
      {"[class~=dark]", "d", nullptr, true},
      {"[title~=two]", "p2", nullptr, true},
      {"[title~=TWO]", "p2", nullptr, false},
      {"[title%=TWO]", "p2", nullptr, true},
      {"[title~=one]", "p3", nullptr, false},
      {"[data-v|=en]", "p2", nullptr, true},
      {"[data-v|=en-GB]", "p2", nullptr, false},
      {"[data-v^=en]", "p2", nullptr, true},
      {"[data-v$=GB]", "p2", nullptr, true},
      {"[data-v*=n-G]", "p2", nullptr, true},
      {"[data-v*=\"\"]", "p2", nullptr, false},
      {"[data-v^=\"\"]", "p3", nullptr, true},  // an absent attribute reads as empty
      {"[data-v]", "p3", nullptr, false},
      {"[id=P1]", "p1", nullptr, false},
      {"[id==P1]", "p1", nullptr, true},
      {"#p1", "p1", nullptr, true},
      {"#P1", "p1", nullptr, false},
      {"(n)", "l3", nullptr, true},
      {"(n)", "l2", nullptr, false},
      {"p:lang(en)", "p1", nullptr, true},
      {"p:lang(en-US)", "p1", nullptr, true},
      {"p:lang(EN-us)", "p1", nullptr, true},
      {"p:lang(en-GB)", "p1", nullptr, false},
      {"p:lang(fr)", "p3", nullptr, true},
      {"p:lang(en)", "p3", nullptr, false},
      {"div:theme(blue)", "d", nullptr, true},
      {"div:theme(dark)", "d", nullptr, true},
      {"div:theme(Dark)", "d", nullptr, true},
      {"div:theme(dark-blue)", "d", nullptr, false},
      {"p:not(.note)", "p1", nullptr, false},
      {"p:not(.note)", "p2", nullptr, true},
      {"p:not(.a):not(.note)", "p1", nullptr, false},
      {"p:not(:not(.note))", "p1", nullptr, true},
  };
  for (const row& r : rows) {
    element* e = by_id(doc, r.id);
    ASSERT_TRUE(e) << r.id;
    element* scope = r.scope ? by_id(doc, r.scope) : doc.ptr();
    EXPECT_EQ(matches(r.selector, e, scope), r.expected) << r.selector << " on #" << r.id;
  }
}

TEST(SelectorMatch, States) {
  tool::handle<element> doc = style_test::make_document("<div id=d><button id=b></button><p id=p></p></div>");
  element* d = by_id(doc, "d");
  element* b = by_id(doc, "b");
  element* p = by_id(doc, "p");
  // Disabled is set on the div alone; the button has to pick it up from its ancestor.
  d->state |= sb::DISABLED;
  p->state |= sb::HOVER | sb::CHECKED;

  EXPECT_TRUE(matches(":disabled", b, doc));  // inherited through the effective state
  EXPECT_TRUE(matches("p:hover:checked", p, doc));
  EXPECT_FALSE(matches("p:hover:focus", p, doc));
  EXPECT_TRUE(matches(":root", doc, nullptr));  // a sheet's :root is the document
  EXPECT_FALSE(matches(":root", d, nullptr));
  // With an ordinary element as scope, that element is the root.
  EXPECT_TRUE(matches(":root", d, d));

  // Every tested state is recorded, whether it was present or not.
  b->used_states = 0;
  // The button has neither state, and hover is recorded although focus alone already decides the
  // failure.
  EXPECT_FALSE(matches("button:focus:hover", b, doc));
  EXPECT_EQ(b->used_states, sb::FOCUS | sb::HOVER);
  // Tests that fail before the state test record nothing.
  b->used_states = 0;
  EXPECT_FALSE(matches("button.x:focus", b, doc));
  EXPECT_EQ(b->used_states, 0u);
}

TEST(SelectorMatch, DependencyMarks) {
  tool::handle<element> doc = style_test::make_document(
      "<ul><li id=a></li><li id=b></li><li id=c></li></ul><h1 id=h></h1><p id=p></p><p id=q></p>");
  element* a = by_id(doc, "a");
  EXPECT_TRUE(matches("li:nth-child(1)", a, doc));
  EXPECT_TRUE(a->flags & ef::SIBLING_MATCHED);
  // Marks go on the element tested, so b, which was not matched against the rule, stays unmarked.
  EXPECT_FALSE(by_id(doc, "b")->flags & ef::SIBLING_MATCHED);

  element* h = by_id(doc, "h");
  element* p = by_id(doc, "p");
  EXPECT_TRUE(matches("h1 + p", p, doc));
  // The sibling test marks both h and p, and h gets a second mark because a following element's
  // match looked at it.
  EXPECT_TRUE(h->flags2 & ef::FOLLOWING_SIBLING_MATCHED);
  EXPECT_TRUE(h->flags & ef::SIBLING_MATCHED);
  EXPECT_TRUE(p->flags & ef::SIBLING_MATCHED);

  // A general sibling rule marks every sibling it tests: any of them may match in another state.
  element* q = by_id(doc, "q");
  // Clears the mark left by h1 + p, so that finding it again below proves the general rule set it.
  h->flags2 &= ~ef::FOLLOWING_SIBLING_MATCHED;
  EXPECT_TRUE(matches("h1 ~ p", q, doc));
  EXPECT_TRUE(q->flags & ef::SIBLING_MATCHED);
  EXPECT_TRUE(h->flags2 & ef::FOLLOWING_SIBLING_MATCHED);
  // p is no h1, but the walk back from q tests it on the way to h, so it is marked too.
  EXPECT_TRUE(p->flags2 & ef::FOLLOWING_SIBLING_MATCHED);
}

TEST(SelectorMatch, GeneratedBoxes) {
  tool::handle<element> doc = style_test::make_document("<div><p id=p></p></div>");
  element* p = by_id(doc, "p");
  tool::handle<element> before = element::make_synthetic(html::TAG_BEFORE);
  tool::handle<element> after = element::make_synthetic(html::TAG_AFTER);
  before->set_parent(p, -1);
  after->set_parent(p, -1);
  // The state goes on p, not on its boxes, so a match of p:hover::before on the box has to read it
  // from p.
  p->state |= sb::HOVER;

  EXPECT_TRUE(matches("p::before", p, doc));  // tells that p needs a before box
  EXPECT_TRUE(matches("p::before", before, doc));
  EXPECT_FALSE(matches("p::before", after, doc));
  EXPECT_TRUE(matches("div p:hover::before", before, doc));  // states and ancestors through p
  // Without a pseudo-element in the selector, neither the universal nor a type selector reaches a
  // box.
  EXPECT_FALSE(matches("*", before, doc));
  EXPECT_FALSE(matches("p", before, doc));

  // Matched directly, because matches fixes the exact flag to false. In the loose case the box
  // stands for p, whose parent is the div.
  tool::handle<html::style_def> s = sheet_selector("div > p::after");
  EXPECT_TRUE(html::match_rule(s, after, doc, false));
  EXPECT_FALSE(html::match_rule(s, after, doc, true));  // exact: the box's own parent is p
}

}  // namespace
