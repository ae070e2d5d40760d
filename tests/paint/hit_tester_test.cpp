// Which element is under a point: through transforms, clipping and overflow, and stacking order.
#include <gtest/gtest.h>
#include <string>
#include "dom/attribute_names.h"
#include "paint/hit_tester.h"
#include "paint_test_support.h"

namespace {

// One parameterised case. The markup goes through lay_out with its default 200 by 200 viewport and
// zero html and body margins, so a first child starts at (0, 0) and the points can be read
// straight off the widths and heights in the markup.
struct hit_row {
  const char* what;
  const char* markup;
  float x, y;
  // Any element without an id is named by its tag, so "tr" is a possible value as well as "body".
  const char* expected;  // id of the element hit, "body", or "" for none
};

class hit_testing : public ::testing::TestWithParam<hit_row> {};

// The id of the element hit, its tag without one, "" for none.
std::string hit_name(html::element* hit) {
  // A miss becomes the empty string, which lets a row that expects no hit use the same comparison
  // as the others.
  if (!hit) return "";
  tool::ustring id = hit->attributes.find(html::ATTR_ID);
  // Each character of the id is narrowed to one char, so ids in the markup have to be plain ASCII
  // to compare equal. A missing or empty id has length 0 and falls through to the tag name.
  return id.length() ? std::string(id().start, id().start + id.length()) : hit->tag_name().c_str();
}

TEST_P(hit_testing, finds_the_element_under_the_point) {
  const hit_row& r = GetParam();
  tool::handle<html::element> root = paint_test::lay_out(r.markup);
  // The result is a raw pointer into the tree, so root has to stay in scope until hit_name has
  // read it.
  html::element* hit = html::element_at_point(root, nullptr, gool::pointf(r.x, r.y));
  // hit_name returns a std::string, so the comparison with the const char* is by text and not by
  // address.
  EXPECT_EQ(hit_name(hit), r.expected) << r.what;
}

// Several rows repeat one markup with a different point, to pin both sides of an edge. For the
// rotated box, the 60px square lies at y 60 to 120 with its centre at (30, 90), and turned by 45
// degrees it reaches about 42.4px from there along each axis. The point (30, 58) is 32px straight
// above the centre, so inside; (2, 62) is 28px off on both axes, 56 in sum, so outside, and the
// body answers.
INSTANTIATE_TEST_SUITE_P(
    rows, hit_testing,
    ::testing::Values(
        hit_row{"a plain box", "<div id=a style='width:50px;height:20px'></div>", 10, 10, "a"},
        hit_row{"beside the box the body answers", "<div id=a style='width:50px;height:20px'></div>", 60, 10,
            "body"},
        hit_row{"outside every box nothing is hit", "<div id=a style='width:50px;height:20px'></div>", 10, 30, ""},
        hit_row{"a translated box is found where it is drawn",
            "<div id=a style='width:50px;height:20px;transform:translate(100px,50px)'></div>", 120, 60, "a"},
        hit_row{"and not where its layout box lies",
            "<div id=a style='width:50px;height:20px;transform:translate(100px,50px)'></div>", 10, 10, "body"},
        hit_row{"a rotated box: a corner of the layout box falls outside it",
            "<div style='height:60px'></div><div id=a style='width:60px;height:60px;transform:rotate(45deg)'>"
            "</div>",
            2, 62, "body"},
        hit_row{"a rotated box: its tip above the layout box is inside it",
            "<div style='height:60px'></div><div id=a style='width:60px;height:60px;transform:rotate(45deg)'>"
            "</div>",
            30, 58, "a"},
        hit_row{"a scale(0) box is hit nowhere",
            "<div id=a style='width:50px;height:20px;transform:scale(0)'></div>", 25, 10, "body"},
        hit_row{"overflowing content is hit without clipping",
            "<div id=a style='width:50px;height:20px'><div id=b style='width:100px;height:50px'></div></div>",
            80, 40, "b"},
        hit_row{"overflow hidden clips the content from hit testing",
            "<div id=a style='width:50px;height:20px;overflow:hidden'>"
            "<div id=b style='width:100px;height:50px'></div></div>",
            80, 15, "body"},
        hit_row{"inside the clip the child answers",
            "<div id=a style='width:50px;height:20px;overflow:hidden'>"
            "<div id=b style='width:100px;height:50px'></div></div>",
            10, 10, "b"},
        hit_row{"the higher z-index wins",
            "<div style='position:relative;z-index:0;height:100px'>"
            "<div id=hi style='position:absolute;left:0;top:0;width:40px;height:40px;z-index:2'></div>"
            "<div id=lo style='position:absolute;left:0;top:0;width:40px;height:40px;z-index:1'></div></div>",
            10, 10, "hi"},
        hit_row{"a negative z-index lies under its parent's box",
            "<div id=p style='position:relative;z-index:0;height:100px'>"
            "<div id=neg "
            "style='position:absolute;left:0;top:0;width:40px;height:40px;z-index:-1'></div></div>",
            10, 10, "p"},
        hit_row{"a table cell past the spacing",
            "<table style='border-spacing:4px;padding:0'><tr><td id=a style='width:20px;height:20px'></td>"
            "<td id=b style='width:20px;height:20px'></td></tr></table>",
            30, 10, "b"},
        hit_row{"between two cells the row answers",
            "<table style='border-spacing:4px;padding:0'><tr><td id=a style='width:20px;height:20px'></td>"
            "<td id=b style='width:20px;height:20px'></td></tr></table>",
            22, 10, "tr"},
        hit_row{"the lower half of a cell over two rows",
            "<table style='border-spacing:0;padding:0'><tr><td id=a rowspan=2 style='width:20px'></td>"
            "<td style='width:20px;height:20px'></td></tr><tr><td style='width:20px;height:20px'>"
            "<div id=in style='height:5px'></div></td></tr></table>",
            10, 30, "a"},
        hit_row{"what lies in a cell",
            "<table style='border-spacing:0;padding:0'><tr><td id=a rowspan=2 style='width:20px'></td>"
            "<td style='width:20px;height:20px'></td></tr><tr><td style='width:20px;height:20px'>"
            "<div id=in style='height:5px'></div></td></tr></table>",
            30, 22, "in"},
        hit_row{"a translated parent carries its children",
            "<div style='transform:translate(0,100px);height:20px'><div id=c "
            "style='width:30px;height:20px'></div>"
            "</div>",
            10, 110, "c"}));

}  // namespace

namespace {

// Forty 10px children c0..c39 of the body, the sixth (at y 50) replaced: hit testing asks only
// the children whose subtrees reach the point's row, and a subtree that draws outside its box still
// answers there.
struct far_subtree_row {
  const char* what;
  // Takes the slot at index 5. Its own box has to stay 10px high, or the children after it would
  // no longer start at ten times their index.
  const char* sixth_child;
  // Only y varies; the test asks at x = 10 throughout.
  float y;
  const char* expected;
};

TEST(hit_testing_long_lists, subtrees_drawn_away_from_their_box_are_hit_where_drawn) {
  // The plain list covers y 0 to 400, so y 255 falls in the child at index 25. The displaced
  // targets start at y 50 and move down 400px, which puts them at 450 to 460, below the whole list
  // and the body. A hit at 455 can therefore come only from the sixth child's subtree, and the
  // clipped row expects nothing there.
  const far_subtree_row rows[] = {
      {"a plain child among many", "<div id=c5 style='height:10px'></div>", 255, "c25"},
      {"a transformed grandchild below the list",
       "<div style='height:10px'><div id=t style='height:10px;transform:translate(0,400px)'></div></div>", 455,
       "t"},
      {"a transformed great-grandchild",
       "<div style='height:10px'><div><div id=t style='height:10px;transform:translate(0,400px)'></div></div>"
       "</div>",
       455, "t"},
      {"a relatively positioned grandchild",
       "<div style='height:10px'><div id=t style='position:relative;top:400px;height:10px'></div></div>", 455,
       "t"},
      {"content overflowing a fixed height",
       "<div style='height:10px'><div style='height:400px'></div><div id=t style='height:10px'></div></div>", 455,
       "t"},
      {"a transformed child clipped by its parent is not hit outside the clip",
       "<div id=c5 style='height:10px;overflow:hidden'>"
       "<div style='height:10px;transform:translate(0,400px)'></div></div>",
       455, ""},
  };
  for (const far_subtree_row& r : rows) {
    std::string markup;
    // Index 5 inserts the row's markup instead of a numbered div, so c5 exists only in rows that
    // give that id themselves.
    for (int i = 0; i < 40; ++i)
      markup += i == 5 ? std::string(r.sixth_child)
                       : "<div id=c" + std::to_string(i) + " style='height:10px'></div>";
    // Built once per row and outside the pass loop, since both passes must query the same tree. A
    // height of 400 fits the forty children exactly.
    tool::handle<html::element> root = paint_test::lay_out(markup, 200, 400);
    // Asked twice: the second answer comes from what the first one kept.
    for (int pass = 0; pass < 2; ++pass) {
      html::element* hit = html::element_at_point(root, nullptr, gool::pointf(10, r.y));
      // The pass number in the message tells a wrong first search from a wrong repeated one.
      EXPECT_EQ(hit_name(hit), r.expected) << r.what << " (pass " << pass << ")";
    }
  }
}

}  // namespace
