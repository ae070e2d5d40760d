// Controls that move content or boxes, as a window's user meets them: the master sheet or a style
// gives the behaviors; painting starts a marquee, a drag pans a swipe element, a scroll bar bound to
// an element that scrolls without bars follows its extent, and dragging a header border resizes a
// table's column through the drag's own message loop.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include "base/utf.h"
#include "controls/column_resizer.h"
#include "controls/layer.h"
#include "controls/marquee.h"
#include "controls/scroll_bar.h"
#include "dom/element.h"
#include "sys/user/message.h"
#include "sys/user/window.h"
#include "host_document.h"

namespace {

const char moving_page[] = R"(<html><head><style>
  body { margin: 0 } #log { display: none }
  th { padding: 0; margin: 0; border: none; height: 20px }
  table { border-spacing: 0; border-collapse: collapse }
</style></head><body>
<table id=t style="behavior:column-resizer">
  <thead><tr><th id=h1 style="width:100px">A</th><th id=h2 style="width:100px; min-width:50px">B</th>
  <th id=h3 style="width:60px; min-width:60px; max-width:60px">C</th><th id=h4>D</th></tr></thead>
  <tbody><tr><td>1</td><td>2</td><td>3</td><td>4</td></tr></tbody>
</table>
<div id=m style="behavior:marquee; width:100px; height:20px; white-space:nowrap">a marquee with a long line of text</div>
<div id=box style="overflow-y:hidden-scroll; width:100px; height:50px"><div style="height:200px"></div></div>
<div id=vb type=vscrollbar for="#box" style="behavior:scroll-bar; width:16px; height:50px"></div>
<div id=alone style="behavior:scroll-bar; width:200px; height:16px"></div>
<div id=sw style="behavior:swipe; overflow-y:scroll; width:100px; height:60px"><div style="height:600px"></div></div>
<div id=ly style="behavior:layer; width:40px; height:20px; background:#00ff00"><div id=lyc style="width:20px; height:20px; background:#0000ff"></div></div>
<div id=log></div>
<script>
  const log = document.getElementById("log");
  document.getElementById("t").on("doubleclick-gap", (e) => { log.textContent += "dbl " + e.target.id + ";"; });
  document.getElementById("t").on("tripleclick-gap", (e) => { log.textContent += "triple " + e.target.id + ";"; });
</script>
</body></html>)";

class MovingControls : public test_api::HostDocument {
 protected:
  void SetUp() override {
    HostDocument::SetUp();
    load(moving_page);
    ASSERT_TRUE(draw());
  }
  LPARAM at(gool::point p) { return MAKELPARAM(p.x, p.y); }
  // The right edge of a header cell, at the middle of its height, in window coordinates.
  gool::point edge_of(const char16_t* id) {
    gool::rect r = box_of(id);
    return {r.right, (r.top + r.bottom) / 2};
  }
  int32_t cursor_at(gool::point p) {
    SendMessageW(w, WM_MOUSEMOVE, 0, at(p));
    return v->window_cursor();
  }
};

TEST_F(MovingControls, HeaderEdgesShowTheResizeCursor) {
  gool::point e = edge_of(u"h1");
  struct {
    int dx;
    bool resize;
  } cases[] = {{-3, true}, {0, true}, {3, true}, {-6, false}, {6, false}};
  for (auto& c : cases)
    EXPECT_EQ(cursor_at({e.x + c.dx, e.y}) == html::behavior::RESIZE_WE_CURSOR, c.resize) << c.dx;
  // A column whose min-width equals its max-width does not resize.
  EXPECT_NE(cursor_at(edge_of(u"h3")), html::behavior::RESIZE_WE_CURSOR);
}

// The press runs the drag's own loop: the moves and the release already waiting are taken there.
TEST_F(MovingControls, DraggingAnEdgeResizesTheColumn) {
  gool::point e = edge_of(u"h1");
  int32_t before = box_of(u"h1").width();
  PostMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, at({e.x + 20, e.y}));
  PostMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, at({e.x + 40, e.y}));
  PostMessageW(w, WM_LBUTTONUP, 0, at({e.x + 40, e.y}));
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(e));
  ASSERT_TRUE(draw());
  EXPECT_EQ(box_of(u"h1").width(), before + 40);
  auto* resizer = static_cast<html::behavior::column_resizer_ctl*>(by_id(u"t")->find_behavior(tool::chars("column-resizer")));
  ASSERT_NE(resizer, nullptr);
  EXPECT_FALSE(resizer->dragging);
  // Narrower than its min-width, the second column stops there.
  gool::point e2 = edge_of(u"h2");
  PostMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, at({e2.x - 90, e2.y}));
  PostMessageW(w, WM_LBUTTONUP, 0, at({e2.x - 90, e2.y}));
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(e2));
  ASSERT_TRUE(draw());
  EXPECT_EQ(box_of(u"h2").width(), 50);
}

// Clicking an edge twice and three times reaches the scripts' handlers of the events the resizer
// names; clicks off an edge send neither.
TEST_F(MovingControls, EdgeClicksReachScriptHandlersByName) {
  html::element* log = by_id(u"log");
  auto clicks = [&](gool::point p, int n) {
    // A press on an edge runs the drag's own loop: its release waits in the queue.
    for (int i = 0; i < n; ++i) {
      PostMessageW(w, WM_LBUTTONUP, 0, at(p));
      SendMessageW(w, i == 1 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, at(p));
      pump();
    }
    pump();
    std::string text = tool::ustring_to_utf8(log->text_content()()).c_str();
    log->set_text_content(tool::wchars(), v);
    return text;
  };
  gool::point e = edge_of(u"h2");
  EXPECT_EQ(clicks(e, 3), "dbl h2;triple h2;");
  // Clicks that follow at once would count on from the triple click.
  std::this_thread::sleep_for(std::chrono::milliseconds(450));
  EXPECT_EQ(clicks(e, 2), "dbl h2;");
  std::this_thread::sleep_for(std::chrono::milliseconds(450));
  EXPECT_EQ(clicks({e.x - 30, e.y}, 3), "");
}

// The window closing in the middle of a drag ends the loop; nothing the loop held is used after.
TEST_F(MovingControls, ClosingTheWindowEndsADrag) {
  gool::point e = edge_of(u"h1");
  PostMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, at({e.x + 20, e.y}));
  PostMessageW(w, WM_CLOSE, 0, 0);
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(e));
  EXPECT_FALSE(IsWindow(w));
  w = nullptr;
}

TEST_F(MovingControls, PaintingStartsTheMarquee) {
  ShowWindow(w, SW_SHOWNORMAL);  // a hidden window runs no animations
  ASSERT_TRUE(draw());
  html::element* m = by_id(u"m");
  ASSERT_NE(m->find_behavior(tool::chars("marquee")), nullptr);
  pump();  // the call the first painting queued starts it
  ASSERT_NE(html::find_animation<html::behavior::marquee_animation>(m->animations.ptr()), nullptr);
  int32_t x = m->scroll_position().x;
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    v->on_animation_timer();
  }
  EXPECT_NE(m->scroll_position().x, x) << "the content moves on the animation tick";
}

TEST_F(MovingControls, ScrollBarsFollowWhatTheyShow) {
  pump();  // size notices arrive as posted calls
  auto* vb = static_cast<html::behavior::scrollbar_ctl*>(by_id(u"vb")->behaviors.ptr());
  ASSERT_TRUE(vb && vb->bar);
  EXPECT_EQ(vb->bar->page, 50) << "the page is the target's client height";
  EXPECT_GE(vb->bar->maximum, 199) << "the range is the target's content";
  // A stand-alone bar paints its track where it stands, and its arrows move it.
  gool::rect alone = box_of(u"alone");
  EXPECT_NE(pixel(alone.left + 100, alone.top + 8), 0xFFFFFFu) << "no bar drawn";
  auto* bar = static_cast<html::behavior::scrollbar_ctl*>(by_id(u"alone")->behaviors.ptr());
  int32_t pos = bar->bar->effective_position();
  gool::point next{alone.right - 3, alone.top + 8};
  SendMessageW(w, WM_MOUSEMOVE, 0, at(next));
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(next));
  SendMessageW(w, WM_LBUTTONUP, 0, at(next));
  pump();
  EXPECT_GT(bar->bar->effective_position(), pos) << "the next arrow steps forward";
}

// A layer paints from its bitmap, and a change inside it reaches the bitmap.
TEST_F(MovingControls, LayersPaintFromTheirBitmap) {
  html::element* ly = by_id(u"ly");
  auto* layer = static_cast<html::behavior::layer_ctl*>(ly->find_behavior(tool::chars("layer")));
  ASSERT_NE(layer, nullptr);
  ASSERT_TRUE(layer->bitmap) << "painting went through the layer";
  gool::rect r = box_of(u"ly");
  EXPECT_EQ(pixel(r.left + 5, r.top + 5), 0x0000FFu);
  EXPECT_EQ(pixel(r.left + 30, r.top + 5), 0x00FF00u);
  by_id(u"lyc")->set_runtime_style_text(html::css_property::PROP_BACKGROUND_COLOR, tool::wchars(u"#ff0000"));
  int redraws = layer->redraws;
  ASSERT_TRUE(draw());
  EXPECT_GT(layer->redraws, redraws);
  EXPECT_EQ(pixel(r.left + 5, r.top + 5), 0xFF0000u) << "the cache missed the change";
  EXPECT_EQ(pixel(r.left + 30, r.top + 5), 0x00FF00u);
}

TEST_F(MovingControls, DraggingPansASwipeElement) {
  html::element* sw = by_id(u"sw");
  gool::rect r = box_of(u"sw");
  gool::point p{r.left + 40, r.bottom - 5};
  SendMessageW(w, WM_MOUSEMOVE, 0, at(p));
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at(p));
  for (int dy : {10, 20, 30, 40}) SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, at({p.x, p.y - dy}));
  EXPECT_GT(sw->scroll_position().y, 0) << "the content follows the pointer";
  EXPECT_LE(sw->scroll_position().y, 40);
  SendMessageW(w, WM_LBUTTONUP, 0, at({p.x, p.y - 40}));
  pump();
}

}  // namespace
