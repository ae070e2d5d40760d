// halrun on a real X server with an htmlarea, used with xdotool as a user does: HTML copied from a
// [selectable] paragraph is pasted into the editor with Ctrl+V after a click in the editor's
// empty space. The page's script reads the
// editor's content back and shows each check as a green square.
#include "halrun_window.h"

namespace {

using halrun_test::shot;

const char richtext_page[] = R"(<html><head><style>
  html, body { margin: 0; background: white; font: 16px monospace }
  #p { position: absolute; left: 20px; top: 20px; width: 400px; margin: 0 }
  #e { position: absolute; left: 20px; top: 70px; width: 300px; height: 80px; margin: 0 }
  .s { position: absolute; top: 200px; width: 30px; height: 30px; background: #808080 }
</style></head><body>
  <p id=p selectable>alpha <b>beta</b> gamma</p><htmlarea id=e><p>one</p></htmlarea>
  <div class=s id=s1 style="left:20px"></div>
  <script>
    const e = document.getElementById("e");
    const mark = (id, ok) => {
      document.getElementById(id).innerHTML = ok ? "<div style='height:30px;background:#00ff00'></div>" : "";
    };
    document.addEventListener("keyup", () => mark("s1", /<b>beta<\/b>/.test(e.innerHTML)));
  </script>
</body></html>)";

constexpr uint32_t richtext_green = 0x00FF00;

class HalrunRichtext : public halrun_test::HalrunWindow {
 protected:
  void SetUp() override { start(richtext_page); }
  std::string w() { return std::to_string(window); }
  void keys(const std::string& k) { xdotool("key --delay 30 " + k); }
};

TEST_F(HalrunRichtext, HtmlCopiedFromASelectableAreaPastes) {
  shot s = wait_for(35, 215, 0x808080);
  ASSERT_EQ(s.at(35, 215), 0x808080u) << "the page did not show";
  // Double-click "alpha", Shift+click past the line's end: " <b>beta</b> gamma" is selected.
  xdotool("mousemove --window " + w() + " 40 30 click --repeat 2 --delay 60 1");
  xdotool("mousemove --window " + w() + " 380 30 keydown shift click 1 keyup shift");
  keys("ctrl+c");
  // A click in the editor above its paragraph (in the paragraph's margin) puts the caret in it.
  xdotool("mousemove --window " + w() + " 200 82 click 1");
  keys("End ctrl+v");
  s = wait_for(35, 215, richtext_green);
  EXPECT_EQ(s.at(35, 215), richtext_green) << "the copied markup arrived in the editor";
  if (HasFailure()) std::system(("cp " + std::string(dir / "shot.png") + " halrun_richtext.png").c_str());
}

}  // namespace
