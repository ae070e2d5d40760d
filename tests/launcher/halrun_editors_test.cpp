// halrun on a real X server with a plain-text editor, used with xdotool as a user does: lines typed
// fast into it arrive whole, and the page's script saves them to a file that holds the same lines.
// The page shows each check as a green square.
#include <fstream>
#include <iterator>
#include "halrun_window.h"

namespace {

using halrun_test::shot;

std::string editors_page(const std::string& save_path) {
  return R"(<html><head><style>
  html, body { margin: 0; background: white; font-size: 16px }
  #pt { position: absolute; left: 20px; top: 20px; width: 300px; height: 80px; border: 1px solid gray }
  .s { position: absolute; top: 220px; width: 30px; height: 30px; background: #808080 }
</style></head><body>
  <plaintext id=pt></plaintext>
  <div class=s id=s1 style="left:20px"></div><div class=s id=s2 style="left:60px"></div>
  <script>
    const pt = document.getElementById("pt");
    const mark = (id, ok) => {
      document.getElementById(id).innerHTML = ok ? "<div style='height:30px;background:#00ff00'></div>" : "";
    };
    let saved = false;
    const check = () => {
      const typed = pt.plaintext.content == "hello there\r\nsecond line";
      mark("s1", typed);
      if (typed && !saved) {
        saved = true;
        mark("s2", pt.xcall("saveDocument", ")" + save_path + R"(") === true);
      }
    };
    document.addEventListener("keyup", check);
  </script>
</body></html>)";
}

constexpr uint32_t editors_green = 0x00FF00;

class HalrunEditors : public halrun_test::HalrunWindow {
 protected:
  std::string w() { return std::to_string(window); }
  void click(int x, int y) {
    xdotool("mousemove --window " + w() + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  }
  // Keys go through the server's input queue, as the clicks do.
  void keys(const std::string& k) { xdotool("key --delay 30 " + k); }
};

TEST_F(HalrunEditors, TypedLinesArriveWholeAndSaveToAFile) {
  std::string saved = dir / "saved.txt";
  std::string page = editors_page(saved);
  start(page.c_str());
  if (IsSkipped()) return;
  shot s = wait_for(35, 235, 0x808080);
  ASSERT_EQ(s.at(35, 235), 0x808080u) << "the page did not show";

  // Lines typed fast, as a user types, all arrive.
  click(100, 40);
  xdotool("type --delay 20 'hello there'");
  keys("Return");
  xdotool("type --delay 20 'second line'");
  s = wait_for(35, 235, editors_green);
  EXPECT_EQ(s.at(35, 235), editors_green) << "the typed lines";
  s = wait_for(75, 235, editors_green);
  EXPECT_EQ(s.at(75, 235), editors_green) << "saveDocument answered true";
  std::ifstream in(saved, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "hello there\r\nsecond line");

  if (HasFailure()) std::system(("cp " + std::string(dir / "shot.png") + " halrun_editors.png").c_str());
}

}  // namespace
