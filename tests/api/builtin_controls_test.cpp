// The built-in controls as a window's user meets them: the master style sheet gives input
// elements and buttons their behaviors, mouse messages press and click them, and the page's
// script handlers see "click" and "input".
#include <gtest/gtest.h>

#include <string>
#include "base/utf.h"
#include "dom/element.h"
#include "dom/element_state.h"
#include "sys/user/message.h"
#include "sys/user/window.h"
#include "host_document.h"

namespace {

using namespace html::state_bits;

const char controls_page[] = R"(<html><head><style>
  body { margin: 0 } #log { display: none }
  .row { height: 30px }
</style></head><body>
<div class=row><button id=b style="width:80px;height:24px">Press</button></div>
<div class=row><input type=checkbox id=c checked=false mixed><label for=c id=l style="display:inline-block;padding:4px">three</label></div>
<div class=row><input type=radio id=r1 name=g checked><input type=radio id=r2 name=g><input type=switch id=s name=g></div>
<div id=sb style="behavior:scroll-bar;width:100px;height:14px"></div>
<div class=row><button id=sbgo style="width:80px;height:24px">Values</button></div>
<div id=log></div>
<script>
  const log = document.getElementById("log");
  for (const id of ["b", "c", "r1", "r2", "s"]) {
    const el = document.getElementById(id);
    el.addEventListener("click", () => { log.textContent += "click " + id + ";"; });
    el.addEventListener("input", () => { log.textContent += "input " + id + ";"; });
  }
  document.getElementById("sbgo").addEventListener("click", () => {
    const bar = document.getElementById("sb").scrollbar;
    bar.values(500, 0, 100, 10, 1);
    const first = bar.position + " " + bar.page;
    bar.overscroll = true;
    bar.values(500, 0, 100, 10, 1);
    log.textContent += first + " " + bar.position;
  });
</script></body></html>)";

class BuiltinControls : public test_api::HostDocument {
 protected:
  void SetUp() override {
    HostDocument::SetUp();
    load(controls_page);
    ASSERT_TRUE(draw());
  }
  gool::point centre(const char16_t* id) {
    gool::rect r = box_of(id);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void move(gool::point p, bool held) {
    SendMessageW(w, WM_MOUSEMOVE, held ? MK_LBUTTON : 0, MAKELPARAM(p.x, p.y));
  }
  void down(gool::point p) { SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y)); }
  void up(gool::point p) { SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y)); }
  void click(const char16_t* id) {
    gool::point p = centre(id);
    move(p, false);
    down(p);
    up(p);
    pump();
  }
  html::element_state checks(const char16_t* id) { return by_id(id)->state & (CHECKED | UNCHECKED | EMPTY); }
};

TEST_F(BuiltinControls, ButtonsClickWhenReleasedOnThem) {
  ASSERT_NE(by_id(u"b")->find_behavior(tool::chars("button")), nullptr) << "the master sheet attaches it";
  click(u"b");
  EXPECT_EQ(logged(), "click b;");
  // Press, move off, release: nothing. Press, move off and back, release: one click.
  gool::point on = centre(u"b"), off{300, 200};
  move(on, false);
  down(on);
  move(off, true);
  up(off);
  pump();
  EXPECT_EQ(logged(), "");
  move(on, false);
  down(on);
  move(off, true);
  move(on, true);
  up(on);
  pump();
  EXPECT_EQ(logged(), "click b;");
}

// Scripts reach a scroll bar's values through its "scrollbar" property.
TEST_F(BuiltinControls, ScrollBarValuesFromScript) {
  html::element* sb = by_id(u"sb");
  ASSERT_NE(sb->find_behavior(tool::chars("scroll-bar")), nullptr);
  click(u"sbgo");  // the button's click handler runs the script (the bar itself takes the mouse)
  EXPECT_EQ(logged(), "90 10 500");
}

TEST_F(BuiltinControls, CheckBoxesRadiosAndLabels) {
  EXPECT_EQ(checks(u"c"), 0u) << "three-state with checked=false starts without a state";
  click(u"c");
  EXPECT_EQ(checks(u"c"), EMPTY);
  click(u"c");
  EXPECT_EQ(checks(u"c"), CHECKED);
  click(u"l");  // the label clicks its target
  EXPECT_EQ(checks(u"c"), UNCHECKED);
  EXPECT_EQ(logged(), "input c;click c;input c;click c;input c;click c;");

  EXPECT_EQ(checks(u"r1"), CHECKED);
  click(u"r2");
  EXPECT_EQ(checks(u"r2"), CHECKED);
  EXPECT_EQ(checks(u"r1"), UNCHECKED);
  click(u"s");
  EXPECT_EQ(checks(u"s"), CHECKED);
  EXPECT_EQ(checks(u"r2"), CHECKED) << "a switch and a radio sharing a name stay independent";
  EXPECT_EQ(logged(), "input r2;click r2;input s;click s;");
}

}  // namespace
