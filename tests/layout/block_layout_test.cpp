/*
 * Lays out small HTML pages and checks where the block layout puts an element and how large it
 * becomes. Most cases are rows of a table: one parameterized test wraps the row's markup in a page
 * without margins, lays it out in a 300 by 300 area and compares one element's box with an
 * expected string. The tests after the table build their own pages and look at reused width
 * passes, layout records, wrappers around inline content, extreme sizes and deep nesting.
 */
#include <gtest/gtest.h>
#include "dom/text.h"
#include "layout/layout_chooser.h"
#include "layout_test_support.h"

namespace {

using layout_test::box;
using layout_test::lay_out;

// One page and the box expected from it. The expected text must have the form that box() returns,
// as in "(0,30) 300x10". The size is that of the border box: an empty element of 100px with
// border-box sizing, 10px paddings and 2px borders reads 100x24.
struct block_row {
  const char* what;
  const char* markup;
  // Must name an element in the row's own markup, since the lookup runs on the document built from
  // it.
  const char* id;
  const char* expected;
};

class block_boxes : public ::testing::TestWithParam<block_row> {};

TEST_P(block_boxes, lay_out_as_expected) {
  const block_row& r = GetParam();
  // Zero margins on html and body make the expected positions count from the corner of the area,
  // and a block without a width comes out 300 wide.
  auto doc = lay_out(
      std::string("<html style='margin:0'><body style='margin:0'>") + r.markup + "</body></html>", 300, 300);
  EXPECT_EQ(box(doc[r.id]), r.expected) << r.what;
}

// How some rows reach their numbers. A height of 10 plus the larger of the margins 20 and 10 gives
// a top of 30; margins of -5 and 10 add up to 5, so the top is 15. Half of half of 100 is 25.
// Stars of 1 and 2 split 300 into 100 and 200. The right offset of an absolute box counts from one
// pixel past the container, so a box 10 wide in 200 sits at 200 - 10 + 1 = 191.
INSTANTIATE_TEST_SUITE_P(
    rows, block_boxes,
    ::testing::Values(
        block_row{"vertical margins 20 and 10 collapse to 20",
            "<div style='height:10px;margin-bottom:20px'></div><div id=b "
            "style='height:10px;margin-top:10px'></div>",
            "b", "(0,30) 300x10"},
        block_row{"font-relative sizes measure the element's font",
            "<div style='font-size:20px'><div id=b style='width:5em;height:2em;margin-left:0.5em;"
            "font-size:10px'></div></div>",
            "b", "(5,0) 50x20"},
        block_row{"ex is half an em",
            "<div style='font-size:20px'><div id=b style='width:4ex;height:3px'></div></div>", "b",
            "(0,0) 40x3"},
        block_row{"a percentage height measures a parent of fixed height, directly or through another",
            "<div style='height:100px'><div style='height:50%'><div id=b "
            "style='height:50%'></div></div></div>",
            "b", "(0,0) 300x25"},
        block_row{"a negative margin reduces the gap",
            "<div style='height:10px;margin-bottom:-5px'></div><div id=b "
            "style='height:10px;margin-top:10px'></div>",
            "b", "(0,15) 300x10"},
        block_row{"border-spacing-y is a minimum gap",
            "<div style='border-spacing:0 30px'><div style='height:10px;margin-bottom:20px'></div>"
            "<div id=b style='height:10px;margin-top:10px'></div></div>",
            "b", "(0,40) 300x10"},
        block_row{"star margins centre a fixed width",
            "<div id=c style='width:100px;margin-left:*;margin-right:*'></div>", "c", "(100,0) 100x0"},
        block_row{"the minimum wins over a smaller maximum",
            "<div id=c style='min-width:200px;max-width:100px'></div>", "c", "(0,0) 200x0"},
        block_row{"percent width of the container",
            "<div style='width:200px'><div id=c style='width:50%'></div></div>", "c", "(0,0) 100x0"},
        block_row{"paddings and borders inside a border box",
            "<div id=c style='box-sizing:border-box;width:100px;padding:10px;border:2px solid'></div>", "c",
            "(0,0) 100x24"},
        block_row{"a first child's margin collapses through its container",
            "<div id=p><div id=c style='margin-top:15px;height:5px'></div></div>", "c", "(0,15) 300x5"},
        block_row{"a float before the first child in flow does not stop its margin collapsing through",
            "<div style='height:5px'></div><div><div style='float:left;width:10px;height:10px'></div>"
            "<div id=c style='margin-top:20px;height:5px'></div></div>",
            "c", "(0,25) 300x5"},
        block_row{"a container with a top border keeps its child's margin",
            "<div style='border-top:1px solid'><div id=c style='margin-top:15px;height:5px'></div></div>",
            "c", "(0,16) 300x5"},
        block_row{"one and two stars share a vertical container",
            "<div style='flow:vertical;height:300px'><div style='height:*'></div><div id=c "
            "style='height:2*'></div></div>",
            "c", "(0,100) 300x200"},
        block_row{"a star height with a maximum",
            "<div style='flow:vertical;height:300px'><div id=c style='height:*;max-height:50px'></div>"
            "<div style='height:10px'></div></div>",
            "c", "(0,0) 300x50"},
        block_row{"a star top margin pushes the only child down",
            "<div style='flow:vertical;height:300px'><div id=c style='margin-top:*;height:20px'></div></div>",
            "c", "(0,280) 300x20"},
        block_row{"middle alignment of the content",
            "<div style='flow:vertical;height:300px;content-vertical-align:middle'>"
            "<div id=c style='height:100px'></div></div>",
            "c", "(0,100) 300x100"},
        block_row{"absolute left 0 and right 0 is one pixel wider",
            "<div style='position:relative;width:200px;height:50px'>"
            "<div id=c style='position:absolute;left:0;right:0;top:0;height:10px'></div></div>",
            "c", "(0,0) 201x10"},
        block_row{"absolute offsets add the outer insets",
            "<div style='position:relative;width:200px;height:50px'>"
            "<div id=c "
            "style='position:absolute;left:10px;top:20px;margin:3px;width:5px;height:5px'></div></div>",
            "c", "(13,23) 5x5"},
        block_row{"right 0 alone reaches one pixel past the edge",
            "<div style='position:relative;width:200px;height:50px'>"
            "<div id=c style='position:absolute;right:0;top:0;width:10px;height:10px'></div></div>",
            "c", "(191,0) 10x10"},
        block_row{"relative left wins over right",
            "<div id=c style='position:relative;left:5px;right:7px;height:10px'></div>", "c", "(5,0) 300x10"},
        block_row{"relative right alone moves left",
            "<div id=c style='position:relative;right:7px;height:10px'></div>", "c", "(-7,0) 300x10"},
        block_row{"star offsets centre an absolute box",
            "<div style='position:relative;width:200px;height:50px'>"
            "<div id=c style='position:absolute;left:*;right:*;top:0;width:50px;height:10px'></div></div>",
            "c", "(75,0) 50x10"},
        block_row{"an absolute box without offsets stays where the flow put it",
            "<div style='position:relative;height:50px'><div style='height:7px'></div>"
            "<div id=c style='position:absolute;width:10px;height:10px'></div></div>",
            "c", "(0,7) 10x10"},
        block_row{"a block with clear both starts below an earlier float",
            "<div style='float:left;width:50px;height:40px'></div><div id=c style='clear:both;height:10px'></div>",
            "c", "(0,40) 300x10"},
        block_row{"clear left passes a right float by",
            "<div style='float:right;width:50px;height:40px'></div><div id=c style='clear:left;height:10px'></div>",
            "c", "(0,0) 300x10"},
        block_row{"a cleared block inside another clears the floats of their floats root",
            "<div style='float:right;width:50px;height:40px'></div><div><div style='height:10px'></div>"
            "<div id=c style='clear:right;height:10px'></div></div>",
            "c", "(0,40) 300x10"},
        block_row{"a gap already below the float needs no clearance",
            "<div style='float:left;width:50px;height:10px'></div>"
            "<div id=c style='clear:both;margin-top:30px;height:10px'></div>",
            "c", "(0,30) 300x10"},
        block_row{"a float that clears is not raised above its place to the bottom of an earlier float",
            "<div style='float:right;width:50px;height:10px'></div><div style='height:40px'></div>"
            "<div id=c style='float:right;clear:right;width:20px;height:10px'></div>",
            "c", "(280,40) 20x10"},
        block_row{"a float is as wide as the floats it holds side by side",
            "<div id=c style='float:left'><div style='float:left;width:40px;height:10px'></div>"
            "<div style='float:right;width:50px;height:10px'></div></div>",
            "c", "(0,0) 90x10"},
        block_row{"a float that clears starts a new row of the floats a float holds",
            "<div id=c style='float:left'><div style='float:left;width:40px;height:10px'></div>"
            "<div style='float:left;clear:left;width:50px;height:10px'></div></div>",
            "c", "(0,0) 50x20"},
        block_row{"a block in flow ends the row of floats before it",
            "<div id=c style='float:left'><div style='float:left;width:40px;height:10px'></div>"
            "<div style='width:30px;height:10px'></div><div style='float:left;width:50px;height:10px'></div></div>",
            "c", "(0,0) 50x20"},
        block_row{"a child held to a maximum width asks no more of a float that holds it",
            "<div id=c style='float:left'><div style='max-width:40px'><div style='width:100px;height:10px'>"
            "</div></div></div>",
            "c", "(0,0) 40x10"},
        block_row{"a minimum width wins over a smaller maximum in what a float holds",
            "<div id=c style='float:left'><div style='max-width:40px;min-width:60px'><div "
            "style='width:100px;height:10px'></div></div></div>",
            "c", "(0,0) 60x10"}));

// A rem follows the font of html, an em the element's own font, here inherited from body. So 2rem
// is 32 and 1em is 30; the two fonts differ so that taking the wrong one shows, as 2rem of body's
// font would be 60.
TEST(block_layout, rem_measures_the_root_font) {
  auto doc = lay_out(
      "<html style='margin:0;font-size:16px'><body style='margin:0;font-size:30px'><div id=b "
      "style='width:2rem;height:1em'></div></body></html>",
      300, 300);
  EXPECT_EQ(box(doc["b"]), "(0,0) 32x30");
}

// The test plants a position in the child that the layout would not give it, then repeats the
// width pass and looks whether the position is still there.
TEST(block_layout, a_width_pass_with_the_same_width_keeps_its_result) {
  auto doc =
      lay_out("<html style='margin:0'><body><div id=a style='height:40px'></div></body></html>", 300, 300);
  html::element* body = doc.root->first_element_child();
  ASSERT_TRUE(body);
  // This pass makes sure that the result on record belongs to exactly this width, so that the next
  // call is a true repeat.
  int32_t first = body->set_width(nullptr, body->layout->width);
  doc["a"]->layout->y = 999;  // untouched unless the children are laid out again
  EXPECT_EQ(body->set_width(nullptr, body->layout->width), first);
  EXPECT_EQ(doc["a"]->layout->y, 999);
}

// Measuring again works on the layout below the element. With the same flow the record is reused;
// with another flow in the style the kind changes from 1 to 14, while the element itself stays the
// same object.
TEST(block_layout, measuring_keeps_the_element_and_switches_its_class) {
  auto doc = lay_out("<html><body><div id=a style='flow:vertical'><div></div></div></body></html>");
  html::element* a = doc["a"];
  EXPECT_EQ(a->flow_kind(), 1);
  tool::handle<html::layout_data> before(a->layout);
  // With the flag still set, ensure_layout could take the old layout as current and the comparison
  // below would prove nothing.
  a->flags &= ~html::element_flags::LAYOUT_VALID;
  a->ensure_layout(nullptr);
  EXPECT_EQ(a->layout.ptr(), before.ptr()) << "the same class keeps its record";
  // The style is put in place directly, so the test also clears the flag by hand to have the new
  // flow looked at.
  a->used_style = layout_fixture::style_for(a->tag, tool::wchars(u"flow:null"));
  a->flags &= ~html::element_flags::LAYOUT_VALID;
  a->ensure_layout(nullptr);
  EXPECT_EQ(a->flow_kind(), 14);
  EXPECT_EQ(doc["a"], a);
}

// The text "one " and the span share the first wrapper, div and p stand for themselves, and
// "three" gets the second wrapper. Six document children, counting the lone space between div and
// p, thus become four layout children.
TEST(block_layout, inline_runs_between_blocks_get_wrappers) {
  auto doc =
      lay_out("<html><body><div id=a>one <span>two</span><div></div> <p></p>three</div></body></html>");
  html::element* a = doc["a"];
  std::vector<std::string> kids;
  // Returning false lets the walk go on to the next child; the four names expected below depend on
  // it.
  a->for_each_layout_child([&](html::element* c) {
    kids.push_back(c->tag_name().c_str());
    return false;
  });
  ASSERT_EQ(kids.size(), 4u);
  EXPECT_EQ(kids[0], "text");
  EXPECT_EQ(kids[1], "div");
  EXPECT_EQ(kids[2], "p") << "white space between two blocks makes no wrapper";
  EXPECT_EQ(kids[3], "text");
  EXPECT_EQ(a->children.length(), 6) << "the document keeps its children";
}

// The placeholder belongs to the layout alone. Were it added to the document, measuring would
// change the content, so the test wants no children on the element and no parent on the
// placeholder.
TEST(block_layout, an_empty_editable_element_is_not_changed_by_measuring) {
  auto doc = lay_out("<html><body><div id=a></div></body></html>");
  html::element* a = doc["a"];
  // The first layout ran while the element was not editable, so the layout is marked stale for the
  // new state to count.
  a->state |= html::state_bits::CONTENT_EDITABLE;
  a->flags &= ~html::element_flags::LAYOUT_VALID;
  a->ensure_layout(nullptr);
  EXPECT_EQ(a->children.length(), 0);
  // text_run is a member of the block layout class, so the cast also checks that the empty div got
  // that class.
  auto* bl = tool::type_cast<html::block_layout_data>(a->layout.ptr());
  ASSERT_TRUE(bl);
  ASSERT_EQ(bl->text_run.length(), 1) << "a layout-only placeholder stands for the caret's text";
  EXPECT_FALSE(bl->text_run[0]->parent_ptr());
}

// 99999999999px does not fit in 32 bits, two paddings of 2147483647px overflow when added, and
// 1e38em at a 16px font is 1.6e39, beyond the largest float of about 3.4e38. The test asks for
// sizes that are not negative and leaves the exact clamping open.
TEST(block_layout, bad_sizes_give_bounded_results) {
  auto doc = lay_out(
      "<html style='margin:0'><body style='margin:0'>"
      "<div id=a style='width:99999999999px;height:-50px;margin-top:-99999999999px'></div>"
      "<div id=b style='height:50%;min-height:30%;width:200%'></div>"
      "<div id=c style='padding:2147483647px;border:32767px solid'></div>"
      "<div id=d style='padding:1e38em;font-size:16px'>x</div>"
      "<div id=e style='width:1e38em;margin-left:-1e38em;padding-right:1e38%'></div></body></html>",
      300, 300);
  // Positions are not checked, since a negative margin may rightly give a negative coordinate.
  for (const char* id : {"a", "b", "c", "d", "e"}) {
    html::element* e = doc[id];
    ASSERT_TRUE(e);
    EXPECT_GE(e->layout->width, 0) << id;
    EXPECT_GE(e->layout->height, 0) << id;
  }
}

// Each of the 400 levels takes 1px from the left, so the deepest box starts at 400 and keeps 1000
// - 400 = 600 of the width. The reported position is summed over the ancestors and not relative to
// the parent.
TEST(block_layout, deep_nesting_lays_out) {
  std::string markup = "<html><body>";
  for (int i = 0; i < 400; ++i) markup += "<div style='padding-left:1px'>";
  markup += "<div id=deep style='height:3px'></div>";
  for (int i = 0; i < 400; ++i) markup += "</div>";
  auto doc = lay_out(markup + "</body></html>", 1000, 300);
  EXPECT_EQ(box(doc["deep"]), "(400,0) 600x3");
}

}  // namespace
