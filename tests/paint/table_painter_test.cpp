// Table bodies paint their rows from the first one that reaches the visible area to the last one
// that starts inside it; rows hidden by visibility keep their space and paint nothing.
#include <gtest/gtest.h>
#include <string>
#include "paint_test_support.h"

namespace {

int count(const std::string& log, const std::string& what) {
  int n = 0;
  for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
  return n;
}

std::string rows(int n, const char* colour) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s += std::string("<tr><td style='width:30px;height:20px;background-color:") + colour + "'></td></tr>";
  return s;
}

TEST(table_painting, rows_outside_the_visible_area_are_not_painted) {
  // 200 rows of 20 pixels in a 50-pixel window: three of them show.
  std::string markup = "<div style='height:50px;overflow:hidden'><table style='border-spacing:0;padding:0'>" +
                       rows(200, "#f00") + "</table></div>";
  std::string log = paint_test::paint(markup, 100, 100).log;
  EXPECT_EQ(count(log, "fill_rect_color(ffff0000"), 3) << log;
  // Under a rotation every row is visited.
  std::string turned = "<div style='height:50px;overflow:hidden;transform:rotate(10deg)'>"
                       "<table style='border-spacing:0;padding:0'>" +
                       rows(20, "#f00") + "</table></div>";
  EXPECT_EQ(count(paint_test::paint(turned, 100, 100).log, "fill_rect_color(ffff0000"), 20);
}

TEST(table_painting, a_hidden_row_keeps_its_space) {
  std::string log = paint_test::paint(
                        "<table style='border-spacing:0;padding:0'><tr style='visibility:hidden'>"
                        "<td style='width:30px;height:20px;background-color:#f00'></td></tr>"
                        "<tr><td style='width:30px;height:20px;background-color:#00f'></td></tr></table>",
                        100, 100)
                        .log;
  EXPECT_EQ(count(log, "ffff0000"), 0) << log;
  EXPECT_EQ(log, "fill_rect_color(ff0000ff,0,20,30,40)\n");
}

}  // namespace
