// Text layout over the round-number text analysis: content gathering, tabs, intrinsic widths,
// line metrics, bidi run order, wrapping and alignment, floats, and bad input.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "base/utf.h"
#include "fake_text_analysis.h"
#include "layout/floats_ctx.h"
#include "layout/ports/text_analysis.h"
#include "dom/text.h"
#include "layout/text/inline_content.h"
#include "layout/text/line_composition.h"
#include "layout/text/text_block.h"
#include "layout/text/text_flow.h"
#include "layout_test_support.h"

namespace {

using html::tflow::text_flow;
using layout_test::lay_out;

// Shared fixture for tests that look into the flow of one paragraph. The flow belongs to the
// layout of an element in doc, so a pointer from paragraph() is good only until the next call
// replaces the page.
class text_layout : public ::testing::Test {
 protected:
  // Layout needs a text analysis in place, so it is installed before the test body and taken out
  // again in TearDown.
  void SetUp() override { test_support::install_fake_text_analysis(); }
  void TearDown() override { html::tflow::install_text_analysis(nullptr); }

  // Lays out a paragraph of the style and content in a body of the width; answers its flow.
  text_flow* paragraph(const std::string& style, const std::string& content, int width = 300) {
    // The caller's style follows the defaults and wins over them, which is how a row can ask for
    // another font size or width.
    doc = lay_out("<html style='margin:0'><body style='margin:0'><p id=p style='margin:0;font-size:20px;" +
                      style + "'>" + content + "</p></body></html>",
                  width, 600);
    html::element* p = doc["p"];
    // The result is null when the paragraph is missing or is not laid out as a text flow, so
    // callers assert on it before they read from it.
    return p ? tool::type_cast<text_flow>(p->layout.ptr()) : nullptr;
  }
  // The string is built with its length because gathered text can hold a zero character, at which
  // a plain C string would end.
  static std::string text_of(const text_flow& f) {
    tool::string s = tool::u8::from_utf16(f.text());
    return std::string(s.chars(), s.length());
  }
  // The characters of each line, visible glyph runs only, joined by '|'.
  static std::string lines_of(const text_flow& f) {
    // The glyph ids are written out as characters. That works because the fake analysis uses the
    // character code as the glyph id, and only for ASCII text. Spaces that hang at the end of a
    // wrapped line are in no visible run and so do not appear.
    std::string out;
    for (int i = 0; i < f.lines.length(); ++i) {
      if (i) out += '|';
      for (const auto& r : f.glyph_runs)
        if (r.line == i)
          for (int g = r.first_glyph; g < r.first_glyph + r.glyph_count; ++g) out += char(f.glyph_ids[g]);
    }
    return out;
  }
  layout_test::laid_out doc;
};

// The expected text is a std::string and not a C string, since one row expects a zero character in
// the middle.
struct gather_row {
  const char* what;
  const char* style;
  const char* content;
  std::string text;
};

TEST_F(text_layout, gathers_content_with_white_space_and_transform) {
  // In the BR row the break is gathered as one zero character, and the three spaces after it
  // vanish even though the next text is in a new element. In the last row the space inside the
  // span is the only one between the words, so it has to survive the end of the element.
  const gather_row rows[] = {
      {"spaces collapse to one", "", "a   b", "a b"},
      {"capitalize upper-cases word starts; a digit continues the word", "text-transform:capitalize", "x1y z",
       "X1y Z"},
      {"uppercase", "text-transform:uppercase", "ab c", "AB C"},
      {"lowercase", "text-transform:lowercase", "AB C", "ab c"},
      {"CR LF becomes one LF in pre", "white-space:pre", "a\r\nb", "a\nb"},
      {"a lone CR becomes LF in pre", "white-space:pre", "a\rb", "a\nb"},
      {"leading and trailing spaces go under normal", "", "  a b  ", "a b"},
      {"pre keeps spaces", "white-space:pre", " a  b", " a  b"},
      {"spaces after a BR are dropped under normal", "", "a<br>   <span>b</span>", std::string("a\0b", 3)},
      {"an inline element's text joins the flow", "", "a <span>b</span> c", "a b c"},
      {"a space ending an inline element stays", "", "a <span>b </span>c", "a b c"},
  };
  for (const auto& r : rows) {
    text_flow* f = paragraph(r.style, r.content);
    ASSERT_TRUE(f) << r.what;
    EXPECT_EQ(text_of(*f), r.text) << r.what;
  }
}

TEST_F(text_layout, collapsed_space_run_points_at_last_source_space) {
  text_flow* f = paragraph("", "a   b");
  ASSERT_TRUE(f);
  // The three runs are "a", the collapsed space and "b".
  ASSERT_EQ(f->runs.length(), 3);
  EXPECT_EQ(f->runs[1].first_char, 1);
  EXPECT_EQ(f->runs[1].char_count, 1);
  // The source offsets are a=0, spaces 1 to 3 and b=4. Pointing the one kept space at offset 3
  // means that the place after it is 3 + 1 = 4, exactly where "b" starts, so text positions and
  // source positions meet again without a gap.
  EXPECT_EQ(f->runs[1].node_offset, 3);
  EXPECT_EQ(f->runs[2].node_offset, 4);
}

TEST(gathering, preserved_line_feeds_end_segments) {
  const std::u16string src = u"a\r\nb";
  tool::array<char16_t> text;
  std::vector<html::tflow::flow_segment> segs;
  // Called directly, without a document or a layout; the segments are collected in the order they
  // are reported.
  html::tflow::gather_preserved(
      tool::wchars(src.data(), src.size()), nullptr, nullptr, 0, text,
      [&](const html::tflow::flow_segment& s) { segs.push_back(s); }, tool::wchars());
  EXPECT_EQ(std::u16string(text.head(), size_t(text.length())), u"a\nb");
  ASSERT_EQ(segs.size(), 2u);
  // The line feed belongs to the segment it ends, so the first one is "a" plus the feed.
  EXPECT_EQ(segs[0].char_count, 2);
  EXPECT_EQ(segs[1].first_char, 2);
  // The two offsets differ because first_char counts gathered text and node_offset counts the
  // source: the dropped CR moves 'b' from 3 in the source to 2 in the text.
  EXPECT_EQ(segs[1].node_offset, 3);
}

TEST_F(text_layout, pre_line_feed_ends_a_line) {
  text_flow* f = paragraph("white-space:pre", "a\nb");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->lines.length(), 2);
  // An index outside the runs reads as the empty run.
  EXPECT_EQ(f->run(99).glyph_count, 0);
  // run() and line() accept any index, negative or too large, and answer with zero sizes. Indexing
  // the arrays directly gives no such promise.
  EXPECT_EQ(f->line(-1).height, 0);
}

TEST_F(text_layout, backslash_shows_as_the_currency_of_the_language) {
  // The language is set on the root, so the paragraph has to inherit it. The doubled backslash is
  // a single one in the markup.
  doc = lay_out("<html lang=ja><body><p id=p style='font-size:20px'>a\\b</p></body></html>");
  auto* f = tool::type_cast<text_flow>(doc["p"]->layout.ptr());
  ASSERT_TRUE(f);
  // The replacement is made in the gathered text itself, not just in the glyphs drawn for it.
  EXPECT_EQ(f->text[1], char16_t(0xA5));
}

TEST_F(text_layout, tab_reaches_the_next_multiple_of_tab_size) {
  // The expected width is tab-size times the 10px digit width, for a tab at the start of the line.
  struct row {
    const char* style;
    float width;
  } rows[] = {
      {"tab-size:4", 40},   // four zero-digit widths of 10
      {"", 80},             // unset: 8
      {"tab-size:0", 80},   // never a division by zero: the default
      {"tab-size:-3", 80},  // likewise
  };
  for (const auto& r : rows) {
    text_flow* f = paragraph(std::string("white-space:pre;") + r.style, "\tx");
    ASSERT_TRUE(f) << r.style;
    ASSERT_GE(f->line_advances.length(), 2) << r.style;
    // The width is read from line_advances, since a tab's width depends on where on its line it
    // falls.
    EXPECT_FLOAT_EQ(f->line_advances[0], r.width) << r.style;
    // The tab and the 'x' share one glyph run, which starts at the line's edge and not after the
    // tab.
    ASSERT_EQ(f->glyph_runs.length(), 1) << r.style;
    EXPECT_FLOAT_EQ(f->glyph_runs[0].x, 0) << r.style;
  }
  // A tab after two characters moves to column 4.
  text_flow* f = paragraph("white-space:pre;tab-size:4", "ab\tx");
  // "ab" ends at 20 and the tab stops are at multiples of 40, so this tab is only 20 wide instead
  // of a full 40.
  EXPECT_FLOAT_EQ(f->line_advances[2], 20);
}

TEST_F(text_layout, intrinsic_widths) {
  // The minimum is the widest piece that cannot be broken, and the maximum the width without
  // wrapping. "aaa bb" gives 30 and 60. When words may break anywhere, the minimum falls to a
  // single character, 10. Under pre the longest line counts with its trailing spaces: "abcd" and
  // two spaces are 60, and both values agree because nothing wraps. For the two floats the larger
  // margin box is 5 + 40 = 45 and their sum is 75.
  struct row {
    const char* style;
    const char* content;
    int32_t min, max;
  } rows[] = {
      {"", "aaa bb", 30, 60},
      {"word-wrap:break-word", "aaaaaaaa bb", 10, 110},
      {"word-break:break-all", "aaaaaaaa bb", 10, 110},
      {"white-space:pre", "ab\nabcd  ", 60, 60},
      {"white-space:nowrap", "aa bb", 50, 50},
      // Floats count with their margin boxes, side by side in the widest.
      {"",
       "<span style='float:left;width:30px;height:5px'></span>"
       "<span style='float:left;width:40px;margin-left:5px;height:5px'></span>",
       45, 75},
      {"", "<span style='float:right;width:50px;height:5px'></span>aa bb", 50, 100},
  };
  for (const auto& r : rows) {
    // A max-content width depends on the content's intrinsic widths, so layout has to work them
    // out. The flow that is returned is not needed, as both values are read from the layout
    // itself.
    paragraph(std::string("width:max-content;") + r.style, r.content);
    html::element* p = doc["p"];
    EXPECT_EQ(p->layout->min_width, r.min) << r.style << " " << r.content;
    EXPECT_EQ(p->layout->max_width, r.max) << r.style << " " << r.content;
  }
}

TEST_F(text_layout, line_height_shares_out_above_and_below) {
  text_flow* f = paragraph("font-size:13px;line-height:20px", "x");
  ASSERT_TRUE(f);
  ASSERT_EQ(f->lines.length(), 1);
  // Without a line height the 13px text has its baseline at 10 and 3px below it. A line height of
  // 20 adds 7px, of which 3 go above and 4 below, so the baseline moves to 13.
  EXPECT_EQ(f->lines[0].baseline, 13);
  EXPECT_EQ(f->lines[0].height, 20);
  f = paragraph("font-size:13px", "x");
  EXPECT_EQ(f->lines[0].baseline, 10);
  EXPECT_EQ(f->lines[0].height, 13);
  // Zero is a size like any other: the text takes no room (it used to fall back to the default size).
  f = paragraph("font-size:0", "x");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->lines[0].height, 0);
}

TEST(run_order, bidi_levels_are_reordered_visually) {
  // The order lists run indexes as they appear from left to right. Going from the highest level
  // down to 1, each stretch of runs at that level or above is reversed. For 0,1,2,2,1,0 the first
  // pass gives 0,1,3,2,4,5, and the second turns the middle four round to 0,4,2,3,1,5.
  struct row {
    std::vector<int> levels;
    std::vector<int32_t> order;
  } rows[] = {
      {{1, 2, 1}, {2, 1, 0}},
      {{0, 1, 1, 0}, {0, 2, 1, 3}},
      {{0, 1, 2, 2, 1, 0}, {0, 4, 2, 3, 1, 5}},
      {{0, 0}, {0, 1}},
  };
  for (const auto& r : rows) {
    // The flow is made by hand with nothing but bidi levels in its runs, because the reordering is
    // meant to need nothing else. That is why no text analysis is installed here.
    tool::handle<text_flow> f(new text_flow());
    for (int l : r.levels) {
      html::tflow::text_run run;
      run.set_bidi_level(unsigned(l));
      f->runs.push(run);
    }
    std::vector<int32_t> out;
    html::tflow::reorder_runs(*f, 0, int32_t(r.levels.size()), out);
    EXPECT_EQ(out, r.order);
  }
}

TEST_F(text_layout, empty_block_has_one_line) {
  // A block whose only child is an empty text node (as an edited block has).
  text_flow* f = paragraph("", "x");
  ASSERT_TRUE(f);
  html::element* p = doc["p"];
  // The characters are replaced directly in the node, so the flow still holds what it gathered
  // from "x".
  static_cast<html::text*>(p->children[0].ptr())->characters = tool::ustring();
  // The old content has to be dropped before ensure_flow gathers again. The same flow object must
  // be refilled, since f is used further on.
  f->reset();
  ASSERT_EQ(html::text_block::ensure_flow(p, nullptr), f);
  html::tflow::layout_lines(*f, nullptr, p);
  // An empty block still gets one character of text, which gives its single line something to take
  // a height from.
  EXPECT_EQ(f->text.length(), 1);
  ASSERT_EQ(f->lines.length(), 1);
  EXPECT_GT(f->lines[0].height, 0);
}

TEST_F(text_layout, wraps_and_aligns) {
  // A line has room for 8 characters. "aaaa bbbb" needs 90px, so each word gets a line of its own,
  // and the space where the line breaks does not count for alignment: 80 - 40 = 40 free pixels on
  // the right-aligned line and half of that when centred. Under pre-wrap that space stays visible.
  // With break-all, 17 characters fill the lines as 8, 8 and 1. A word of 14 characters that may
  // not be broken sticks out of its line whole.
  struct row {
    const char* style;
    const char* content;
    const char* lines;
    float first_x;  // pen of the first line's first glyph run
  } rows[] = {
      {"", "aaaa bbbb cccc", "aaaa|bbbb|cccc", 0},
      {"text-align:right", "aaaa bbbb cccc", "aaaa|bbbb|cccc", 40},
      {"text-align:center", "aaaa bbbb cccc", "aaaa|bbbb|cccc", 20},
      {"white-space:nowrap", "aaaa bbbb cccc", "aaaa bbbb cccc", 0},
      {"white-space:pre-wrap", "aaaa bbbb", "aaaa |bbbb", 0},
      {"word-wrap:break-word", "aaaaaaaaaaaaaa", "aaaaaaa|aaaaaaa", 0},
      {"word-break:break-all", "aaaa aaaaaaaaaaaa", "aaaa aaa|aaaaaaaa|a", 0},
      {"", "aaaaaaaaaaaaaa b", "aaaaaaaaaaaaaa|b", 0},
      {"text-indent:20px", "aaaa bbbb", "aaaa|bbbb", 20},
  };
  for (const auto& r : rows) {
    text_flow* f = paragraph(std::string("width:80px;") + r.style, r.content);
    ASSERT_TRUE(f) << r.style;
    EXPECT_EQ(lines_of(*f), r.lines) << r.style;
    ASSERT_FALSE(f->glyph_runs.is_empty()) << r.style;
    EXPECT_FLOAT_EQ(f->glyph_runs[0].x, r.first_x) << r.style;
  }
}

TEST_F(text_layout, right_aligned_line_ends_at_the_band_edge) {
  text_flow* f = paragraph("width:100px;text-align:right", "aa bb  ");
  ASSERT_TRUE(f);
  float right = 0;
  // A line can consist of several runs, so its right edge is the largest one. The two trailing
  // spaces must not push the text away from the edge.
  for (const auto& r : f->glyph_runs) right = std::max(right, r.extent(*f).second);
  EXPECT_FLOAT_EQ(right, 100);
}

TEST_F(text_layout, justify_spreads_all_lines_but_the_last) {
  text_flow* f = paragraph("width:100px;text-align:justify", "aa bb cc dd ee ff gg");
  ASSERT_TRUE(f);
  ASSERT_EQ(f->lines.length(), 3);
  // "aa bb cc dd" (110 wide) does not fit; "aa bb cc " takes 80 of 100: the two inner spaces get 10.
  auto line_right = [&](int line) {
    // The sum is taken over line_advances, which hold the widths after justification. The lambda
    // captures f by reference, so after f is assigned again below it measures the new paragraph.
    float right = 0;
    for (const auto& r : f->glyph_runs)
      if (r.line == line)
        right = std::max(
            right, r.x + [&] {
              float w = 0;
              for (int g = r.first_glyph; g < r.first_glyph + r.glyph_count; ++g) w += f->line_advances[g];
              return w;
            }());
    return right;
  };
  EXPECT_FLOAT_EQ(line_right(0), 100);
  EXPECT_FLOAT_EQ(line_right(1), 100);
  // The last line is "gg" alone and keeps its natural width of 20.
  EXPECT_FLOAT_EQ(line_right(2), 20);
  // A gap larger than one em leaves the line as it is.
  f = paragraph("width:100px;text-align:justify", "a aaaaaaaaa");
  // "a aaaaaaaaa" is 110 wide and breaks after the first letter. That leaves 90px free on the
  // first line, which stays 10 wide.
  EXPECT_FLOAT_EQ(line_right(0), 10);
}

TEST_F(text_layout, lines_wrap_around_left_and_right_floats) {
  // The text has the band from 50 to 160 beside both floats. "aaaa bbbb" takes 90 of those 110px,
  // and a third word would need 140.
  doc = lay_out(
      "<html style='margin:0'><body style='margin:0;width:200px'>"
      "<div id=l style='float:left;width:50px;height:30px'></div>"
      "<div id=r style='float:right;width:40px;height:50px'></div>"
      "<p id=p style='margin:0;font-size:20px'>aaaa bbbb cccc dddd eeee ffff</p></body></html>",
      400, 600);
  auto* f = tool::type_cast<text_flow>(doc["p"]->layout.ptr());
  ASSERT_TRUE(f);
  EXPECT_EQ(layout_test::box(doc["l"]), "(0,0) 50x30");
  EXPECT_EQ(layout_test::box(doc["r"]), "(160,0) 40x50");
  // Lines of 20: the first two beside the left float, the third only beside the right one.
  EXPECT_EQ(lines_of(*f), "aaaa bbbb|cccc dddd|eeee ffff");
  EXPECT_FLOAT_EQ(f->glyph_runs[0].x, 50);
  // Stays at -1 until the first run of the third line is met, so later runs of that line cannot
  // overwrite its start.
  float third = -1;
  for (const auto& r : f->glyph_runs)
    if (r.line == 2 && third < 0) third = r.x;
  EXPECT_FLOAT_EQ(third, 0);
}

TEST(floats, context_spans_and_fitting) {
  // The page holds only boxes and no text, so it is laid out without a text analysis. Beside a
  // there are 300 - 100 = 200px, too few for the 250px of c.
  layout_test::laid_out doc = lay_out(
      "<html style='margin:0'><body id=b style='margin:0;width:300px'>"
      "<div id=a style='float:left;width:100px;height:20px'></div>"
      "<div id=c style='float:left;width:250px;height:10px'></div>"
      "<div id=d style='float:left;clear:left;width:10px;height:10px'></div>"
      "<div id=e style='float:left;display:none;width:10px;height:10px'></div></body></html>",
      300, 300);
  EXPECT_EQ(layout_test::box(doc["a"]), "(0,0) 100x20");
  // Narrower room than it needs beside a: just below a's bottom.
  EXPECT_EQ(layout_test::box(doc["c"]), "(0,20) 250x10");
  // clear:left starts below the previous left float.
  EXPECT_EQ(layout_test::box(doc["d"]), "(0,30) 10x10");
  // The context is kept on the layout of the element that floats_root names, so it is looked up
  // from there and not read from the body directly.
  html::element* root = html::floats_root(nullptr, doc["b"]);
  auto* ctx = static_cast<html::floats_context*>(root->layout->floats.ptr());
  ASSERT_TRUE(ctx);
  // Three and not four, because e is not displayed and takes no part.
  EXPECT_EQ(ctx->left_floats.length(), 3);
  html::floats_context::span s = ctx->available_span(nullptr, 5, 5, nullptr);
  // The span's left value is the first free pixel beside a, and right is the edge of the content
  // area, so 300 - 100 gives the room that is left.
  EXPECT_EQ(s.left, 100);
  EXPECT_EQ(s.right, 300);
  s = ctx->available_span(nullptr, 45, 45, nullptr);
  EXPECT_EQ(s.left, 0);
  // The bottom is the last row a float covers, not the first free one: d starts at 30, is 10 high
  // and ends on row 39.
  EXPECT_EQ(ctx->bottom(nullptr), 39);
  html::floats_context empty;
  EXPECT_EQ(empty.bottom(nullptr), 0);
}

// Many floats of mixed sizes fill rows; each goes where the floats placed before it leave room,
// never left of an earlier left float beside it nor above an earlier float.
TEST(floats, many_floats_fill_rows) {
  std::string body = "<html style='margin:0'><body id=b style='margin:0;width:200px'>";
  for (int i = 0; i < 300; ++i) {
    std::string id = "f" + std::to_string(i);
    // The test for every fiftieth float comes first because 49, 99 and so on are odd and would
    // otherwise become left floats. The other floats alternate between heights of 30 and 20, which
    // makes the rows ragged.
    body += i % 50 == 49 ? "<div id=" + id + " style='float:right;width:30px;height:10px'></div>"
            : i % 2      ? "<div id=" + id + " style='float:left;width:50px;height:20px'></div>"
                         : "<div id=" + id + " style='float:left;width:50px;height:30px'></div>";
  }
  layout_test::laid_out doc = lay_out(body + "</body></html>", 200, 600);
  // f0 to f3 fill the first 200px. At y=20 there is a gap under f1, but f2 to the right of it
  // reaches down to 30, so f4 goes under f3 at 150. It ends at 50 against the right edge, which
  // leaves f5 no place before y=50. From f5 on, four floats make a row 30 high, so f49 starts the
  // twelfth row, at 50 + 11 * 30 = 380.
  struct row {
    const char* id;
    const char* box;
  } rows[] = {
      {"f0", "(0,0) 50x30"},
      {"f1", "(50,0) 50x20"},
      {"f3", "(150,0) 50x20"},
      // Not left of an earlier float, nor above one: beside the taller ones, then below them.
      {"f4", "(150,20) 50x30"},
      {"f5", "(0,50) 50x20"},
      {"f6", "(50,50) 50x30"},
      {"f7", "(100,50) 50x20"},
      {"f49", "(170,380) 30x10"},
      {"f299", "(170,2280) 30x10"},
  };
  for (const row& r : rows) EXPECT_EQ(layout_test::box(doc[r.id]), r.box) << r.id;
}

TEST_F(text_layout, bad_input_gives_bounded_results) {
  // The rows below keep pointers into this string, so it has to live as long as they do.
  std::string long_word(5000, 'w');
  // The values aim at arithmetic that could overflow, at negative widths, at a word of 50000px in
  // a 100px block, and at surrogate halves encoded on their own, which are not valid UTF-8.
  const char* rows[][2] = {
      {"letter-spacing:100000000px", "ab cd ef"},
      {"letter-spacing:-100000000px", "ab cd ef"},
      {"", long_word.c_str()},
      {"word-wrap:break-word", long_word.c_str()},
      {"white-space:pre;tab-size:0", "\t\t\ta\tb"},
      {"", "\xED\xA0\x80 lone \xED\xB0\x80"},
  };
  for (const auto& r : rows) {
    text_flow* f = paragraph(std::string("width:100px;") + r[0], r[1]);
    ASSERT_TRUE(f) << r[0];
    EXPECT_FALSE(f->lines.is_empty()) << r[0];
    // No exact layout is demanded here, only that there are lines and that no height turns
    // negative.
    for (const auto& l : f->lines) EXPECT_GE(l.height, 0) << r[0];
    EXPECT_GE(doc["p"]->layout->min_height, 0) << r[0];
  }
}

}  // namespace

namespace {

TEST(inline_boxes, placed_by_vertical_align) {
  test_support::install_fake_text_analysis();
  // The text before the box, "a" and a space, is 20 wide. The line is 20 high with its baseline at
  // 15, so a 10px box standing on the baseline has its top at 5. For the middle, half the x-height
  // puts the centre 5 above the baseline, at 10, and the top again at 5. The box fits into the
  // line in every row, so the line height does not grow.
  struct row {
    const char* align;
    const char* box;
    int32_t line_height;
  } rows[] = {
      {"baseline", "(20,5) 10x10", 20},  // its bottom on the baseline (ascent 15)
      {"top", "(20,0) 10x10", 20},         {"middle", "(20,5) 10x10", 20}, {"bottom", "(20,10) 10x10", 20},
      {"text-middle", "(20,5) 10x10", 20},  // middle half the x-height (10) above the baseline
  };
  for (const auto& r : rows) {
    auto doc = lay_out(std::string("<html style='margin:0'><body style='margin:0'><p id=p "
                                   "style='margin:0;font-size:20px'>a <span id=s style='display:inline-block;"
                                   "width:10px;height:10px;vertical-align:") +
                       r.align + "'></span> b</p></body></html>");
    auto* f = tool::type_cast<text_flow>(doc["p"]->layout.ptr());
    ASSERT_TRUE(f) << r.align;
    ASSERT_EQ(f->lines.length(), 1) << r.align;
    EXPECT_EQ(f->lines[0].height, r.line_height) << r.align;
    EXPECT_EQ(layout_test::box(doc["s"]), r.box) << r.align;
  }
  html::tflow::install_text_analysis(nullptr);
}

}  // namespace

namespace {

TEST(inline_boxes, an_inline_table_sits_on_its_first_row_baseline) {
  test_support::install_fake_text_analysis();
  // Border spacing and padding are zero, so the first cell's text starts at the very top of the
  // table and its baseline is 15 below that edge.
  auto doc = lay_out(
      "<html style='margin:0'><body style='margin:0'><div id=p style='font-size:20px'>a <table id=t "
      "style='display:inline-table;border-spacing:0;padding:0'><tr><td style='padding:0'>b</td></tr>"
      "<tr><td style='padding:0'>c</td></tr></table> d</div></body></html>");
  auto* f = tool::type_cast<text_flow>(doc["p"]->layout.ptr());
  ASSERT_TRUE(f);
  ASSERT_EQ(f->lines.length(), 1);
  // Its first row's text shares the line's baseline; the second row hangs below.
  EXPECT_EQ(layout_test::box(doc["t"]).substr(0, 6), "(20,0)");
  EXPECT_EQ(f->lines[0].baseline, 15);
  html::tflow::install_text_analysis(nullptr);
}

TEST(inline_boxes, text_between_blocks_is_aligned_and_indented_as_its_container_says) {
  test_support::install_fake_text_analysis();
  // Each container mixes loose text with a block child, so the text before and after the block is
  // laid out apart from it. The boxes are aligned to the top, so their y is the top of their line.
  // In the last row that is a 20px line plus the 5px block, 25, and x is 0 because the indent was
  // used up by the first line of the container.
  struct row {
    const char* what;
    const char* markup;
    const char* box;
  } rows[] = {
      {"aligned right", "<div style='text-align:right'>x<span id=c style='display:inline-block;width:10px;height:10px;vertical-align:top'></span><div></div>y</div>", "(290,0) 10x10"},
      {"the first line indented", "<div style='text-indent:20px'><span id=c style='display:inline-block;width:10px;height:10px;vertical-align:top'></span>x<div></div>y</div>",
       "(20,0) 10x10"},
      {"the text after a block not indented",
       "<div style='text-indent:20px;line-height:20px'>x<div style='height:5px'></div><span id=c style='display:inline-block;width:10px;height:10px;vertical-align:top'></span>y</div>",
       "(0,25) 10x10"},
  };
  for (const auto& r : rows) {
    auto doc = lay_out(std::string("<html style='margin:0'><body style='margin:0'>") + r.markup + "</body></html>",
                       300, 300);
    EXPECT_EQ(layout_test::box(doc["c"]), r.box) << r.what;
  }
  html::tflow::install_text_analysis(nullptr);
}

TEST(inline_boxes, flexible_box_takes_the_free_space_of_its_line) {
  test_support::install_fake_text_analysis();
  // "aa " and " bb" take 30 each of the 200px, which leaves 140. A flexible width alone gets all
  // of it. Together with a flexible margin it is shared equally, 70 for the margin and 70 for the
  // box, so the box starts at 30 + 70 = 100. Beside a fixed width of 20 the margin gets the other
  // 120, and the box starts at 150.
  struct row {
    const char* box_style;
    const char* box;
  } rows[] = {
      {"width:*", "(30,5) 140x10"},
      {"width:*;margin-left:*", "(100,5) 70x10"},
      {"width:20px;margin-left:*", "(150,5) 20x10"},
  };
  for (const auto& r : rows) {
    auto doc = lay_out(std::string("<html style='margin:0'><body style='margin:0'><p id=p "
                                   "style='margin:0;width:200px;font-size:20px'>aa <span id=s "
                                   "style='display:inline-block;height:10px;") +
                       r.box_style + "'></span> bb</p></body></html>");
    EXPECT_EQ(layout_test::box(doc["s"]), r.box) << r.box_style;
  }
  html::tflow::install_text_analysis(nullptr);
}

}  // namespace

namespace {

TEST(inline_floats, placed_at_once_or_below_the_line) {
  test_support::install_fake_text_analysis();
  // In the last row the four words and their spaces come to 200px, the full width, so the 50px
  // float has no room beside them. It goes to y=20, under the first line, and that line still
  // starts at 0 because the float does not reach up to it.
  struct row {
    const char* what;
    const char* content;
    const char* box;
    float first_x;
  } rows[] = {
      {"a float first on the line is placed at once and the line starts beside it",
       "<span id=f style='float:left;width:30px;height:10px'></span>aaaa bbbb", "(0,0) 30x10", 30},
      {"a right float at once narrows the band from the right",
       "<span id=f style='float:right;width:30px;height:10px'></span>aaaa bbbb", "(170,0) 30x10", 0},
      {"a float that no longer fits goes below the line",
       "aaaa bbbb cccc dddd <span id=f "
       "style='float:left;width:50px;height:10px'></span>ee",
       "(0,20) 50x10", 0},
  };
  for (const auto& r : rows) {
    auto doc = lay_out(std::string("<html style='margin:0'><body style='margin:0'><p id=p "
                                   "style='margin:0;width:200px;font-size:20px'>") +
                       r.content + "</p></body></html>");
    auto* f = tool::type_cast<text_flow>(doc["p"]->layout.ptr());
    ASSERT_TRUE(f) << r.what;
    EXPECT_EQ(layout_test::box(doc["f"]), r.box) << r.what;
    ASSERT_FALSE(f->glyph_runs.is_empty()) << r.what;
    EXPECT_FLOAT_EQ(f->glyph_runs[0].x, r.first_x) << r.what;
  }
  html::tflow::install_text_analysis(nullptr);
}

}  // namespace

namespace {

TEST(glyph_runs, extent_and_truncation) {
  tool::handle<text_flow> f(new text_flow());
  // Three glyphs of 10px are all a run needs for this, so the flow is filled by hand and no text
  // is analysed.
  for (float a : {10.f, 10.f, 10.f}) f->advances.push(a);
  // The pen is at the left edge for an even level and at the right edge for an odd one, so x=100
  // and x=130 describe the same 30px. Left to right with a limit of 115, the first glyph ends at
  // 110 and fits, while the second would end at 120. Right to left, the first ends at 120 and the
  // second would pass the limit at 110. With keep_one a glyph stays even when none fits.
  struct row {
    float x;
    uint8_t level;
    float limit;
    bool keep_one;
    int count;
    float pen;
  } rows[] = {
      {100, 0, 115, false, 1, 110}, {100, 0, 105, false, 0, 100}, {100, 0, 105, true, 1, 110},
      {100, 0, 200, false, 3, 130}, {130, 1, 115, false, 1, 120}, {130, 1, 50, false, 3, 100},
  };
  for (const auto& r : rows) {
    html::tflow::glyph_run g;
    g.x = r.x;
    g.bidi_level = r.level;
    g.glyph_count = 3;
    // The extent is taken before the truncation, because truncate_at lowers the run's glyph_count.
    auto [x0, x1] = g.extent(*f);
    EXPECT_FLOAT_EQ(x0, 100);
    EXPECT_FLOAT_EQ(x1, 130);
    // The returned value is where the pen stands after the glyphs that were kept: the new right
    // edge at level 0 and the new left edge at level 1.
    EXPECT_FLOAT_EQ(g.truncate_at(*f, r.limit, r.keep_one), r.pen) << r.x << " " << r.limit;
    EXPECT_EQ(g.glyph_count, r.count) << r.x << " " << r.limit;
  }
}

}  // namespace
