/*
 * These tests run selector queries over one small tree and compare what they find, spelled as
 * tag#id, with the expected names. The fixture parses a fresh tree for each test and keeps it
 * alive through a handle, so a test may hide or remove elements without touching the next one.
 * Searches go down from a root, up from a start element, or both ways at once, and "null" stands
 * for no match. Tests that depend on visibility keep a displayed_styles object alive, which works
 * through a global hook.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "base/symbol_table.h"
#include "base/utf.h"
#include "dom/tag_table.h"
#include "style/selectors/selector_query.h"
#include "style_fixtures.h"
#include "support/dom_fakes.h"

using html::element;
using style_test::by_id;
using style_test::name;
using style_test::names;

namespace {

// Callers write wide(x)(), taking the characters from a temporary string; it lives until the end
// of the full expression, so it covers the call but nothing after it.
tool::ustring wide(const char* s) { return tool::utf8_to_ustring(tool::chars(s)); }

std::string select_all(element* root, const char* text) {
  tool::array<tool::handle<element>> out;
  html::select_all_elements(out, nullptr, root, wide(text)());
  return names(out);
}

// While alive, every element resolves to a displayed style, except those with a "hidden"
// attribute, which are not displayed.
struct displayed_styles {
  // The hook is global, so keep one of these alive at a time: the destructor sets it to null,
  // which would also switch off an outer instance.
  displayed_styles() {
    dom_test::resolve_hook = [](element* e, html::view*) {
      // The attribute only has to exist; its value is not read.
      bool hidden = e->attributes.exist(tool::intern_symbol("hidden"));
      e->used_style = new dom_test::fake_style(hidden ? html::DISPLAY_NONE : html::DISPLAY_BLOCK);
    };
  }
  ~displayed_styles() { dom_test::resolve_hook = nullptr; }
};

// Three elements share class item at different depths: c in the inner list, d in the outer list
// and p outside both. That lets one selector show how far a search reaches.
const char* const query_page = R"(
<div id=top class=dark>
  <ul id=outer>
    <li id=a>one<ul id=inner><li id=b></li><li id=c class=item></li></ul></li>
    <li id=d class=item></li>
  </ul>
  <p id=p class=item></p>
  <section id=f></section>
</div>)";

class SelectorQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = style_test::make_document(query_page);
    // A frame's place holds a document of its own.
    by_id(doc, "f")->append_child(style_test::make_document("<p id=q class=item></p>"), nullptr);
  }
  tool::handle<element> doc;
};

TEST_F(SelectorQuery, AllInDocumentOrder) {
  element* outer = by_id(doc, "outer");
  element* inner = by_id(doc, "inner");
  struct row {
    element* root;
    const char* text;
    const char* expected;
  };
  // Matching looks at ancestors no higher than the scope, which is normally the query root. Each
  // leading "<" lifts the scope one level while results still come from below the root. From
  // inner, one "<" reaches li#a, and three pass li#a and ul#outer to reach div#top, the element
  // with class dark.
  const row rows[] = {
      {outer, "li", "li#a li#b li#c li#d"},
      {outer, "ul, li", "li#a ul#inner li#b li#c li#d"},  // never the root itself
      {outer, "> li", "li#a li#d"},
      {outer, ":root > li", "li#a li#d"},
      {outer, ":root", ""},
      {inner, "li li", ""},  // the outer li lies above the query root
      {inner, "<li li", "li#b li#c"},
      {outer, "<.dark .item", "li#c li#d"},
      {inner, "<.dark .item", ""},  // one level up is only li#a
      {inner, "<<<.dark .item", "li#c"},
      {doc, "<<.item", "li#c li#d p#p"},  // the scope stops at the top of the tree
      {doc, ".item", "li#c li#d p#p"},    // a frame's document is not entered
      {outer, "p::before", ""},
      {outer, "", ""},
  };
  for (const row& r : rows) EXPECT_EQ(select_all(r.root, r.text), r.expected) << r.text;
}

TEST_F(SelectorQuery, FirstVisibleAndNestedDocuments) {
  element* top = by_id(doc, "top");
  EXPECT_EQ(name(html::select_first_element(nullptr, top, wide(".item")(), false, false)), "li#c");
  // Created after the first query, which does not ask for visibility and so needs no styles.
  displayed_styles styles;
  by_id(doc, "c")->attributes.set(tool::intern_symbol("hidden"), tool::ustring());
  EXPECT_EQ(name(html::select_first_element(nullptr, top, wide(".item")(), true, false)), "li#d");
  EXPECT_EQ(name(html::select_first_element(nullptr, top, wide(".item")(), false, false)), "li#c");
  // The section follows p.item, but the only .item under it is p#q in the nested document, so
  // nothing is found until the last flag allows entering that document.
  EXPECT_EQ(name(html::select_first_element(nullptr, top, wide("p.item ~ * .item")(), false, false)), "null");
  EXPECT_EQ(name(html::select_first_element(nullptr, top, wide("section .item")(), false, true)), "p#q");
  // A null root and an empty selector both give null.
  EXPECT_EQ(html::select_first_element(nullptr, nullptr, wide("li")(), false, false), nullptr);
  EXPECT_EQ(html::select_first_element(nullptr, top, tool::wchars(), false, false), nullptr);
}

TEST_F(SelectorQuery, CallbackStopsAtTrue) {
  std::vector<element*> seen;
  // Returning true ends the walk, so li#c and li#d are never delivered.
  html::select_elements(nullptr, doc, wide("li")(), [&](element* e) {
    seen.push_back(e);
    return seen.size() == 2;
  });
  EXPECT_EQ(names(seen), "li#a li#b");
}

TEST_F(SelectorQuery, CallbackMayChangeTheTree) {
  // Each result is taken out of the tree as it comes: the walker holds the element it stands on,
  // so nothing is freed under it.
  std::vector<std::string> seen;
  html::select_elements(nullptr, doc, wide("li")(), [&](element* e) {
    // The name is copied as a string because the element may be gone once it has been removed from
    // its parent; a stored pointer could dangle.
    seen.push_back(name(e));
    if (element* p = e->parent_ptr()) {
      p->remove_child(e);
      p->renumber_all();
    }
    return false;
  });
  // Only the first result is checked. Removing li#a takes li#b and li#c out with it, and the test
  // leaves open what the walk delivers after that.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0], "li#a");
}

TEST_F(SelectorQuery, WalkerEndsOnBadState) {
  html::selector_context ctx(doc, wide("li")(), false, false);
  html::descendant_walker walker(nullptr, doc, ctx);
  tool::handle<element> e;
  ASSERT_TRUE(walker.step(e));
  // A state the walker does not know ends the walk and sets the state back to 0, from which the
  // next step begins again at the first match.
  walker.state = 12345;
  EXPECT_FALSE(walker.step(e));
  EXPECT_EQ(walker.state, 0u);
  ASSERT_TRUE(walker.step(e));  // starts again
  EXPECT_EQ(name(e.ptr()), "li#a");
}

TEST_F(SelectorQuery, BadSelectorIsReported) {
  style_test::debug_capture capture;
  EXPECT_EQ(select_all(doc, "p::before"), "");
  EXPECT_EQ(capture.text, "bad selector p::before\n");
}

TEST_F(SelectorQuery, Ancestors) {
  element* c = by_id(doc, "c");
  element* top = by_id(doc, "top");
  struct row {
    element* limit;
    element* start;
    const char* text;
    int depth;
    const char* expected;
  };
  // A depth of 0 sets no bound, so .dark is found four levels above li#c. Otherwise the depth
  // counts the elements tested, start included: 2 covers li#c and ul#inner. A limit is not tested
  // itself, yet it still serves as :root for the elements below it.
  const row rows[] = {
      {doc, c, "li", 0, "li#c"},  // the start is included
      {doc, c, "ul", 1, "null"},  // depth 1 tests only the start
      {doc, c, "ul", 2, "ul#inner"},
      {doc, c, "li li", 0, "li#c"},
      {doc, c, "#outer > li", 0, "li#a"},
      {doc, c, ".dark", 0, "div#top"},
      {top, c, ".dark", 0, "null"},  // the limit is excluded
      {doc, c, ":root > div", 0, "div#top"},
      {doc, c, "li::before", 0, "li#c"},
      {nullptr, c, "li", 0, "null"},
  };
  for (const row& r : rows)
    EXPECT_EQ(name(html::closest_element(r.limit, r.start, wide(r.text)(), r.depth)), r.expected) << r.text;

  EXPECT_EQ(name(html::closest_element_inclusive(top, c, wide(".dark")())), "div#top");
  EXPECT_EQ(name(html::closest_element_inclusive(top, c, wide("html")())), "null");
  EXPECT_EQ(name(html::find_element_by_selector(c, wide("ul")(), 0)), "ul#inner");
  EXPECT_EQ(name(html::find_element_by_selector(c, wide("li")(), 0)), "li#c");

  // This li would match itself as the start, so the null result comes from its being in no
  // document.
  tool::handle<element> loose(new element(html::TAG_LI));
  EXPECT_EQ(html::find_element_by_selector(loose, wide("li")(), 0), nullptr);  // in no document
}

TEST_F(SelectorQuery, Relative) {
  displayed_styles styles;
  element* c = by_id(doc, "c");
  element* outer = by_id(doc, "outer");
  struct row {
    element* e;
    const char* child;
    const char* parent;
    const char* expected;
  };
  // With only a child selector the search goes down from the element, with only a parent selector
  // it goes up. With both, the parent match is found first and the child is sought below it:
  // #outer above li#c, then .item below #outer, which is li#c again. The "li" parent row gives
  // null even though li#a lies above li#c.
  const row rows[] = {
      {outer, "li", "", "li#a"},     {c, ".item", "#outer", "li#c"},
      {c, "", "#outer", "ul#outer"}, {c, "", "li", "null"},  // the element itself is no relative
      {c, "", "", "null"},           {c, "li", "p", "null"},
  };
  for (const row& r : rows)
    EXPECT_EQ(name(html::select_first_relative(nullptr, r.e, wide(r.child)(), wide(r.parent)())), r.expected)
        << r.child << " / " << r.parent;
}

}  // namespace
