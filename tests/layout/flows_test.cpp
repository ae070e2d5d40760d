// The row, column and stack flows: where their children go, the rows and columns they report, the
// stacking order, and what they do with sizes and child counts that make no sense.
#include <gtest/gtest.h>
#include <string>
#include "layout/layout_chooser.h"
#include "dom/attribute_names.h"
#include "layout/block_layout.h"
#include "layout/stack_flow.h"
#include "layout_test_support.h"

namespace {

using layout_test::box;
using layout_test::lay_out;

// Without margins the flow gets the full width of the view and positions count from its corner, so
// the expected numbers need no offset.
std::string flow_page(const std::string& body) {
  return "<html style='margin:0'><body style='margin:0'>" + body + "</body></html>";
}

// One page and the one box checked in it. The expected text has the form that box() returns, and
// the id must occur in the row's markup.
struct flow_row {
  const char* what;
  const char* markup;
  const char* id;
  const char* expected;
};

class flow_boxes : public ::testing::TestWithParam<flow_row> {};

TEST_P(flow_boxes, lay_out_as_expected) {
  const flow_row& r = GetParam();
  auto doc = lay_out(flow_page(r.markup), 500, 400);
  EXPECT_EQ(box(doc[r.id]), r.expected) << r.what;
}

// Two children of 100 leave 300 of 500 free, and half of it goes before the first: 150. Children
// needing 600 leave -100, and half of that gives -50, while overflow-x auto keeps the start at 0.
// Stars split 500 - 200 = 300 as 1 to 2, so the second starts at 100 and is 200 wide. Columns
// under rtl are counted from the right: 200 - 40 - 10 - 60 = 90. Star margins in the stack give
// (300 - 100) / 2 = 100 and (100 - 20) / 2 = 40.
INSTANTIATE_TEST_SUITE_P(
    rows, flow_boxes,
    ::testing::Values(
        flow_row{"two children of 100 centred in 500 start at 150",
            "<div style='flow:horizontal;width:500px;content-horizontal-align:center'>"
            "<div id=a style='width:100px;height:10px'></div><div style='width:100px;height:10px'></div></div>",
            "a", "(150,0) 100x10"},
        flow_row{"a row needing 600 in 500 under overflow-x auto does not shift",
            "<div style='flow:horizontal;width:500px;overflow-x:auto;content-horizontal-align:center'>"
            "<div id=a style='width:300px;height:10px'></div><div style='width:300px;height:10px'></div></div>",
            "a", "(0,0) 300x10"},
        flow_row{"the same row visible and centred starts at -50",
            "<div style='flow:horizontal;width:500px;content-horizontal-align:center'>"
            "<div id=a style='width:300px;height:10px'></div><div style='width:300px;height:10px'></div></div>",
            "a", "(-50,0) 300x10"},
        flow_row{"under rtl the last child is leftmost",
            "<div style='flow:horizontal;width:500px;direction:rtl;content-horizontal-align:left'>"
            "<div style='width:100px;height:10px'></div><div id=a style='width:50px;height:10px'></div></div>",
            "a", "(0,0) 50x10"},
        flow_row{"stars share what fixed widths leave",
            "<div style='flow:horizontal;width:500px'><div style='width:*;height:5px'></div>"
            "<div id=a style='width:2*;height:5px'></div><div style='width:200px;height:5px'></div></div>",
            "a", "(100,0) 200x5"},
        flow_row{"a collapsed child takes no room",
            "<div style='flow:horizontal;width:500px'><div style='width:100px;visibility:collapse'></div>"
            "<div id=a style='width:100px;height:5px'></div></div>",
            "a", "(0,0) 100x5"},
        flow_row{"a hidden child keeps its room",
            "<div style='flow:horizontal;width:500px'><div style='width:100px;visibility:hidden'></div>"
            "<div id=a style='width:100px;height:5px'></div></div>",
            "a", "(100,0) 100x5"},
        flow_row{"neighbouring margins collapse into one gap",
            "<div style='flow:horizontal;width:500px'><div style='width:100px;margin-right:20px'></div>"
            "<div id=a style='width:100px;height:5px;margin-left:10px'></div></div>",
            "a", "(120,0) 100x5"},
        flow_row{"the row is as tall as its tallest child and others align by vertical-align",
            "<div style='flow:horizontal;width:500px'><div style='width:10px;height:40px'></div>"
            "<div id=a style='width:10px;height:10px;vertical-align:bottom'></div></div>",
            "a", "(10,30) 10x10"},
        flow_row{"the fourth child of 100 wraps to a second row",
            "<div style='flow:horizontal-wrap;width:300px'><div style='width:100px;height:20px'></div>"
            "<div style='width:100px;height:20px'></div><div style='width:100px;height:20px'></div>"
            "<div id=a style='width:100px;height:20px'></div></div>",
            "a", "(0,20) 100x20"},
        flow_row{"clear left starts a new row",
            "<div style='flow:horizontal-wrap;width:300px'><div style='width:100px;height:20px'></div>"
            "<div id=a style='width:100px;height:20px;clear:left'></div></div>",
            "a", "(0,20) 100x20"},
        flow_row{"border-spacing-y is the gap between rows",
            "<div style='flow:horizontal-wrap;width:300px;border-spacing:0 10px'>"
            "<div style='width:200px;height:20px'></div><div id=a style='width:200px;height:20px'></div></div>",
            "a", "(0,30) 200x20"},
        flow_row{"a child wider than the row overflows a row of its own",
            "<div style='flow:horizontal-wrap;width:300px'><div style='width:100px;height:20px'></div>"
            "<div id=a style='width:400px;height:20px'></div><div style='width:100px;height:20px'></div></div>",
            "a", "(0,20) 400x20"},
        flow_row{"the third child of 40 opens the second column",
            "<div style='flow:vertical-wrap;height:100px'><div style='width:30px;height:40px'></div>"
            "<div style='width:30px;height:40px'></div><div id=a style='width:30px;height:40px'></div></div>",
            "a", "(30,0) 30x40"},
        flow_row{"rtl columns run from the right edge",
            "<div style='flow:vertical-wrap;width:200px;height:100px;direction:rtl;border-spacing:10px 0'>"
            "<div style='width:40px;height:60px'></div><div id=a style='width:60px;height:60px'></div></div>",
            "a", "(90,0) 60x60"},
        flow_row{"a child with star margins is centred in the stack",
            "<div style='flow:stack;width:300px;height:100px'><div style='width:300px;height:100px'></div>"
            "<div id=a style='width:100px;height:20px;margin:*'></div></div>",
            "a", "(100,40) 100x20"}));

TEST(horizontal_flow, an_unset_width_is_served_first_and_stops_at_its_max_content_width) {
  // The empty children with 1* and 2* share what the third, of weight 10*, leaves once it stopped.
  auto doc = lay_out(flow_page("<div style='flow:horizontal;width:500px'><div id=a style='width:*'></div>"
                          "<div id=b style='width:2*'></div><div id=c><div style='width:80px'></div></div></div>"));
  // By weight alone this child would get 500 * 10 / 13, about 384, but it stops at its content's
  // 80. The remaining 420 are split 1 to 2 into 140 and 280; sharing in a single step would have
  // left the first child with about 38.
  EXPECT_EQ(doc["c"]->box_size().x, 80);
  EXPECT_EQ(doc["a"]->box_size().x, 140);
  EXPECT_EQ(doc["b"]->box_size().x, 280);
}

// Five boxes of 100 in a width of 300 make rows of three and two. Five boxes of 40 in a height of
// 100 make columns of two, two and one, since a third box would need 120. In both flows element_at
// takes the row before the column.
TEST(wrap_flows, report_their_rows_and_columns) {
  auto doc = lay_out(flow_page("<div id=w style='flow:horizontal-wrap;width:300px'>"
                          "<div id=w0 style='width:100px;height:10px'></div><div style='width:100px;height:10px'></div>"
                          "<div style='width:100px;height:10px'></div><div id=w3 style='width:100px;height:10px'></div>"
                          "<div style='width:100px;height:10px'></div></div>"
                          "<div id=v style='flow:vertical-wrap;height:100px'>"
                          "<div id=v0 style='width:20px;height:40px'></div><div style='width:20px;height:40px'></div>"
                          "<div style='width:20px;height:40px'></div><div style='width:20px;height:40px'></div>"
                          "<div id=v4 style='width:20px;height:40px'></div></div>"));
  html::element* w = doc["w"];
  EXPECT_EQ(w->row_count(nullptr), 2);
  EXPECT_EQ(w->column_count(nullptr), 3);
  EXPECT_EQ(w->row_elements(nullptr, 0).length(), 3);
  EXPECT_EQ(w->row_elements(nullptr, 1).length(), 2);
  EXPECT_EQ(w->element_at(nullptr, 1, 0), doc["w3"]);
  // The second row ends after two children, so its third cell is empty and reads as null.
  EXPECT_EQ(w->element_at(nullptr, 1, 2), nullptr);
  int32_t top = 0, bottom = 0, r = -1;
  // The bottom is the last pixel inside the row: starting at 10 and ten high, it ends at 19.
  EXPECT_TRUE(w->row_extent(nullptr, 1, top, bottom));
  EXPECT_EQ(top, 10);
  EXPECT_EQ(bottom, 19);
  // 15 lies between 10 and 19. The variable starts at -1, so a result that was not written can't
  // pass for a row.
  EXPECT_TRUE(w->row_at(nullptr, 15, r));
  EXPECT_EQ(r, 1);

  html::element* v = doc["v"];
  EXPECT_EQ(v->column_count(nullptr), 3);
  EXPECT_EQ(v->row_count(nullptr), 2);
  EXPECT_EQ(v->column_elements(nullptr, 2).length(), 1);
  EXPECT_EQ(v->element_at(nullptr, 0, 2), doc["v4"]);
  // The last column holds a single child, so its second cell is empty.
  EXPECT_EQ(v->element_at(nullptr, 1, 2), nullptr);
  int32_t left = 0, right = 0;
  // Unlike the bottom of a row, the right edge given here is one past the column: 20 + 20 = 40.
  EXPECT_TRUE(v->column_extent(nullptr, 1, left, right));
  EXPECT_EQ(left, 20);
  EXPECT_EQ(right, 40);
}

// Two boxes of 60 do not fit into a height of 100, so there are two columns, and 40 + 10 + 60 =
// 110. Minimum and maximum agree, because the fixed height decides the number of columns.
TEST(wrap_flows, column_widths_and_spacing_make_the_intrinsic_width) {
  auto doc = lay_out(flow_page("<div id=v style='flow:vertical-wrap;height:100px;border-spacing:10px 0'>"
                          "<div style='width:40px;height:60px'></div><div style='width:60px;height:60px'></div></div>"));
  EXPECT_EQ(doc["v"]->layout->min_width, 110);
  EXPECT_EQ(doc["v"]->layout->max_width, 110);
}

// The child list runs from bottom to top: c at -1, then b and d without a z-index in document
// order, then a at 2. The sibling calls answer in document order instead, so code that walks the
// children must choose the order it needs.
TEST(stack_flow, orders_by_z_index_then_document_order) {
  auto doc = lay_out(flow_page("<div id=s style='flow:stack'><div id=a style='z-index:2;height:10px'></div>"
                          "<div id=b style='height:10px'></div><div id=c style='z-index:-1;height:10px'></div>"
                          "<div id=d style='height:10px'></div></div>"));
  html::element* s = doc["s"];
  auto* kids = html::layout_children_of(s);
  ASSERT_TRUE(kids);
  std::string order;
  for (const auto& k : *kids) order += char(k->attributes.find(html::ATTR_ID)[0]);
  // Painting goes this way; hit testing the other way, so a is hit first.
  EXPECT_EQ(order, "cbda");
  // The sibling walks still follow the document.
  EXPECT_EQ(s->layout->next_layout_sibling(doc["a"]), doc["b"]);
  // The two orders differ here: c is at the bottom of the stack and yet comes right before d in
  // the document.
  EXPECT_EQ(s->layout->previous_layout_sibling(doc["d"]), doc["c"]);
}

// Cut to 16 bits, 99999 would become 34463, or -31073 if signed, and the signed value would sort
// below both siblings. As the list runs from bottom to top, a has to be its last entry.
TEST(stack_flow, a_z_index_beyond_sixteen_bits_stays_on_top) {
  auto doc = lay_out(flow_page("<div id=s style='flow:stack'><div id=a style='z-index:99999;height:10px'></div>"
                          "<div id=b style='z-index:1;height:10px'></div><div id=c style='height:10px'></div></div>"));
  auto* kids = html::layout_children_of(doc["s"]);
  ASSERT_TRUE(kids);
  EXPECT_EQ((*kids)[kids->length() - 1].ptr(), doc["a"]);
}

// The function takes the z-index and document index of one child, then those of the other. The
// z-index decides and the index settles ties, so even an index of 70000 must not lift a child
// above a higher z-index.
TEST(stack_flow, many_children_do_not_spill_into_the_z_index) {
  // Child 65,536 with z-index 0 against child 0 with z-index 1: a key of z << 16 | index ties them.
  EXPECT_TRUE(html::stacked_below(0, 65536, 1, 0));
  // The same pair swapped must give false, because an order that held both ways could not be used
  // for sorting.
  EXPECT_FALSE(html::stacked_below(1, 0, 0, 65536));
  EXPECT_TRUE(html::stacked_below(2, 70000, 99999, 0));
}

// Sizes and counts that make no sense give bounded boxes and no crash.
TEST(flows, survive_bad_input) {
  for (const char* flow : {"horizontal", "horizontal-wrap", "vertical-wrap", "stack"}) {
    // Puts the name of the flow into failure messages, as the four flows run through the same
    // checks.
    SCOPED_TRACE(flow);
    std::string f(flow);
    // The last size fits in 32 bits by itself, but the width and one margin together make
    // 4000000000, more than the limit of 2147483647.
    for (const char* size : {"0", "-50px", "2000000000px"}) {
      // The second child has a star width of weight zero, so a flow that divides by a sum of
      // weights could meet a zero here.
      auto doc = lay_out(flow_page("<div id=c style='flow:" + f + ";width:" + size + ";height:" + size +
                              "'><div style='width:" + size + ";height:" + size + ";margin:" + size +
                              "'></div><div style='width:0*'></div></div>"),
                         500, 400);
      ASSERT_TRUE(doc["c"]);
      EXPECT_GE(doc["c"]->box_size().x, 0);
      EXPECT_GE(doc["c"]->box_size().y, 0);
    }
    // Two hundred flows of one kind are nested around a leaf, whose own width of 10 must come
    // through unchanged.
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += "<div style='flow:" + f + "'>";
    deep += "<div id=leaf style='width:10px;height:10px'></div>";
    for (int i = 0; i < 200; ++i) deep += "</div>";
    auto nested = lay_out(flow_page(deep), 500, 400);
    ASSERT_TRUE(nested["leaf"]);
    EXPECT_EQ(nested["leaf"]->box_size().x, 10);
  }
}

// If sharing started over after each child that stops, the open row would take on the order of
// 10,000,000,000 steps, so a slow loop shows up here as a test that hardly ends.
TEST(flows, a_row_of_a_hundred_thousand_children) {
  // Children without a width each stop at their max-content width of 0: a flex list of 100,000
  // items that all stop at a limit is shared in one sweep.
  std::string open, fixed;
  for (int i = 0; i < 100000; ++i) open += "<b style='display:block;height:2px'></b>";
  for (int i = 0; i < 2000; ++i) fixed += "<b style='display:block;width:3px;height:2px'></b>";
  auto doc = lay_out(flow_page("<div id=o style='flow:horizontal;width:1000px'>" + open + "</div>"
                          "<div id=w style='flow:horizontal-wrap;width:1000px'>" + fixed + "</div>"),
                     1000, 400);
  // A horizontal flow that does not wrap keeps its children in one row, so it is as tall as one
  // child.
  EXPECT_EQ(doc["o"]->box_size().y, 2);
  EXPECT_EQ(doc["o"]->layout->min_width, 0);
  // 333 children of 3 fill a row of 1000.
  EXPECT_EQ(doc["w"]->row_count(nullptr), 7);
  // Six rows of 333 hold 1998 children and the last two open a seventh, which gives 7 * 2 = 14.
  EXPECT_EQ(doc["w"]->box_size().y, 14);
}

}  // namespace
