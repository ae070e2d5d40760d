// halrun on a real X server driven by xdotool: Tab moves the :focus style to the first field, Alt
// with an access key focuses the scroller that declares it, and Page Down scrolls that scroller.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "sys/d2d/d2d1.h"

namespace {

std::string output_of(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The first mapped top-level window of the server of at least 100 by 100 pixels.
unsigned long find_window(const std::string& display) {
  std::istringstream lines(output_of("xwininfo -display " + display + " -root -children 2>/dev/null"));
  std::string line;
  while (std::getline(lines, line)) {
    unsigned long id = 0;
    if (std::sscanf(line.c_str(), " 0x%lx", &id) != 1) continue;
    std::string info = output_of("xwininfo -display " + display + " -id " + std::to_string(id) + " 2>/dev/null");
    size_t w = info.find("Width:"), h = info.find("Height:");
    if (info.find("IsViewable") != std::string::npos && w != std::string::npos && h != std::string::npos &&
        std::atoi(info.c_str() + w + 6) >= 100 && std::atoi(info.c_str() + h + 7) >= 100)
      return id;
  }
  return 0;
}

struct shot {
  unsigned width = 0, height = 0;
  std::vector<uint32_t> pixels;
  // The colour at a point, without alpha.
  uint32_t at(unsigned x, unsigned y) const {
    return x < width && y < height ? pixels[size_t(y) * width + x] & 0xFFFFFF : 0xDEAD;
  }
};

const char page[] = R"(<html><head><style>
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

class HalrunKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::xvfb::available() ||
        std::system("command -v xdotool import xwininfo >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "Xvfb, xdotool, ImageMagick or xwininfo is not installed";
    ASSERT_TRUE(server.start(640, 480));
    std::string file = dir / "form.html";
    std::ofstream(file) << page;
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("DISPLAY", server.display().c_str(), 1);
      std::freopen("/dev/null", "w", stdout);
      execl(HALRUN_PATH, "halrun", file.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 400 && !window; ++i) {
      int status;
      ASSERT_NE(waitpid(pid, &status, WNOHANG), pid) << "halrun ended before showing its window";
      window = find_window(server.display());
      if (!window) usleep(50000);
    }
    ASSERT_NE(window, 0u) << "no window appeared";
    xdotool("windowfocus --sync " + std::to_string(window));
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int status;
      waitpid(pid, &status, 0);
    }
  }
  void xdotool(const std::string& args) {
    std::system(("DISPLAY=" + server.display() + " xdotool " + args + " >/dev/null 2>&1").c_str());
  }
  // Waits (bounded) until a screenshot satisfies `ready`; answers the last screenshot. The bound is
  // generous because a sanitizer build of halrun on a busy machine can take seconds per frame.
  template <class Ready>
  shot wait_until(Ready ready) {
    shot s;
    std::string png = dir / "shot.png";
    for (int i = 0; i < 300; ++i) {
      if (server.screenshot(png, window) &&
          sys::d2d::read_png(png.c_str(), &s.width, &s.height, &s.pixels) == S_OK && ready(s))
        return s;
      usleep(100000);
    }
    return s;
  }
  shot wait_for(unsigned x, unsigned y, uint32_t colour) {
    return wait_until([&](const shot& s) { return s.at(x, y) == colour; });
  }

  test::xvfb server;
  test_support::temp_dir dir;
  pid_t pid = -1;
  unsigned long window = 0;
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
  // Alt+F takes the focus to the scroller, which Page Down then scrolls.
  xdotool("key alt+f");
  xdotool("key Next");
  s = wait_for(20, 110, 0x0000FF);
  EXPECT_EQ(s.at(20, 110), 0x0000FFu) << "Page Down did not scroll";
  if (HasFailure()) std::system(("cp " + std::string(dir / "shot.png") + " halrun_keyboard.png").c_str());
}

}  // namespace
