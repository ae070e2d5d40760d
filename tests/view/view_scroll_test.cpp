// Repainting an element clipped by its scrolling ancestors (a whole window under a transform), and
// scrolling rectangles into view through a scroll container.
#include "view_fixture.h"

namespace view_test {
namespace {

class ViewScrollTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    load_laid_out(
        "<html style='margin:0'><body style='margin:0'>"
        "<div id=s style='width:100px;height:50px;overflow:auto'>"
        "<div id=c1 style='height:40px'></div><div id=c2 tabindex=0 style='height:40px'></div>"
        "<div id=c3 style='height:40px;width:300px'></div></div>"
        "<div id=t style='width:50px;height:20px;transform:translate(5px,5px)'>"
        "<div id=tc style='height:10px'></div></div></body></html>",
        200, 200);
  }
  // The areas the window was asked to repaint since the last call.
  std::vector<gool::rect> repainted() {
    std::vector<gool::rect> out;
    out.swap(window.invalidated);
    return out;
  }
  gool::point scroll_of(const char* id) {
    const html::layout_data& d = *by_id(id)->layout;
    return {d.content_offset_x, d.content_offset_y};
  }
};

TEST_F(ViewScrollTest, RefreshRepaintsOnlyWhatTheAncestorsShow) {
  struct row {
    const char* what;
    const char* id;
    gool::point scroll;
    bool expect_any;
    gool::rect area;  // empty: the whole window
  } rows[] = {
      {"inside the scroller", "c1", {0, 0}, true, {0, 0, 100, 40}},
      {"partly shown: cut at the scroller's edge", "c2", {0, 0}, true, {0, 40, 100, 50}},
      {"scrolled fully out of view: nothing", "c3", {0, 0}, false, {}},
      {"scrolled into view", "c3", {0, 60}, true, {0, 20, 100, 50}},
      {"under a transform: the whole window", "tc", {0, 0}, true, {}},
  };
  for (const row& r : rows) {
    html::layout_data& d = *by_id("s")->layout;
    d.content_offset_x = r.scroll.x;
    d.content_offset_y = r.scroll.y;
    repainted();
    view->refresh_element(by_id(r.id), gool::rect());
    std::vector<gool::rect> got = repainted();
    ASSERT_EQ(got.size(), r.expect_any ? 1u : 0u) << r.what;
    if (!r.expect_any) continue;
    gool::rect expected = r.area.empty() ? gool::rect(0, 0, 800, 600) : r.area;
    EXPECT_EQ(got[0], expected) << r.what;
  }
}

TEST_F(ViewScrollTest, ScrollingARectangleIntoView) {
  html::element* s = by_id("s");
  struct row {
    const char* what;
    gool::point start;
    gool::rect r;  // view coordinates
    bool to_top;
    gool::point expected;
  } rows[] = {
      {"visible already: nothing moves", {0, 0}, {0, 10, 10, 20}, false, {0, 0}},
      {"below: its bottom meets the bottom, above the horizontal bar", {0, 0}, {0, 80, 10, 90}, false, {0, 50}},
      {"above: its top meets the top", {0, 40}, {0, -20, 10, -10}, false, {0, 20}},
      {"to top aligns the top", {0, 0}, {0, 30, 10, 40}, true, {0, 30}},
      {"taller and overlapping: unchanged", {0, 10}, {0, 0, 10, 200}, false, {0, 10}},
      {"taller and apart: top aligned, no further than the content ends", {0, 0}, {0, 100, 10, 300}, false, {0, 80}},
      {"right of the visible area: right edges meet, left of the vertical bar", {0, 0}, {150, 0, 160, 10}, false, {70, 0}},
  };
  for (const row& r : rows) {
    html::layout_data& d = *s->layout;
    d.content_offset_x = r.start.x;
    d.content_offset_y = r.start.y;
    view->scroll_rect_into_view(s, r.r, r.to_top, 2);
    EXPECT_EQ(scroll_of("s"), r.expected) << r.what;
  }
}

TEST_F(ViewScrollTest, ScrollRequestsAndScrollToRepaintAndUpdate) {
  // A queued request scrolls the element into view through its container at the next pass.
  view->request_scroll(by_id("c3"), 0, 0);
  view->process_update_queue();
  EXPECT_EQ(scroll_of("s"), gool::point(0, 80));
  int updates = window.updates;
  repainted();
  EXPECT_TRUE(view->scroll_to({0, 0}, by_id("s"), 2, false, false));
  EXPECT_EQ(scroll_of("s"), gool::point(0, 0));
  EXPECT_GT(window.updates, updates);
  EXPECT_FALSE(repainted().empty());
  // A popup inside the scrolled element closes with close-popups.
  view->popups().push(tool::weak_handle<html::element>(by_id("c1")));
  view->popups().push(tool::weak_handle<html::element>(by_id("t")));
  view->scroll_to({0, 5}, by_id("s"), 2, true, false);
  ASSERT_EQ(view->popups().length(), 1);
  EXPECT_EQ(view->popups()[0].lock().ptr(), by_id("t"));
}

TEST_F(ViewScrollTest, ScrollCommandsMoveTheContentWithinItsExtent) {
  // The container shows 40 of 120 pixels (its horizontal bar takes the other 10): a step is 4, a
  // page 40, the end 80.
  struct row {
    gool::point start;
    bool vertical;
    int code;
    int position;
    bool moved;
    gool::point expected;
  } rows[] = {
      {{0, 30}, true, 0, 0, true, {0, 0}},     // home
      {{0, 0}, true, 1, 0, true, {0, 80}},     // end
      {{0, 0}, true, 2, 0, true, {0, 4}},      // step forward
      {{0, 3}, true, 3, 0, true, {0, 0}},      // step back, held at the top
      {{0, 50}, true, 4, 0, true, {0, 80}},    // page forward, held at the end
      {{0, 60}, true, 5, 0, true, {0, 20}},    // page back
      {{0, 0}, true, 6, 33, true, {0, 33}},    // a position
      {{0, 0}, true, 6, 500, true, {0, 80}},   // beyond the content: its end over the 40 the bar leaves
      {{0, 80}, true, 1, 0, false, {0, 80}},   // at the end already: nothing moves
      {{0, 0}, false, 1, 0, true, {210, 0}},   // horizontally: 300 wide in the 90 beside the bar
      {{0, 0}, true, 9, 0, false, {0, 0}},     // unknown command
  };
  html::element* s = by_id("s");
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.code << (r.vertical ? " vertical" : " horizontal"));
    s->layout->content_offset_x = r.start.x;
    s->layout->content_offset_y = r.start.y;
    EXPECT_EQ(view->scroll_command(s, r.vertical, r.code, r.position), r.moved);
    EXPECT_EQ(scroll_of("s"), r.expected);
  }
  // An element that does not scroll takes nothing: the window's bars send to the root, which
  // shows all of this document.
  EXPECT_FALSE(view->scroll_command(by_id("c1"), true, 2, 0));
  EXPECT_FALSE(view->window()->on_scroll(true, 2, 0));
  EXPECT_FALSE(view->scroll_command(nullptr, true, 2, 0));
}

TEST_F(ViewScrollTest, WhatTheWindowAsksOfTheView) {
  int32_t index = 0;
  EXPECT_FALSE(view->window()->current_cursor(index));
  view->set_window_cursor(13);
  EXPECT_EQ(window.shown_cursor, 13);
  ASSERT_TRUE(view->window()->current_cursor(index));
  EXPECT_EQ(index, 13);
  // The window's questions about capture and ownership.
  EXPECT_EQ(view->window()->capture_element(), nullptr);
  view->set_capture(by_id("c1"));
  EXPECT_EQ(view->window()->capture_element(), by_id("c1"));
  EXPECT_TRUE(view->window()->owns_element(by_id("t")));
  EXPECT_FALSE(view->window()->owns_element(nullptr));
  // A disabled window takes no input; enabling it keeps the focus element.
  view->set_focus(by_id("c2"));
  view->window()->enable_window(false);
  EXPECT_FALSE(view->accepts_input());
  view->window()->enable_window(true);
  EXPECT_TRUE(view->accepts_input());
  EXPECT_EQ(view->focus_element(), by_id("c2"));
}

}  // namespace
}  // namespace view_test
