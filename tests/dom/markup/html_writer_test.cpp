/*
 * Builds small trees by hand and checks the HTML and plain text written from them. A node writes
 * itself into a narrow or wide stream, and an optional range calls back where its two ends fall in
 * the output. The clipboard functions take bookmarks or table cells and write a marked fragment or
 * plain text. Plain text depends on the styles given to the elements, so that test styles its
 * blocks while the others need no styles.
 */
#include <gtest/gtest.h>
#include <string>
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/element.h"
#include "dom/markup/clipboard_writer.h"
#include "dom/markup/html_ostream.h"
#include "dom/text.h"
#include "support/dom_fakes.h"

using dom_test::add;
using dom_test::add_text;
using dom_test::make;
using html::bookmark;
using html::element;
using html::node;

namespace {

std::string out8(const html::ostream_8& os) {
  return std::string(reinterpret_cast<const char*>(os.output.begin()), size_t(os.output.length()));
}

std::string written(const node* n, const html::emit_range* range = nullptr) {
  html::ostream_8 os;
  n->emit(os, range);
  return out8(os);
}

tool::handle<element> with(uint32_t tag, std::initializer_list<std::pair<uint32_t, const char16_t*>> attrs) {
  tool::handle<element> e = make(tag);
  for (const auto& [name, value] : attrs) e->attributes.set(name, tool::ustring(value));
  return e;
}

// The style must be set here because plain text breaks lines by display type. The returned pointer
// does not own the element; the parent keeps it alive.
element* block(element* parent, uint32_t tag, int32_t white_space = html::UNDEFINED_VALUE) {
  tool::handle<element> e = make(tag);
  e->used_style = new dom_test::fake_style(html::DISPLAY_BLOCK, white_space);
  return add(parent, e);
}

}  // namespace

// The pair D83D DE00 joins into one four-byte sequence rather than two of three bytes. A high
// surrogate with no partner is still written, as the three bytes ED A0 80. The closing 0 ends the
// text, as no length is passed.
TEST(HtmlWriter, CharactersBeyondTheBasicPlaneWriteAsOneUtf8Sequence) {
  const char16_t text[] = {u'x', 0xD83D, 0xDE00, u'<', 0xD800, 0};  // x, U+1F600, '<', lone high surrogate
  html::ostream_8 os;
  os.escape = true;
  tool::handle<node> t(new html::text(tool::wchars(text)));
  t->emit(os, nullptr);
  EXPECT_EQ(out8(os), "x\xF0\x9F\x98\x80&lt;\xED\xA0\x80");
}

TEST(HtmlWriter, EscapingFollowsTheFlag) {
  const char16_t* text = u"a<b&c\"d\u00A0e>";
  struct row {
    bool escape;
    // The unescaped text is split after A0 because the e that follows would be read as another hex
    // digit.
    const char* expected;
  } rows[] = {{true, "a&lt;b&amp;c&quot;d&nbsp;e&gt;"},
              {false,
               "a<b&c\"d\xC2\xA0"
               "e>"}};
  for (const row& r : rows) {
    html::ostream_8 narrow;
    html::ostream_w wide;
    narrow.escape = wide.escape = r.escape;
    tool::handle<node> t(new html::text(tool::wchars(text)));
    t->emit(narrow, nullptr);
    t->emit(wide, nullptr);
    EXPECT_EQ(out8(narrow), r.expected);
    EXPECT_EQ(tool::ustring_to_utf8(wide.output()).c_str(), std::string(r.expected));
    // The wide stream counts UTF-16 units: 10 as given, and 30 once the five special characters
    // become 4, 5, 6, 6 and 4 units beside the 5 plain letters.
    EXPECT_EQ(wide.length(), r.escape ? 30u : 10u);
  }
}

TEST(HtmlWriter, Elements) {
  tool::handle<element> input = with(html::TAG_INPUT, {{html::ATTR_DISABLED, u""}, {html::ATTR_VALUE, u"x"}});
  // An attribute with an empty value is written as its bare name, and an input has no end tag.
  EXPECT_EQ(written(input), "<input disabled value=\"x\"/>");

  tool::handle<element> a = with(html::TAG_A, {{html::ATTR_HREF, u"a?b=1&c=\"2\""}});
  add_text(a, u"1 < 2");
  EXPECT_EQ(written(a), "<a href=\"a?b=1&amp;c=&quot;2&quot;\">1 &lt; 2</a>");

  tool::handle<element> script = make(html::TAG_SCRIPT);
  add_text(script, u"if (a<b) x();");
  // Script text is written raw, unlike the comment below, where the angle bracket is escaped.
  EXPECT_EQ(written(script), "<script>if (a<b) x();</script>");

  tool::handle<element> div = make(html::TAG_DIV);
  dom_test::add_comment(div, u"a<b");
  EXPECT_EQ(written(div), "<div><!--a&lt;b--></div>");

  // an implied table body and engine-made elements write their content only
  tool::handle<element> table = make(html::TAG_TABLE);
  element* tbody = add(table, make(html::TAG_TBODY));
  tbody->state |= html::state_bits::SYNTHETIC;
  add_text(add(add(tbody, make(html::TAG_TR)), make(html::TAG_TD)), u"1");
  EXPECT_EQ(written(table), "<table><tr><td>1</td></tr></table>");
  // The table is marked through flags and the body through state; either mark drops the element's
  // own tags and keeps its content.
  table->flags |= html::element_flags::SYNTHETIC;
  EXPECT_EQ(written(table), "<tr><td>1</td></tr>");
}

// A bookmark on a text falls before or after one character. On an element it falls outside the
// tags: before the p for its start, after the end tag of the empty b or of the p when the after
// flag is set.
TEST(HtmlWriter, RangeMarkers) {
  tool::handle<element> root = make(html::TAG_BODY);
  element* p = add(root, make(html::TAG_P));
  node* t = add_text(p, u"abc");
  element* b = add(p, make(html::TAG_B));
  struct row {
    bookmark start, end;
    const char* expected;
  } rows[] = {
      {{t, 1, false}, {t, 1, true}, "<p>a[b]c<b></b></p>"},
      {{t, 0, false}, {b, 0, true}, "<p>[abc<b></b>]</p>"},
      {{p, 0, false}, {p, 1, true}, "[<p>abc<b></b></p>]"},
      {{t, 2, true}, {t, 2, true}, "<p>abc][<b></b></p>"},  // the end marker first at one place
  };
  for (const row& r : rows) {
    html::ostream_8 os;
    html::emit_range range{r.start, r.end, [&] { os.write_ascii(tool::chars("[")); },
                           [&] { os.write_ascii(tool::chars("]")); }};
    p->emit(os, &range);
    EXPECT_EQ(out8(os), r.expected);
  }
}

// Without a root only the bare content is written. When a range starts inside the p and ends
// inside the b, the p opens before the start marker and both close after the end marker, so the
// tags stay balanced.
TEST(HtmlWriter, ClipboardFragments) {
  tool::handle<element> doc = make(html::TAG_HTML);
  element* body = add(doc, make(html::TAG_BODY));
  element* p = add(body, make(html::TAG_P));
  node* abcd = add_text(p, u"abcd");
  element* b = add(p, make(html::TAG_B));
  node* ef = add_text(b, u"ef");
  node* g = add_text(p, u"g");
  struct row {
    bookmark start, end;
    const element* root;
    const char* expected;
  } rows[] = {
      {{abcd, 1, false}, {abcd, 3, false}, body, "<!--StartFragment-->bc<!--EndFragment--></html>"},
      {{abcd, 1, false}, {abcd, 3, false}, nullptr, "bc"},
      {{abcd, 2, false}, {ef, 0, true}, body, "<p><!--StartFragment-->cd<b>e<!--EndFragment--></b></p>"},
      {{abcd, 0, false}, {g, 0, true}, body, "<p><!--StartFragment-->abcd<b>ef</b>g<!--EndFragment--></p>"},
      {{p, 0, false}, {p, 2, true}, doc, "<!--StartFragment--><p>abcd<b>ef</b>g</p><!--EndFragment-->"},
  };
  for (const row& r : rows) {
    html::ostream_8 os;
    html::clipboard::emit_fragment(os, r.start, r.end, r.root);
    EXPECT_EQ(out8(os), r.expected);
  }
}

TEST(HtmlWriter, CellFragments) {
  tool::handle<element> table = make(html::TAG_TABLE);
  element* r1 = add(table, make(html::TAG_TR));
  element* r2 = add(table, make(html::TAG_TR));
  tool::handle<element> cells[] = {add(r1, make(html::TAG_TD)), add(r1, make(html::TAG_TD)),
                                   add(r2, make(html::TAG_TD))};
  add_text(cells[0], u"1");
  add_text(cells[1], u"2");
  add_text(cells[2], u"3");
  html::ostream_8 os;
  html::clipboard::emit_cells_fragment(os, tool::slice<tool::handle<element>>(cells, 2));
  EXPECT_EQ(out8(os), "<table><!--StartFragment--><tr><td>1</td><td>2</td></tr><!--EndFragment--></table>");
  html::ostream_8 rows;
  html::clipboard::emit_cells_fragment(rows, tool::slice<tool::handle<element>>(cells, 3));
  EXPECT_EQ(out8(rows),
            "<table><!--StartFragment--><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr><!--EndFragment--></"
            "table>");
  html::ostream_8 none;
  html::clipboard::emit_cells_fragment(none, {});
  // No cells still give the table and both markers, with nothing between.
  EXPECT_EQ(out8(none), "<table><!--StartFragment--><!--EndFragment--></table>");
  html::ostream_8 text;
  html::clipboard::emit_cells_text(nullptr, text, tool::slice<tool::handle<element>>(cells, 3));
  EXPECT_EQ(out8(text), "123");
}

// Blocks and br end a line with CR LF, and a run of spaces shrinks to one except in the pre block,
// which also keeps its line break. Hidden text adds nothing, though leaving the pre still ends its
// line. An empty end bookmark gives no text.
TEST(HtmlWriter, PlainText) {
  tool::handle<element> root = make(html::TAG_HTML);
  element* body = block(root, html::TAG_BODY);
  element* one = block(body, html::TAG_P);
  node* t1 = add_text(one, u"one");
  node* t2 = add_text(block(body, html::TAG_P), u"two");
  element* mixed = block(body, html::TAG_P);
  node* a = add_text(mixed, u"a");
  add(mixed, make(html::TAG_BR));
  node* b = add_text(mixed, u"b   c");
  node* pre = add_text(block(body, html::TAG_PRE, 2), u"x   y\nz");
  element* hidden = add(body, make(html::TAG_DIV));
  hidden->used_style = new dom_test::fake_style(html::DISPLAY_NONE);
  node* h = add_text(hidden, u"secret");
  struct row {
    bookmark start, end;
    const char* expected;
  } rows[] = {
      {{t1, 0, false}, {t2, 2, true}, "one\r\ntwo"},
      {{a, 0, false}, {b, 4, true}, "a\r\nb c"},
      {{pre, 0, false}, {pre, 6, true}, "x   y\r\nz"},
      {{pre, 6, false}, {h, 5, true}, "z\r\n"},  // hidden text is left out
      {{t1, 1, false}, {t1, 1, true}, "n"},
      {{t1, 0, false}, {bookmark()}, ""},
  };
  for (const row& r : rows) {
    html::ostream_8 os;
    html::clipboard::emit_text(nullptr, os, r.start, r.end);
    EXPECT_EQ(out8(os), r.expected);
    EXPECT_TRUE(os.escape);  // restored
  }
}
