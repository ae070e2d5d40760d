// halrun on a real X server with a menu bar, a drop-down and a date, used with xdotool as a user
// does: the menu bar's menu opened and closed, then the drop-down's list opened; the drop-down's own
// box keeps showing its chosen option while its list is open, and the date's caption is drawn again
// after Escape closed its calendar; an option picked with the mouse and a menu item clicked run their
// pages' handlers.
#include "halrun_window.h"

namespace {

using halrun_test::shot;

const char popups_page[] = R"(<html><head><style>
  html, body { margin: 0; background: white; font-family: sans-serif }
  #dd { position: absolute; left: 20px; top: 60px; width: 160px; font: bold 24px sans-serif; color: rgb(0,0,255) }
  #d { position: absolute; left: 20px; top: 200px; width: 160px; font: bold 20px sans-serif; color: rgb(0,0,255) }
</style></head><body>
  <ul class=menu-bar><li>File<menu><li>New</li><li>Open</li></menu></li><li>Help</li></ul>
  <select id=dd><option>One</option><option selected>MMM</option><option>Three</option></select>
  <input id=d type=date value="2024-05-17" timezone=utc>
  <div id=changed style="position:absolute;left:300px;top:60px;width:40px;height:40px;background:white"></div>
  <div id=clicked style="position:absolute;left:300px;top:120px;width:40px;height:40px;background:white"></div>
  <script>
    document.getElementById('dd').on('change', () => document.getElementById('changed').style.background = 'rgb(0,160,0)');
    document.querySelector('menu > li').on('click', () => document.getElementById('clicked').style.background = 'rgb(0,160,0)');
  </script>
</body></html>)";

constexpr uint32_t popups_blue = 0x0000FF;

// Pixels of a colour inside a rectangle of a screenshot.
int count_in(const shot& s, unsigned left, unsigned top, unsigned right, unsigned bottom, uint32_t colour) {
  int n = 0;
  for (unsigned y = top; y < bottom; ++y)
    for (unsigned x = left; x < right; ++x) n += s.at(x, y) == colour;
  return n;
}

class HalrunPopups : public halrun_test::HalrunWindow {
 protected:
  void SetUp() override { start(popups_page); }
  std::string w() { return std::to_string(window); }
  void click(int x, int y) {
    xdotool("mousemove --window " + w() + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  }
  void keys(const std::string& k) { xdotool("key --window " + w() + " --delay 40 " + k); }
  // Waits until the box shows at least `least` blue pixels; answers how many the last shot had.
  int blue_in(unsigned left, unsigned top, unsigned right, unsigned bottom, int least) {
    shot s = wait_until([&](const shot& x) { return count_in(x, left, top, right, bottom, popups_blue) >= least; });
    return count_in(s, left, top, right, bottom, popups_blue);
  }
};

TEST_F(HalrunPopups, OwnersStayDrawnWhilePopupsOpenAndAfterTheyClose) {
  int caption = blue_in(20, 60, 180, 100, 40);
  ASSERT_GE(caption, 40) << "the drop-down's caption did not show";
  int date = blue_in(20, 200, 180, 230, 40);
  ASSERT_GE(date, 40) << "the date's caption did not show";

  click(20, 12);  // the menu bar's File menu opens and closes again
  usleep(300000);
  keys("Escape");
  click(60, 75);  // the drop-down's list opens below it
  std::system(("sleep 1; DISPLAY=" + server.display() + " import -window root " + std::string(dir / "open.png") +
               " 2>/dev/null; cp " + std::string(dir / "open.png") + " /tmp/halrun_dropdown_open.png 2>/dev/null")
                  .c_str());
  EXPECT_GE(blue_in(20, 60, 180, 100, caption / 2), caption / 2)
      << "the drop-down's box is drawn empty while its list is open (see /tmp/halrun_dropdown_open.png)";
  keys("Escape");

  click(170, 212);  // the date's button opens its calendar; Escape closes it
  usleep(1500000);
  keys("Escape");
  EXPECT_GE(blue_in(20, 200, 180, 230, date / 2), date / 2) << "the date's caption is drawn empty after Escape";
}

// The list opens below the box with rows of about 30 px; the File menu opens below the bar.
TEST_F(HalrunPopups, PickingAnOptionAndAMenuItemRunsTheirHandlers) {
  constexpr uint32_t green = 0x00A000;
  ASSERT_GE(blue_in(20, 60, 180, 100, 40), 40) << "the drop-down's caption did not show";
  click(60, 75);
  usleep(800000);
  click(60, 168);  // "Three"
  EXPECT_EQ(wait_for(320, 80, green).at(320, 80), green) << "no \"change\" after picking an option";
  click(20, 12);
  usleep(800000);
  click(40, 34);  // "New"
  EXPECT_EQ(wait_for(320, 140, green).at(320, 140), green) << "no \"click\" from the menu item";
}

}  // namespace
