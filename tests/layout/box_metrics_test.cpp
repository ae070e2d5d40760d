/*
 * Checks the box arithmetic of an element on layout numbers set by hand, without laying out a
 * page. A helper builds an element whose paddings differ on each side, so that a mixed-up side
 * shows, and the tests compare its nested boxes, their frames of reference and the sums of its
 * insets.
 */
#include <gtest/gtest.h>
#include "dom/element.h"
#include "dom/tag_table.h"
#include "layout/layout_chooser.h"

namespace {

tool::handle<html::element> sized_element() {
  tool::handle<html::element> e(new html::element(html::TAG_DIV));
  html::make_layout_class(nullptr, e, 0);
  html::layout_data& d = *e->layout;
  d.width = 100, d.height = 50;
  int32_t pads[4] = {2, 3, 4, 5};
  for (int i = 0; i < 4; ++i) d.paddings[i] = pads[i], d.borders[i] = 1, d.margins[i] = 10;
  return e;
}

std::string text(gool::rect r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// The right edge grows from 100 by the padding of 4, the border of 1 and the margin of 10: 104,
// 105, 115.
TEST(box_metrics, boxes_grow_by_paddings_borders_and_margins) {
  auto e = sized_element();
  EXPECT_EQ(text(e->content_box(nullptr, 0)), "(0,0,100,50)");
  EXPECT_EQ(text(e->padding_box(nullptr, 0)), "(-2,-3,104,55)");
  EXPECT_EQ(text(e->border_box(nullptr, 0)), "(-3,-4,105,56)");
  EXPECT_EQ(text(e->margin_box(nullptr, 0)), "(-13,-14,115,66)");
}

// Frame 1 adds the box position to frame 0: -3 + 7 = 4 and -4 + 9 = 5.
TEST(box_metrics, frame_one_is_the_layout_parent) {
  auto e = sized_element();
  e->set_box_position({7, 9});
  EXPECT_EQ(text(e->border_box(nullptr, 1)), "(4,5,112,65)");
  EXPECT_EQ(text(e->border_box(nullptr, 42)), "(-3,-4,105,56)") << "unknown frames read as frame 0";
}

// Five parts of 30000 make 150000, more than 16 bits can hold. The inner insets leave out the
// margin, hence 120000.
TEST(box_metrics, insets_are_summed_without_wrapping) {
  auto e = sized_element();
  html::layout_data& d = *e->layout;
  d.borders[0] = 30000, d.insets_a[0] = 30000, d.paddings[0] = 30000, d.insets_b[0] = 30000,
  d.margins[0] = 30000;
  EXPECT_EQ(e->box_insets().left, 150000);
  EXPECT_EQ(e->inner_insets().left, 120000);
  EXPECT_EQ(e->box_insets().top, 14);
}

// An element without a layout of its own must drop the write; if it reached the shared default
// record, other elements would read the size too.
TEST(box_metrics, a_plain_element_ignores_box_writes) {
  tool::handle<html::element> e(new html::element(html::TAG_DIV));
  e->set_box_size({5, 5});
  EXPECT_EQ(e->box_size().x, 0);
  EXPECT_EQ(html::layout_data::default_instance()->width, 0);
}

}  // namespace
