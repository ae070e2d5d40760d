// halrun on a real X server with a number, a date and a time input, used with xdotool as a user
// does: the number's plus button, a date typed into its caption, the date's calendar opened with
// its button and a day clicked in the popup, and a time stepped with the arrow keys. The page's
// script reads the values back and shows each check as a green square.
#include "halrun_window.h"

namespace {

using halrun_test::shot;

const char date_number_page[] = R"(<html><head><style>
  html, body { margin: 0; background: white; font-size: 16px; font-family: sans-serif }
  #n { position: absolute; left: 20px; top: 20px; width: 100px }
  #d { position: absolute; left: 20px; top: 70px; width: 120px }
  #t { position: absolute; left: 20px; top: 130px; width: 100px }
  .s { position: absolute; top: 300px; width: 30px; height: 30px; background: #808080 }
</style></head><body>
  <input id=n type=number step=1 value=5>
  <input id=d type=date lang="de-DE" timezone=utc>
  <input id=t type=time lang="de-DE" timezone=utc value="09:05:00">
  <div class=s id=s1 style="left:20px"></div><div class=s id=s2 style="left:60px"></div>
  <div class=s id=s3 style="left:100px"></div><div class=s id=s4 style="left:140px"></div>
  <script>
    const n = document.getElementById("n"), d = document.getElementById("d"), t = document.getElementById("t");
    let typed = false;
    const mark = (id, ok) => {
      document.getElementById(id).innerHTML = ok ? "<div style='height:30px;background:#00ff00'></div>" : "";
    };
    const day = (v) => v && typeof v == "object" ? v.getUTCFullYear() * 10000 + (v.getUTCMonth() + 1) * 100 + v.getUTCDate() : 0;
    const check = () => {
      if (day(d.value) == 20240517) typed = true;
      mark("s1", n.value == 6);
      mark("s2", typed);
      mark("s3", day(d.value) == 20240518);
      mark("s4", t.value && t.value.getUTCHours() == 10 && t.value.getUTCMinutes() == 5);
    };
    for (const e of ["keyup", "mouseup", "input"]) document.addEventListener(e, check, true);
    setInterval(check, 200);
  </script>
</body></html>)";

constexpr uint32_t green = 0x00FF00;

class HalrunDateNumber : public halrun_test::HalrunWindow {
 protected:
  void SetUp() override { start(date_number_page); }
  std::string w() { return std::to_string(window); }
  void click(int x, int y) { xdotool("mousemove --window " + w() + " " + std::to_string(x) + " " + std::to_string(y) + " click 1"); }
  void keys(const std::string& k) { xdotool("key --window " + w() + " --delay 40 " + k); }
};

TEST_F(HalrunDateNumber, PlusButtonTypedDatePopupPickAndTimeArrows) {
  shot s = wait_for(35, 315, 0x808080);
  ASSERT_EQ(s.at(35, 315), 0x808080u) << "the page did not show";

  click(131, 26);  // the number's plus button
  s = wait_for(35, 315, green);
  EXPECT_EQ(s.at(35, 315), green) << "the plus button stepped 5 to 6";

  click(40, 81);  // the date's caption, then its day, month and year typed in
  xdotool("type --window " + w() + " --delay 60 17052024");
  s = wait_for(75, 315, green);
  EXPECT_EQ(s.at(75, 315), green) << "the typed date reads back as 2024-05-17";

  click(152, 82);  // the button opens the calendar in a popup window below the field
  // The popup is the screen's other top-level window; 18 May is in the fourth week row (after the
  // caption and the weekday names), in the sixth column (Saturday, the week starting on Monday).
  int px = -1, py = -1, pw = 0, ph = 0;
  for (int attempt = 0; attempt < 100 && px < 0; ++attempt) {
    std::istringstream lines(halrun_test::output_of("xwininfo -display " + server.display() + " -root -children 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
      unsigned long id = 0;
      int w = 0, h = 0, x = 0, y = 0;
      size_t dims = line.rfind(')');
      if (std::sscanf(line.c_str(), " 0x%lx", &id) == 1 && dims != std::string::npos &&
          std::sscanf(line.c_str() + dims + 1, " %dx%d+%d+%d", &w, &h, &x, &y) == 4 && id != window && w > 150)
        px = x, py = y, pw = w, ph = h;
    }
    if (px < 0) usleep(100000);
  }
  ASSERT_GE(px, 0) << "no popup window opened";
  std::string png = dir / "screen.png";
  if (server.screenshot(png, 0)) std::system(("cp " + png + " /tmp/halrun_date_popup.png 2>/dev/null").c_str());
  // The popup shows the calendar: the chosen day on its blue.
  bool drawn = false;
  for (int attempt = 0; attempt < 100 && !drawn; ++attempt) {
    halrun_test::shot root;
    if (server.screenshot(png, 0) &&
        sys::d2d::read_png(png.c_str(), &root.width, &root.height, &root.pixels) == S_OK)
      for (int y = py; y < py + ph && !drawn; ++y)
        for (int x = px; x < px + pw && !drawn; ++x) drawn = root.at(unsigned(x), unsigned(y)) == 0x3390FF;
    if (!drawn) usleep(100000);
  }
  EXPECT_TRUE(drawn) << "the calendar is not drawn in its popup (see /tmp/halrun_date_popup.png)";
  xdotool("mousemove " + std::to_string(px + 176) + " " + std::to_string(py + 91) + " click 1");
  s = wait_for(115, 315, green);
  EXPECT_EQ(s.at(115, 315), green) << "the day clicked in the popup became the date";

  click(28, 141);  // the time's hour group, stepped up with the arrow key
  keys("Up");
  s = wait_for(155, 315, green);
  EXPECT_EQ(s.at(155, 315), green) << "the Up arrow stepped the hour from 9 to 10";
  if (HasFailure()) std::system(("cp " + std::string(dir / "shot.png") + " halrun_date_number.png").c_str());
}

}  // namespace
