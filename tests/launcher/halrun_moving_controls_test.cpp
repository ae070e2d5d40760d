// halrun on a real X server with controls that move things, driven by xdotool as a user does:
// dragging a table header's border widens the column (the drag runs its own message loop), and
// dragging inside a swipe element pans its content.
#include "halrun_window.h"

namespace {

using halrun_test::shot;

const char moving_controls_page[] = R"(<html><head><style>
  html, body { margin: 0; background: white }
  table { position: absolute; left: 20px; top: 20px; border-spacing: 0; border-collapse: collapse }
  th { padding: 0; height: 30px; font-size: 1px; color: transparent }
  #h1 { width: 100px; background: #ff0000 } #h2 { width: 100px; background: #0000ff }
  #sw { position: absolute; left: 20px; top: 100px; width: 100px; height: 100px; overflow-y: scroll }
  #sw > div { height: 100px }
</style></head><body>
  <table style="behavior:column-resizer"><thead><tr><th id=h1>a</th><th id=h2>b</th></tr></thead></table>
  <div id=sw style="behavior:swipe">
    <div style="background:#00ff00"></div><div style="background:#ff00ff"></div><div style="background:#ff00ff"></div>
  </div>
</body></html>)";

class HalrunMovingControls : public halrun_test::HalrunWindow {
 protected:
  void SetUp() override { start(moving_controls_page); }
  void drag(int x0, int y0, int x1, int y1) {
    std::string w = std::to_string(window);
    xdotool("mousemove --window " + w + " " + std::to_string(x0) + " " + std::to_string(y0) + " mousedown 1");
    int steps = 5;
    for (int i = 1; i <= steps; ++i)
      xdotool("mousemove --window " + w + " " + std::to_string(x0 + (x1 - x0) * i / steps) + " " +
              std::to_string(y0 + (y1 - y0) * i / steps));
    xdotool("mouseup 1");
  }
};

TEST_F(HalrunMovingControls, DragsResizeColumnsAndPanContent) {
  shot s = wait_for(70, 35, 0xFF0000);
  ASSERT_EQ(s.at(70, 35), 0xFF0000u) << "the page did not show";
  EXPECT_EQ(s.at(140, 35), 0x0000FFu);
  // The border between the columns is at x 120: dragged 40 pixels right, the red column takes them.
  drag(120, 35, 160, 35);
  s = wait_for(140, 35, 0xFF0000);
  EXPECT_EQ(s.at(140, 35), 0xFF0000u) << "the first column did not widen";
  EXPECT_EQ(s.at(170, 35), 0x0000FFu) << "the second column follows it";

  // Dragging up inside the swipe element scrolls its content: the magenta block comes into view.
  EXPECT_EQ(s.at(50, 150), 0x00FF00u);
  drag(50, 190, 50, 110);
  s = wait_for(50, 150, 0xFF00FF);
  EXPECT_EQ(s.at(50, 150), 0xFF00FFu) << "the content did not follow the drag";
  if (HasFailure()) std::system(("cp " + std::string(dir / "shot.png") + " halrun_moving_controls.png").c_str());
}

}  // namespace
