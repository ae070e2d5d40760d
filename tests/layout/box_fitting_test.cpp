/*
 * Calls the box-fitting helpers on elements of small laid-out pages and checks the numbers they
 * give. The gap tests pass two neighbours to the collapse function and read its return value,
 * while the fit tests read the position and size written into the element's layout. The last tests
 * cover a cursor over child elements and the conversion of style values to floats, which needs no
 * page.
 */
#include "layout/box_fitting.h"
#include <gtest/gtest.h>
#include "layout/layout_helpers.h"
#include "layout_test_support.h"

namespace {

using layout_test::box;
using layout_test::lay_out;

// Styles for two neighbours and their container, with the gap expected between them. The weight is
// the star part of the gap, 1000 for one star.
struct gap_row {
  const char* prev;
  const char* next;
  const char* container;
  int32_t gap, weight;
};

class sibling_gaps : public ::testing::TestWithParam<gap_row> {};

TEST_P(sibling_gaps, collapse_into_one_gap) {
  const gap_row& r = GetParam();
  auto doc = lay_out(std::string("<html><body><div id=c style='") + r.container + "'><div id=a style='" +
                     r.prev + "'></div><div id=b style='" + r.next + "'></div></div></body></html>");
  html::sibling_gap g = html::collapse_sibling_margins(nullptr, doc["c"], doc["a"], doc["b"]);
  EXPECT_EQ(g.gap, r.gap) << r.prev << " | " << r.next << " | " << r.container;
  EXPECT_EQ(g.weight, r.weight);
}

// Two positive margins give the larger, 20; mixed signs add up, 10 - 5 = 5; two negative ones give
// the lower, -20. Spacing is a minimum, so 30 wins over 20.
INSTANTIATE_TEST_SUITE_P(rows, sibling_gaps,
                         ::testing::Values(gap_row{"margin-right:10px", "margin-left:20px", "", 20, 0},
                                           gap_row{"margin-right:10px", "margin-left:-5px", "", 5, 0},
                                           gap_row{"margin-right:-10px", "margin-left:-20px", "", -20, 0},
                                           gap_row{"margin-right:10px", "margin-left:20px",
                                                   "border-spacing:30px", 30, 0},
                                           gap_row{"margin-right:*", "", "", 0, 1000}));

// A null previous sibling stands for the start of the container, so the gap is the child's own
// margin of 15.
TEST(sibling_gaps, spacing_adds_nothing_before_the_first_child) {
  auto doc = lay_out(
      "<html><body><div id=c style='border-spacing:30px'><div id=b style='margin-left:15px'></div>"
      "</div></body></html>");
  html::sibling_gap g = html::collapse_sibling_margins(nullptr, doc["c"], nullptr, doc["b"]);
  EXPECT_EQ(g.gap, 15);
}

struct fit_row {
  const char* style;
  int32_t align;
  int32_t x, width;
};

class horizontal_fit : public ::testing::TestWithParam<fit_row> {};

TEST_P(horizontal_fit, shares_the_slot) {
  const fit_row& r = GetParam();
  auto doc =
      lay_out(std::string("<html><body><div><div id=e style='") + r.style + "'></div></div></body></html>");
  html::element* e = doc["e"];
  html::fit_box_horizontally(nullptr, e, 300, true, r.align);
  EXPECT_EQ(e->layout->x, r.x) << r.style << " align " << r.align;
  EXPECT_EQ(e->layout->width, r.width);
}

// A width of 100 and a margin of 5 leave 195 of 300 free. Align 0 puts nothing before the box, 2
// puts half there, 97 after integer division, and 3 puts all of it there. Both x and width belong
// to the content box: with 10px paddings a star width starts at 10 and is 280 wide.
INSTANTIATE_TEST_SUITE_P(rows, horizontal_fit,
                         ::testing::Values(fit_row{"width:100px;margin-left:5px", 0, 5, 100},
                                           fit_row{"width:100px;margin-left:5px", 2, 5 + 97, 100},
                                           fit_row{"width:100px;margin-left:5px", 3, 5 + 195, 100},
                                           fit_row{"width:*;padding:10px", 0, 10, 280},
                                           fit_row{"width:100px;margin-left:*", 0, 200, 100}));

// The star margins are resolved to pixels in the layout: (600 - 200) / 2 = 200 on the left.
TEST(fit_into, star_margins_centre_a_fixed_width_root) {
  auto doc = lay_out("<html style='width:200px;margin-left:*;margin-right:*'><body></body></html>", 600, 400);
  EXPECT_EQ(doc.root->layout->margins[0], 200);
  EXPECT_EQ(doc.root->layout->width, 200);
}

// Paddings count against the area, which leaves 600 - 2 * 10 = 580 and 400 - 2 * 10 = 380 for the
// content.
TEST(fit_into, a_root_larger_than_the_area_is_limited) {
  auto doc = lay_out("<html style='width:900px;height:900px;padding:10px'><body></body></html>", 600, 400);
  EXPECT_EQ(doc.root->layout->width, 580);
  EXPECT_EQ(doc.root->layout->height, 380);
}

TEST(child_cursor, walks_forward_and_backward) {
  auto doc = lay_out("<html><body><p id=a></p><p id=b></p></body></html>");
  html::element* body = doc.root->first_element_child();
  html::element* e = nullptr;
  html::element_child_cursor fwd(body);
  ASSERT_TRUE(fwd.next(e));
  EXPECT_EQ(e, doc["a"]);
  ASSERT_TRUE(fwd.next(e));
  EXPECT_EQ(e, doc["b"]);
  EXPECT_FALSE(fwd.next(e));
  EXPECT_FALSE(fwd.next(e)) << "a finished cursor stays finished";
  html::element_child_cursor back(body, true);
  ASSERT_TRUE(back.next(e));
  EXPECT_EQ(e, doc["b"]);
}

TEST(child_cursor, an_empty_container_is_finished_at_once) {
  auto doc = lay_out("<html><body><p id=a></p></body></html>");
  html::element* e = nullptr;
  html::element_child_cursor c(doc["a"]);
  EXPECT_FALSE(c.next(e));
  EXPECT_FALSE(c.next(e));
}

// The second argument is the fallback for a value that is not set. A length in the keyword unit is
// set but has no countable size, so it gives 0 and not 9.
TEST(value_as_float, reads_numbers_and_countable_lengths) {
  EXPECT_FLOAT_EQ(html::value_as_float(tool::value(2.5), 9), 2.5f);
  EXPECT_FLOAT_EQ(html::value_as_float(tool::value(7), 9), 7.0f);
  EXPECT_FLOAT_EQ(html::value_as_float(tool::value::make_length(12.5, tool::px), 9), 12.5f);
  EXPECT_FLOAT_EQ(html::value_as_float(tool::value::make_length(3, tool::keyword), 9), 0.0f);
  EXPECT_FLOAT_EQ(html::value_as_float(tool::value(), 9), 9.0f);
}

}  // namespace
