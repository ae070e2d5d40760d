/*
 * Lays small documents out and checks which cell each child claims and the pixel boxes and tracks
 * that follow. The placement cases are a table of markup and expected text run through one
 * parameterized test, where cells() turns the grid's cell list into the string compared. The other
 * tests read content boxes and the element's row and column queries, which need a finished layout.
 * Where boxes are compared, html and body have zero margins, so the grid starts at the document
 * origin.
 */
#include <gtest/gtest.h>
#include <string>
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "layout/grid_flow.h"
#include "layout_test_support.h"

namespace {

using layout_test::box;
using layout_test::lay_out;

std::string id_of(html::element* e) {
  // A cell nobody claimed holds a null element and gives "-"; an element without an id gives "?",
  // so the two stay apart in a failure message.
  if (!e) return "-";
  tool::ustring id = e->attributes.find(html::ATTR_ID);
  return id.is_empty() ? "?" : std::string(tool::ustring_to_utf8(id()).c_str());
}

// The grid's cells in order: "id:columns first-last,rows first-last" ("-" for an unclaimed cell).
std::string cells(html::element* grid) {
  html::grid_layout_data* g = html::grid_data_of(grid);
  if (!g) return "not a grid";
  std::string s;
  // Both ends are inclusive, so a cell over columns 0 and 1 of row 0 prints as 0-1,0-0. The order
  // is that of the cell list and not of the markup: the string-row case expects y before x
  // although x is the first child.
  for (const html::grid_cell& c : g->cells)
    s += (s.empty() ? "" : " ") + id_of(c.el) + ":" + std::to_string(c.first_column) + "-" +
         std::to_string(c.last_column) + "," + std::to_string(c.first_row) + "-" + std::to_string(c.last_row);
  return s;
}

struct placement {
  const char* what;
  const char* markup;  // the grid is #g
  const char* expected;
};

class grid_placement : public ::testing::TestWithParam<placement> {};

TEST_P(grid_placement, places_children_in_cells) {
  const placement& p = GetParam();
  auto doc = lay_out(std::string("<html style='margin:0'><body style='margin:0'>") + p.markup + "</body></html>", 300);
  EXPECT_EQ(cells(doc["g"]), p.expected) << p.what;
}

// The # numbers in the markup count from 1 and the expected indexes from 0:
// left:2#;right:3#;top:1# becomes 1-2,0-0. In the last case the rectangle of a covers both rows
// and both columns, so no cell named b is left and y falls to a new row 2 across the grid.
INSTANTIATE_TEST_SUITE_P(
    rows, grid_placement,
    ::testing::Values(
        placement{"the keyword grid gives children without insets a row each in column 0",
                  "<div id=g style='flow:grid'><p id=a>a</p><p id=b>b</p><p id=c>c</p></div>", "a:0-0,0-0 b:0-0,1-1 c:0-0,2-2"},
        placement{"numbers place a child; a right left of its left goes to column 0; a bottom above its top opens a "
                  "new row",
                  "<div id=g style='flow:grid'><p id=a style='left:2#;right:3#;top:1#'></p>"
                  "<p id=b style='left:3#;right:1#;top:1#'></p><p id=c style='left:1#;top:2#;bottom:1#'></p></div>",
                  "a:1-2,0-0 b:0-0,0-0 c:0-0,1-1"},
        placement{"a row template takes labels and inputs in pairs",
                  "<div id=g style='flow:row(label,input)'><label id=a></label><input id=b><label id=c></label>"
                  "<input id=d></div>",
                  "a:0-0,0-0 b:1-1,0-0 c:0-0,1-1 d:1-1,1-1"},
        placement{"a child the column does not take gets a row of its own across the grid",
                  "<div id=g style='flow:row(label,input)'><label id=a></label><label id=b></label><input id=c></div>",
                  "a:0-0,0-0 b:0-1,1-1 c:0-1,2-2"},
        placement{"a row template on an rtl grid starts each row in the last column",
                  "<div id=g style='flow:row(label,input);direction:rtl'><label id=a></label><input id=b></div>",
                  "a:1-1,0-0 b:0-0,0-0"},
        placement{"string rows: a over two columns, b over two rows; c and d stay empty",
                  "<div id=g style='flow:\"a a b\" \"c d b\"'><p id=x style='float:b'></p><p id=y style='float:a'></p></div>",
                  "y:0-1,0-0 x:2-2,0-1 -:0-0,1-1 -:1-1,1-1"},
        placement{"numbered cells take children by index; one past them gets a new row",
                  "<div id=g style='flow:\"1 2\" \"3 3\"'><p id=a></p><p id=b></p><p id=c></p><p id=d></p></div>",
                  "a:0-0,0-0 b:1-1,0-0 c:0-1,1-1 d:0-1,2-2"},
        placement{"equal names that are not one rectangle make two cells; only the first takes a child",
                  "<div id=g style='flow:\"a b\" \"a a\"'><p id=x style='float:a'></p></div>", "x:0-0,0-1 -:1-1,0-0 -:1-1,1-1"},
        placement{"a rectangle swallows the other names inside it",
                  "<div id=g style='flow:\"a a\" \"a b\"'><p id=x style='float:a'></p><p id=y style='float:b'></p></div>",
                  "x:0-1,0-1 y:0-1,2-2"}));

TEST(grid_flow, tracks_share_the_width) {
  // Two flexible columns of weights 1 and 2 and a fixed one between them, 4px of spacing: the
  // flexible ones share 200 pixels 1 : 2, the pixel truncation leaves going to the last of them.
  auto doc = lay_out(
      "<html style='margin:0'><body style='margin:0'><div id=g style='flow:row(p,p,p);border-spacing:4px;width:308px'>"
      "<p id=a style='width:*;height:10px'></p><p id=b style='width:100px;height:20px'></p>"
      "<p id=c style='width:2*;height:10px'></p></div></body></html>",
      400);
  // 308 less the fixed 100 and two gaps of 4 leaves 200. One third is cut to 66 and c gets the
  // other 134, ending at 174 + 134 = 308. There is no spacing at the outer edges, and a and c get
  // the row height of 20 though they ask for 10.
  EXPECT_EQ(box(doc["a"]), "(0,0) 66x20");
  EXPECT_EQ(box(doc["b"]), "(70,0) 100x20");
  EXPECT_EQ(box(doc["c"]), "(174,0) 134x20");
  html::element* g = doc["g"];
  EXPECT_EQ(g->row_count(nullptr), 1);
  EXPECT_EQ(g->column_count(nullptr), 3);
  int32_t start = 0, end = 0, row = -1, column = -1;
  EXPECT_TRUE(g->column_extent(nullptr, 1, start, end));
  EXPECT_EQ(start, 70);
  EXPECT_EQ(end, 170);
  // Column 2 runs from 174 to 308, so x = 180 falls in it.
  EXPECT_TRUE(g->column_at(nullptr, 180, column));
  EXPECT_EQ(column, 2);
  EXPECT_TRUE(g->find_cell(nullptr, doc["c"], row, column));
  // Row 0 and column 2 are checked as one number.
  EXPECT_EQ(row * 10 + column, 2);
  EXPECT_EQ(g->element_at(nullptr, 0, 1), doc["b"]);
  // Column indexes end at 2, and the grid is not a cell of itself; both lookups must fail.
  EXPECT_FALSE(g->column_extent(nullptr, 3, start, end));
  EXPECT_FALSE(g->find_cell(nullptr, g, row, column));
}

TEST(grid_flow, rows_take_their_cells_and_spans) {
  // Rows take their tallest cell; a cell over both rows gets both.
  auto doc = lay_out(
      "<html style='margin:0'><body style='margin:0'><div id=g style='flow:\"a b\" \"a c\"'>"
      "<p id=x style='float:a;width:50px'></p><p id=y style='float:b;width:*;height:30px'></p>"
      "<p id=z style='float:c;width:*;height:10px'></p></div></body></html>",
      300);
  // The fixed column takes 50 and the flexible one the remaining 250. The rows are 30 and 10 high,
  // so z starts at 30, and x, which has no height of its own, reports 30 + 10 = 40.
  EXPECT_EQ(box(doc["y"]), "(50,0) 250x30");
  EXPECT_EQ(box(doc["z"]), "(50,30) 250x10");
  EXPECT_EQ(box(doc["x"]), "(0,0) 50x40");
  EXPECT_EQ(box(doc["g"]), "(0,0) 300x40");
}

TEST(grid_flow, content_aligns_in_the_free_space) {
  auto doc = lay_out(
      "<html style='margin:0'><body style='margin:0'><div id=g style='flow:grid;height:100px;"
      "content-vertical-align:middle'><p id=a style='width:*;height:30px'></p><p id=b style='width:*;height:10px'></p>"
      "</div></body></html>",
      300);
  // The rows fill 40 of the 100 pixels. Half of the free 60 goes above them, so a starts at 30 and
  // b at 30 + 30 = 60.
  EXPECT_EQ(box(doc["a"]), "(0,30) 300x30");
  EXPECT_EQ(box(doc["b"]), "(0,60) 300x10");
}

TEST(grid_flow, an_empty_grid_is_empty) {
  auto doc = lay_out("<html style='margin:0'><body style='margin:0'><div id=g style='flow:grid'></div></body></html>", 300);
  EXPECT_EQ(box(doc["g"]), "(0,0) 300x0");
  // An empty string differs from "not a grid": the grid data exists and has no cells.
  EXPECT_EQ(cells(doc["g"]), "");
  EXPECT_EQ(doc["g"]->layout->min_width, 0);
}

// The content origin (inner borders and paddings) is kept in 32 bits: a padding of 40000 pixels
// inside the box puts the child 40000 pixels in, not at a wrapped negative offset.
TEST(grid_flow, a_large_inner_padding_keeps_its_place) {
  auto doc = lay_out(
      "<html style='margin:0'><body style='margin:0'><div id=g style='flow:grid;box-sizing:border-box;"
      "padding-left:40000px;padding-top:35000px;width:40100px'><p id=a style='width:*;height:5px'></p></div></body></html>",
      300, 300);
  // Both paddings exceed 32767, the largest signed 16-bit value. The border-box width of 40100
  // less the padding of 40000 leaves 100 for the child.
  EXPECT_EQ(box(doc["a"]), "(40000,35000) 100x5");
}

// Bad input: templates whose rows disagree, names repeated everywhere, numbers past the grid,
// and a span over thousands of columns.
TEST(grid_flow, bad_input_is_bounded) {
  std::string many = "<div id=g style='flow:grid'>";
  for (int i = 0; i < 300; ++i) many += "<p style='width:*;left:" + std::to_string(1 + i % 9999) + "#'></p>";
  // This child alone stretches the grid to 9999 columns; the 300 before it only reach column 300.
  many += "<p id=wide style='left:1#;right:9999#;min-width:50000px'></p></div>";
  const char* markups[] = {
      ("<div id=g style='flow:\"a b c d\" \"a\" \"b b b b b b\" \"d c b a 1 2 3\"'><p></p><p style='float:zz'></p>"
       "<p style='float:a'></p><p style='float:a'></p></div>"),
      "<div id=g style='flow:row(1,2,(3 4))'><p></p><span></span><p></p></div>",
      "<div id=g style='flow:grid'><p style='left:99999#;top:-3#'></p><p style='left:0.5#'></p></div>",
  };
  for (const char* m : markups) {
    auto doc = lay_out(std::string("<html><body>") + m + "</body></html>");
    // The exact layout of such templates is not pinned down, only that layout finishes with a
    // height that has not gone negative.
    EXPECT_GE(doc["g"]->layout->height, 0) << m;
  }
  auto doc = lay_out("<html><body>" + many + "</body></html>");
  EXPECT_EQ(doc["g"]->column_count(nullptr), 9999);
  EXPECT_GE(doc["wide"]->layout->width, 0);
}

}  // namespace
