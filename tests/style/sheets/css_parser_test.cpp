/*
 * Feeds style sheet text to the parser and checks two results: a text dump of the document's style
 * bag and the exact messages in the debug log. The fixture gives a document a fresh bag and a fake
 * view, and the view answers @import requests from a map and supplies the variables that media
 * conditions ask for. Bag and log both build up over the parse calls of one test, so tests that go
 * through rows, or need a fresh start, clear them between calls. Most grammar cases sit in tables
 * with the expected dump and messages beside the text.
 */
#include <gtest/gtest.h>
#include <map>
#include <string>
#include "style/values/property_values.h"
#include "style_fixtures.h"
#include "support/dom_fakes.h"
#include "support/fake_style_values.h"
#include "base/utf.h"
#include "dom/document.h"
#include "dom/tag_table.h"
#include "style/selectors/selector_match.h"
#include "style/sheets/css_parser.h"
#include "style/sheets/inline_style.h"
#include "style/sheets/sheet_dump.h"
#include "style/sheets/style_bag.h"
#include "style/sheets/style_request.h"

namespace {

using namespace style_test;

// A view that serves style sheets by URL, at once or later.
class sheet_view : public dom_test::fake_view {
 public:
  // Records the URL before looking it up, so a test can count requests for sheets that do not
  // exist too. The return value is true on every path; failure is told only through
  // complete(false).
  bool request(html::request* rq) override {
    requests.push_back(rq->url().c_str());
    auto it = sheets.find(rq->url().c_str());
    if (it == sheets.end()) {
      rq->complete(false);
      return true;
    }
    rq->data = tool::bytes(reinterpret_cast<const uint8_t*>(it->second.data()), it->second.size());
    // The data is already attached at this point, but complete() is not called. The test has to
    // finish the import itself, through the request left in kept.
    if (later) {
      kept = rq;
      return true;
    }
    rq->complete(true);
    return true;
  }
  std::map<std::string, std::string> sheets;
  std::vector<std::string> requests;
  bool later = false;
  // Holds the unfinished request after request() has returned, so that a test can reach it once
  // parsing is over.
  tool::handle<html::request> kept;
};

// Each test gets its own document, bag, view and log. Rows looped over inside one test share them,
// which is why such loops begin by clearing.
class CssParser : public ::testing::Test {
 protected:
  CssParser() : doc(new html::document(tool::chars("file:///t/index.html"), html::TAG_HTML)) {
    // The bag has to be in place before any test body runs, because bag() dereferences what
    // document_bag() answers without a check.
    doc->style_store = new html::doc_style_bag();
    doc->set_view(&view);
  }
  // Takes the view off the document while both still exist. The view is a member of the fixture
  // and dies with it, so a document that some other handle still holds must not go on pointing at
  // it.
  ~CssParser() override { doc->set_view(nullptr); }

  html::style_bag& bag() { return *html::css_parser::document_bag(doc); }
  std::string dump() { return html::dump_style_bag(bag()).c_str(); }
  std::string parse(const char* text, const char* key = "7") {
    tool::ustring w = tool::utf8_to_ustring(tool::chars(text));
    html::css_parser p(tool::string(key), w(), doc, tool::string("file:///t/main.css"), 1);
    p.parse_style_sheet(tool::wchars(), false, nullptr);
    return dump();
  }

  // Declared before doc, so it is destroyed after it.
  sheet_view view;
  tool::handle<html::document> doc;
  debug_capture log;
};

// How the parser recovers: what enters the bag and what it reports.
struct recovery_row {
  const char* text;
  const char* dump;
  // The whole log, compared exactly; an empty string means the parser must stay silent. Leading
  // dashes are not part of the reported name: "--v" is reported as 'v' and "-w" as 'w'.
  const char* messages;
};

const recovery_row recovery_rows[] = {
    {"a, b { color: red }",
     "rule \"a\" origin \"7A\" seq 1 level 0 line 1\n  color: rgb(255,0,0)\n"
     "rule \"b\" origin \"7A\" seq 2 level 0 line 1\n  color: rgb(255,0,0)\n",
     ""},
    {"a { color: red } }\nb { color: blue }",
     "rule \"a\" origin \"7A\" seq 1 level 0 line 1\n  color: rgb(255,0,0)\n", ""},
    {"{ color: red }\na { color: blue }",
     "rule \"a\" origin \"7A\" seq 1 level 0 line 2\n  color: rgb(0,0,255)\n",
     "unrecognized css selector at (file:///t/main.css(1))\n"},
    {"@page { margin: 0 }", "", "unrecognized css selector at (file:///t/main.css(1))\n"},
    {"a { color red; width: 10px }", "rule \"a\" origin \"7A\" seq 1 level 0 line 1\n",
     "bad property declaration syntax of 'color' at (file:///t/main.css(1))\n"},
    {"a { color: red; %; width: 10px }",
     "rule \"a\" origin \"7A\" seq 1 level 0 line 1\n  color: rgb(255,0,0)\n  width: 10px\n",
     "unrecognized property name syntax at (file:///t/main.css(1))\n"},
    {"a { color: red; % }\nb { color: blue }",
     "rule \"a\" origin \"7A\" seq 1 level 0 line 1\n  color: rgb(255,0,0)\n",
     "unrecognized property name syntax at (file:///t/main.css(1))\n"
     "bad property declaration syntax of 'b' at (file:///t/main.css(2))\n"},
    {"a { --gap: 4px; -size: 3 }",
     "rule \"a\" origin \"7A\" seq 1 level 0 line 1\n  --gap: 4px\n  -size: 3\n", ""},
    {"a { color: red !important }",
     "rule \"a\" origin \"7A\" seq 1 level 0 line 1\n  color: rgb(255,0,0) !important\n", ""},
    {"a { --v }\nb { color: red }",
     "rule \"a\" origin \"7A\" seq 1 level 0 line 1\nrule \"b\" origin \"7A\" seq 2 level 0 line 2\n  color: "
     "rgb(255,0,0)\n",
     "bad variable declaration syntax of 'v' at (file:///t/main.css(1))\n"},
    {"a { -w\n}", "rule \"a\" origin \"7A\" seq 1 level 0 line 1\n",
     "bad attribute declaration syntax of 'w' at (file:///t/main.css(1))\n"},
    {"a { width: 1px 2 3 ) }", "rule \"a\" origin \"7A\" seq 1 level 0 line 1\n",
     "unrecognized property syntax of 'width' at (file:///t/main.css(1))\n"},
    {"\"text\" a { color: red }\nb { color: blue }",
     "rule \"b\" origin \"7A\" seq 1 level 0 line 2\n  color: rgb(0,0,255)\n",
     "unrecognized css selector at (file:///t/main.css(1))\n"},
};

TEST_F(CssParser, RecoversAndReports) {
  for (const recovery_row& row : recovery_rows) {
    // Clearing the bag also restarts the sequence numbers, which is why the first rule of each row
    // is expected as seq 1.
    bag().clear();
    log.text.clear();
    EXPECT_EQ(parse(row.text), row.dump) << row.text;
    EXPECT_EQ(log.text, row.messages) << row.text;
  }
}

TEST_F(CssParser, GroupSharesOneDeclarationList) {
  parse("a, b { color: red }");
  ASSERT_EQ(bag().rules.length(), 2);
  // Both rules point at one and the same list, so a change made through one of them is seen
  // through the other. The list leads back to the bag through its owner.
  EXPECT_EQ(bag().rules[0]->declarations.ptr(), bag().rules[1]->declarations.ptr());
  EXPECT_EQ(bag().rules[0]->declarations->owner.lock().ptr(), &bag());
}

// An unknown name is kept as a declaration and not reported. An @supports condition takes the
// other view and counts such a property as not supported, see supports_rows.
TEST_F(CssParser, UnknownPropertyIsEnteredSilently) {
  parse("a { foo-bar-baz: 1 }");
  EXPECT_EQ(dump(), "rule \"a\" origin \"7A\" seq 1 level 0 line 1\n  foo-bar-baz: 1\n");
  EXPECT_EQ(log.text, "");
}

// Origins compare as strings, and this puts imported rules where the import stood. Rule a is read
// under "7A", the imported sheet extends that key to "7AA", and after the import the key is raised
// to "7B" for rule b. In string order "7A" < "7AA" < "7B".
TEST_F(CssParser, ImportsOrderByOriginKey) {
  view.sheets["file:///t/base.css"] = "i { color: red }";
  EXPECT_EQ(parse("a { color: red }\n@import 'base.css';\nb { color: blue }"),
            "rule \"a\" origin \"7A\" seq 1 level 0 line 1\n  color: rgb(255,0,0)\n"
            "rule \"i\" origin \"7AA\" seq 2 level 0 line 1\n  color: rgb(255,0,0)\n"
            "rule \"b\" origin \"7B\" seq 3 level 0 line 3\n  color: rgb(0,0,255)\n");
  EXPECT_EQ(log.text, "");
}

TEST_F(CssParser, ImportConditions) {
  view.sheets["file:///t/a.css"] = "i { color: red }";
  view.vars[tool::ustring(u"print")] = tool::value(false);
  // Neither import may enter a rule or leave a message. The seq 1 in the next dump confirms that
  // the bag was still empty.
  EXPECT_EQ(parse("@import url(a.css) print;\n@import url(a.css) ;"), "");
  EXPECT_EQ(log.text, "");
  EXPECT_EQ(parse("@import url(a.css);"),
            "rule \"i\" origin \"7AA\" seq 1 level 0 line 1\n  color: rgb(255,0,0)\n");
  log.text.clear();
  bag().clear();
  // The key is raised after every import at-rule, read or not.
  EXPECT_EQ(parse("@import 12;\na { color: red }"),
            "rule \"a\" origin \"7B\" seq 1 level 0 line 2\n  color: rgb(255,0,0)\n");
  EXPECT_EQ(log.text, "in @import statement at (file:///t/main.css(1))\n");
}

// The parsed text carries the URL of main.css, so other.css importing main.css closes a circle.
// The import is refused before the view is asked, hence one request only. The refused import still
// raises the key inside other.css, so rule o gets "7AB" instead of "7AA".
TEST_F(CssParser, ImportCycleIsReportedNotFollowed) {
  view.sheets["file:///t/main.css"] = "@import 'other.css'; m { color: red }";
  view.sheets["file:///t/other.css"] = "@import 'main.css'; o { color: blue }";
  parse("@import 'other.css'; m { color: red }");
  EXPECT_EQ(view.requests.size(), 1u);
  EXPECT_EQ(log.text, "recursive @import of file:///t/main.css at (file:///t/other.css(1))\n");
  EXPECT_EQ(dump(),
            "rule \"o\" origin \"7AB\" seq 1 level 0 line 1\n  color: rgb(0,0,255)\n"
            "rule \"m\" origin \"7B\" seq 2 level 0 line 1\n  color: rgb(255,0,0)\n");
}

// The sequence number shows the time of reading and the origin shows the place. Rule l is read
// last and gets seq 2, yet its key "7AA" sorts it before rule b with "7B". The "all" after the URL
// is kept as a condition, shown as "media" in the dump.
TEST_F(CssParser, ImportArrivingLaterIsParsedWithItsKey) {
  view.sheets["file:///t/late.css"] = "l { color: red }";
  view.later = true;
  parse("@import 'late.css' all;\nb { color: blue }");
  ASSERT_TRUE(view.kept);
  // The cast is unchecked and relies on the parser making a style_request for each @import. Its
  // unit holds the key in force at the import, which becomes the prefix for the late sheet.
  auto* rq = static_cast<html::style_request*>(view.kept.ptr());
  EXPECT_EQ(std::string(rq->unit.c_str()), "7A");
  // Called by the test because the view never completed the request. It parses the attached data
  // into the same document bag.
  EXPECT_TRUE(html::parse_style_data(doc, rq));
  EXPECT_EQ(dump(),
            "rule \"l\" origin \"7AA\" seq 2 level 0 line 1 media\n  color: rgb(255,0,0)\n"
            "rule \"b\" origin \"7B\" seq 1 level 0 line 2\n  color: rgb(0,0,255)\n");
}

// Unlike @import, an @include leaves the key alone: the rule after it still has origin "7A". The
// second text has no type string before the url and is reported.
TEST_F(CssParser, IncludeIsReadAndHasNoEffect) {
  EXPECT_EQ(parse("@include 'text/javascript' url(x.js) defer;\na { color: red }"),
            "rule \"a\" origin \"7A\" seq 1 level 0 line 2\n  color: rgb(255,0,0)\n");
  EXPECT_EQ(log.text, "");
  bag().clear();
  parse("@include url(x.js);");
  EXPECT_EQ(log.text, "in @include statement at (file:///t/main.css(1)):\n");
}

// Rules are entered whatever their condition gives, and the condition is asked only when a rule is
// matched. The rule #t sits in two blocks and needs both, so the false "tall" stops it although
// "wide" is true. An empty condition still makes a media entry, and it does not hold.
TEST_F(CssParser, MediaBlocksCarryTheirCondition) {
  view.vars[tool::ustring(u"wide")] = tool::value(true);
  view.vars[tool::ustring(u"tall")] = tool::value(false);
  parse(
      "@media wide { #w { color: red } @media tall { #t { color: red } } }\n@media { #n { color: red } }\n#a "
      "{ color: red }");
  tool::handle<html::element> page = make_document("<p id=w></p><p id=t></p><p id=n></p><p id=a></p>");
  html::document* d = html::as_document(page);
  // The condition is answered by the view of the page being matched, a second document, so that
  // one needs the view as well.
  d->set_view(&view);
  for (const tool::handle<html::style_def>& r : bag().rules) {
    // An id without text becomes "" here, because a std::string must not be built from a null
    // pointer.
    std::string id =
        tool::ustring_to_utf8(r->id())().start ? std::string(tool::ustring_to_utf8(r->id()).c_str()) : "";
    bool matched = html::match_rule(r, by_id(page, id.c_str()), page, false);
    EXPECT_EQ(matched, id == "w" || id == "a") << id;
    EXPECT_EQ(bool(r->media), id != "a") << id;
  }
  // Takes the view away for the last check and also before the page goes. Of the rules with a
  // condition only #w names the element used below, so that is the one that shows the effect.
  d->set_view(nullptr);
  // Without a view no condition holds.
  for (const tool::handle<html::style_def>& r : bag().rules)
    if (r->media) EXPECT_FALSE(html::match_rule(r, by_id(page, "w"), page, false));
}

TEST_F(CssParser, MediaWithoutBlockOrWithBadCondition) {
  parse("@media screen");
  EXPECT_EQ(log.text, "invalid @media declaration at (file:///t/main.css(1))\n");
  log.text.clear();
  bag().clear();
  EXPECT_EQ(parse("@media (1 + ) { a { color: red } }\nb { color: blue }"),
            "rule \"b\" origin \"7A\" seq 1 level 0 line 2\n  color: rgb(0,0,255)\n");
  // Finding the text at position 0 is a test for a beginning; more lines may follow it in the log.
  EXPECT_EQ(log.text.rfind("error parsing media section at (file:///t/main.css(1))\n", 0), 0u) << log.text;
}

// Constants and mixins of a media block are decided during parsing, unlike rules, which keep their
// condition for later. The variable must therefore be set before parse().
TEST_F(CssParser, ConstantsOfAFalseMediaBlockAreDropped) {
  view.vars[tool::ustring(u"never")] = tool::value(false);
  parse("@media never { @const gone: 1px; @mixin m { width: 1px } }\n@const kept: 2px;");
  EXPECT_EQ(dump(), "const kept = 2px origin \"7A\"\n");
}

struct supports_row {
  const char* text;
  // Whether rule a of the block reached the bag. The condition is settled while parsing: a false
  // or malformed one leaves no trace of the rule.
  bool entered;
  const char* message;
};

// A true condition enters the block, a false one skips it in silence, and a malformed one skips it
// with a message. A condition is false when the property is unknown, as with "colr" or "foo".
const supports_row supports_rows[] = {
    {"@supports (color: red) { a { color: red } }", true, ""},
    {"@supports not (color: red) { a { color: red } }", false, ""},
    {"@supports (colr: red) { a { color: red } }", false, ""},
    {"@supports (color: red) and (foo: 1) { a { color: red } }", false, ""},
    {"@supports (color: red) or (foo: 1) { a { color: red } }", true, ""},
    {"@supports ((color: red)) { a { color: red } }", true, ""},
    {"@supports color: red { a { color: red } }", false,
     "@supports: expecting ( at (file:///t/main.css(1))\n"},
    {"@supports (color: red { a { color: red } }", false,
     "@supports: expecting ')' at (file:///t/main.css(1))\n"},
    {"@supports (: red) { a { color: red } }", false,
     "@supports: bad paren expression at (file:///t/main.css(1))\n"},
    {"@supports (color red) { a { color: red } }", false,
     "@supports: expecting ':' at (file:///t/main.css(1))\n"},
    {"@supports (color: red) 'x' { a { color: red } }", false,
     "@supports: unrecognized token at (file:///t/main.css(1))\n"},
};

TEST_F(CssParser, SupportsConditions) {
  for (const supports_row& row : supports_rows) {
    bag().clear();
    log.text.clear();
    std::string text = std::string(row.text) + "\nb { color: blue }";
    parse(text.c_str());
    bool a = false, b = false;
    for (const auto& r : bag().rules) {
      a |= r->tag_name == tool::string("a");
      b |= r->tag_name == tool::string("b");
    }
    EXPECT_EQ(a, row.entered) << row.text;
    EXPECT_TRUE(b) << row.text;
    EXPECT_EQ(log.text, row.message) << row.text;
  }
}

// With the engine's converters, a word that names no colour is not a supported colour.
TEST_F(CssParser, SupportsAsksTheConverters) {
  // Replaces the converters for the whole process, so the fake ones have to be put back at the
  // end. The checks in between are EXPECT and not ASSERT, since a failed ASSERT would return early
  // and leave the engine's converters to later tests.
  html::install_property_values();
  struct row {
    const char* text;
    bool entered;
  } rows[] = {
      {"@supports (color: red) { a { color: red } }", true},
      {"@supports (color: nope) { a { color: red } }", false},
      {"@supports (border-color: 12px) { a { color: red } }", false},
      {"@supports (width: 12px) { a { color: red } }", true},
  };
  for (const row& r : rows) {
    bag().clear();
    parse(r.text);
    bool a = false;
    for (const auto& rule : bag().rules) a |= rule->tag_name == tool::string("a");
    EXPECT_EQ(a, r.entered) << r.text;
  }
  html::install_style_values(&style_test::installed_fake_values());
}

// The word "a" is used up where "{" was expected. What is left begins with "{ color: blue }", a
// block without a selector, which gives the second message. Rule b is then read inside the block
// taken as opened, which the end of the text closes.
TEST_F(CssParser, SupportsWithoutBraceGoesOnAsIfOpened) {
  parse("@supports (color: red) a { color: blue }\nb { color: red }");
  EXPECT_EQ(dump(), "rule \"b\" origin \"7A\" seq 1 level 0 line 2\n  color: rgb(255,0,0)\n");
  EXPECT_EQ(log.text,
            "@supports: expecting '{' at (file:///t/main.css(1))\nunrecognized css selector at "
            "(file:///t/main.css(1))\n");
}

// A set made with "<" starts with the rules of the named set at level 0 and adds its own at level
// 1, so "big" holds both li rules. Sequence numbers are counted for each set apart, which is why
// the document's li is seq 1 too.
TEST_F(CssParser, StyleSets) {
  parse("@set menu { li { color: red } }\n@set big < menu { li { width: 20px } }\nli { color: blue }");
  EXPECT_EQ(dump(),
            "rule \"li\" origin \"7A\" seq 1 level 0 line 3\n  color: rgb(0,0,255)\n"
            "set menu\n  rule \"li\" origin \"7A\" seq 1 level 0 line 1\n    color: rgb(255,0,0)\n"
            "set big\n  rule \"li\" origin \"7A\" seq 1 level 0 line 1\n    color: rgb(255,0,0)\n"
            "  rule \"li\" origin \"7A\" seq 2 level 1 line 2\n    width: 20px\n");
  // The parent is the bag that contains the set, not the set "menu" that it extends.
  EXPECT_EQ(bag().child_set(tool::string("big"))->parent, &bag());
  EXPECT_EQ(log.text, "");
}

// An @import inside a set is refused, and an unknown parent is reported, but both sets still exist
// afterwards. Set z meets the end of the text before its "}", and it is neither registered nor
// reported.
TEST_F(CssParser, StyleSetErrors) {
  parse(
      "@set x { @import 'a.css'; li { color: red } }\n@set y < nowhere { p { color: red } }\n@set { }\n"
      "@set z { li { color: red }");
  EXPECT_EQ(log.text,
            "AT-rule is not acceptable in this context, at (file:///t/main.css(1))\n"
            "in @set statement, parent set nowhere not found at (file:///t/main.css(2)) \n"
            "in @set statement at (file:///t/main.css(3))\n");
  EXPECT_TRUE(bag().child_set(tool::string("x")));
  EXPECT_TRUE(bag().child_set(tool::string("y")));
  EXPECT_FALSE(bag().child_set(tool::string("z")));
}

// A constant is put in place while the rule is parsed, so the rule holds 4px and not a reference.
// The second definition of gap is ignored without a message. Parts split by commas become a list
// of lists, one inner list for each part.
TEST_F(CssParser, ConstantsFirstDefinitionWins) {
  parse("@const gap: 4px;\n@const gap: 8px;\n@const colors: red, green;\na { width: @gap }");
  EXPECT_EQ(dump(),
            "rule \"a\" origin \"7A\" seq 1 level 0 line 4\n  width: 4px\n"
            "const gap = 4px origin \"7A\"\n"
            "const colors = [[\"rgb(255,0,0)\"],[\"rgb(0,128,0)\"]] origin \"7A\"\n");
  log.text.clear();
  parse("@const : 1px;");
  EXPECT_EQ(log.text, "wrong @const declaration at (file:///t/main.css(1))\n");
}

// Parameters are replaced when a mixin is used: @frame(3px) gives the border "3px solid", and
// @frame without arguments leaves the word "w" as it is. A use inside another mixin is expanded at
// definition, so "outer" already holds "5px solid". An unknown mixin ended by ";" costs nothing
// else: the colour of q survives.
TEST_F(CssParser, Mixins) {
  parse(
      "@mixin frame(w) { border: w solid; padding: 2px }\n"
      "div { @frame(3px); }\np { @frame; }\nq { @nothing; color: red }\n"
      "@mixin two(a, b) { margin: a b }\nr { @two(1px, 2px) }\n"
      "@mixin outer { @frame(5px); width: 1px }\ns { @outer }");
  EXPECT_EQ(dump(),
            "rule \"div\" origin \"7A\" seq 1 level 0 line 2\n  border: [\"3px\",\"solid\"]\n  padding: 2px\n"
            "rule \"p\" origin \"7A\" seq 2 level 0 line 3\n  border: [\"w\",\"solid\"]\n  padding: 2px\n"
            "rule \"q\" origin \"7A\" seq 3 level 0 line 4\n  color: rgb(255,0,0)\n"
            "rule \"r\" origin \"7A\" seq 4 level 0 line 6\n  margin: [\"1px\",\"2px\"]\n"
            "rule \"s\" origin \"7A\" seq 5 level 0 line 8\n  border: [\"5px\",\"solid\"]\n  padding: 2px\n  "
            "width: 1px\n"
            "mixin frame(w)\n  border: w solid\n  padding: 2px\n"
            "mixin two(a, b)\n  margin: a b\n"
            "mixin outer\n  border: 5px solid\n  padding: 2px\n  width: 1px\n");
  EXPECT_EQ(log.text, "unknown mixin 'nothing' at (file:///t/main.css(4))\n");
  // A use ended by the block's "}" leaves it to close the block.
  bag().clear();
  parse("t { @frame }\nu { color: red }");
  // Must be an ASSERT, because the next line reads the second entry.
  ASSERT_EQ(bag().rules.length(), 2);
  EXPECT_EQ(bag().rules[1]->tag_name, tool::string("u"));
}

// A mixin whose body fails is not defined, so the later @m(1px) is reported as unknown. Its
// argument list is then read as part of the block and causes the last message.
TEST_F(CssParser, MixinErrors) {
  parse("@mixin { }\n@mixin m { width }\n@mixin n(1) { }\n@mixin k width: 1px;\nd { @m(1px) }");
  EXPECT_EQ(log.text,
            "wrong @mixin declaration: name expected at (file:///t/main.css(1))\n"
            "wrong @mixin declaration: ':' expected at (file:///t/main.css(2))\n"
            "wrong @mixin declaration: name expected at (file:///t/main.css(3))\n"
            "wrong @mixin declaration: '{' expected at (file:///t/main.css(4))\n"
            "unknown mixin 'm' at (file:///t/main.css(5))\n"
            "unrecognized property name syntax at (file:///t/main.css(5))\n");
  log.text.clear();
  bag().clear();
  parse("@mixin p(a) { width: a }\nd { @p(1px 2px, 3px) }");
  // The arguments left over are read by the block as tokens of its own.
  EXPECT_EQ(log.text,
            "too many mixin parameters at (file:///t/main.css(2))\n"
            "unrecognized property name syntax at (file:///t/main.css(2))\n");
}

struct keyframes_row {
  const char* text;
  const char* dump;
  const char* message;
};

// "from" is 0 and "to" is 1, and percentages are held to that range: 150% becomes 1 and -20%
// becomes 0. Frames stay in the order written, and equal positions are kept side by side. Any
// error drops the complete set, as the empty dumps show. A frame takes one position only, so "0%,
// 100%" fails at the comma.
const keyframes_row keyframes_rows[] = {
    {"@keyframes k { to { opacity: 0.5 } from { opacity: 0 } 150% { opacity: 1 } -20% { opacity: 1 } }",
     "keyframes k\n  at 1\n    opacity: 0.5\n  at 0\n    opacity: 0\n  at 1\n    opacity: 1\n  at 0\n    "
     "opacity: 1\n",
     ""},
    {"@keyframes k { half { opacity: 1 } }", "",
     "keyframes: unrecognized position value at (file:///t/main.css(1))\n"},
    {"@keyframes k { 10% opacity: 1 }", "", "keyframes: expecting '{' at (file:///t/main.css(1))\n"},
    {"@keyframes k { from { opacity } }", "", "keyframes: ':' expected at (file:///t/main.css(1))\n"},
    {"@keyframes k { 0%, 100% { opacity: 1 } }", "", "keyframes: expecting '{' at (file:///t/main.css(1))\n"},
    {"@keyframes { }", "", "keyframes: name expected at (file:///t/main.css(1))\n"},
    {"@keyframes k from", "", "keyframes: '{' expected at (file:///t/main.css(1))\n"},
    {"@keyframes k { from { 1: 2 } }", "", "keyframes: name expected at (file:///t/main.css(1))\n"},
};

TEST_F(CssParser, KeyframeSets) {
  for (const keyframes_row& row : keyframes_rows) {
    bag().keyframe_sets.clear();
    log.text.clear();
    EXPECT_EQ(parse(row.text), row.dump) << row.text;
    EXPECT_EQ(log.text, row.message) << row.text;
  }
  // A second set with the same name replaces the first one entirely; the frames are not merged.
  // This is the reverse of @const, where the first definition in a sheet stays.
  bag().keyframe_sets.clear();
  parse("@keyframes k { from { width: 1px } }\n@keyframes k { to { width: 2px } }");
  EXPECT_EQ(dump(), "keyframes k\n  at 1\n    width: 2px\n");
}

// The new sheet is read under the key " A", which sorts before "7A" because a blank comes before
// digits. The old rule is gone, and c and m take their new values, but the constant "old", which
// the new sheet does not define, stays with its old origin.
TEST_F(CssParser, ReplacedSheetsDefinitionsWin) {
  parse("@const c: 1px;\n@const old: 5px;\n@mixin m { width: 1px }\na { color: red }");
  html::replace_style_sheet(doc, tool::wchars(u"@const c: 2px;\n@mixin m { width: 2px }\nb { color: blue }"),
                            tool::string("file:///t/new.css"));
  EXPECT_EQ(dump(),
            "rule \"b\" origin \" A\" seq 1 level 0 line 3\n  color: rgb(0,0,255)\n"
            "const c = 2px origin \" A\"\nconst old = 5px origin \"7A\"\n"
            "mixin m\n  width: 2px\n");
}

TEST_F(CssParser, InlineStylesAndSingleValues) {
  tool::handle<html::inline_style_prop_list> l =
      html::parse_inline_style(doc, tool::ustring(u"color: red; color: blue } width: 10px"));
  EXPECT_EQ(l->declarations.length(), 2);
  // Put straight into the document's bag, where the inline style below finds it as @w although no
  // sheet was parsed.
  bag().add_const(tool::string("w"), tool::value::make_length(3, tool::length_unit::px), tool::string("A"));
  l = html::parse_inline_style(doc, tool::ustring(u"width: @w"));
  ASSERT_EQ(l->declarations.length(), 1);
  EXPECT_EQ(l->declarations[0].value, tool::value::make_length(3, tool::length_unit::px));

  tool::handle<html::style_prop_list> list(new html::style_prop_list());
  // An empty text still adds a declaration, with an undefined value, and does not leave the list
  // empty.
  html::parse_style_value(doc, P_WIDTH, tool::wchars(), list);
  ASSERT_EQ(list->declarations.length(), 1);
  EXPECT_TRUE(list->declarations[0].value.is_undefined());

  tool::handle<html::style_prop_map> map(new html::style_prop_map());
  // The answer is a code, not a truth value: 0 for text that was read completely, 2 for the stray
  // ")" below. Two lengths for one property are stored as an array.
  EXPECT_EQ(html::parse_runtime_style_value(doc, map, P_WIDTH, tool::wchars(u"10px 20px")), 0);
  ASSERT_EQ(map->declarations.length(), 1);
  EXPECT_TRUE(map->declarations[0].value.is_array());
  EXPECT_EQ(html::parse_runtime_style_value(doc, map, P_WIDTH, tool::wchars(u"10px )")), 2);
}

// Any text gives rules and messages, never a crash; nesting is bounded.
TEST_F(CssParser, SurvivesGarbageAndDeepNesting) {
  // Openers are listed without their closers, and strings, comments and urls can begin without
  // ending, so most texts break off inside some construct.
  const char* pieces[] = {"a",
                          "{",
                          "}",
                          "(",
                          ")",
                          ":",
                          ";",
                          "@media ",
                          "@set s ",
                          "@supports ",
                          "@mixin m",
                          "@const c:",
                          "@keyframes k",
                          "@import ",
                          "'",
                          "\"",
                          "/*",
                          "*/",
                          "url(",
                          "calc(",
                          "!important",
                          "--v",
                          "-a",
                          "@m",
                          ",",
                          "<",
                          "#x",
                          ".c",
                          "[x=",
                          "]",
                          "%",
                          "\n",
                          "10px",
                          "\\",
                          "@frame(",
                          "from",
                          "to",
                          "50%",
                          "{{",
                          "}}",
                          "@"};
  // A fixed seed makes the same 300 texts on every run, so a failure can be repeated.
  uint32_t seed = 12345;
  for (int round = 0; round < 300; ++round) {
    std::string text;
    // Gives 1 to 60 pieces. The first round has 12345 % 60 = 45, so 46 pieces.
    int n = 1 + int(seed % 60);
    for (int i = 0; i < n; ++i) {
      // Unsigned arithmetic wraps at 32 bits, which is well defined. The low bits of such a
      // generator repeat after a few steps, so the index below is taken from the bits above the
      // lowest eight.
      seed = seed * 1103515245u + 12345u;
      text += pieces[(seed >> 8) % (sizeof pieces / sizeof *pieces)];
      // The blank keeps neighbours apart, so "10px" and "a" do not run together into one word.
      text += ' ';
    }
    bag().clear();
    parse(text.c_str());
  }
  std::string deep;
  // Makes 15000 nested blocks, three in each step, all properly closed below. A parser that
  // recursed without a limit could run out of stack here.
  for (int i = 0; i < 5000; ++i) deep += "@media all { @supports (color: red) { @set s { ";
  deep += "a { color: red }";
  for (int i = 0; i < 5000; ++i) deep += "} } }";
  parse(deep.c_str());
  std::string blocks(20000, '{');
  parse(blocks.c_str());
  std::string parens = "@supports " + std::string(20000, '(');
  parse(parens.c_str());
  // There is nothing to compare: getting here without the process dying is the result.
  SUCCEED();
}

}  // namespace
