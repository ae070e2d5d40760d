/*
 * These tests feed selector text to the parser through a tokenizer and check the style_def objects
 * it builds. Each selector in a comma group becomes one list entry for its rightmost compound, and
 * the compounds before it hang off its left pointer. A failure anywhere empties the whole group.
 * The origin decides what is allowed, since pseudo-elements are taken from style sheets but
 * refused in queries. The later tests cover weights, individual conditions, source positions, and
 * malformed or very large input.
 */
#include <gtest/gtest.h>
#include <string>
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/name_flags.h"
#include "dom/tag_table.h"
#include "style/selectors/selector.h"
#include "style/syntax/css_tokenizer.h"
#include "style_fixtures.h"

using html::selector_list;
using html::selector_origin;
using html::style_def;
namespace sb = html::state_bits;

namespace {

// The length comes from the string's size, not from a terminating zero.
tool::ustring wide(const std::string& s) { return tool::utf8_to_ustring(tool::chars(s.data(), s.size())); }

struct parsed {
  bool ended_at_brace = false;
  selector_list list;
};

parsed parse(const std::string& text, selector_origin origin = selector_origin::query) {
  // The text needs a named local because the tokenizer is built over w() and goes on reading it
  // inside parse_selectors.
  tool::ustring w = wide(text);
  html::css_tokenizer t(w(), tool::string("t.css"), 1);
  parsed p;
  p.ended_at_brace = html::parse_selectors(t, p.list, origin);
  return p;
}

// Null means either that parsing failed or that the text held more than one selector, so callers
// check the handle before using it.
tool::handle<style_def> one(const std::string& text, selector_origin origin = selector_origin::query) {
  parsed p = parse(text, origin);
  return p.list.length() == 1 ? p.list[0] : nullptr;
}

TEST(SelectorParse, AcceptsAndRefuses) {
  struct row {
    const char* text;
    selector_origin origin;
    int count;  // selectors parsed; 0 when the group fails
  };
  // One bad member costs the whole group: "a, +b" gives 0 although "a" alone would parse. A
  // leading ">" is accepted while a leading "+" is not. The nth-child argument 99999999999 is
  // beyond a 32-bit integer and is refused rather than wrapped.
  const row rows[] = {
      {"a>b", selector_origin::query, 1},
      {"a > b", selector_origin::query, 1},
      {"a+b", selector_origin::query, 1},
      {"a~b", selector_origin::query, 1},
      {"a ~ b", selector_origin::query, 1},
      {"a,b", selector_origin::query, 2},
      {"> li", selector_origin::query, 1},
      {"(ok)", selector_origin::query, 1},
      {"|radio", selector_origin::query, 1},
      {"[data-x]", selector_origin::query, 1},
      {"[x=\"a b\"][y=2]", selector_origin::query, 1},
      {"a[x]b", selector_origin::query, 0},
      {"a:unknown", selector_origin::query, 0},
      {"+a", selector_origin::query, 0},
      {"a,", selector_origin::query, 0},
      {"a, +b", selector_origin::query, 0},
      {"p::before", selector_origin::query, 0},
      {"p::before", selector_origin::style_sheet, 1},
      {"p::before::after", selector_origin::style_sheet, 0},
      {"p:not(::before)", selector_origin::style_sheet, 0},
      {"p::other", selector_origin::style_sheet, 0},
      {"p::mark()", selector_origin::style_sheet, 0},
      {":lang()", selector_origin::query, 0},
      {":lang", selector_origin::query, 0},
      {":lang(en", selector_origin::query, 0},
      {":not(a b)", selector_origin::query, 0},
      {":not(.a", selector_origin::query, 0},
      {"[x=]", selector_origin::query, 0},
      {"[=x]", selector_origin::query, 0},
      {"[x y]", selector_origin::query, 0},
      {"( ok)", selector_origin::query, 0},
      {"a#", selector_origin::query, 0},
      {":nth-child()", selector_origin::query, 0},
      {":nth-child(x)", selector_origin::query, 0},
      {":nth-child(2n+)", selector_origin::query, 0},
      {":nth-child(-odd)", selector_origin::query, 0},
      {":nth-child(99999999999)", selector_origin::query, 0},
      {":hover(", selector_origin::query, 0},
      {":has-child-of-type(", selector_origin::query, 0},
      {"a }", selector_origin::query, 0},
  };
  for (const row& r : rows) EXPECT_EQ(parse(r.text, r.origin).list.length(), r.count) << r.text;
}

TEST(SelectorParse, GroupEndsAtBraceOrEnd) {
  tool::ustring text = wide("a, b { color: red }");
  html::css_tokenizer t(text(), tool::string(), 1);
  selector_list list;
  EXPECT_TRUE(html::parse_selectors(t, list, selector_origin::query));
  EXPECT_EQ(list.length(), 2);
  // The brace stays in the tokenizer so that the caller can go on to read the declaration block.
  EXPECT_EQ(t.next_selector_token(true, false), '{');  // left unread

  parsed at_end = parse("a, b");
  EXPECT_FALSE(at_end.ended_at_brace);
  EXPECT_EQ(at_end.list.length(), 2);

  // A failed selector is skipped up to the "," or "{" that ends it.
  text = wide("a:bad(x) y, b { }");
  // The text under the first tokenizer has just been replaced, so t must not be read from here on.
  html::css_tokenizer t2(text(), tool::string(), 1);
  EXPECT_FALSE(html::parse_selectors(t2, list, selector_origin::query));
  // The list still held two selectors from the first parse, so this also shows that a failed parse
  // discards what was there before.
  EXPECT_TRUE(list.is_empty());
  // Skipping passes over "(x) y" and stops at the comma, which is also why the parse reported no
  // brace.
  EXPECT_EQ(t2.next_selector_token(true, false), ',');
}

TEST(SelectorParse, Specificity) {
  struct row {
    const char* text;
    uint32_t ids, classes, tags;
  };
  // Classes, attribute tests, :hover and the first-, last- and nth-child tests each add one to the
  // middle count: "#a .b:hover" has one id, then .b and :hover. The states :root and :invalid add
  // nothing, nor do :lang, :theme, :only-child and :has. What stands inside :not() is not counted
  // either, so "ul li:not(.x):not(#y)" weighs just its two tags.
  const row rows[] = {
      {"#a .b:hover", 1, 2, 0},
      {"div > p:first-child", 0, 1, 2},
      {":root", 0, 0, 0},
      {":invalid", 0, 0, 0},
      {"*", 0, 0, 0},
      {"(ok)|radio:link", 0, 3, 0},
      {"li:nth-child(odd):last-child", 0, 2, 1},
      {"ul li:not(.x):not(#y)", 0, 0, 2},
      {"a:lang(en):theme(dark):only-child:has(b)", 0, 0, 1},
      {"#a #b.c.d[e]", 2, 3, 0},
  };
  for (const row& r : rows) {
    tool::handle<style_def> s = one(r.text);
    ASSERT_TRUE(s) << r.text;
    EXPECT_EQ(s->specificity(), (html::specificity_t{r.ids, r.classes, r.tags})) << r.text;
  }
}

TEST(SelectorParse, ChainsAndCombinators) {
  // The combinator is stored on the compound to its left: for "ul > li" the result is li, its left
  // is ul, and ul carries the child count.
  tool::handle<style_def> s = one("ul > li");
  ASSERT_TRUE(s && s->left);
  EXPECT_EQ(s->tag, uint32_t(html::TAG_LI));
  EXPECT_EQ(s->left->tag, uint32_t(html::TAG_UL));
  EXPECT_EQ(s->left->child_count, 1u);

  // A leading ">" has nothing on its left, so the parser supplies a compound that matches :root
  // and ends the chain there.
  s = one("> li");
  ASSERT_TRUE(s && s->left);
  EXPECT_EQ(s->left->state_mask, sb::ROOT);
  EXPECT_EQ(s->left->child_count, 1u);
  EXPECT_FALSE(s->left->left);

  for (const char* text : {"h1 + p", "h1+p"}) {
    s = one(text);
    ASSERT_TRUE(s && s->left) << text;
    EXPECT_EQ(s->left->sibling, uint32_t(html::SIBLING_ADJACENT));
  }
  s = one("h1 ~ p");
  EXPECT_EQ(s->left->sibling, uint32_t(html::SIBLING_GENERAL));

  tool::handle<style_def> one_space = one("a b"), two_spaces = one("a  b");
  ASSERT_TRUE(one_space && two_spaces);
  // A plain descendant step is marked by both fields being zero; there is no separate value for
  // it.
  EXPECT_EQ(one_space->left->child_count + one_space->left->sibling, 0u);
  EXPECT_EQ(two_spaces->left->tag, one_space->left->tag);
  // Extra white space must not create an empty compound between the two names.
  EXPECT_FALSE(two_spaces->left->left);

  // Child combinators in a row add up on one compound instead of creating an empty one between
  // them.
  s = one("div > > p");
  EXPECT_EQ(s->left->child_count, 2u);
}

TEST(SelectorParse, AttributeTests) {
  struct row {
    const char* text;
    uint32_t symbol;
    const char* value;
    uint32_t op;
  };
  // The short forms all become ordinary attribute tests: (ok) compares name, |radio compares type,
  // .note looks for a word in class, and :link only asks whether href exists. Attribute names
  // ignore case, so [TYPE] gives the same symbol as type. Quotes are what let a value contain a
  // space, as in "x y".
  const row rows[] = {
      {"(ok)", html::ATTR_NAME, "ok", html::ATTR_EQUAL},
      {"|radio", html::ATTR_TYPE, "radio", html::ATTR_EQUAL},
      {".note", html::ATTR_CLASS, "note", html::ATTR_WORD},
      {":link", html::ATTR_HREF, "", html::ATTR_PRESENT},
      {"[TYPE]", html::ATTR_TYPE, "", html::ATTR_PRESENT},
      {"[ id = x ]", html::ATTR_ID, "x", html::ATTR_EQUAL},
      {"[id==x]", html::ATTR_ID, "x", html::ATTR_EQUAL_NOCASE},
      {"[id~=x]", html::ATTR_ID, "x", html::ATTR_WORD},
      {"[id%=x]", html::ATTR_ID, "x", html::ATTR_WORD_NOCASE},
      {"[id|=\"x y\"]", html::ATTR_ID, "x y", html::ATTR_DASH_PREFIX},
      {"[id^=12]", html::ATTR_ID, "12", html::ATTR_PREFIX},
      {"[id$='z']", html::ATTR_ID, "z", html::ATTR_SUFFIX},
      {"[id*=q]", html::ATTR_ID, "q", html::ATTR_SUBSTRING},
  };
  for (const row& r : rows) {
    tool::handle<style_def> s = one(r.text);
    ASSERT_TRUE(s && s->attributes.length() == 1) << r.text;
    const html::attribute_test& t = s->attributes[0];
    EXPECT_EQ(t.name, r.symbol) << r.text;
    EXPECT_EQ(tool::ustring_to_utf8(t.value()), tool::string(r.value)) << r.text;
    EXPECT_EQ(t.op, r.op) << r.text;
  }
  // The "@" is kept as part of the attribute name.
  tool::handle<style_def> s = one("[@bind]");
  ASSERT_TRUE(s);
  EXPECT_EQ(tool::symbol_name(s->attributes[0].name), tool::string("@bind"));
}

TEST(SelectorParse, StatePseudoClasses) {
  struct row {
    const char* text;
    html::element_state mask;
  };
  // States that exclude each other replace one another, so the last one written wins:
  // ":checked:unchecked" leaves UNCHECKED alone. Independent states are combined. A side given to
  // :hover adds its bit to HOVER, but an unknown side such as middle leaves the mask at 0 while
  // the selector still parses.
  const row rows[] = {
      {":checked:unchecked", sb::UNCHECKED},
      {":unchecked:checked", sb::CHECKED},
      {":expanded:collapsed", sb::COLLAPSED},
      {":rtl:ltr", sb::LTR},
      {":copying:moving", sb::MOVING},
      {":content-non-editable:content-editable", sb::CONTENT_EDITABLE},
      {":hover", sb::HOVER},
      {":hover(top)", sb::HOVER | sb::HOVER_TOP},
      {":hover( right )", sb::HOVER | sb::HOVER_RIGHT},
      {":hover(middle)", 0},
      {":root:window-root", sb::ROOT | sb::WINDOW_ROOT},
      {":disabled:read-only:focus", sb::DISABLED | sb::READ_ONLY | sb::FOCUS},
      {":has-child:has-children:node", sb::HAS_CHILD | sb::HAS_CHILDREN | sb::NODE},
      {":selected:invalid:owns-focus", sb::SELECTED | sb::INVALID | sb::OWNS_FOCUS},
  };
  for (const row& r : rows) {
    tool::handle<style_def> s = one(r.text);
    ASSERT_TRUE(s) << r.text;
    // The whole mask is compared, so a stray extra bit fails as well as a missing one.
    EXPECT_EQ(s->state_mask, r.mask) << r.text;
  }
}

TEST(SelectorParse, StateNames) {
  uint64_t mask = 0;
  EXPECT_TRUE(html::state_flag_by_name(tool::chars("drop-marker"), mask));
  EXPECT_EQ(mask, sb::DROP_MARKER);
  // The mask is overwritten rather than added to: the bit from the previous call is gone
  // afterwards.
  EXPECT_TRUE(html::state_flag_by_name(tool::chars("has-child"), mask));
  EXPECT_EQ(mask, sb::HAS_CHILD);
  // A failed lookup must leave the caller's value as it was, which the 7 makes visible. The lookup
  // is case-sensitive, so Hover is unknown.
  mask = 7;
  EXPECT_FALSE(html::state_flag_by_name(tool::chars("root"), mask));  // a pseudo-class, not a state name
  EXPECT_FALSE(html::state_flag_by_name(tool::chars("Hover"), mask));
  EXPECT_EQ(mask, 7u);
}

TEST(SelectorParse, NthArguments) {
  struct row {
    const char* text;
    const char* positions;  // those of 1..10 that match
  };
  // The argument is a*n+b with n counting up from 0, and positions start at 1. For "3n-1", n=0
  // gives -1, which is no position, then 2, 5 and 8 follow. For "-n+3" the values fall through 3,
  // 2 and 1 and then leave the range. A plain "0" matches nothing.
  const row rows[] = {
      {"2n+1", "1 3 5 7 9"},
      {"odd", "1 3 5 7 9"},
      {"n+2", "2 3 4 5 6 7 8 9 10"},
      {"-n+3", "1 2 3"},
      {"3n-1", "2 5 8"},
      {"2n+0", "2 4 6 8 10"},
      {"even", "2 4 6 8 10"},
      {"0", ""},
      {"4", "4"},
      {" 3n - 1 ", "2 5 8"},
      {"-2n+5", "1 3 5"},
      {"n", "1 2 3 4 5 6 7 8 9 10"},
  };
  for (const row& r : rows) {
    tool::handle<style_def> s = one(std::string(":nth-child(") + r.text + ")");
    ASSERT_TRUE(s && s->nth_child.present) << r.text;
    std::string got;
    for (int p = 1; p <= 10; ++p)
      if (s->nth_child.matches(p)) got += (got.empty() ? "" : " ") + std::to_string(p);
    EXPECT_EQ(got, r.positions) << r.text;
  }
  tool::handle<style_def> s = one(":first-child:last-child");
  // :first-child is stored as 0n+1. :last-child uses the same formula in a field of its own, so
  // one selector can demand both.
  EXPECT_TRUE(s->nth_child.present && s->nth_child.a == 0 && s->nth_child.b == 1);
  EXPECT_TRUE(s->nth_last_child.present && s->nth_last_child.a == 0 && s->nth_last_child.b == 1);
}

TEST(SelectorParse, PseudoElements) {
  struct row {
    const char* text;
    int32_t code;
  };
  const row rows[] = {
      {"p::before", html::PSEUDO_BEFORE},  {"p::after", html::PSEUDO_AFTER},
      {"li::marker", html::PSEUDO_MARKER}, {"div::shade", html::PSEUDO_SHADE},
      {"p", html::NO_PSEUDO_ELEMENT},
  };
  for (const row& r : rows) {
    // The style sheet origin is needed here, as a query would refuse the pseudo-elements.
    tool::handle<style_def> s = one(r.text, selector_origin::style_sheet);
    ASSERT_TRUE(s) << r.text;
    EXPECT_EQ(s->pseudo_element, r.code) << r.text;
  }
  tool::handle<style_def> s = one("::mark(spell error)", selector_origin::style_sheet);
  ASSERT_TRUE(s);
  // A mark has no fixed code; it comes from name_flags for the names in the parentheses.
  // Separating the names with commas or extra spaces, or writing highlight for mark, gives the
  // same code.
  EXPECT_EQ(s->pseudo_element, int32_t(html::name_flags::bit_of(tool::chars("spell error"))));
  tool::handle<style_def> same = one("::highlight( spell , error )", selector_origin::style_sheet);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->pseudo_element, s->pseudo_element);
}

TEST(SelectorParse, OtherTestsAndSource) {
  tool::handle<style_def> s =
      one("p:lang(en-US):theme(dark):has-bound-attributes:has(b):has-child-of-type(i)");
  ASSERT_TRUE(s);
  EXPECT_EQ(tool::ustring_to_utf8(s->lang()), tool::string("en-US"));
  EXPECT_EQ(tool::ustring_to_utf8(s->theme()), tool::string("dark"));
  EXPECT_TRUE(s->bound_attributes);
  // :has and :has-child-of-type fill two different fields, so both can be set on one selector.
  EXPECT_EQ(s->children_type, uint32_t(html::TAG_B));
  EXPECT_EQ(s->child_type, uint32_t(html::TAG_I));

  s = one(":not(.a):not(b)");
  // Negations form a list linked through left, the same pointer that joins compounds in a chain.
  // Each new one is put in front, so the order is the reverse of the text.
  ASSERT_TRUE(s && s->negations && s->negations->left);
  EXPECT_EQ(s->negations->tag, uint32_t(html::TAG_B));  // the last one written comes first
  EXPECT_EQ(s->negations->left->attributes.length(), 1);

  tool::ustring text = wide("a.b ,\n  c d {");
  html::css_tokenizer t(text(), tool::string("x.css"), 7);
  selector_list list;
  ASSERT_TRUE(html::parse_selectors(t, list, selector_origin::style_sheet));
  ASSERT_EQ(list.length(), 2);
  // The recorded text runs right up to the comma, including the space before it.
  EXPECT_EQ(tool::ustring_to_utf8(list[0]->selector_text()), tool::string("a.b "));
  // Line numbers count from the one given to the tokenizer, here 7.
  EXPECT_EQ(list[0]->line, 7);
  EXPECT_EQ(list[0]->url, tool::string("x.css"));
  EXPECT_EQ(tool::ustring_to_utf8(tool::trim(list[1]->selector_text())), tool::string("c d"));
  EXPECT_FALSE(list[1]->left->url.length());  // only the subject records its source
}

TEST(SelectorParse, BadInput) {
  style_test::debug_capture capture;
  const char* bad[] = {
      "[x=\"open",   // unterminated string
      "a /* open",   // unterminated comment
      "a[x=url(b]",  // url( is no selector construct
      "a\\",         // escape at the end
      "\\",         "a:nth-child(\\", "[x=\"\\\"]",
  };
  for (const char* text : bad) {
    tool::ustring w = wide(text);
    html::css_tokenizer t(w(), tool::string("bad.css"), 3);
    selector_list list;
    EXPECT_FALSE(html::parse_selectors(t, list, selector_origin::style_sheet)) << text;
    // Even after a failure the whole input must have been consumed; otherwise a caller that loops
    // until the end could stall on the same token.
    EXPECT_EQ(t.next_selector_token(false, false), html::css_tokenizer::tk_end) << text;
  }
  // The capture collects the messages of all the inputs above, so the expected one is searched for
  // rather than compared. Its name and line are those given to the tokenizer.
  EXPECT_NE(capture.text.find("unrecognized css selector at (bad.css(3))\n"), std::string::npos)
      << capture.text;

  // Nested negations deeper than the parser takes are refused, not recursed into.
  std::string nested;
  // The parentheses balance, so depth is the only reason for the refusal; the three levels further
  // down are accepted.
  for (int i = 0; i < 5000; ++i) nested += ":not(";
  nested += "a";
  for (int i = 0; i < 5000; ++i) nested += ")";
  EXPECT_FALSE(one(nested));
  std::string shallow = ":not(:not(:not(a)))";
  EXPECT_TRUE(one(shallow));

  // A chain of many thousand compounds parses and is freed without recursion.
  std::string long_chain;
  // Even turns add a descendant step and odd turns a child step, so both kinds of link appear in
  // the chain. With the final c this makes 20001 tag names, which the specificity confirms.
  for (int i = 0; i < 20000; ++i) long_chain += i % 2 ? "a > " : "b ";
  long_chain += "c";
  tool::handle<style_def> s = one(long_chain);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->specificity().tags, 20001u);

  std::string long_group;
  // Each class is followed by a comma, and the closing z keeps the group from ending on one, which
  // would make it fail. That gives 10000 + 1 selectors.
  for (int i = 0; i < 10000; ++i) long_group += ".c" + std::to_string(i) + ",";
  long_group += "z";
  EXPECT_EQ(parse(long_group).list.length(), 10001);
}

}  // namespace
