// halrun on a real X server with a [selectable] paragraph, used with xdotool as a user does:
// double-click a word, copy it and paste it into an input; Shift+click past the line's end to
// extend the selection from the word's end, copy and paste again. The page's script reads the
// input back and shows each check as a green square.
#include "halrun_window.h"

namespace {

using halrun_test::shot;

const char selectable_page[] = R"(<html><head><style>
  html, body { margin: 0; background: white; font: 16px monospace }
  #p { position: absolute; left: 20px; top: 20px; width: 400px; margin: 0 }
  #a { position: absolute; left: 20px; top: 70px; width: 300px; height: 24px }
  .s { position: absolute; top: 200px; width: 30px; height: 30px; background: #808080 }
</style></head><body>
  <p id=p selectable>alpha beta gamma</p><input id=a>
  <div class=s id=s1 style="left:20px"></div><div class=s id=s2 style="left:60px"></div>
  <script>
    const a = document.getElementById("a");
    const mark = (id, ok) => {
      document.getElementById(id).innerHTML = ok ? "<div style='height:30px;background:#00ff00'></div>" : "";
    };
    const check = () => {
      mark("s1", a.value == "beta");
      mark("s2", a.value == "beta gamma");
    };
    document.addEventListener("keyup", check);
  </script>
</body></html>)";

constexpr uint32_t selectable_green = 0x00FF00;

class HalrunSelectable : public halrun_test::HalrunWindow {
 protected:
  void SetUp() override { start(selectable_page); }
  std::string w() { return std::to_string(window); }
  // Keys go through the server's input queue, as the clicks do (the pointer is over the window): a
  // key sent straight to the window can overtake a click still waiting in that queue.
  void keys(const std::string& k) { xdotool("key --delay 30 " + k); }
};

TEST_F(HalrunSelectable, DoubleClickShiftClickCopyAndPaste) {
  shot s = wait_for(35, 215, 0x808080);
  ASSERT_EQ(s.at(35, 215), 0x808080u) << "the page did not show";
  // "beta" spans characters 6 to 9 of the monospace line.
  xdotool("mousemove --window " + w() + " 94 30 click --repeat 2 --delay 60 1");
  keys("ctrl+c");
  xdotool("mousemove --window " + w() + " 150 82 click 1");
  keys("ctrl+v");
  s = wait_for(35, 215, selectable_green);
  EXPECT_EQ(s.at(35, 215), selectable_green) << "the double-clicked word was copied";

  // Shift+click past the end of the line: the selection runs from the word's end to there.
  xdotool("mousemove --window " + w() + " 380 30 keydown shift click 1 keyup shift");
  keys("ctrl+c");
  xdotool("mousemove --window " + w() + " 300 82 click 1");
  keys("End ctrl+v");
  s = wait_for(75, 215, selectable_green);
  EXPECT_EQ(s.at(75, 215), selectable_green) << "the extended selection was copied";
  if (HasFailure()) std::system(("cp " + std::string(dir / "shot.png") + " halrun_selectable.png").c_str());
}

}  // namespace
