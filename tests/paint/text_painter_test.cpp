// Text runs on the recording surface, with the layout fakes' round-number text analysis (one glyph
// per character, advances of half the font size) and a glyph painter that logs what it is asked.
#include <gtest/gtest.h>
#include "paint/ports/glyph_painter.h"
#include "layout/layout_style.h"
#include "paint/list_marker_painter.h"
#include "paint/text_painter.h"
#include "paint_test_support.h"
#include "support/fake_text_analysis.h"

namespace {

// Glyph calls go into the same log as the fills and lines of the recording surface, so the
// expected strings also fix the order between text, backgrounds and decorations.
class logging_glyph_painter : public html::glyph_painter {
 public:
  void draw_glyphs(gool::graphics* g, const html::glyph_span& s, gool::pointf at, gool::argb c) override {
    // The cast is unchecked: a test that installs this painter must paint onto a
    // recording_graphics and no other surface.
    static_cast<test_support::recording_graphics*>(g)->log.push_back(
        test_support::fmt("glyphs(%u,%g,%g,%08x)", s.count, at.x, at.y, c.value()));
  }
};

class text_painting : public ::testing::Test {
 protected:
  // Both fakes have to be in place before any markup is laid out or painted, because the tests
  // count on their 10-pixel advances and on the logged glyph runs.
  void SetUp() override {
    test_support::install_fake_text_analysis();
    html::install_glyph_painter(&painter_);
  }
  // The installed pointer refers to a member of the fixture, so it is withdrawn here, before the
  // fixture is destroyed.
  void TearDown() override { html::install_glyph_painter(nullptr); }
  logging_glyph_painter painter_;
};

struct text_row {
  const char* what;
  const char* markup;
  // The complete log, with a newline after each entry. An extra, missing or reordered drawing call
  // fails the row, not just a wrong coordinate.
  const char* expected;
};

class text_rows : public text_painting, public ::testing::WithParamInterface<text_row> {};

// In the decoration rows the baseline lies at y 15 and a bar is 2 pixels thick, so the underline
// spans y 17 to 19. Two characters make it 20 pixels wide.
TEST_P(text_rows, paint_as_expected) {
  const text_row& r = GetParam();
  EXPECT_EQ(paint_test::paint(r.markup).log, r.expected) << r.what;
}

// Font size 20: advances 10, ascent 15, descent 5 (10/13 and 3/13 rounded); decorations ceil(20/15) = 2
// thick.
INSTANTIATE_TEST_SUITE_P(
    rows, text_rows,
    ::testing::Values(
        text_row{"plain text: one glyph run on the line's baseline in the text colour",
            "<div style='font-size:20px;color:#102030'>abc</div>", "glyphs(3,0,15,ff102030)\n"},
        text_row{"underline, line-through and overline in that order",
            "<div style='font-size:20px;color:#000;text-decoration:underline line-through overline'>ab</div>",
            "glyphs(2,0,15,ff000000)\nfill_rect_color(ff000000,0,17,20,19)\n"
            "fill_rect_color(ff000000,0,10,20,12)\nfill_rect_color(ff000000,0,0,20,2)\n"},
        text_row{"double draws one bar; a decoration colour replaces the text colour",
            "<div style='font-size:20px;text-decoration:underline;text-decoration-style:double;"
            "text-decoration-color:#f00'>ab</div>",
            "glyphs(2,0,15,ff000000)\nfill_rect_color(ffff0000,0,17,20,19)\n"},
        text_row{"dotted: dash n, period 2n",
            "<div style='font-size:20px;text-decoration:underline;text-decoration-style:dotted'>ab</div>",
            "glyphs(2,0,15,ff000000)\nhline(0,17,20,19,ff000000,2,4)\n"},
        text_row{"dashed: dash 2n, period 4n",
            "<div style='font-size:20px;text-decoration:underline;text-decoration-style:dashed'>ab</div>",
            "glyphs(2,0,15,ff000000)\nhline(0,17,20,19,ff000000,4,8)\n"},
        text_row{"an inline element's background lies behind its run",
            "<div style='font-size:20px'>a<span style='background-color:#ff0'>bc</span></div>",
            "glyphs(1,0,15,ff000000)\nfill_rect_color(ffffff00,10,0,30,20)\nglyphs(2,10,15,ff000000)\n"},
        text_row{"an inline element's background lies behind the runs of the inline elements inside it",
            "<div style='font-size:20px'>a<span style='background-color:#ff0'>b<em>c<b>d</b></em></span></div>",
            "glyphs(1,0,15,ff000000)\nfill_rect_color(ffffff00,10,0,20,20)\nglyphs(1,10,15,ff000000)\n"
            "fill_rect_color(ffffff00,20,0,30,20)\nglyphs(1,20,15,ff000000)\n"
            "fill_rect_color(ffffff00,30,0,40,20)\nglyphs(1,30,15,ff000000)\n"},
        text_row{"the text of a hidden inline element keeps its room but is not drawn, nor its background",
            "<div style='font-size:20px'>a<span style='visibility:hidden;background-color:#ff0'>b<span>c</span>"
            "</span>d</div>",
            "glyphs(1,0,15,ff000000)\nglyphs(1,30,15,ff000000)\n"},
        text_row{"text that fits gets no ellipsis",
            "<div "
            "style='width:100px;font-size:20px;overflow:hidden;text-overflow:ellipsis;white-space:nowrap'>"
            "abc</div>",
            "glyphs(3,0,15,ff000000)\n"},
        text_row{"text that overflows is cut at a glyph and ends with the ellipsis",
            "<div "
            "style='width:60px;font-size:20px;overflow:hidden;text-overflow:ellipsis;white-space:nowrap'>"
            "abcdefghij</div>",
            "glyphs(4,0,15,ff000000)\nglyphs(1,40,15,ff000000)\n"},
        text_row{"a single long word keeps at least one glyph",
            "<div "
            "style='width:12px;font-size:20px;overflow:hidden;text-overflow:ellipsis;white-space:nowrap'>"
            "abcdefghij</div>",
            "glyphs(1,0,15,ff000000)\nglyphs(1,10,15,ff000000)\n"}));

}  // namespace

namespace {

// A selection inside a run: the head in the text colour, the middle over the selection background
// in the selection colour, the tail; an alpha-0 selection colour keeps the text colour.
TEST_F(text_painting, selection_splits_the_run) {
  // The handle keeps the tree alive while the raw element and flow pointers taken from it below
  // are in use.
  tool::handle<html::element> root = paint_test::lay_out("<div id=t style='font-size:20px'>abcdef</div>");
  html::element* t = root->find_by_id(u"t", true, false);
  // The lines are painted straight from the element's text flow, so the div must have been laid
  // out as one. The assertion after the cast stops the test before a null flow is dereferenced.
  auto* flow = tool::type_cast<html::tflow::text_flow>(t->layout.ptr());
  ASSERT_TRUE(flow);
  struct {
    gool::argb text;
    const char* expected;
  } cases[] = {
      {gool::argb(255, 255, 255),
       "glyphs(2,0,15,ff000000)\nfill_rect_color(ff3366cc,20,0,50,20)\nglyphs(3,20,15,ffffffff)\n"
       "glyphs(1,50,15,ff000000)\n"},
      {gool::argb(255, 255, 255, 0),
       "glyphs(2,0,15,ff000000)\nfill_rect_color(ff3366cc,20,0,50,20)\nglyphs(3,20,15,ff000000)\n"
       "glyphs(1,50,15,ff000000)\n"},
  };
  // Each case gets new marks and a new surface, so its log starts empty and holds one painting
  // only.
  for (const auto& c : cases) {
    html::selection_marks marks;
    marks.background = gool::argb(0x33, 0x66, 0xcc);
    marks.text = c.text;
    // The end is exclusive: 2 to 5 selects "cde". At 10 pixels per character the background covers
    // x 20 to 50, the head "ab" is drawn at 0 and the tail "f" at 50.
    marks.start = 2, marks.end = 5;
    tool::handle<test_support::recording_graphics> g(new test_support::recording_graphics());
    // Called directly instead of through the page painting helper, as this is where the selection
    // marks are passed in. With the origin at 0,0 the logged coordinates are those of the block.
    html::paint_text_lines(nullptr, t, *flow, g, gool::point(0, 0), &marks);
    std::string log;
    for (const std::string& line : g->log) log += line + "\n";
    EXPECT_EQ(log, c.expected);
  }
}

}  // namespace

namespace {

// Markers of list items: shapes centred in the gap beside the item on the first line, texts in the
// line's font ending half a baseline before the item.
class styled_text_rows : public text_painting, public ::testing::WithParamInterface<text_row> {};

// Shared by the marker rows and the ellipsis rows below. In the path row, "ab/cdefgh/ij" needs 120
// pixels but has 60. The last part "/ij" takes x 30 to 60, and what is left in front of it holds
// one glyph at 0 and the ellipsis at 10.
TEST_P(styled_text_rows, paint_as_expected) {
  const text_row& r = GetParam();
  EXPECT_EQ(paint_test::paint_styled(r.markup).log, r.expected) << r.what;
}

// The item's text starts at x 40, and a text marker ends 7.5 before it, half the baseline of 15.
// "5." is 20 wide and starts at 12.5, while "10." is 30 wide and starts at 2.5. A disc's radius is
// a quarter of the font size. The circle at size 16 has 4 less half the stroke, so 3.5. The
// square's side is a third of the font size, and it shares the disc's vertical centre of 10.5.
INSTANTIATE_TEST_SUITE_P(
    markers, styled_text_rows,
    ::testing::Values(text_row{"a disc in the left padding of the list",
                          "<div style='padding-left:40px;font-size:20px'><div "
                          "style='display:list-item;list-style-type:disc'>"
                          "a</div></div>",
                          "set_fill_color(ff000000)\nellipse(17.5,10.5;5,5;01)\nglyphs(1,40,15,ff000000)\n"},
                      text_row{"a circle is stroked one pixel wide half a pixel in",
                          "<div style='padding-left:40px;font-size:16px'><div "
                          "style='display:list-item;list-style-type:circle'>"
                          "a</div></div>",
                          "set_stroke_color(ff000000)\nset_stroke_width(1)\nellipse(18,8.5;3.5,3.5;10)"
                          "\nglyphs(1,40,12,ff000000)\n"},
                      text_row{"a square inside the content box",
                          "<div style='font-size:20px'><div style='display:list-item;list-style-type:square;"
                          "list-style-position:inside'>a</div></div>",
                          "set_fill_color(ff000000)\nrectangle(-3.33333,7.16667;6.66667,6.66667;01)\nglyphs("
                          "1,0,15,ff000000)\n"},
                      text_row{"decimal items count on from the list's start",
                          "<div start=5 style='padding-left:40px;font-size:20px'>"
                          "<div style='display:list-item;list-style-type:decimal'>a</div>"
                          "<div style='display:list-item;list-style-type:decimal'>b</div></div>",
                          "glyphs(2,12.5,15,ff000000)\nglyphs(1,40,15,ff000000)\nglyphs(2,12.5,35,ff000000)"
                          "\nglyphs(1,40,35,ff000000)\n"},
                      text_row{"a value attribute restarts the count",
                          "<div style='padding-left:40px;font-size:20px'>"
                          "<div value=10 style='display:list-item;list-style-type:decimal'>a</div>"
                          "<div style='display:list-item;list-style-type:decimal'>b</div></div>",
                          "glyphs(3,2.5,15,ff000000)\nglyphs(1,40,15,ff000000)\nglyphs(3,2.5,35,ff000000)"
                          "\nglyphs(1,40,35,ff000000)\n"},
                      text_row{"list-style-type none paints no marker",
                          "<div style='padding-left:40px;font-size:20px'><div "
                          "style='display:list-item;list-style-type:none'>"
                          "a</div></div>",
                          "glyphs(1,40,15,ff000000)\n"}));

// Overflowing text of other directions and of paths.
INSTANTIATE_TEST_SUITE_P(
    ellipses, styled_text_rows,
    ::testing::Values(
        text_row{"a path keeps its last part at the right edge and cuts the part before",
            "<div style='width:60px;font-size:20px;overflow:hidden;text-overflow:path-ellipsis;"
            "white-space:nowrap'>ab/cdefgh/ij</div>",
            "glyphs(1,0,15,ff000000)\nglyphs(1,10,15,ff000000)\nglyphs(3,30,15,ff000000)\n"},
        text_row{"a path ellipsis without a separator falls back to the end ellipsis",
            "<div style='width:60px;font-size:20px;overflow:hidden;text-overflow:path-ellipsis;"
            "white-space:nowrap'>abcdefghij</div>",
            "glyphs(4,0,15,ff000000)\nglyphs(1,40,15,ff000000)\n"},
        text_row{"a right-to-left block keeps the runs at the right and cuts at the left",
            "<div style='width:60px;font-size:20px;overflow:hidden;text-overflow:ellipsis;white-space:nowrap;"
            "direction:rtl'>abcdefghij</div>",
            "glyphs(4,60,15,ff000000)\nglyphs(1,10,15,ff000000)\n"}));

// The numbers behind the marker texts: the list's start, counted on through the run of items of
// one marker type (an item of another type starts the count again), a value added to the start.
TEST_F(text_painting, list_item_numbers) {
  // The square item in the middle is there to break the run of decimal items, so the count has to
  // start again both at it and at the decimal item after it.
  paint_test::painted p = paint_test::paint_styled(
      "<div start=5><div id=a style='display:list-item;list-style-type:decimal'>a</div>"
      "<div id=b style='display:list-item;list-style-type:decimal'>b</div>"
      "<div id=c style='display:list-item;list-style-type:square'>c</div>"
      "<div id=d style='display:list-item;list-style-type:decimal'>d</div>"
      "<div id=e value=20 style='display:list-item;list-style-type:decimal'>e</div>"
      "<div id=f style='display:list-item;list-style-type:decimal'>f</div></div>");
  struct text_row {
    const char* id;
    // A value counts from the list's start, with the start itself standing for value 1: start 5
    // and value 20 give 5 + 20 - 1 = 24, and the next item goes on to 25. The item before it, d,
    // is back at 5 because its predecessor has another marker type.
    int32_t n;
  } rows[] = {{"a", 5}, {"b", 6}, {"c", 5}, {"d", 5}, {"e", 24}, {"f", 25}};
  for (const text_row& r : rows) {
    // The painted result is kept in a variable for the whole test, since the elements are looked
    // up through it by id.
    html::element* e = p[r.id];
    ASSERT_TRUE(e) << r.id;
    // The marker type is read from the element's own resolved style, because the count depends on
    // which neighbours share that type.
    EXPECT_EQ(html::list_item_number(e, html::style_of(nullptr, e).list_style_type, nullptr), r.n) << r.id;
  }
}

// No layout or painter is involved, so this needs no fixture. The rows show that a type can be a
// small code or a character: 0x2013 yields that character whatever the number, without a full
// stop. Type 9 gives the bare number, a negative decimal keeps its sign, and type 0 gives an empty
// text, not a lone full stop.
TEST(list_markers, texts) {
  struct text_row {
    int32_t type, n;
    const char16_t* text;
  } rows[] = {
      {4, 3, u"3."}, {5, 4, u"iv."},  {6, 9, u"IX."},         {7, 1, u"a."}, {8, 2, u"B."},
      {9, 5, u"5"},  {4, -2, u"-2."}, {0x2013, 1, u"\u2013"}, {0, 1, u""},
  };
  // The failure message carries the type only, so type 4, which occurs twice, has to be told apart
  // by the texts printed.
  for (const text_row& r : rows) EXPECT_EQ(html::list_marker_text(r.type, r.n), std::u16string(r.text)) << r.type;
}

}  // namespace
