// The frame control of a view whose window frame the engine draws: which part of the frame a point
// is (the resizing band, then the roles of the elements under it), and what the caption and its
// buttons do to the window.
#include <gtest/gtest.h>

#include <string>

#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "view/event.h"
#include "view/window_frame_ctl.h"
#include "view_fixture.h"

namespace view_test {
namespace {

// The window's part, recorded.
class fake_frame_host : public html::frame_host {
 public:
  int window_state() override { return state; }
  bool set_window_state(int s) override {
    state = s;
    return true;
  }
  bool is_resizable() override { return resizable; }
  bool is_maximizable() override { return maximizable; }
  bool request_close(bool) override {
    ++closes;
    return true;
  }
  gool::size client_size() override { return {400, 300}; }
  gool::size resize_band() override { return {4, 4}; }

  int state = 1;
  bool resizable = true, maximizable = true;
  int closes = 0;
};

class FrameControlTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    window.size = {400, 300};
    load_laid_out(
        "<html style='margin:0'><body style='margin:0'>"
        "<div id=caption role=window-caption style='height:40px'>"
        "<div id=icon role=window-icon style='width:40px;height:40px'></div>"
        "<div id=close role=window-close style='width:40px;height:40px'></div>"
        "</div><div id=content style='height:200px'></div></body></html>",
        400, 300);
    view->window()->set_window_frame(&host);
    ctl = new html::window_frame_ctl(view.ptr(), &host);
  }
  void TearDown() override {
    view->window()->set_window_frame(nullptr);
    ctl->forget();
    ViewTest::TearDown();
  }
  void click(const char* id) {
    tool::handle<html::event_behavior> e(new html::event_behavior(by_id(id), by_id(id), 0, 0));
    ctl->on_event(view.ptr(), by_id(id), e.ptr());
  }

  fake_frame_host host;
  tool::handle<html::window_frame_ctl> ctl;
};

TEST_F(FrameControlTest, PartsOfTheFrame) {
  struct row {
    const char* what;
    gool::point at;
    bool resizable;
    int state;
    int expected;
  };
  const row rows[] = {
      {"top-left corner", {2, 2}, true, 1, 13},
      {"top edge", {200, 1}, true, 1, 12},
      {"right edge", {399, 150}, true, 1, 11},
      {"bottom-right corner", {398, 298}, true, 1, 17},
      {"caption", {200, 20}, true, 1, 2},
      {"icon", {20, 20}, true, 1, 3},
      {"close button inside the caption", {20, 60}, true, 1, 1},
      {"document", {200, 150}, true, 1, 1},
      // Fixed and full-screen windows have no resizing band; the roles still count.
      {"fixed: top edge of the caption", {200, 1}, false, 1, 2},
      {"full screen: corner of the caption", {2, 2}, true, 5, 3},
  };
  for (const row& r : rows) {
    host.resizable = r.resizable;
    host.state = r.state;
    EXPECT_EQ(ctl->hit_test(r.at), r.expected) << r.what;
  }
  // The view answers the window's question through its own control.
  host.resizable = true;
  host.state = 1;
  EXPECT_EQ(view->window()->frame_hit_test({200, 20}), 2);
}

TEST_F(FrameControlTest, ButtonsAndTheCaptionChangeTheWindow) {
  click("close");
  EXPECT_EQ(host.closes, 1);
  by_id("content")->attributes.set(html::ATTR_ROLE, tool::ustring(u"window-maximize"));
  click("content");
  EXPECT_EQ(host.state, 3);
  click("content");
  EXPECT_EQ(host.state, 1);
  by_id("content")->attributes.set(html::ATTR_ROLE, tool::ustring(u"window-minimize"));
  click("content");
  EXPECT_EQ(host.state, 2);
  // Only the exact role closes.
  by_id("content")->attributes.set(html::ATTR_ROLE, tool::ustring(u"my-window-close"));
  click("content");
  EXPECT_EQ(host.closes, 1);

  // A double click on the caption maximises and restores, unless the window cannot be maximised.
  host.state = 1;
  auto double_click = [&](gool::point at) {
    tool::handle<html::event_mouse> e(new html::event_mouse(by_id("caption"), at, 1, 0));
    e->code = 5;
    e->pos_view = at;
    return ctl->on_mouse(view.ptr(), by_id("caption"), e.ptr());
  };
  EXPECT_TRUE(double_click({200, 20}));
  EXPECT_EQ(host.state, 3);
  EXPECT_TRUE(double_click({200, 20}));
  EXPECT_EQ(host.state, 1);
  EXPECT_FALSE(double_click({200, 150}));  // not the caption
  host.maximizable = false;
  EXPECT_FALSE(double_click({200, 20}));
  EXPECT_EQ(host.state, 1);
}

}  // namespace
}  // namespace view_test
