// Element scroll bars in a view: they come and go with the overflow and narrow the client box,
// and pressing, dragging and the wheel scroll the content.
#include <functional>

#include "dom/scrollbar.h"
#include "layout_fixture.h"
#include "view/window_view.h"
#include "view_fixture.h"

namespace view_test {
namespace {

class ScrollbarTest : public ViewTest {
 protected:
  // A scrolling box (100 x 50) holding one block of the height.
  void load_box(const char* overflow, int32_t content_height) {
    std::string markup = std::string("<div id=s style='overflow:") + overflow +
                         ";width:100px;height:50px'><div id=c style='height:" + std::to_string(content_height) +
                         "px'></div></div>";
    markup_ = markup;
    load_laid_out(markup_.c_str(), 300, 300);
  }
  // The content block gets a new height and the page is laid out again.
  void set_content_height(int32_t h) {
    std::string text = "height:" + std::to_string(h) + "px";
    std::u16string css(text.begin(), text.end());
    html::element* c = by_id("c");
    c->used_style = c->computed_style = layout_fixture::style_for(c->tag, tool::wchars(css.data(), css.size()));
    drop_all(doc);
    layout_fixture::layout_root(doc, 300, 300);
  }
  static void drop_all(html::element* el) {
    el->drop_layout(nullptr);
    for (const tool::handle<html::node>& n : el->children)
      if (html::element* e = html::as_element(n.ptr())) drop_all(e);
  }
  html::layout_data& box() { return *by_id("s")->layout; }
  // A point of the box (its own box coordinates) in the view.
  gool::point at(int32_t x, int32_t y) {
    gool::point p = by_id("s")->position_in_document(view);
    return {p.x + x, p.y + y};
  }
  void mouse(int type, uint32_t buttons, gool::point p) { view->process_mouse_message(type, buttons, 0, p); }

  std::string markup_;
};

using wv = html::window_view;

TEST_F(ScrollbarTest, AutoBarComesWithOverflowAndNarrowsTheContent) {
  load_box("auto", 30);
  EXPECT_FALSE(box().vertical_scrollbar);
  EXPECT_EQ(by_id("s")->client_box(view).width(), 100);
  EXPECT_EQ(by_id("c")->layout->width, 100);

  set_content_height(200);
  ASSERT_TRUE(box().vertical_scrollbar);
  EXPECT_FALSE(box().horizontal_scrollbar);
  int32_t t = box().vertical_scrollbar->room;
  EXPECT_GT(t, 0);
  EXPECT_EQ(by_id("s")->client_box(view).width(), 100 - t);
  EXPECT_EQ(by_id("c")->layout->width, 100 - t);  // the width pass ran again
  const html::scrollbar& sb = *box().vertical_scrollbar;
  EXPECT_EQ(sb.maximum, 200);
  EXPECT_EQ(sb.page, 50);
  EXPECT_EQ(sb.step, 10);  // max(page / 12, 10), never above the page

  set_content_height(20);
  EXPECT_FALSE(box().vertical_scrollbar);
  EXPECT_EQ(by_id("c")->layout->width, 100);
}

TEST_F(ScrollbarTest, ScrollShowsBothBarsEvenWithoutOverflow) {
  load_box("scroll", 10);
  ASSERT_TRUE(box().vertical_scrollbar);
  ASSERT_TRUE(box().horizontal_scrollbar);
  EXPECT_FALSE(box().vertical_scrollbar->enabled());
  gool::rect c = by_id("s")->client_box(view);
  EXPECT_EQ(c.width(), 100 - box().vertical_scrollbar->room);
  EXPECT_EQ(c.height(), 50 - box().horizontal_scrollbar->room);
}

TEST_F(ScrollbarTest, IndicatorTakesNoRoom) {
  load_box("scroll-indicator", 200);
  ASSERT_TRUE(box().vertical_scrollbar);
  EXPECT_TRUE(box().vertical_scrollbar->is_overlay());
  EXPECT_EQ(by_id("c")->layout->width, 100);
}

TEST_F(ScrollbarTest, PressingNextStepsAndHoldingRepeats) {
  load_box("auto", 200);
  html::scrollbars_layout(view, by_id("s"));
  const html::scrollbar& sb = *box().vertical_scrollbar;
  gool::rect r = sb.get_rect();
  gool::point next = at(r.left + 2, r.bottom - 2);
  mouse(wv::MOUSE_MOVE, 0, next);
  mouse(wv::MOUSE_DOWN, 1, next);
  EXPECT_EQ(box().content_offset_y, 10);
  EXPECT_EQ(sb.effective_position(), 10);
  EXPECT_EQ(view->captured_element(), by_id("s"));
  view->process_mouse_input(html::host_view::MOUSE_TICK, 1, 0, next);
  EXPECT_EQ(box().content_offset_y, 20);
  mouse(wv::MOUSE_UP, 1, next);
  EXPECT_EQ(view->captured_element(), nullptr);
  view->process_mouse_input(html::host_view::MOUSE_TICK, 0, 0, next);
  EXPECT_EQ(box().content_offset_y, 20);  // released: no more steps
}

TEST_F(ScrollbarTest, DraggingTheSliderScrolls) {
  load_box("auto", 200);
  html::scrollbars_layout(view, by_id("s"));
  const html::scrollbar& sb = *box().vertical_scrollbar;
  gool::rect r = sb.get_rect();
  ASSERT_GT(sb.slider_length, 0);
  int32_t x = r.left + 2, y = r.top + sb.slider_offset + 1;
  mouse(wv::MOUSE_MOVE, 0, at(x, y));
  mouse(wv::MOUSE_DOWN, 1, at(x, y));
  EXPECT_EQ(box().content_offset_y, 0);  // pressing the slider moves nothing
  mouse(wv::MOUSE_MOVE, 1, at(x, y + 15));
  int32_t expected = sb.pixel_to_value(sb.prev_len + 15, sb.thickness(), sb.length());
  EXPECT_GT(expected, 0);
  EXPECT_EQ(box().content_offset_y, expected);
  // Far beyond the track: the slider stops at its end and the content at its last page.
  mouse(wv::MOUSE_MOVE, 1, at(x, y + 500));
  EXPECT_EQ(box().content_offset_y, 150);
  mouse(wv::MOUSE_UP, 1, at(x, y + 500));
  EXPECT_EQ(sb.effective_position(), 150);
}

TEST_F(ScrollbarTest, ClicksOnTheTrackPageAndTheWheelSteps) {
  load_box("auto", 200);
  html::scrollbars_layout(view, by_id("s"));
  const html::scrollbar& sb = *box().vertical_scrollbar;
  gool::rect r = sb.get_rect();
  gool::point below_slider = at(r.left + 2, r.bottom - sb.next_len - 1);
  mouse(wv::MOUSE_MOVE, 0, below_slider);
  mouse(wv::MOUSE_DOWN, 1, below_slider);
  mouse(wv::MOUSE_UP, 1, below_slider);
  EXPECT_EQ(box().content_offset_y, 50);
  // One notch down over the content: an eighth of the box's height (50 pixels here).
  gool::point inside = at(5, 5);
  mouse(wv::MOUSE_MOVE, 0, inside);
  // (The steps jump here: a glide's layout pass would restyle the box without the fixture's styles.)
  view->set_smooth_scrolling(false);
  mouse(wv::MOUSE_WHEEL, uint32_t(uint16_t(-120)), inside);
  EXPECT_EQ(box().content_offset_y, 56);
  mouse(wv::MOUSE_WHEEL, 120, inside);
  mouse(wv::MOUSE_WHEEL, 120, inside);
  EXPECT_EQ(box().content_offset_y, 44);
}

}  // namespace
}  // namespace view_test
