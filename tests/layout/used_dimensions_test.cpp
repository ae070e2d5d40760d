/*
 * Checks the pixel values that an element's dimension() call returns for a given style. Each row
 * puts its style on the element with id e, which sits in a 400px wide block and holds a 70 by 30
 * px child, lays the page out and compares one dimension. The content-based results of 70 and 30
 * come from that child, so changing its size changes the rows.
 */
#include <gtest/gtest.h>
#include "layout_test_support.h"

namespace {

using html::used_dimension;
using layout_test::lay_out;

struct dimension_row {
  const char* style;
  used_dimension which;
  bool flag;
  int32_t expected;
};

class used_dimensions : public ::testing::TestWithParam<dimension_row> {};

TEST_P(used_dimensions, read_from_the_style) {
  const dimension_row& r = GetParam();
  // The style lands inside a single-quoted attribute, so a row must not contain a single quote.
  auto doc = lay_out(std::string("<html><body><div style='width:400px'><div id=e style='") + r.style +
                     "'><div style='width:70px;height:30px'></div></div></div></body></html>");
  EXPECT_EQ(doc["e"]->dimension(nullptr, r.which, r.flag), r.expected) << r.style << " #" << int(r.which);
}

// A 3px border on both sides counts 3 in the collapsed reading with the flag set; with it clear, 3
// + 3 of border and 1 + 1 of padding give 8.
INSTANTIATE_TEST_SUITE_P(
    rows, used_dimensions,
    ::testing::Values(
        dimension_row{"margin:1px 2px;padding:3px 4px;border:5px solid", used_dimension::horizontal_box_extras, false,
            2 + 2 + 4 + 4 + 5 + 5},
        dimension_row{"margin:1px 2px;padding:3px 4px;border:5px solid", used_dimension::vertical_insets, false,
            3 + 3 + 5 + 5},
        dimension_row{"box-sizing:border-box;padding:3px;border:5px solid", used_dimension::horizontal_insets, false, 0},
        dimension_row{"border-left-width:5px;border-left-style:none", used_dimension::horizontal_insets, false, 0},
        dimension_row{"border:3px solid", used_dimension::horizontal_insets_collapsed, true, 3},
        dimension_row{"border:3px solid;padding:1px", used_dimension::horizontal_insets_collapsed, false, 8},
        dimension_row{"float:left;width:50px", used_dimension::outer_width, false, 0},
        dimension_row{"width:50px;margin:0 5px", used_dimension::outer_width, false, 60},
        dimension_row{"", used_dimension::min_content_width, false, 70},
        dimension_row{"", used_dimension::max_content_height, false, 30},
        dimension_row{"min-width:10px", used_dimension::width_px, false, 10},
        dimension_row{"", used_dimension::max_width_px, false, 0x7FFFFFFF},
        dimension_row{"max-width:min-content", used_dimension::max_width_px, false, 70},
        dimension_row{"min-height:5px", used_dimension::height_px, false, 30}));

}  // namespace
