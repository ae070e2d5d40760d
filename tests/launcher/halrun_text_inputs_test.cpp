// halrun on a real X server with a text input and a textarea, used with xdotool as a user does:
// click and type, select with Shift+arrows, copy, click the textarea, paste, move, type and undo,
// then select by dragging the mouse. The page's script reads the texts and selections back and
// shows each check as a green square.
#include "halrun_window.h"

namespace {

using halrun_test::shot;

const char text_inputs_page[] = R"(<html><head><style>
  html, body { margin: 0; background: white; font-size: 16px }
  #a { position: absolute; left: 20px; top: 20px; width: 200px; height: 24px }
  #t { position: absolute; left: 20px; top: 70px; width: 300px; height: 80px }
  .s { position: absolute; top: 200px; width: 30px; height: 30px; background: #808080 }
</style></head><body>
  <input id=a><textarea id=t></textarea>
  <div class=s id=s1 style="left:20px"></div><div class=s id=s2 style="left:60px"></div>
  <div class=s id=s3 style="left:100px"></div><div class=s id=s4 style="left:140px"></div>
  <script>
    const a = document.getElementById("a"), t = document.getElementById("t");
    const mark = (id, ok) => {
      document.getElementById(id).innerHTML = ok ? "<div style='height:30px;background:#00ff00'></div>" : "";
    };
    const check = () => {
      mark("s1", a.value == "hello world" && a.edit.selectionText == "world");
      mark("s2", t.value == "worlxd");
      mark("s3", t.value == "world");
      mark("s4", a.edit.selectionStart == 0 && a.edit.selectionEnd >= 3 && a.edit.selectionEnd < 11);
    };
    document.addEventListener("keyup", check);
    document.addEventListener("mouseup", check);
  </script>
</body></html>)";

constexpr uint32_t text_green = 0x00FF00;

class HalrunTextInputs : public halrun_test::HalrunWindow {
 protected:
  void SetUp() override { start(text_inputs_page); }
  std::string w() { return std::to_string(window); }
  void click(int x, int y) { xdotool("mousemove --window " + w() + " " + std::to_string(x) + " " + std::to_string(y) + " click 1"); }
  // Keys go through the server's input queue, as the clicks do (the pointer is over the window): a
  // key sent straight to the window can overtake a click still waiting in that queue.
  void keys(const std::string& k) { xdotool("key --delay 30 " + k); }
};

TEST_F(HalrunTextInputs, TypeSelectCopyPasteUndoAndDrag) {
  shot s = wait_for(35, 215, 0x808080);
  ASSERT_EQ(s.at(35, 215), 0x808080u) << "the page did not show";
  click(100, 32);
  xdotool("type --delay 40 'hello world'");
  xdotool("keydown shift");
  keys("Left Left Left Left Left");
  xdotool("keyup shift");
  s = wait_for(35, 215, text_green);
  EXPECT_EQ(s.at(35, 215), text_green) << "typed text and Shift+arrow selection";

  keys("ctrl+c");
  click(150, 110);
  keys("ctrl+v Left");
  xdotool("type --delay 40 x");
  s = wait_for(75, 215, text_green);
  EXPECT_EQ(s.at(75, 215), text_green) << "paste, caret move and typing in the textarea";

  keys("ctrl+z");
  s = wait_for(115, 215, text_green);
  EXPECT_EQ(s.at(115, 215), text_green) << "undo took the typed character back";

  // Drag from the start of the input's text to its middle.
  xdotool("mousemove --window " + w() + " 23 32 mousedown 1");
  xdotool("mousemove --window " + w() + " 50 32");
  xdotool("mousemove --window " + w() + " 70 32");
  xdotool("mouseup 1");
  keys("shift");  // the page checks on key release
  s = wait_for(155, 215, text_green);
  EXPECT_EQ(s.at(155, 215), text_green) << "mouse-drag selection";
  if (HasFailure()) std::system(("cp " + std::string(dir / "shot.png") + " halrun_text_inputs.png").c_str());
}

}  // namespace
