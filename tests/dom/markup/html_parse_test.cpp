/*
 * Feeds markup to the HTML parser and checks the trees, warnings and bookmarks that come back,
 * then writes parsed trees out again. Many cases are table rows run through a helper that parses
 * in its constructor against a fake view and host and keeps what came out. Cases that need
 * resources, variables or bookmarks build their own view, document and stream, because these must
 * exist before the parse starts. Trees are compared as one-line dumps. The last tests use random
 * input from a fixed seed.
 */
#include <gtest/gtest.h>
#include <map>
#include <string>
#include "base/debug_output.h"
#include "base/symbol_table.h"
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/element.h"
#include "dom/data_holders.h"
#include "dom/markup/clipboard_writer.h"
#include "dom/markup/html_ostream.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/istream.h"
#include "dom/text.h"
#include "dom/tree_dump.h"
#include "support/dom_fakes.h"

using html::element;
using html::node;

namespace {

constexpr const char* doc_url = "file:///d/test.htm";

// Entities declared in the markup go into a map and are read back on reference, so a host knows
// only the entities of its own parses.
class fake_host : public html::markup::document_host {
 public:
  tool::string document_url() override { return tool::string(doc_url); }
  bool resolve_entity(tool::chars name, tool::ustring& out) override {
    auto it = entities.find(std::string(name.start, name.length));
    if (it == entities.end()) return false;
    out = tool::utf8_to_ustring(tool::chars(it->second.c_str()));
    return true;
  }
  void define_entity(tool::chars name, tool::wchars value) override {
    entities[std::string(name.start, name.length)] = tool::ustring_to_utf8(value).c_str();
  }
  uint32_t next_style_unit() override { return ++style_units; }
  void style_element(element* el) override { sheets.push_back(el); }

  std::map<std::string, std::string> entities;
  uint32_t style_units = 0;
  std::vector<element*> sheets;
};

// Collects the debug output while it lives.
struct warnings {
  warnings() { tool::set_debug_output(&collect, this); }
  // Puts back the default sink, not whichever one was set before, so two collectors must not
  // overlap: the end of the inner one would cut off the outer.
  ~warnings() { tool::set_debug_output(&tool::default_debug_output, nullptr); }
  static void collect(void* self, unsigned, unsigned, const char16_t* text, unsigned length) {
    static_cast<warnings*>(self)->text += tool::ustring_to_utf8(tool::wchars(text, length)).c_str();
  }
  std::string text;
};

// Runs one parse in its constructor. Member order matters: the document is built with a pointer to
// the view, so the view is declared first and, as members are destroyed in reverse, outlives the
// document and the result's nodes.
struct parsed {
  dom_test::fake_view view;
  fake_host host;
  tool::handle<element> doc{new dom_test::fake_document(&view)};
  html::parse_result result;
  std::string warned;

  // UTF-8 with a byte-order mark unless told otherwise.
  explicit parsed(const std::string& markup, bool bom = true) {
    // Makes the document write no tags of its own. DocumentRoot relies on this to see that an html
    // tag in the markup clears the flag while a fragment leaves it set.
    doc->flags |= html::element_flags::SYNTHETIC;
    std::string bytes = (bom ? "\xEF\xBB\xBF" : "") + markup;
    html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                     tool::string(doc_url));
    warnings w;
    result = html::parse_html(&view, in, doc, &host);
    warned = w.text;
  }
  std::string tree() const {
    std::string out;
    for (int i = 0; i < doc->children.length(); ++i) {
      if (i) out += ' ';
      out += html::dump_tree(doc->children[i]).c_str();
    }
    return out;
  }
};

// Elements in the tree and the depth of the deepest, counted without recursion.
struct tree_size {
  int elements = 0, depth = 0;
};

// The explicit stack keeps the walk independent of the nesting it measures. The root counts as one
// element at depth 0, so a document holding one div with text gives 2 elements and depth 1.
tree_size measure(const element* root) {
  tree_size out;
  tool::array<std::pair<const element*, int>> stack;
  stack.push({root, 0});
  while (stack.length()) {
    auto [e, d] = stack.pop();
    ++out.elements;
    if (d > out.depth) out.depth = d;
    for (const tool::handle<node>& c : e->children)
      if (const element* ce = html::as_element(c.ptr())) stack.push({ce, d + 1});
  }
  return out;
}

}  // namespace

// A div closes an open p, and an open b is carried over: the b holding x ends with the p, and a
// second b holding y opens in the div. Text straight inside a table or row moves in front of the
// table, while white space stays. A repeated class is joined to "a b", but one spelled CLASS
// replaces the value. A script that is never closed loses its text.
TEST(HtmlParse, TreeShapes) {
  struct row {
    const char* markup;
    // The star stands on a table body the parser supplied itself, which
    // ImpliedTableBodyIsMarkedAndNotWritten finds marked SYNTHETIC. A tr or table supplied around
    // a bare td carries no star.
    const char* tree;
  } rows[] = {
      {"<table><tr><td>a</table>", "table(tbody*(tr(td(\"a\"))))"},
      {"<table><td>x", "table(tr(td(\"x\")))"},
      {"<td>x", "table(tr(td(\"x\")))"},
      {"<tbody><tr><td>1<td>2</td><tr><td>3", "table(tbody(tr(td(\"1\") td(\"2\")) tr(td(\"3\"))))"},
      // a row opened in a cell gets a body of its own there
      {"<table><tr><td>1<tr>", "table(tbody*(tr(td(\"1\" tbody*(tr)))))"},
      {"<table>hello<tr><td>x</td></tr></table>", "\"hello\" table(tbody*(tr(td(\"x\"))))"},
      {"<div><table><tr>t<td>x</table></div>", "div(\"t\" table(tbody*(tr(td(\"x\")))))"},
      {"<table> <tr>", "table(\" \" tbody*(tr))"},
      {"<ul><li>a<li>b</ul>", "ul(li(\"a\") li(\"b\"))"},
      {"<dl><dt>a<dd>b<dt>c</dl>", "dl(dt(\"a\") dd(\"b\") dt(\"c\"))"},
      {"<p>one<div>two</div>", "p(\"one\") div(\"two\")"},
      {"<p><b>x<div>y", "p(b(\"x\")) div(b(\"y\"))"},
      {"<p><my-tag>x<div>", "p(my-tag(\"x\")) div"},
      {"<p>a<span>b</span><p>c", "p(\"a\" span(\"b\")) p(\"c\")"},
      {"<b>bold<p>para</b>more", "b(\"bold\" p(\"para\")) \"more\""},
      {"<p><b>x</p>y", "p(b(\"x\")) b(\"y\")"},
      {"<b>x</i>y", "b(\"x\" b(\"y\"))"},
      {"<b><i>x</b>y</i>z", "b(i(\"x\")) i(\"y\") \"z\""},
      {"<br>", "br"},
      {"<br/>", "br"},
      {"<br></br>", "br"},
      {"</br>", ""},
      {"<input value=1><img src=a>x", "input[value=\"1\"] img[src=\"a\"] \"x\""},
      {"<div/>x", "div \"x\""},
      {"<script>if (a<b) x();</script>", "script(\"if (a<b) x();\")"},
      {"<script>never closed", "script"},
      {"<style>p{}</STYLE>x", "style(\"p{}\") \"x\""},
      {"<div class=a class=b>", "div[class=\"a b\"]"},
      {"<div class=a CLASS=b>", "div[class=\"b\"]"},
      {"<plaintext>\nline1\nline2</plaintext>", "plaintext(text(\"line1\") text(\"line2\"))"},
      {"a<![CDATA[x]]>b<?pi?><!DOCTYPE html>c", "\"a\" \"b\" \"c\""},
      {"<p>a<!--c-->b", "p(\"a\" <!--c--> \"b\")"},
      {"<!-- c --><html><p>x", "p(\"x\")"},
      {"  <p>x", "p(\"x\")"},
      {"<body><body>x<head>", "body \"x\" head"},  // a second BODY closes the first
      {"<div>a</span>b</div>c", "div(\"a\" \"b\") \"c\""},
      {"x &amp; &lt;y&gt; &#x1F600;", "\"x & <y> \\uD83D\\uDE00\""},
  };
  for (const row& r : rows) {
    parsed p(r.markup);
    EXPECT_EQ(p.tree(), r.tree) << r.markup;
  }
}

// The scanner ends a text at every "<"; pieces read one straight after another make one node, while
// text on the far side of a comment, a skipped declaration or a tag stays a node of its own.
TEST(HtmlParse, TextReadInPiecesIsOneNode) {
  struct row {
    const char* markup;
    const char* tree;
  } rows[] = {
      {"a < b", "\"a < b\""},
      {"<<<<", "\"<<<<\""},
      {"<p>1 <2 <3</p>", "p(\"1 <2 <3\")"},
      {"x<!--c--><<", "\"x\" <!--c--> \"<<\""},
      {"x<!DOCTYPE html><<", "\"x\" \"<<\""},
      {"<b>x</b><<", "b(\"x\") \"<<\""},
      {"<table>< <tr>", "\"<\" table(\" \" tbody*(tr))"},  // moved out of the table: apart
  };
  for (const row& r : rows) {
    parsed p(r.markup);
    EXPECT_EQ(p.tree(), r.tree) << r.markup;
  }
  // A megabyte of "<" is one text per 32767 characters at most, not a node per character.
  parsed p(std::string(1 << 20, '<'));
  // 1048576 characters at 32767 a piece come to 33 nodes; 40 leaves a little room.
  EXPECT_LE(p.doc->children.length(), 40);
}

TEST(HtmlParse, Warnings) {
  struct row {
    const char* markup;
    const char* warning;
  } rows[] = {
      {"<p><b>x<div>y", "<div> element is not allowed at (file:///d/test.htm(1))\n"},
      {"<ul><li>a<li>b</ul>", "<li> element is not allowed at (file:///d/test.htm(1))\n"},
      {"<p>one\n<div>two</div>", "<div> element is not allowed at (file:///d/test.htm(2))\n"},
      {"<p>x</p><div>y</div><span>z</span>", ""},
  };
  for (const row& r : rows) EXPECT_EQ(parsed(r.markup).warned, r.warning) << r.markup;
}

TEST(HtmlParse, ImpliedTableBodyIsMarkedAndNotWritten) {
  parsed p("<table><tr><td>1</table>");
  element* tbody = html::as_element(html::as_element(p.doc->children[0])->children[0]);
  ASSERT_TRUE(tbody);
  EXPECT_TRUE(tbody->state & html::state_bits::SYNTHETIC);
  html::ostream_8 os;
  // The document is SYNTHETIC too, so neither it nor the implied body writes tags and the output
  // starts at the table.
  p.doc->emit(os, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(os.output.begin()), size_t(os.output.length())),
            "<table><tr><td>1</td></tr></table>");
}

// An html tag makes no element below the document: its attributes land on the document passed in,
// which loses its SYNTHETIC flag and becomes the only node in the result. Without that tag the
// result lists the top-level nodes.
TEST(HtmlParse, DocumentRoot) {
  parsed with_root("<html lang=en><body>x");
  EXPECT_TRUE(with_root.result.has_root);
  ASSERT_EQ(with_root.result.nodes.length(), 1);
  EXPECT_EQ(with_root.result.nodes[0].ptr(), with_root.doc.ptr());
  EXPECT_TRUE(with_root.doc->attributes.find(html::ATTR_LANG)() == u"en");
  EXPECT_FALSE(with_root.doc->flags & html::element_flags::SYNTHETIC);
  html::ostream_8 os;
  with_root.doc->emit(os, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(os.output.begin()), size_t(os.output.length())),
            "<html lang=\"en\"><body>x</body></html>");
  EXPECT_EQ(with_root.view.count("parsed"), 1);

  parsed fragment("<div>x</div>");
  EXPECT_FALSE(fragment.result.has_root);
  ASSERT_EQ(fragment.result.nodes.length(), 1);
  EXPECT_EQ(html::dump_tree(fragment.result.nodes[0]), "div(\"x\")");
  EXPECT_TRUE(fragment.doc->flags & html::element_flags::SYNTHETIC);
}

// Of 40000 characters without a dot, the first piece takes 32767 and 7233 remain. With a dot at
// index 1000 the first cut falls right behind it, giving 1001 characters, then 32767 of the
// remaining 38999 and a last 6232. Exactly 32767 characters are not cut.
TEST(HtmlParse, LongTextIsCutIntoTextElements) {
  struct row {
    size_t length, dot;  // dot: where a '.' goes, 0 for none
    std::vector<size_t> chunks;
  } rows[] = {
      {40000, 0, {32767, 7233}},
      {40000, 1000, {1001, 32767, 6232}},
      {32767, 0, {32767}},
  };
  for (const row& r : rows) {
    std::string text(r.length, 'a');
    if (r.dot) text[r.dot] = '.';
    parsed p(text);
    std::vector<size_t> got;
    for (const tool::handle<node>& c : p.doc->children) {
      const element* e = html::as_element(c.ptr());
      if (!e) {
        got.push_back(c->chars().length);  // a short text stays a text node
        continue;
      }
      EXPECT_EQ(e->tag, html::TAG_TEXT);
      got.push_back(e->children[0]->chars().length);
    }
    EXPECT_EQ(got, r.chunks) << r.length;
  }
}

TEST(HtmlParse, MetaCharset) {
  // no byte-order mark: narrow text until a META names the charset
  parsed utf8("<meta charset=utf-8><p>\xC3\xA9</p><meta charset=windows-1251><p>\xC3\xA9", false);
  // The bytes C3 A9 are one letter in UTF-8 but two in windows-1251. Both paragraphs show one
  // letter, so the first charset holds and the later meta changes nothing. Neither meta stays in
  // the tree.
  EXPECT_EQ(utf8.tree(), "p(\"\xC3\xA9\") p(\"\xC3\xA9\")");
  parsed system("<meta http-equiv=Content-Type content='text/html'><p>x", false);
  // A Content-Type meta is left out of the tree even when its content names no charset.
  EXPECT_EQ(system.tree(), "p(\"x\")");
  parsed kept("<meta name=viewport content=x>");
  EXPECT_EQ(kept.tree(), "meta[name=\"viewport\" content=\"x\"]");
}

// An include that loads is replaced by the nodes of its resource, and the fallback up to the
// matching end tag is dropped; the third row nests includes to show that an inner end tag does not
// stop the skipping early. If the resource is missing or the media condition fails, the element
// stays with its fallback. A cycle ends in a red error paragraph instead of endless loading.
TEST(HtmlParse, Includes) {
  struct row {
    std::map<std::string, std::string> resources;
    const char* markup;
    const char* tree;
  } rows[] = {
      {{{"file:///d/b.htm", "<p>B</p>"}}, "<include src=b.htm>fallback</include>after", "p(\"B\") \"after\""},
      {{{"file:///d/b.htm", "<p>B</p>"}}, "<include src=b.htm/>after", "p(\"B\") \"after\""},
      {{{"file:///d/b.htm", "<p>B</p>"}},
       "<include src=b.htm>a<include src=c.htm/><include>b</include>c</include>after",
       "p(\"B\") \"after\""},
      {{},
       "<include src=missing.htm>fallback</include><p>after",
       "include[src=\"missing.htm\"](\"fallback\" p(\"after\"))"},
      {{{"file:///d/b.htm", "<p>B</p>"}},
       "<include src=b.htm media=print>fb</include>",
       "include[src=\"b.htm\" media=\"print\"](\"fb\")"},
      {{{"file:///d/b.htm", "<p>B</p>"}}, "<include src=b.htm media=screen/>", "p(\"B\")"},
      // media texts are style expressions the view evaluates with its media variables
      {{{"file:///d/b.htm", "<p>B</p>"}}, "<include src=b.htm media='width > 100'/>", "p(\"B\")"},
      {{{"file:///d/b.htm", "<p>B</p>"}},
       "<include src=b.htm media='width > 300'>fb</include>",
       "include[src=\"b.htm\" media=\"width > 300\"](\"fb\")"},
      {{{"file:///d/b.htm", "<p>B</p>"}}, "<include src=b.htm media='print, screen'/>", "p(\"B\")"},
      {{{"file:///d/b.htm", "<p>B</p>"}}, "<include src=b.htm media='(('/>", "p(\"B\")"},  // does not compile: holds
      {{{"file:///d/test.htm", "<p>self</p>"}},
       "<include src=test.htm/>x",
       "p[style=\"color:red\"](\"ERROR: cyclic INCLUDE of url file:///d/test.htm\") \"x\""},
      {{{"file:///d/b.htm", "b<include src=b.htm/>"}},
       "<include src=b.htm/>",
       "\"b\" \"b\" p[style=\"color:red\"](\"ERROR: cyclic INCLUDE of url file:///d/b.htm\")"},
  };
  for (const row& r : rows) {
    // The parsed helper cannot serve here: it parses in its constructor, and the resources and
    // variables must be in the view before that.
    dom_test::fake_view view;
    view.resources = r.resources;
    view.vars[tool::ustring(u"screen")] = tool::value(true);
    // At 200, the condition of over 100 holds and that of over 300 fails. No variable is set for
    // print, so it fails alone, but "print, screen" holds through screen.
    view.vars[tool::ustring(u"width")] = tool::value(200);
    fake_host host;
    tool::handle<element> doc(new dom_test::fake_document(&view));
    std::string bytes = r.markup;
    html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                     tool::string(doc_url));
    html::parse_html(&view, in, doc, &host);
    std::string tree;
    for (int i = 0; i < doc->children.length(); ++i) {
      if (i) tree += ' ';
      tree += html::dump_tree(doc->children[i]).c_str();
    }
    EXPECT_EQ(tree, r.tree) << r.markup;
  }
}

// U+0086 marks the start of a selection and U+0087 its end. The parser takes them out of the text
// and reports each as a node, a character index and whether the place lies after that character.
// Around the lone y this gives before index 0 and after index 0.
TEST(HtmlParse, SelectionMarkers) {
  dom_test::fake_view view;
  tool::handle<element> doc(new dom_test::fake_document(&view));
  std::string bytes = "\xEF\xBB\xBFx<b>\xC2\x86y\xC2\x87</b>z";
  html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                   tool::string(doc_url));
  html::bookmark start, end;
  html::parse_html(&view, in, doc, nullptr, &start, &end);
  node* y = html::as_element(doc->children[1])->children[0];
  EXPECT_EQ(start.node.ptr(), y);
  EXPECT_EQ(start.pos, 0);
  EXPECT_FALSE(start.after);
  EXPECT_EQ(end.node.ptr(), y);
  EXPECT_EQ(end.pos, 0);
  EXPECT_TRUE(end.after);

  // A marker at the end of a text stands after its last character, whichever marker it is.
  struct marker_case {
    const char* markup;
    int start_pos;
    bool start_after;
    int end_pos;
    bool end_after;
  };
  // Two literals are split because a hex escape takes in all hex digits that follow it, here the
  // letters of the text. In the last row the text is abc once the markers are gone, so start is
  // before b at index 1 and end is after c at index 2.
  const marker_case cases[] = {
      {"<p>abc\xC2\x86\xC2\x87</p>", 2, true, 2, true},
      {"<p>\xC2\x87" "ab\xC2\x86</p>", 1, true, 0, false},
      {"<p>a\xC2\x86" "bc\xC2\x87</p>", 1, false, 2, true},
  };
  for (const marker_case& c : cases) {
    SCOPED_TRACE(c.markup);
    tool::handle<element> d(new dom_test::fake_document(&view));
    std::string b = std::string("\xEF\xBB\xBF") + c.markup;
    html::istream is(tool::bytes(reinterpret_cast<const uint8_t*>(b.data()), b.size()), tool::string(doc_url));
    html::bookmark s, e;
    html::parse_html(&view, is, d, nullptr, &s, &e);
    ASSERT_TRUE(s.node && e.node);
    EXPECT_EQ(s.pos, c.start_pos);
    EXPECT_EQ(s.after, c.start_after);
    EXPECT_EQ(e.pos, c.end_pos);
    EXPECT_EQ(e.after, c.end_after);
  }
}

// The writer reports where the ends of a range fall in its output, also inside elements the parser
// implied (which write no tags of their own).
TEST(HtmlParse, WrittenRangeEndsInsideImpliedElements) {
  tool::handle<element> body(new element(html::TAG_BODY));
  body->state |= html::state_bits::SYNTHETIC;
  tool::handle<element> p(new element(html::TAG_P));
  tool::handle<node> t(new html::text(tool::wchars(u"alpha beta", 10)));
  p->append_child(t, nullptr);
  body->append_child(p, nullptr);
  html::ostream_8 os;
  int start = -1, end = -1;
  html::emit_range range;
  range.start = html::bookmark(t, 6, false);
  range.end = html::bookmark(t, 9, true);
  // The callbacks run during emit and note how much is written so far. The body writes no tag and
  // the p tag takes 3 bytes, so start becomes 3 + 6 = 9 and end 13, just around "beta".
  range.start_marker = [&] { start = int(os.length()); };
  range.end_marker = [&] { end = int(os.length()); };
  body->emit(os, &range);
  std::string out(reinterpret_cast<const char*>(os.output.head()), size_t(os.output.length()));
  ASSERT_GE(start, 0) << out;
  ASSERT_GE(end, 0) << out;
  EXPECT_EQ(out.substr(size_t(start), size_t(end - start)), "beta");
}

TEST(HtmlParse, StyleAndScriptBookkeeping) {
  dom_test::fake_view view;
  fake_host host;
  // The first unit handed out is then 65, the code of the letter A, which is the id expected on
  // the first sheet.
  host.style_units = 64;
  tool::handle<element> doc(new dom_test::fake_document(&view));
  std::string bytes =
      "<style>a{}</style>\n<link rel=stylesheet href=x.css><link rel=icon>\n<script>s()</script>";
  html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                   tool::string(doc_url));
  html::parse_html(&view, in, doc, &host);
  // The style element and the stylesheet link are reported to the host; the icon link is not.
  ASSERT_EQ(host.sheets.size(), 2u);
  EXPECT_TRUE(html::sequential_id(*host.sheets[0])() == u"A");
  EXPECT_EQ(html::source_line_number(*host.sheets[1]), 2);
  element* script = doc->find_by_tag(html::TAG_SCRIPT, false, false);
  ASSERT_TRUE(script);
  EXPECT_EQ(html::source_line_number(*script), 3);
  // the parser's holders are the data-holder classes: each answers only for its own token
  ASSERT_EQ(script->holders.length(), 1);
  EXPECT_TRUE(script->holders[0]->is_of_type(html::line_no_holder::class_type_token()));
  EXPECT_FALSE(script->holders[0]->is_of_type(nullptr));  // the base resource's token
  // an element the parser gave no line reads as undefined
  element* icon = doc->find_by_tag(html::TAG_LINK, false, false)->next_element_sibling();
  ASSERT_TRUE(icon);
  EXPECT_EQ(html::source_line_number(*icon), int32_t(0x80000000));
}

TEST(HtmlParse, AZeroByteDoesNotEndTheDocument) {
  const char markup[] = "<p>a\0b</p><p>c";
  // The length is needed, since from a bare pointer std::string would stop at the zero. Taking 1
  // off drops only the literal's own terminator.
  parsed p(std::string(markup, sizeof markup - 1));
  // The zero byte becomes U+FFFD, EF BF BD in UTF-8. The literal is split so that the b is not
  // read into the hex escape.
  EXPECT_EQ(p.tree(),
            "p(\"a\xEF\xBF\xBD"
            "b\") p(\"c\")");
}

// The declaration leaves no node. Its value reaches the text through the host, while the
// undeclared name stays as written, ampersand and semicolon included.
TEST(HtmlParse, Entities) {
  parsed p("<!ENTITY sig 'best regards'><p>&sig; &other;");
  EXPECT_EQ(p.tree(), "p(\"best regards &other;\")");
}

// A prolog, comments and white space do not decide the answer, but an html doctype does, even with
// an svg behind it. The stream must be rewound afterwards so that it can still be parsed from the
// start.
TEST(HtmlParse, IsSvg) {
  struct row {
    const char* markup;
    bool svg;
  } rows[] = {
      {"<?xml version='1.0'?><svg>", true},
      {"<!-- c -->\n<svg viewBox='0 0 1 1'>", true},
      {"<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\">", true},
      {"<!DOCTYPE html><svg>", false},
      {"<html><svg>", false},
      {"", false},
  };
  for (const row& r : rows) {
    std::string bytes = r.markup;
    html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                     tool::string(doc_url));
    EXPECT_EQ(html::markup::is_svg(in), r.svg) << r.markup;
    EXPECT_EQ(in.line(), 1);
    EXPECT_EQ(in.get_char(), bytes.empty() ? 0 : u'<');  // back at the first byte
  }
}

// The modes put new nodes in, around or in place of the middle p, which starts out holding an i
// with the text n. Index 1 falls behind that i, the same place as appending.
TEST(HtmlParse, InsertModes) {
  struct row {
    int mode;
    int32_t index;
    const char* tree;
  } rows[] = {
      {html::INSERT_CONTENT, 0, "div(p[id=\"a\"] p[id=\"e\"](i(\"n\") b(\"1\") i(\"2\")) p[id=\"c\"])"},
      {html::INSERT_AT_INDEX, 1, "div(p[id=\"a\"] p[id=\"e\"](i(\"n\") b(\"1\") i(\"2\")) p[id=\"c\"])"},
      {html::INSERT_APPEND, 0, "div(p[id=\"a\"] p[id=\"e\"](i(\"n\") b(\"1\") i(\"2\")) p[id=\"c\"])"},
      {html::INSERT_REPLACE, 0, "div(p[id=\"a\"] b(\"1\") i(\"2\") p[id=\"c\"])"},
      {html::INSERT_BEFORE, 0, "div(p[id=\"a\"] b(\"1\") i(\"2\") p[id=\"e\"](i(\"n\")) p[id=\"c\"])"},
      {html::INSERT_AFTER, 0, "div(p[id=\"a\"] p[id=\"e\"](i(\"n\")) b(\"1\") i(\"2\") p[id=\"c\"])"},
  };
  // The element handle on return, by its whole subtree and its parent: the two i elements differ,
  // so each mode's answer is told apart from the others'.
  const struct {
    const char* tree;
    const char* parent;
  } handles[] = {
      {"p[id=\"e\"](i(\"n\") b(\"1\") i(\"2\"))", "div"},  // unchanged
      {"i(\"n\")", "p"},                                   // first element child
      {"i(\"2\")", "p"},                                   // last element child
      {"i(\"2\")", "div"},                                 // previous sibling of the replaced one
      {"i(\"2\")", "div"},                                 // previous sibling
      {"b(\"1\")", "div"},                                 // next sibling
  };
  for (const row& r : rows) {
    dom_test::fake_view view;
    tool::handle<element> doc(new dom_test::fake_document(&view));
    element* div = dom_test::add(doc, dom_test::make(html::TAG_DIV));
    dom_test::add(div, dom_test::make(html::TAG_P, u"a"));
    element* e = dom_test::add(div, dom_test::make(html::TAG_P, u"e"));
    dom_test::add_text(dom_test::add(e, dom_test::make(html::TAG_I)), u"n");
    dom_test::add(div, dom_test::make(html::TAG_P, u"c"));
    // INSERT_CONTENT drops what the element held, so its markup brings the i with n along to reach
    // the same tree as the two rows after it.
    std::string bytes = r.mode == html::INSERT_CONTENT ? "<i>n</i><b>1</b><i>2</i>" : "<b>1</b><i>2</i>";
    html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                     tool::string(doc_url));
    // Names the target going in and is moved to another element by all modes but INSERT_CONTENT.
    // After a replace it no longer holds e, so e must not be used below the call.
    tool::handle<element> h(e);
    EXPECT_TRUE(html::insert_html(&view, in, doc, nullptr, h, r.mode, r.index));
    EXPECT_EQ(html::dump_tree(div), r.tree) << r.mode;
    ASSERT_TRUE(h) << r.mode;
    // Indexed by the mode's value, not by the row, so the entries must follow the mode constants
    // from 0 to 5.
    EXPECT_EQ(html::dump_tree(h), handles[r.mode].tree) << r.mode;
    ASSERT_TRUE(h->parent_ptr()) << r.mode;
    EXPECT_EQ(h->parent_ptr()->tag_name(), handles[r.mode].parent) << r.mode;
  }
  dom_test::fake_view view;
  tool::handle<element> doc(new dom_test::fake_document(&view));
  tool::handle<element> h = dom_test::make(html::TAG_DIV);
  // Braces keep this an object: with parentheses both arguments could be read as parameters and
  // the line would declare a function.
  html::istream in{tool::bytes(), tool::string(doc_url)};
  EXPECT_FALSE(html::insert_html(&view, in, doc, nullptr, h, 6, 0));
}

TEST(HtmlParse, StrayEndTagsDoNotMultiplyInlineElements) {
  std::string markup = "<b>x";
  for (int i = 0; i < 25; ++i) markup += "</i>y";
  parsed p(markup);
  int elements = measure(p.doc).elements - 1;
  EXPECT_GE(elements, 26);  // each text still gets a clone to sit in
  // The ceiling grows by at most max_pending for each stray tag, plus the first b, so clones that
  // bred further clones would break it. The document was already taken off the count.
  EXPECT_LE(elements, 25 * html::markup::builder::max_pending + 1);
}

// Only the depth is limited, not the content: each opening tag in the div and b rows must still
// give an element. Depth counts from the document at 0.
TEST(HtmlParse, DeepNestingIsBounded) {
  struct row {
    const char* open;
    int count;
  } rows[] = {{"<div>", 20000}, {"<b>", 20000}, {"<table><tr><td>", 5000}};
  for (const row& r : rows) {
    std::string markup;
    for (int i = 0; i < r.count; ++i) markup += r.open;
    markup += "x";
    parsed p(markup);
    tree_size size = measure(p.doc);
    EXPECT_LE(size.depth, html::markup::builder::max_depth + 1) << r.open;
    EXPECT_GE(size.elements, r.count) << r.open;
  }
}

TEST(HtmlParse, HugeTagsAndAttributes) {
  std::string many = "<div";
  for (int i = 0; i < 5000; ++i) many += " a" + std::to_string(i) + "=" + std::to_string(i);
  many += ">x";
  parsed p(many);
  element* div = html::as_element(p.doc->children[0]);
  ASSERT_TRUE(div);
  EXPECT_EQ(div->attributes.size(), 5000);

  // Names of 300 characters, one for the tag and one for the attribute, come out cut to 255.
  std::string long_name = "<" + std::string(300, 'q') + " " + std::string(300, 'n') + "=v>x";
  parsed q(long_name);
  element* e = html::as_element(q.doc->children[0]);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->tag_name().length(), 255u);
  EXPECT_EQ(tool::symbol_name(e->attributes.at(0).name).length(), 255u);
}

TEST(HtmlParse, AnyBytesGiveATree) {
  const char alphabet[] = "<>/=\"' &;#!-?abpdivtrl\xC3\xA9\n\x86\x87\x00\xFF[]";
  uint32_t seed = 12345;
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    int n = int(seed % 400);
    for (int i = 0; i < n; ++i) {
      seed = seed * 1103515245 + 12345;
      // The upper bits choose the character, because the low bits of such a generator repeat in
      // short cycles. Taking 1 off sizeof leaves out the terminator but keeps the zero byte inside
      // the alphabet.
      bytes += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
    }
    // Steps once more outside the loop. A round of length 0 would otherwise leave the seed
    // unchanged, and all rounds after it would be empty too.
    seed = seed * 1103515245 + 12345;
    dom_test::fake_view view;
    tool::handle<element> doc(new dom_test::fake_document(&view));
    html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                     tool::string(doc_url));
    warnings quiet;
    html::parse_html(&view, in, doc, nullptr);
    // However broken the bytes, the parse must reach its end and tell the view exactly once.
    EXPECT_EQ(view.count("parsed"), 1);
  }
}

TEST(HtmlParse, AnyParsedTreeWritesAndCopies) {
  const char* pieces[] = {"<table>",  "<tr>",  "<td>",        "</table>", "<p>",    "</p>",
                          "<b>",      "</b>",  "<i>",         "</i>",     "<div>",  "</div>",
                          "<ul>",     "<li>",  "x",           "yz ",      "\n",     "<br>",
                          "<!--c-->", "&amp;", "<img src=1>", "<pre>",    "</pre>", "<script>a<b</script>",
                          "<span>"};
  uint32_t seed = 99;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 100; ++round) {
    std::string markup;
    // The count is drawn once, from 0 to 59, and stays fixed while the pieces are drawn.
    for (uint32_t i = 0, n = next(60); i < n; ++i) markup += pieces[next(sizeof pieces / sizeof *pieces)];
    parsed p(markup);
    html::ostream_w whole;
    p.doc->emit(whole, nullptr);
    // every text position of the tree, in document order
    std::vector<html::bookmark> positions;
    for (element* e = p.doc; e; e = e->next_in_subtree(p.doc))
      for (const tool::handle<node>& c : e->children)
        if (c->is_text())
          for (int32_t k = 0; k < int32_t(c->chars().length); ++k) positions.push_back({c, k, false});
    // Without text there is nothing to select, and next(0) below would divide by zero.
    if (positions.empty()) continue;
    for (int k = 0; k < 5; ++k) {
      // The two ends are drawn independently, so the first may lie after the second and the
      // writers must cope with that.
      const html::bookmark& a = positions[next(uint32_t(positions.size()))];
      const html::bookmark& b = positions[next(uint32_t(positions.size()))];
      html::ostream_w fragment, text;
      html::clipboard::emit_fragment(fragment, a, b, p.doc);
      html::clipboard::emit_text(nullptr, text, a, b);
      // Both streams must come back with escaping on, whatever a writer did to the flag meanwhile.
      EXPECT_TRUE(fragment.escape && text.escape) << markup;
    }
  }
}
