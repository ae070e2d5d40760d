// halrun on a real X server of its own: the page is written to a file, halrun shows it, xdotool
// drives the window and screenshots are read back as pixels.
#pragma once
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

namespace halrun_test {

inline std::string output_of(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

struct x_window {
  unsigned long id = 0;
  int width = 0, height = 0;
};

// The first mapped top-level window of the server of at least 100 by 100 pixels, with its size.
inline x_window find_top_window(const std::string& display) {
  std::istringstream lines(output_of("xwininfo -display " + display + " -root -children 2>/dev/null"));
  std::string line;
  while (std::getline(lines, line)) {
    unsigned long id = 0;
    if (std::sscanf(line.c_str(), " 0x%lx", &id) != 1) continue;
    std::string info = output_of("xwininfo -display " + display + " -id " + std::to_string(id) + " 2>/dev/null");
    x_window w;
    w.id = id;
    if (size_t at = info.find("Width:"); at != std::string::npos) w.width = std::atoi(info.c_str() + at + 6);
    if (size_t at = info.find("Height:"); at != std::string::npos) w.height = std::atoi(info.c_str() + at + 7);
    if (info.find("IsViewable") != std::string::npos && w.width >= 100 && w.height >= 100) return w;
  }
  return {};
}

inline unsigned long find_window(const std::string& display) { return find_top_window(display).id; }

struct shot {
  unsigned width = 0, height = 0;
  std::vector<uint32_t> pixels;
  // The colour at a point, without alpha.
  uint32_t at(unsigned x, unsigned y) const {
    return x < width && y < height ? pixels[size_t(y) * width + x] & 0xFFFFFF : 0xDEAD;
  }
};

class HalrunWindow : public ::testing::Test {
 protected:
  // Starts halrun on the page under a new X server and waits for its window.
  void start(const char* page) {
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

}  // namespace halrun_test
