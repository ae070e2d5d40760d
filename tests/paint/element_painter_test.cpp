// The painting pipeline over laid-out fixtures, read back from the recording surface: what each
// layer paints, in which order, with which layers, clips and transforms.
#include <gtest/gtest.h>
#include "paint/element_painter.h"
#include "paint_test_support.h"

namespace {

// Checks the painter through the text of the calls it makes: markup is laid out, drawn on a
// surface that records its calls, and the recorded lines are compared. The row table runs through
// the parameterised pipeline test, which compares the full log, so order and stray calls count.
// The culling tests lay out their markup and clip the surface themselves before element_draw, then
// keep just the solid fills. The second of them also renders a page to pixels, where the viewport
// takes the place of the clip. Logged rectangles are left, top, right, bottom, before the
// element's own transform.
struct row {
  const char* what;
  const char* markup;
  const char* expected;  // the whole drawing log
};

// Holds no state of its own: the row comes from GetParam, and googletest runs the body below once
// for each entry of the table.
class pipeline : public ::testing::TestWithParam<row> {};

// Comparing the log as one string fixes the number, order and arguments of the calls together. An
// empty expected text is a real check too, as a single logged call makes it fail.
TEST_P(pipeline, paints_as_expected) {
  const row& r = GetParam();
  EXPECT_EQ(paint_test::paint(r.markup).log, r.expected) << r.what;
}

// The rectangles follow from the box model: 20 by 10 with 2 pixels of padding ends at 24,14, and a
// block without a width fills the 200-pixel page. The outline strips start at 0 - 1 - 2 = -3 and
// end at 20 + 3 = 23; they come after pop_layer, so the opacity has to sit in their own alpha, 7f.
// With the -30 margin the next box starts at 15 - 30 = -15. The overflow row logs the child down
// to 31 although its parent's content ends at 11: the log does not cut rectangles to the clip.
INSTANTIATE_TEST_SUITE_P(
    rows, pipeline,
    ::testing::Values(
        row{"a coloured box fills its border box",
            "<div style='width:20px;height:10px;padding:2px;background-color:#f00'></div>",
            "fill_rect_color(ffff0000,0,0,24,14)\n"},
        row{"a fully transparent background paints nothing",
            "<div style='width:20px;height:10px;background-color:transparent'></div>", ""},
        row{"opacity 0 and display none draw nothing, outline included",
            "<div style='width:20px;height:10px;background-color:red;opacity:0;outline:2px solid blue'></div>"
            "<div style='width:20px;height:10px;background-color:red;display:none;outline:2px solid "
            "blue'></div>",
            ""},
        row{"half opacity opens one layer around the element",
            "<div style='width:20px;height:10px;background-color:#00f;opacity:0.5'></div>",
            "push_layer_rect(0,0,20,10,128,none)\nfill_rect_color(ff0000ff,0,0,20,10)\npop_layer\n"},
        row{"a dashed 2-pixel left side: dashes of 6 every 10",
            "<div style='width:20px;height:10px;border-left:2px dashed;border-color:#0f0'></div>",
            "vline(0,0,2,10,ff00ff00,6,10)\n"},
        row{"a dotted top side: dashes of w every 2w; sides without colour take the text colour",
            "<div style='width:20px;height:10px;border-top:3px dotted;color:#123456'></div>",
            "hline(0,0,20,3,ff123456,3,6)\n"},
        row{"left and right give way to the top and bottom sides; double paints solid",
            "<div style='width:20px;height:10px;border:2px double;border-color:#f00 #0f0 #00f #000'></div>",
            "fill_rect_color(ff000000,0,2,2,12)\nfill_rect_color(ff00ff00,22,2,24,12)\n"
            "fill_rect_color(ffff0000,0,0,24,2)\nfill_rect_color(ff0000ff,0,12,24,14)\n"},
        row{"a missing top side lets the left side run the full height",
            "<div style='width:20px;height:10px;border-left:2px solid;border-bottom:1px "
            "solid;color:#f00'></div>",
            "fill_rect_color(ffff0000,0,0,2,10)\nfill_rect_color(ffff0000,0,10,22,11)\n"},
        row{"rounded borders are one ring in the first side colour",
            "<div style='width:20px;height:10px;border:2px solid;border-radius:4px;"
            "border-left-color:#f00;border-top-color:#00f'></div>",
            "fill_path_color(ffff0000)\n"},
        row{"a rounded background fills its path without a layer",
            "<div style='width:20px;height:10px;border-radius:4px;background-color:#f00'></div>",
            "set_fill_color(ffff0000)\ndraw_path(01)\n"},
        row{"a scale(0) element draws nothing",
            "<div style='width:20px;height:10px;background-color:#f00;transform:scale(0)'></div>", ""},
        row{"a transformed element draws under its matrix",
            "<div style='width:20px;height:10px;background-color:#f00;transform:translate(5px,6px)'></div>",
            "fill_rect_color(ffff0000,0,0,20,10)\n"},
        row{"an element that clips its overflow draws its border after its children",
            "<div style='width:20px;height:10px;overflow:hidden;border:1px solid;color:#00f'>"
            "<div style='height:30px;background-color:#0f0'></div></div>",
            "fill_rect_color(ff00ff00,1,1,21,31)\nfill_rect_color(ff0000ff,0,1,1,11)\n"
            "fill_rect_color(ff0000ff,21,1,22,11)\nfill_rect_color(ff0000ff,0,0,22,1)\n"
            "fill_rect_color(ff0000ff,0,11,22,12)\n"},
        row{"an outline under 1 pixel paints nothing",
            "<div style='width:20px;height:10px;outline:0.4px solid red'></div>", ""},
        row{"square outline strips overlap in the corners; opacity halves their alpha",
            "<div style='width:20px;height:10px;outline:2px solid "
            "#ff0000;outline-offset:1px;opacity:0.5'></div>",
            "push_layer_rect(0,0,20,10,128,none)\npop_layer\n"
            "fill_rect_color(7fff0000,-3,-3,-1,13)\nfill_rect_color(7fff0000,21,-3,23,13)\n"
            "fill_rect_color(7fff0000,-3,-3,23,-1)\nfill_rect_color(7fff0000,-3,11,23,13)\n"},
        row{"a negative z-index child paints under its parent's background",
            "<div style='position:relative;z-index:0;width:20px;height:10px;background-color:#00f'>"
            "<div "
            "style='position:absolute;left:0;top:0;width:5px;height:5px;z-index:-1;background-color:#f00'></"
            "div>"
            "<div "
            "style='position:absolute;left:0;top:0;width:5px;height:5px;z-index:1;background-color:#0f0'></"
            "div>"
            "</div>",
            "fill_rect_color(ffff0000,0,0,5,5)\nfill_rect_color(ff0000ff,0,0,20,10)\n"
            "fill_rect_color(ff00ff00,0,0,5,5)\n"},
        row{"a z-indexed box under static ancestors paints with the document",
            "<div style='height:10px'></div><div style='position:absolute;left:3px;top:4px;width:5px;"
            "height:5px;z-index:1;background-color:#0f0'></div>",
            "fill_rect_color(ff00ff00,3,4,8,9)\n"},
        row{"a z-indexed box moves with its relatively shifted container",
            "<div style='position:relative;left:10px;height:10px'><div style='position:absolute;left:0;"
            "top:0;width:5px;height:5px;z-index:1;background-color:#0f0'></div></div>",
            "fill_rect_color(ff00ff00,10,0,15,5)\n"},
        row{"a negative bottom margin neither hides the child nor those before it",
            "<div style='height:5px;background-color:#f00'></div>"
            "<div style='border-top:10px solid;color:#00f;margin-bottom:-30px'></div>"
            "<div style='height:20px;background-color:#0f0'></div>",
            "fill_rect_color(ffff0000,0,0,200,5)\nfill_rect_color(ff0000ff,0,5,200,15)\n"
            "fill_rect_color(ff00ff00,0,-15,200,5)\n"},
        row{"floats paint at their places, after the in-flow content",
            "<div style='float:left;width:5px;height:5px;background-color:#f00'></div>"
            "<div style='float:right;width:4px;height:3px;background-color:#00f'></div>"
            "<div style='height:2px;background-color:#0f0'></div>",
            "fill_rect_color(ff00ff00,0,0,200,2)\nfill_rect_color(ffff0000,0,0,5,5)\n"
            "fill_rect_color(ff0000ff,196,0,200,3)\n"},
        row{"a float inside a nested block paints with its content",
            "<div style='padding:3px'><div style='float:left;width:5px;height:5px;padding-left:2px;"
            "background-color:#00f'><div style='height:4px;background-color:#f00'></div></div></div>",
            "fill_rect_color(ff0000ff,3,3,10,8)\nfill_rect_color(ffff0000,5,3,10,7)\n"}));

// Degenerate sizes and transforms neither crash nor draw.
TEST(pipeline_bad_input, zero_sizes_and_huge_values) {
  // In order: a box with no area, a transform that flattens x alone, a scale far beyond the page,
  // and a radius and outline far larger than the box they belong to.
  const char* cases[] = {
      "<div style='width:0;height:0;background-color:#f00;border:0 solid'></div>",
      "<div style='width:10px;height:10px;background-color:#f00;transform:scale(0,1)'></div>",
      "<div style='width:10px;height:10px;background-color:#f00;transform:scale(100000000)'></div>",
      "<div style='width:10px;height:10px;border-radius:100000px;border:1px solid;outline:1000000px solid "
      "red'>"
      "</div>",
  };
  for (const char* c : cases) {
    paint_test::painted p = paint_test::paint(c);
    // Looks for red followed by an all-zero rectangle, the trace that filling the first box would
    // leave. The call name is left out of the search, so a path or gradient call with the same
    // arguments would be caught as well.
    EXPECT_EQ(p.log.find("ffff0000,0,0,0,0"), std::string::npos) << c << "\n" << p.log;
  }
}

}  // namespace

namespace {

// 1,000 children of a block: with the surface clipped to a band only the children in the band are
// drawn (found by search, not by walking the list); a transformed child never ends the walk early.
TEST(culling, only_children_in_the_clip_band_are_drawn) {
  // Child i lies at y 10 * i, so the band 1000..1030 holds children 100 to 102. Child 103 lies at
  // 1030..1040, but its transform moves it up by 20 to 1010..1020, inside the band, so it must be
  // drawn. Its logged rectangle still reads 1030 to 1040 because the log has coordinates before
  // the transform, and it comes last because drawing follows document order.
  struct {
    const char* transformed_child;  // markup of child 103 (just below the band), or null
    std::string expected;
  } cases[] = {
      {nullptr,
       "fill_rect_color(ffff0000,0,1000,200,1010)\nfill_rect_color(ffff0000,0,1010,200,1020)\n"
       "fill_rect_color(ffff0000,0,1020,200,1030)\n"},
      {"<div style='height:10px;background-color:#00f;transform:translate(0,-20px)'></div>",
       "fill_rect_color(ffff0000,0,1000,200,1010)\nfill_rect_color(ffff0000,0,1010,200,1020)\n"
       "fill_rect_color(ffff0000,0,1020,200,1030)\nfill_rect_color(ff0000ff,0,1030,200,1040)\n"},
  };
  for (const auto& c : cases) {
    std::string markup;
    // All children are 10 high, the transformed one included, so swapping in child 103 leaves the
    // position of its siblings unchanged.
    for (int i = 0; i < 1000; ++i)
      markup += i == 103 && c.transformed_child ? c.transformed_child
                                                : "<div style='height:10px;background-color:#f00'></div>";
    tool::handle<html::element> root = paint_test::lay_out(markup, 200, 12000);
    tool::handle<test_support::recording_graphics> g(new test_support::recording_graphics());
    // Has to be set before element_draw, as the clip decides which children are drawn. It is
    // declared after g and so is destroyed first, while the handle still holds the surface.
    gool::clip_scope band(g, gool::rect(0, 1000, 200, 1030));
    html::element_draw(root, nullptr, g, gool::point(0, 0), true);
    std::string log;
    // Keeps only lines that begin with fill_rect_color; other calls the surface records do not
    // take part in the comparison.
    for (const std::string& line : g->log)
      if (line.rfind("fill_rect_color", 0) == 0) log += line + "\n";
    EXPECT_EQ(log, c.expected);
  }
}

}  // namespace

namespace {

// A subtree that draws away from its box — a transformed or overflowing descendant of a child far
// from the clip band — is drawn when what it draws reaches the band, while the other children
// outside the band stay culled. Both on the recording surface and as htmlpaint paints a page.
TEST(culling, subtrees_drawn_away_from_their_box_reach_the_band) {
  // Child 20 lies at 200..210. Moving its content by 800 pixels, by a transform or by an 800-pixel
  // sibling that overflows the fixed height, puts the blue box at 1000..1010, the first row of the
  // band. In the last case the parent clips to 200..210, so the moved box cannot show and the
  // subtree has to stay culled.
  struct {
    const char* what;
    const char* child;  // child 20 (at y 200), far above the band at 1000..1030
    bool drawn;         // its blue box is drawn in the band
  } cases[] = {
      {"a transformed grandchild",
       "<div style='height:10px'><div style='height:10px;background-color:#00f;transform:translate(0,800px)'>"
       "</div></div>",
       true},
      {"a transformed great-grandchild",
       "<div style='height:10px'><div><div style='height:10px;background-color:#00f;"
       "transform:translate(0,800px)'></div></div></div>",
       true},
      {"content overflowing a fixed height",
       "<div style='height:10px'><div style='height:800px'></div>"
       "<div style='height:10px;background-color:#00f'></div></div>",
       true},
      {"a transformed grandchild held by its parent's clip",
       "<div style='height:10px;overflow:hidden'><div style='height:10px;background-color:#00f;"
       "transform:translate(0,800px)'></div></div>",
       false},
  };
  // The same for all cases: child 20 takes up 10 pixels whatever it holds, since transforms and
  // overflow do not move siblings, so children 100 to 102 stay in the band.
  const std::string red_rows =
      "fill_rect_color(ffff0000,0,1000,200,1010)\nfill_rect_color(ffff0000,0,1010,200,1020)\n"
      "fill_rect_color(ffff0000,0,1020,200,1030)\n";
  for (const auto& c : cases) {
    std::string markup;
    for (int i = 0; i < 1000; ++i)
      markup += i == 20 ? c.child : "<div style='height:10px;background-color:#f00'></div>";
    tool::handle<html::element> root = paint_test::lay_out(markup, 200, 12000);
    tool::handle<test_support::recording_graphics> g(new test_support::recording_graphics());
    gool::clip_scope band(g, gool::rect(0, 1000, 200, 1030));
    html::element_draw(root, nullptr, g, gool::point(0, 0), true);
    // The colours are collected apart because the blue rectangle is logged at different places: a
    // transformed box at its untransformed 200, an overflowing one at 1000. For blue, only its
    // presence is compared; for red, the exact rows, so one more red child drawn outside the band
    // fails the test.
    std::string red, blue;
    for (const std::string& line : g->log) {
      if (line.rfind("fill_rect_color(ffff0000", 0) == 0) red += line + "\n";
      if (line.rfind("fill_rect_color(ff0000ff", 0) == 0) blue += line + "\n";
    }
    EXPECT_EQ(red, red_rows) << c.what;
    EXPECT_EQ(!blue.empty(), c.drawn) << c.what << "\n" << blue;
  }

  // A page of 100 rows whose 30th row, below the 200px viewport, holds a box turned up into it.
  std::string page;
  // Row 30 starts at y 300, below the 200-pixel viewport; its box moves up by 250 to 50..60. The
  // other rows have no background, so blue can come from this box alone.
  for (int i = 0; i < 100; ++i)
    page += i == 30 ? "<div style='height:10px'><div style='height:10px;background-color:#00f;"
                      "transform:translate(0,-250px)'></div></div>"
                    : "<div style='height:10px'></div>";
  page_render::picture pic = paint_test::picture_of(page, 200, 200);
  // Stops here when the picture has no width, before a pixel is read from it.
  ASSERT_GT(pic.width, 0);
  // The point lies halfway down the moved box; the expected value is opaque blue with the alpha in
  // the top byte.
  EXPECT_EQ(paint_test::pixel_at(pic, 10, 55), 0xff0000ffu);
}

}  // namespace
