// Text positions in text blocks over the round-number text analysis (every code unit one glyph of
// half the font size, so at 20px each character is 10px wide and a line is 20px high): points to
// positions, caret geometry, caret moves by cluster, character, word and line, and positions that
// name nothing.
#include <gtest/gtest.h>
#include <string>
#include "base/utf.h"
#include "dom/bookmark.h"
#include "dom/text.h"
#include "fake_text_analysis.h"
#include "layout/ports/text_analysis.h"
#include "layout/text/text_block.h"
#include "layout/text/text_caret.h"
#include "layout/text/text_flow.h"
#include "layout/text/text_positions.h"
#include "layout_test_support.h"

namespace {

using html::bookmark;
using html::element;
using layout_test::lay_out;

// Shared fixture for the caret tests. The laid-out page is kept in doc because the tests work with
// raw pointers into its tree. Each call of paragraph() puts a new page there, so elements, text
// nodes and bookmarks have to be fetched again after it.
class text_caret : public ::testing::Test {
 protected:
  // The analysis is installed before any layout of the test runs. TearDown sets it back to null,
  // so no test depends on what an earlier one left behind.
  void SetUp() override { test_support::install_fake_text_analysis(); }
  void TearDown() override { html::tflow::install_text_analysis(nullptr); }

  // A paragraph of the style and content at the top left of the page.
  element* paragraph(const std::string& style, const std::string& content, int width = 300) {
    // Zero margins put the paragraph at the page's origin, so x is 10 times the character index on
    // an unindented first line. The caller's style comes after the defaults and overrides them
    // where both set the same property.
    doc = lay_out("<html style='margin:0'><body style='margin:0'><p id=p style='margin:0;font-size:20px;" +
                      style + "'>" + content + "</p></body></html>",
                  width, 600);
    return doc["p"];
  }
  // The n-th node below the paragraph in document order whose text starts with `chars`.
  html::node* text_node(const char16_t* chars) { return find(doc["p"], chars); }
  // Depth-first search in document order that returns the first hit. Only the first code unit is
  // compared and the rest of chars is ignored, so a test's text nodes need different first
  // characters to be told apart.
  static html::node* find(html::node* n, const char16_t* chars) {
    // The length is tested before the first unit is read, so an empty text node is passed over and
    // is never found this way.
    if (n->is_text() && n->chars().length && n->chars()[0] == chars[0]) return n;
    if (element* e = html::as_element(n))
      for (const tool::handle<html::node>& c : e->children)
        if (html::node* hit = find(c, chars)) return hit;
    return nullptr;
  }
  // node offset[+]: the text node by its first character, an element by its tag.
  static std::string name(const bookmark& at) {
    // A bookmark without a node prints as "none". An empty text node prints as a pair of quotes
    // with nothing between them, since sub(0, 1) of no characters is empty.
    if (!at.node) return "none";
    std::string n;
    if (at.node->is_text()) {
      tool::string s = tool::u8::from_utf16(at.node->chars().sub(0, 1));
      n = std::string("'") + s.c_str() + "'";
    } else {
      n = at.node->tag_name().c_str();
    }
    // The plus sign marks the far side of the character at pos. In "ab", "'a' 0+" and "'a' 1" are
    // the same place between the letters, but they are different bookmarks and compare as
    // different strings.
    return n + " " + std::to_string(at.pos) + (at.after ? "+" : "");
  }
  layout_test::laid_out doc;
};

TEST_F(text_caret, points_map_to_positions) {
  // With 10px characters, x=5 is the exact middle of 'a' and still counts as before it, while x=6
  // is after. In the 30px page "ab cd" wraps after the space, so y=25 falls on the second line,
  // whose first character 'c' has offset 3 in the node.
  struct row {
    const char* what;
    int width;
    int x, y;
    const char* expected;
  } rows[] = {
      {"the left half of a character is before it", 300, 5, 5, "'a' 0"},
      {"its right half after it", 300, 6, 5, "'a' 0+"},
      {"right of a left-to-right line: after its last character", 300, 400, 5, "'a' 4+"},
      {"left of it: before its first", 300, -20, 5, "'a' 0"},
      {"below the last line: into the last line", 300, 15, 90, "'a' 1"},
      {"above the first line: into the first line", 300, 25, -30, "'a' 2"},
      {"the second of two lines", 30, 5, 25, "'a' 3"},
  };
  for (const row& r : rows) {
    // The height of 100px leaves room under the single 20px line, so the row with y=90 asks about
    // a point inside the paragraph but below its text.
    element* p = paragraph("height:100px", "ab cd", r.width);
    ASSERT_TRUE(p) << r.what;
    EXPECT_EQ(name(p->position_at_point(nullptr, gool::point(r.x, r.y))), r.expected) << r.what;
  }
}

TEST_F(text_caret, text_finds_the_block_that_lays_it_out) {
  element* p = paragraph("", "ab <b>cd</b>");
  ASSERT_TRUE(p);
  // The node sits one level deeper, inside the inline b. Both parent lookups have to climb past
  // that element to the paragraph, because the paragraph's flow holds the text of both nodes.
  html::node* in_b = text_node(u"c");
  ASSERT_TRUE(in_b);
  EXPECT_TRUE(p->is_text_block());
  EXPECT_TRUE(p->is_block());
  EXPECT_EQ(in_b->block_parent(true), p);
  EXPECT_EQ(in_b->parent_text_block(), p);
  EXPECT_EQ(p->children[0]->parent_text_block(), p);
  EXPECT_FALSE(doc.root->is_text_block());
}

TEST_F(text_caret, an_inline_image_is_split_in_halves) {
  // "ab" takes 0 to 20 and the image 20 to 40, so its middle is at 30: x=24 gives the side before
  // it and x=36 the side after. The position names the image element itself with offset 0, not the
  // text next to it.
  element* p = paragraph("", "ab<img id=i style='display:inline-block;width:20px;height:10px'>cd");
  ASSERT_TRUE(p);
  EXPECT_EQ(name(p->position_at_point(nullptr, gool::point(24, 5))), "img 0");
  EXPECT_EQ(name(p->position_at_point(nullptr, gool::point(36, 5))), "img 0+");
  // The caret before and after the image stands at its edges.
  EXPECT_EQ(html::caret_rect_in_view(bookmark(doc["i"], 0, false), nullptr).left, 20);
  EXPECT_EQ(html::caret_rect_in_view(bookmark(doc["i"], 0, true), nullptr).left, 40);
}

TEST_F(text_caret, caret_geometry) {
  element* p = paragraph("white-space:pre", "ab\ncd");
  ASSERT_TRUE(p);
  // Offsets in this node are a=0, b=1, line feed=2, c=3 and d=4.
  html::node* t = text_node(u"a");
  html::caret_metrics m;
  // Before 'b' means x = 1 * 10, and the box is that of the character 'b', hence 10 wide.
  ASSERT_TRUE(html::caret_metrics_of(nullptr, bookmark(t, 1, false), m));
  EXPECT_EQ(m.x, 10);
  EXPECT_EQ(m.line, 0);
  EXPECT_EQ(m.box.width(), 10);
  EXPECT_EQ(m.element.ptr(), p);
  EXPECT_FALSE(m.is_element_box);
  // After 'b' the caret stands at b's right edge, on the first line.
  EXPECT_EQ(html::caret_rect_in_view(bookmark(t, 1, true), nullptr).left, 20);
  // After the line feed it stands at the start of the next line.
  ASSERT_TRUE(html::caret_metrics_of(nullptr, bookmark(t, 2, true), m));
  EXPECT_EQ(m.line, 1);
  EXPECT_EQ(m.x, 0);
  EXPECT_FALSE(m.after);
  gool::rect r = html::caret_rect_in_view(bookmark(t, 2, true), nullptr);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.width(), 1);
}

TEST_F(text_caret, the_caret_of_an_empty_block_has_no_width) {
  tool::handle<element> root = layout_fixture::parse(
      "<html style='margin:0'><body style='margin:0'><p id=p style='font-size:20px'></p></body></html>");
  layout_fixture::apply_styles(root);
  element* p = root->find_by_id(tool::wchars(u"p"), false, false);
  ASSERT_TRUE(p);
  // The markup has nothing between the p tags, so the empty text node is made by hand. It is
  // appended before layout_root, so the layout already sees it.
  tool::handle<html::node> empty(new html::text(tool::wchars()));
  p->append_child(empty, nullptr);
  layout_fixture::layout_root(root, 300, 200);
  html::caret_metrics m;
  ASSERT_TRUE(html::caret_metrics_of(nullptr, bookmark(empty, 0, false), m));
  EXPECT_EQ(m.x, m.x_end);
  EXPECT_EQ(m.box.width(), 0);
  // No width does not mean no caret: position 0 of the empty node is still a stop, and a click at
  // x=50, far right of it, lands there too.
  EXPECT_TRUE(bookmark(empty, 0, false).is_caret_stop(nullptr));
  EXPECT_EQ(name(p->position_at_point(nullptr, gool::point(50, 5))), "'' 0");
}

TEST_F(text_caret, moves_by_character_and_cluster) {
  // The kinds as the rows use them: 0 left, 1 right, 2 next character, 3 previous character, 10
  // start and 11 end of the text. Offsets count UTF-16 units: in the emoji rows a=0, the surrogate
  // pair is 1 and 2, and b=3. Moving right from 1 therefore ends at "2+", after the pair's second
  // half, and moving left from there returns to 1. A move past either end of the text lands on the
  // paragraph element itself.
  struct row {
    const char* what;
    const char16_t* text;
    int32_t offset;
    bool after;
    uint32_t kind;
    const char* expected;
  } rows[] = {
      {"right over a surrogate pair", u"a\U0001F600b", 1, false, 1, "'a' 2+"},
      {"left over it", u"a\U0001F600b", 2, true, 0, "'a' 1"},
      {"next character over it", u"a\U0001F600b", 1, false, 2, "'a' 2+"},
      {"previous character over it", u"a\U0001F600b", 3, false, 3, "'a' 1"},
      {"right keeps a combining mark with its base", u"e\u0301x", 0, false, 1, "'e' 1+"},
      {"left as well", u"e\u0301x", 2, false, 0, "'e' 0"},
      {"right at the end leaves the text", u"ab", 1, true, 1, "p 0+"},
      {"left at the start leaves it", u"ab", 0, false, 0, "p 0"},
      {"start of the text", u"ab", 1, false, 10, "'a' 0"},
      {"end of the text", u"ab", 0, false, 11, "'a' 1+"},
  };
  for (const row& r : rows) {
    tool::string utf8 = tool::u8::from_utf16(tool::wchars(r.text));
    element* p = paragraph("", std::string(utf8.chars(), utf8.length()));
    ASSERT_TRUE(p) << r.what;
    bookmark at(p->children[0], r.offset, r.after);
    gool::point none;
    // The move rewrites the bookmark in place, and the rows check that result instead of the
    // returned flag. The point is left at its default here; the line move test below is the one
    // that gives it a value.
    p->move_caret(nullptr, at, r.kind, none);
    EXPECT_EQ(name(at), r.expected) << r.what;
  }
}

TEST_F(text_caret, steps_never_cut_a_cluster) {
  // A hex escape in a C++ string takes in all hex digits that follow it. The letters right after
  // the escapes must therefore not be a to f, which x and y satisfy.
  element* p = paragraph("", "e\xCC\x81x\xF0\x9F\x98\x80y");  // e + combining acute, x, U+1F600, y
  ASSERT_TRUE(p);
  html::node* t = p->children[0];
  // Stepping character by character through the element stops only at cluster boundaries.
  std::string seen;
  bookmark at(t, 0, false);
  tool::array<char16_t> passed;
  // The loop ends when the step leaves the text node, and the limit of 8 stops it if a step made
  // no progress. Five steps are expected.
  for (int i = 0; i < 8 && at.node == t; ++i) {
    if (!at.step(nullptr, 2, &passed)) break;
    seen += name(at) + " ";
  }
  // Offsets 0 and 3 are missing from the list: after 0 comes the combining mark, and after 3 the
  // second half of the surrogate pair.
  EXPECT_EQ(seen, "'e' 1+ 'e' 2+ 'e' 4+ 'e' 5+ p 0+ ");
  // The steps collect every unit they pass, including those inside a cluster, so the whole text
  // comes back although there were fewer stops than units.
  EXPECT_EQ(std::u16string(passed.head(), size_t(passed.length())), u"e\u0301x\U0001F600y");
  for (int32_t mid : {0, 3}) EXPECT_FALSE(bookmark(t, mid, true).is_caret_stop(nullptr)) << mid;
}

TEST_F(text_caret, line_ends) {
  // Kind 8 goes to the start of the line and 9 to its end. In the wrapped row "ab " fills the 30px
  // exactly, yet the end is "1+", after 'b', and not after the space at offset 2.
  struct row {
    const char* what;
    const char* style;
    const char* content;
    int32_t offset;
    uint32_t kind;
    const char* expected;
  } rows[] = {
      {"end stops before the line feed", "white-space:pre", "ab\ncd", 0, 9, "'a' 1+"},
      {"start of the second line", "white-space:pre", "ab\ncd", 4, 8, "'a' 3"},
      {"end of the last line", "white-space:pre", "ab\ncd", 3, 9, "'a' 4+"},
      {"a wrapped line ends before the space it hangs", "width:30px", "ab cd", 0, 9, "'a' 1+"},
  };
  for (const row& r : rows) {
    element* p = paragraph(r.style, r.content);
    ASSERT_TRUE(p) << r.what;
    bookmark at(p->children[0], r.offset, false);
    gool::point none;
    EXPECT_TRUE(p->move_caret(nullptr, at, r.kind, none)) << r.what;
    EXPECT_EQ(name(at), r.expected) << r.what;
  }
}

TEST_F(text_caret, word_moves_follow_the_character_classes) {
  // Kind 6 looks back for a word start and 7 ahead for a word end. In "x,yz" the offsets are x=0,
  // comma=1, y=2 and z=3: from after 'z' the start is 2, and from 2 the next start is the comma at
  // 1. In the last row the result is the span itself and not 'a', so the text on the two sides of
  // an inline block does not form one word.
  struct row {
    const char* what;
    const char* content;
    const char16_t* node;  // first character of the text node the caret starts in
    int32_t offset;
    bool after;
    uint32_t kind;
    const char* expected;
  } rows[] = {
      {"word start from the end of a word", "one two", u"o", 6, true, 6, "'o' 4"},
      {"word start from inside a word", "one two", u"o", 2, false, 6, "'o' 0"},
      {"digits belong to the word", "ab12 cd", u"a", 3, true, 6, "'a' 0"},
      {"punctuation ends a word", "x,yz", u"x", 3, true, 6, "'x' 2"},
      {"a lone punctuation mark is a word of its own", "x,yz", u"x", 2, false, 6, "'x' 1"},
      {"ideographs are letters", "\xE6\xBC\xA2\xE5\xAD\x97 a", u"\u6F22", 1, true, 6, "'\xE6\xBC\xA2' 0"},
      {"word end from a word's start", "one two", u"o", 4, false, 7, "'o' 6+"},
      {"word end stops after the word", "one two", u"o", 0, false, 7, "'o' 2+"},
      {"word end over two marks takes the second and stops", "a,,b", u"a", 1, false, 7, "'a' 2+"},
      {"the words of an inline element join the text's", "ab<b>cd</b> x", u"a", 0, false, 7, "'c' 1+"},
      {"word start stops at an inline block", "ab<span style='display:inline-block;width:10px'>q</span>cd",
       u"c", 1, true, 6, "span 0"},
  };
  for (const row& r : rows) {
    element* p = paragraph("", r.content);
    ASSERT_TRUE(p) << r.what;
    html::node* t = text_node(r.node);
    ASSERT_TRUE(t) << r.what;
    bookmark at(t, r.offset, r.after);
    gool::point none;
    p->move_caret(nullptr, at, r.kind, none);
    EXPECT_EQ(name(at), r.expected) << r.what;
  }
}

TEST_F(text_caret, line_moves_keep_the_caret_x) {
  // Three lines of 60px: left-to-right, right-to-left, left-to-right.
  element* p = paragraph("width:60px", "abcdef <span style='direction:rtl'>ghijkl</span> mnopqr");
  ASSERT_TRUE(p);
  html::node* first = text_node(u"a");
  bookmark at(first, 2, false);
  gool::rect start = html::caret_rect_in_view(at, nullptr);
  // The x of the start position is taken once, and the loop hands the same point to every move, so
  // a line in between cannot make the caret drift sideways.
  gool::point x(start.left, (start.top + start.bottom) / 2);
  std::string seen;
  // Kind 5 goes a line down and 4 a line up. The third move in each direction has no line left to
  // go to and must return false.
  for (uint32_t kind : {5u, 5u, 5u, 4u, 4u, 4u}) {
    bool moved = p->move_caret(nullptr, at, kind, x);
    gool::rect r = html::caret_rect_in_view(at, nullptr);
    seen += moved ? std::to_string(r.left) + "@" + std::to_string(r.top / 20) + " " : "stay ";
  }
  EXPECT_EQ(seen, "20@1 20@2 stay 20@1 20@0 stay ");
}

TEST_F(text_caret, the_glyphs_a_selection_covers) {
  doc = lay_out(
      "<body style='margin:0'><p id=a style='font-size:20px'>abcdef</p><p id=b style='font-size:20px'>"
      "gh</p><p id=c style='font-size:20px'>ij</p></body>");
  element* a = doc["a"];
  element* b = doc["b"];
  ASSERT_TRUE(a && b);
  html::node* abc = a->children[0];
  html::node* gh = b->children[0];
  html::node* ij = doc["c"]->children[0];
  // Gives the half-open glyph range that the selection from x to y covers in one block, or "none"
  // when the block has no part in it.
  auto glyphs = [&](element* block, const bookmark& x, const bookmark& y) {
    auto* f = tool::type_cast<html::tflow::text_flow>(block->layout.ptr());
    int32_t first = -1, end = -1;
    if (!f || !html::tflow::selection_glyphs(nullptr, block, *f, x, y, first, end))
      return std::string("none");
    return std::to_string(first) + ".." + std::to_string(end);
  };
  // From before 'b' to after 'd' covers glyphs 1, 2 and 3, so the end is 4.
  EXPECT_EQ(glyphs(a, bookmark(abc, 1, false), bookmark(abc, 3, true)), "1..4");
  EXPECT_EQ(glyphs(a, bookmark(abc, 3, true), bookmark(abc, 1, false)), "1..4");  // either way round
  // A collapsed selection inside the block is an empty range at its place, which differs from
  // "none".
  EXPECT_EQ(glyphs(a, bookmark(abc, 2, false), bookmark(abc, 2, false)), "2..2");
  EXPECT_EQ(glyphs(a, bookmark(abc, 4, false), bookmark(gh, 1, false)), "4..6");  // to the block's end
  EXPECT_EQ(glyphs(b, bookmark(abc, 4, false), bookmark(gh, 1, false)), "0..1");  // from its start
  EXPECT_EQ(glyphs(b, bookmark(abc, 4, false), bookmark(ij, 1, false)), "0..2");  // wholly inside
  EXPECT_EQ(glyphs(b, bookmark(abc, 0, false), bookmark(abc, 2, false)), "none");
  EXPECT_EQ(glyphs(a, bookmark(), bookmark(abc, 2, false)), "none");
}

TEST_F(text_caret, positions_that_name_nothing) {
  element* p = paragraph("", "ab");
  ASSERT_TRUE(p);
  html::node* t = p->children[0];
  html::caret_metrics m;
  for (const bookmark& at : {bookmark(t, html::UNDEFINED_POS, false), bookmark(), bookmark(t, -5, false)}) {
    EXPECT_FALSE(at.is_caret_stop(nullptr));
    bookmark moved = at;
    gool::point none;
    // The move may refuse or find some real place. What it must not do is report success and leave
    // the bookmark in the same node at a negative index.
    EXPECT_FALSE(p->move_caret(nullptr, moved, 1, none) && moved.node == t && moved.index() < 0);
  }
  // Far past the text: no caret stop; the caret is the block's own box.
  bookmark far(t, int32_t(0x7FFFFFF0), true);
  // The offset is only 15 below the largest int32_t, so careless arithmetic on it would overflow.
  EXPECT_FALSE(far.is_caret_stop(nullptr));
  EXPECT_TRUE(html::caret_metrics_of(nullptr, far, m));
  EXPECT_TRUE(m.is_element_box);
  // A text node taken out of its laid-out block: no caret, no move, and the block no longer
  // answers points with it.
  tool::handle<html::node> gone(t);
  // The handle taken above keeps the node alive once it has left the tree. The test runs no layout
  // after the removal, so the questions below meet a block whose content has just changed.
  p->remove_children(0, 1, nullptr);
  bookmark in_gone(gone, 1, false);
  EXPECT_FALSE(in_gone.is_caret_stop(nullptr));
  EXPECT_FALSE(html::caret_metrics_of(nullptr, in_gone, m));
  gool::point none;
  EXPECT_FALSE(p->move_caret(nullptr, in_gone, 1, none));
  EXPECT_NE(p->position_at_point(nullptr, gool::point(5, 5)).node.ptr(), gone.ptr());
}

TEST_F(text_caret, a_megabyte_paragraph) {
  std::string big;
  // 131072 words of 8 characters make 1048576 characters. At 800px a line holds ten words, which
  // gives 13108 lines and a height of 262160px.
  for (int i = 0; i < (1 << 20) / 8; ++i) big += "abcdefg ";
  element* p = paragraph("", big, 800);
  ASSERT_TRUE(p);
  gool::point none;
  // The end and the start of the whole content, across the chunks the parser cut the text into.
  bookmark at(p, 0, false);
  // The text ends with a space, but the last position is after the 'g' before it, since the
  // collapsed space at the end offers no place for the caret.
  ASSERT_TRUE(p->move_caret(nullptr, at, 11, none));
  EXPECT_EQ(at.node->char_at(at), u'g');
  EXPECT_TRUE(at.after);
  element* last = at.node->parent_element();
  ASSERT_TRUE(last && last->is_text_block());
  // The start of the last word, and the last line under a point far below it.
  EXPECT_TRUE(last->move_caret(nullptr, at, 6, none));
  EXPECT_EQ(at.node->char_at(at), u'a');
  // The point is far below the 262160px of text, so the last line answers. Each line starts with a
  // whole word, hence 'a' at x=5.
  bookmark hit = last->position_at_point(nullptr, gool::point(5, 1000000));
  ASSERT_TRUE(hit.valid());
  EXPECT_EQ(hit.node->char_at(hit), u'a');
  EXPECT_TRUE(p->move_caret(nullptr, at, 10, none));
  EXPECT_EQ(at.node->char_at(at), u'a');
  EXPECT_FALSE(at.after);
}

}  // namespace
