// halrun on a real X server driven by xdotool: Tab moves the :focus style to the first field, Alt
// with an access key focuses the scroller that declares it, and Page Down scrolls that scroller.
#include "halrun_window.h"

namespace {

using halrun_test::shot;

const char keyboard_page[] = R"(<html><head><style>
  html, body { margin: 0; background: white }
  div.field { position: absolute; left: 10px; width: 100px; height: 30px; background: #c0c0c0 }
  div.field:focus { background: #ff0000 }
  #scroller { position: absolute; left: 10px; top: 100px; width: 200px; height: 100px; overflow: auto }
  #scroller:focus { outline: none }
  #top { height: 100px; background: #00ff00 }
  #bottom { height: 300px; background: #0000ff }
</style></head><body>
  <div class=field id=first tabindex=0 style="top:10px"></div>
  <div class=field id=second tabindex=0 style="top:50px"></div>
  <div id=scroller accesskey=KeyF tabindex=0><div id=top></div><div id=bottom></div></div>
</body></html>)";

class HalrunKeyboard : public halrun_test::HalrunWindow {
 protected:
  void SetUp() override { start(keyboard_page); }
};

TEST_F(HalrunKeyboard, TabAccessKeysAndPageDown) {
  shot s = wait_for(20, 110, 0x00FF00);
  ASSERT_EQ(s.at(20, 110), 0x00FF00u) << "the page did not show";
  // The window's own focus may give the first field the focus some time after the page shows:
  // each step waits until the fields have kept their look for half a second, so that a late focus
  // is not taken for the answer to a Tab (and a Tab too many sent).
  auto focused = [](const shot& s) { return std::make_pair(s.at(20, 20), s.at(20, 60)); };
  auto settle = [&] {
    for (int i = 0; i < 60; ++i) {
      usleep(500000);
      shot now = wait_until([](const shot&) { return true; });
      if (focused(now) == focused(s)) return;
      s = now;
    }
  };
  settle();
  for (int i = 0; i < 3 && s.at(20, 60) != 0xFF0000u; ++i) {
    auto before = focused(s);
    xdotool("key Tab");
    s = wait_until([&](const shot& now) { return focused(now) != before; });
    settle();
  }
  EXPECT_EQ(s.at(20, 60), 0xFF0000u) << "Tab did not move the focus to the second field";
  EXPECT_EQ(s.at(20, 20), 0xC0C0C0u);
  // Shift stays down until the move shows: the window reads the modifier's state when it takes
  // the Tab, which on a busy machine can be after a quick release.
  xdotool("keydown shift key Tab");
  s = wait_for(20, 20, 0xFF0000);
  xdotool("keyup shift");
  EXPECT_EQ(s.at(20, 20), 0xFF0000u) << "Shift+Tab did not move the focus back";
  // Alt+F takes the focus to the scroller, which Page Down then scrolls. Alt is held by its own
  // key events, as Shift above: a combined "alt+f" can reach the window without its modifier.
  xdotool("keydown alt key f keyup alt");
  xdotool("key Next");
  s = wait_for(20, 110, 0x0000FF);
  EXPECT_EQ(s.at(20, 110), 0x0000FFu) << "Page Down did not scroll";
  if (HasFailure()) std::system(("cp " + std::string(dir / "shot.png") + " halrun_keyboard.png").c_str());
}

}  // namespace
