// halrun on a real X server with the built-in controls, clicked with xdotool as a user does: the
// button's click reaches the page's handler, a three-state check box cycles through its states, a
// radio takes the check from its group, and dragging the slider's knob moves it and reports
// "input". The states show in the screenshots (the master style sheet's colours).
#include "halrun_window.h"

namespace {

using halrun_test::shot;

const char controls_page[] = R"(<html><head><style>
  html, body { margin: 0; background: white }
  input[type=checkbox], input[type=radio] { position: absolute; width: 30px; height: 30px; margin: 0 }
  #c { left: 20px; top: 70px } #r1 { left: 80px; top: 70px } #r2 { left: 140px; top: 70px }
  #b { position: absolute; left: 20px; top: 10px; width: 100px; height: 40px }
  #sl { position: absolute; left: 20px; top: 130px; width: 300px; height: 20px; padding: 0 }
  #flag, #moved { position: absolute; top: 200px; width: 40px; height: 40px; background: #808080 }
  #flag { left: 20px } #moved { left: 80px }
</style></head><body>
  <button id=b>Press</button>
  <input type=checkbox id=c mixed checked=false>
  <input type=radio id=r1 name=g checked><input type=radio id=r2 name=g>
  <input type=range id=sl min=0 max=100 value=0>
  <div id=flag></div><div id=moved></div>
  <script>
    const show = (id, colour) => {
      document.getElementById(id).innerHTML = "<div style='height:40px;background:" + colour + "'></div>";
    };
    document.getElementById("b").addEventListener("click", () => show("flag", "#00ff00"));
    document.getElementById("sl").addEventListener("input", () => show("moved", "#ff0000"));
  </script>
</body></html>)";

constexpr uint32_t checked_blue = 0x0075FF, empty_grey = 0x8C8C8C, white = 0xFFFFFF;

class HalrunControls : public halrun_test::HalrunWindow {
 protected:
  void SetUp() override { start(controls_page); }
  void click(int x, int y) { xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " + std::to_string(y) + " click 1"); }
};

TEST_F(HalrunControls, ClicksAndDragsChangeTheControls) {
  shot s = wait_for(40, 220, 0x808080);
  ASSERT_EQ(s.at(40, 220), 0x808080u) << "the page did not show";
  click(70, 30);
  s = wait_for(40, 220, 0x00FF00);
  EXPECT_EQ(s.at(40, 220), 0x00FF00u) << "the button's click did not reach the page";

  // Three-state: empty, checked, unchecked (read beside the check mark drawn in the middle).
  for (uint32_t colour : {empty_grey, checked_blue, white}) {
    click(35, 85);
    s = wait_for(25, 75, colour);
    EXPECT_EQ(s.at(25, 75), colour) << std::hex << colour;
  }
  EXPECT_EQ(s.at(95, 85), checked_blue) << "the first radio starts checked";
  click(155, 85);
  s = wait_for(155, 85, checked_blue);
  EXPECT_EQ(s.at(155, 85), checked_blue);
  EXPECT_NE(s.at(95, 85), checked_blue) << "the other radio of the group lost its check";

  // The knob starts at the left end; dragged to the right end it follows.
  s = wait_for(26, 140, checked_blue);
  EXPECT_EQ(s.at(26, 140), checked_blue) << "no knob at the start";
  std::string w = std::to_string(window);
  xdotool("mousemove --window " + w + " 26 140 mousedown 1");
  xdotool("mousemove --window " + w + " 150 140");
  xdotool("mousemove --window " + w + " 300 140");
  xdotool("mouseup 1");
  s = wait_until([](const shot& now) { return now.at(100, 220) == 0xFF0000 && now.at(300, 140) == checked_blue; });
  EXPECT_EQ(s.at(100, 220), 0xFF0000u) << "no input event from the slider";
  EXPECT_EQ(s.at(300, 140), checked_blue) << "the knob did not follow";
  if (HasFailure()) std::system(("cp " + std::string(dir / "shot.png") + " halrun_controls.png").c_str());
}

}  // namespace
