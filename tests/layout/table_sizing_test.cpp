/*
 * Lays out small HTML pages and checks the pixel geometry their tables end up with: column and row
 * positions, hit testing and cell boxes. The parameterised tests wrap a snippet in a page without
 * margins, lay it out and flatten the stored track list into one string, so a whole table is
 * compared at once. The later tests find elements by id, then read the layout data or call the
 * query functions directly. Those reads depend on lay_out having run, since it fills in the data
 * they look at.
 */
#include <gtest/gtest.h>
#include <string>
#include "layout/table_structure.h"
#include "layout_test_support.h"

namespace {

using layout_test::box;
using layout_test::lay_out;

// Zero margins put the page's content at the origin, so expected boxes can be written as plain
// document coordinates; a body margin would shift them.
std::string table_page(const std::string& body) {
  return "<html style='margin:0'><body style='margin:0'>" + body + "</body></html>";
}

// "x+width" of every column of the table.
std::string columns(html::element* table) {
  // An element without table data yields a readable text, so the comparison fails with a message
  // instead of dereferencing null.
  html::table_layout_data* t = html::table_data_of(table);
  if (!t) return "not a table";
  std::string s;
  for (const html::table_column& c : t->columns->list)
    s += (s.empty() ? "" : " ") + std::to_string(c.x) + "+" + std::to_string(c.width);
  return s;
}

// "y+height" of every row of the body.
std::string rows(html::element* body) {
  html::table_body_layout_data* b = html::table_body_data_of(body);
  if (!b) return "not a body";
  std::string s;
  for (const html::table_row& r : b->rows) s += (s.empty() ? "" : " ") + std::to_string(r.y) + "+" + std::to_string(r.height);
  return s;
}

// One table and its columns as columns() prints them; the description only goes into the failure
// message.
struct sizing {
  const char* what;
  const char* markup;  // the table is #t
  const char* expected_columns;
};

class table_columns : public ::testing::TestWithParam<sizing> {};

TEST_P(table_columns, share_the_width) {
  const sizing& c = GetParam();
  auto doc = lay_out(table_page(c.markup), 600);
  EXPECT_EQ(columns(doc["t"]), c.expected_columns) << c.what;
}

// The less obvious sums: the three shares add up to 3500 for 350px, so ten units make one pixel
// and 50% yields 50px, not half the table. The spanning cell needs 80px where its columns have 10
// + 30; the missing 40 is split 1:3, giving 10 + 10 and 30 + 30. From right to left, column 1
// starts at 0 and column 0 at 30 + 2 = 32, yet column 0 still comes first in the list. With
// fixedlayout the 300px cell in the second row has no effect.
INSTANTIATE_TEST_SUITE_P(
    rows, table_columns,
    ::testing::Values(
        sizing{"an auto table that fits takes its cells' widths, spacing between",
               "<table id=t style='border-spacing:4px'><tr><td style='width:30px'></td><td style='width:50px'></td></tr>"
               "</table>",
               "0+30 34+50"},
        sizing{"a wider table shares its width by the columns' maxima",
               "<table id=t style='width:200px;border-spacing:0'><tr><td style='min-width:20px;max-width:50px'></td>"
               "<td style='min-width:20px;max-width:150px'></td></tr></table>",
               "0+50 50+150"},
        sizing{"percent and star cells claim shares: 50% is 500, 2* is 2000, * is 1000",
               "<table id=t style='width:350px;border-spacing:0'><tr><td style='width:50%'></td>"
               "<td style='width:2*'></td><td style='width:*'></td></tr></table>",
               "0+50 50+200 250+100"},
        sizing{"a spanning cell's excess goes to its columns by min + max",
               "<table id=t style='border-spacing:0'><tr><td style='width:10px'></td><td style='width:30px'></td></tr>"
               "<tr><td colspan=2 style='min-width:80px'></td></tr></table>",
               "0+20 20+60"},
        sizing{"a right-to-left table puts column 0 on the right",
               "<table id=t style='direction:rtl;border-spacing:2px'><tr><td style='width:20px'></td>"
               "<td style='width:30px'></td></tr></table>",
               "32+20 0+30"},
        sizing{"a fixed-layout table measures only the first row",
               "<table id=t fixedlayout style='border-spacing:0'><tr><td style='width:20px'></td><td style='width:30px'>"
               "</td></tr><tr><td style='width:300px'></td><td></td></tr></table>",
               "0+20 20+30"}));

TEST(table_columns, shares_and_collapsed_insets) {
  auto doc = lay_out(table_page("<table id=t style='border-collapse:collapse;border:3px solid'><tr>"
                          "<td id=a style='width:50%;border:1px solid'></td><td style='width:2*'></td></tr></table>"));
  html::table_layout_data* t = html::table_data_of(doc["t"]);
  ASSERT_EQ(t->columns->list.size(), 2u);
  // Shares put percents and stars on one scale, ten units per percent and a thousand per star: 50
  // * 10 = 500 and 2 * 1000 = 2000.
  EXPECT_EQ(t->columns->list[0].share, 500);
  EXPECT_EQ(t->columns->list[1].share, 2000);
  // Collapsed borders: the paddings become minus half the borders, the odd pixel going inside.
  EXPECT_EQ(t->paddings[0], -1);
  // Together with the -1 at index 0 this makes up the whole 3px border: 3 / 2 rounds down to 1,
  // which leaves 2 here.
  EXPECT_EQ(t->paddings[2], -2);
  EXPECT_EQ(t->paddings[3], -2);
  EXPECT_EQ(html::table_spacing_x(nullptr, doc["t"]), 0);
  // The fraction is lost before scaling: 33500 / 1000 gives 33, and 33 * 10 is 330. Dividing by
  // 100 in one step would give 335.
  EXPECT_EQ(html::length_share(html::length_triple::of(tool::percent, 33500)), 330);
}

struct row_sizing {
  const char* what;
  const char* markup;  // the body is #b
  const char* expected_rows;
};

class table_rows : public ::testing::TestWithParam<row_sizing> {};

TEST_P(table_rows, share_the_height) {
  const row_sizing& c = GetParam();
  auto doc = lay_out(table_page(c.markup), 600);
  EXPECT_EQ(rows(doc["b"]), c.expected_rows) << c.what;
}

// In the rowspan case the tall cell wants 90px where its rows have 10 + 20; the missing 60 is
// split 1:2, giving 10 + 20 and 20 + 40. A collapsed row drops its 5px gap too, so the next row
// starts at 0, while a hidden one leaves it at 10 + 5 = 15. In the last case the gap is the
// largest of 10, 4 and 6, not their sum, so the second row starts at 10 + 10 = 20, and its 50px
// cell does not raise it above the first row's 10px.
INSTANTIATE_TEST_SUITE_P(
    rows, table_rows,
    ::testing::Values(
        row_sizing{"rows take their tallest cell, spacing between",
                   "<table style='border-spacing:5px'><tbody id=b><tr><td style='height:10px'></td>"
                   "<td style='height:20px'></td></tr><tr><td style='height:15px'></td></tr></tbody></table>",
                   "0+20 25+15"},
        row_sizing{"a row of visibility collapse takes no height and no spacing",
                   "<table style='border-spacing:5px'><tbody id=b><tr style='visibility:collapse'>"
                   "<td style='height:10px'></td></tr><tr><td style='height:15px'></td></tr></tbody></table>",
                   "0+0 0+15"},
        row_sizing{"a hidden row keeps its space",
                   "<table style='border-spacing:5px'><tbody id=b><tr style='visibility:hidden'>"
                   "<td style='height:10px'></td></tr><tr><td style='height:15px'></td></tr></tbody></table>",
                   "0+10 15+15"},
        row_sizing{"a rowspan's excess goes to its rows by min + preferred",
                   "<table style='border-spacing:0'><tbody id=b><tr><td style='height:10px'></td>"
                   "<td rowspan=2 style='height:90px'></td></tr><tr><td style='height:20px'></td></tr></tbody></table>",
                   "0+30 30+60"},
        row_sizing{"a star row takes the free height",
                   "<table style='height:100px;border-spacing:0;padding:0'><tbody id=b style='height:*'><tr>"
                   "<td style='height:10px'></td></tr><tr><td style='height:2*'></td></tr></tbody></table>",
                   "0+10 10+90"},
        row_sizing{"rows of a fixed-layout body take the first row's height, margins between",
                   "<table fixedlayout style='border-spacing:6px'><tbody id=b><tr style='margin-bottom:10px'>"
                   "<td style='height:10px'></td></tr><tr style='margin-top:4px'><td style='height:50px'></td></tr>"
                   "</tbody></table>",
                   "0+10 20+10"}));

TEST(table_hit_test, exact_and_tolerant) {
  auto doc = lay_out(table_page("<table style='border-spacing:10px;padding:0'><tbody id=b>"
                          "<tr id=first><td id=a style='width:20px;height:20px'></td><td id=c rowspan=2 style='width:20px'></td></tr>"
                          "<tr><td id=d style='width:20px;height:20px'></td></tr>"
                          "<tr id=short><td id=e style='width:20px;height:20px'></td></tr></tbody></table>"),
                     600);
  html::element* b = doc["b"];
  // The hit test supplies the cell's origin and this callback decides. The box is half open: a
  // point at o.x + width is already outside, so two touching cells cannot both claim it.
  auto box_hit = [](html::element* cell, gool::point o, gool::point p) -> html::element* {
    const html::layout_data& d = *cell->layout;
    return p.x >= o.x && p.x < o.x + d.width && p.y >= o.y && p.y < o.y + d.height ? cell : nullptr;
  };
  struct hit_case {
    const char* what;
    gool::point p;
    bool exact;
    const char* expected;
  };
  // Rows start at y 0, 30 and 60 and columns at x 0 and 30, each 20px in size. So x 24 lies in the
  // gap, 4px past the edge of a. Point 35,35 is in the second row but still inside c, which
  // reaches down to 50. Point 45,65 falls in column 1, where the last row has no cell.
  const hit_case cases[] = {
      {"inside a cell", {5, 5}, true, "a"},
      {"in the spacing, exact: the row", {24, 5}, true, "first"},
      {"in the spacing, tolerant: the first cell whose grown box holds it", {24, 5}, false, "a"},
      {"the lower part of a cell over two rows", {35, 35}, true, "c"},
      {"beside a short row's last cell, exact: the row", {45, 65}, true, "short"},
      {"below everything", {5, 500}, false, "-"},
  };
  for (const hit_case& c : cases) {
    html::element* e = html::table_body_hit_test(nullptr, b, c.p, c.exact, box_hit);
    // A dash stands for a null result, and "other" exposes an element that no case expects.
    std::string got = "-";
    if (e)
      got = e == doc["a"]       ? "a"
            : e == doc["c"]     ? "c"
            : e == doc["short"] ? "short"
            : e == doc["first"] ? "first"
                                : "other";
    EXPECT_EQ(got, c.expected) << c.what;
  }
  int32_t row = -1;
  EXPECT_TRUE(b->row_at(nullptr, 65, row));
  EXPECT_EQ(row, 2);
  // A position above the first row is clamped to row 0 and still reported as found.
  EXPECT_TRUE(b->row_at(nullptr, -4, row));
  EXPECT_EQ(row, 0);
  html::table_body_layout_data* bd = html::table_body_data_of(b);
  EXPECT_EQ(html::table_first_visible_row(*bd, 61), 2);
  // Past the last row the answer falls back to 0, not to the last index.
  EXPECT_EQ(html::table_first_visible_row(*bd, 900), 0);
  // For a 20px column the difference is 19, so callers must add one to get the width.
  int32_t start = 0, end = 0;
  EXPECT_TRUE(b->column_extent(nullptr, 1, start, end));
  EXPECT_EQ(end - start, 19);  // the end is inclusive
}

TEST(table_layout, boxes_in_the_document) {
  auto doc = lay_out(table_page("<table style='border-spacing:2px;padding:3px'><tr><td id=a style='width:20px;height:10px;"
                          "padding:1px'></td><td id=c style='width:30px;padding:2px'></td></tr></table>"),
                     600);
  // The box is the content box: 3px table padding plus 1px cell padding gives 4,4. No border
  // spacing is added at the table's outer edge.
  EXPECT_EQ(box(doc["a"]), "(4,4) 20x10");
  // x is 3 + 22 for the outer width of a, + 2 spacing + 2 padding = 29. The row is 12px high, set
  // by a, so c is stretched to 12 - 4 = 8.
  EXPECT_EQ(box(doc["c"]), "(29,5) 30x8");
}

}  // namespace
