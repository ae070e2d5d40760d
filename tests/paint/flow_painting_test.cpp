// The row, column and stack flows as a page shows them (styled by the cascade and painted through
// the renderer htmlpaint uses), the stack's hit testing from the top, and points mapped through an
// element's transform.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dom/attribute_names.h"
#include "paint/hit_tester.h"
#include "paint/shape_painter.h"
#include "page_render.h"
#include "paint_test_support.h"

namespace {

// The page's pixel at (x, y) as 0xRRGGBB.
uint32_t rgb_at(const page_render::picture& pic, int x, int y) {
  return pic.pixels[size_t(y) * size_t(pic.width) + size_t(x)] & 0xFFFFFF;
}

constexpr uint32_t RED = 0xFF0000, LIME = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF;

TEST(flow_painting, pages_show_each_flow_where_its_layout_puts_the_children) {
  std::string html =
      "<html><head><style>html,body{margin:0} div{height:20px} .r{background:red} .g{background:lime}"
      " .b{background:blue}</style></head><body>"
      // A row of 200: one star and two stars.
      "<div style='flow:horizontal;width:200px'><div class=r style='width:*'></div><div class=g style='width:2*'></div></div>"
      // A wrap of 100: the third child of 40 goes to the second row.
      "<div style='flow:horizontal-wrap;width:100px;height:40px'><div class=r style='width:40px'></div>"
      "<div class=g style='width:40px'></div><div class=b style='width:40px'></div></div>"
      // Columns of 20 high: the second child opens a second column.
      "<div style='flow:vertical-wrap;height:20px'><div class=r style='width:30px'></div>"
      "<div class=b style='width:30px'></div></div>"
      // A stack: the blue child with z-index 1 lies over the red one that follows it.
      "<div style='flow:stack;width:50px'><div class=b style='z-index:1;width:50px'></div>"
      "<div class=r style='width:50px'></div></div>"
      "</body></html>";
  page_render::page pg(std::vector<uint8_t>(html.begin(), html.end()), "flows.html", 220, 100);
  page_render::picture pic;
  ASSERT_TRUE(pg.paint() && pg.read(pic));
  struct probe {
    const char* what;
    int x, y;
    uint32_t expected;
  };
  const probe probes[] = {
      {"row: the first third", 30, 10, RED},      {"row: the last two thirds", 100, 10, LIME},
      {"row: nothing past 200", 210, 10, WHITE},  {"wrap: first row", 60, 30, LIME},
      {"wrap: second row", 20, 50, BLUE},         {"wrap: nothing beside it", 90, 50, WHITE},
      {"columns: first", 10, 70, RED},            {"columns: second", 40, 70, BLUE},
      {"stack: the higher z-index on top", 10, 90, BLUE},
  };
  for (const probe& p : probes) EXPECT_EQ(rgb_at(pic, p.x, p.y), p.expected) << p.what;
}

TEST(flow_painting, the_top_of_a_stack_is_hit_first) {
  tool::handle<html::element> root = paint_test::lay_out(
      "<div style='flow:stack'><div id=a style='z-index:2;width:50px;height:20px'></div><div id=b style='width:50px;height:20px'></div>"
      "<div id=c style='z-index:-1;width:50px;height:20px'></div></div>");
  html::element* hit = html::element_at_point(root, nullptr, gool::pointf(5, 5));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->attributes.find(html::ATTR_ID), tool::ustring(u"a"));
}

TEST(point_transforms, map_through_the_transform_and_back) {
  html::install_paint();
  tool::handle<html::element> root = paint_test::lay_out(
      "<div id=t style='width:40px;height:40px;transform:translate(10px,20px) scale(2)'></div>"
      "<div id=p style='width:40px;height:40px'></div>");
  html::element* t = root->find_by_id(u"t", true, false);
  html::element* p = root->find_by_id(u"p", true, false);
  for (gool::point q : {gool::point(0, 0), gool::point(7, 3), gool::point(-12, 30)}) {
    gool::point there = t->transform_point(nullptr, q);
    EXPECT_NE(there, q);
    EXPECT_EQ(t->untransform_point(nullptr, there), q);
    EXPECT_EQ(p->transform_point(nullptr, q), q);
  }
}

}  // namespace
