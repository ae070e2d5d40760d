// halrun on a real X server: the sample application opens a window whose pixels, taken from the
// server, match the engine's own rendering of the same page at the same size in memory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "api/halvir.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "sys/d2d/d2d1.h"
#include "sys/user/window.h"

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

struct x_window {
  unsigned long id = 0;
  int width = 0, height = 0;
};

// The first top-level window of the server that is mapped and of a window's size.
x_window find_window(const std::string& display) {
  std::istringstream lines(output_of("xwininfo -display " + display + " -root -children 2>/dev/null"));
  std::string line;
  while (std::getline(lines, line)) {
    unsigned long id = 0;
    if (std::sscanf(line.c_str(), " 0x%lx", &id) != 1) continue;
    std::string info =
        output_of("xwininfo -display " + display + " -id " + std::to_string(id) + " 2>/dev/null");
    x_window w;
    w.id = id;
    size_t at = info.find("Width:");
    if (at != std::string::npos) w.width = std::atoi(info.c_str() + at + 6);
    at = info.find("Height:");
    if (at != std::string::npos) w.height = std::atoi(info.c_str() + at + 7);
    if (info.find("IsViewable") != std::string::npos && w.width >= 100 && w.height >= 100) return w;
  }
  return {};
}

struct image {
  unsigned width = 0, height = 0;
  std::vector<uint32_t> pixels;
  bool read(const std::string& path) {
    return sys::d2d::read_png(path.c_str(), &width, &height, &pixels) == S_OK;
  }
  int distinct_colours() const {
    std::vector<uint32_t> seen;
    for (uint32_t p : pixels) {
      bool known = false;
      for (uint32_t s : seen) known = known || s == p;
      if (!known) seen.push_back(p);
      if (seen.size() > 16) break;
    }
    return int(seen.size());
  }
};

// Pixels whose colour differs by more than a quarter of the range in some channel.
double differing_share(const image& a, const image& b) {
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    uint32_t p = a.pixels[i], q = b.pixels[i];
    for (int shift = 0; shift < 24; shift += 8) {
      int d = int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF);
      if (d > 64 || d < -64) {
        ++differing;
        break;
      }
    }
  }
  return double(differing) / double(a.pixels.size());
}

// The same page in a window of this process (headless) drawn onto a memory render target.
bool render_in_memory(const std::string& page, int width, int height, const std::string& png) {
  unsetenv("DISPLAY");  // this process draws headless
  const halvir_host_api* api = HalvirAPI();
  HWINDOW w = api->create_window(HALVIR_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  if (!w) return false;
  // The frame's thickness, so that the client area gets the X window's size.
  RECT outer, client;
  GetWindowRect(w, &outer);
  GetClientRect(w, &client);
  int dx = (outer.right - outer.left) - client.right, dy = (outer.bottom - outer.top) - client.bottom;
  SetWindowPos(w, nullptr, 0, 0, width + dx, height + dy, SWP_NOMOVE | SWP_NOZORDER);
  std::string file_url = "file://" + page;
  std::u16string url(file_url.begin(), file_url.end());
  bool ok = api->load_file(w, url.c_str()) == 1;
  ID2D1RenderTarget* target = nullptr;
  ok = ok && sys::d2d::create_memory_render_target(UINT(width), UINT(height), &target) == S_OK;
  if (ok) {
    target->BeginDraw();
    ok = api->render_on_d2d_target(w, target) == 1;
    ok = target->EndDraw(nullptr, nullptr) == S_OK && ok;
    ok = ok && sys::d2d::write_png(target, png.c_str()) == S_OK;
  }
  if (target) target->Release();
  DestroyWindow(w);
  return ok;
}

TEST(HalrunDisplay, SampleWindowMatchesTheMemoryRendering) {
  if (!test::xvfb::available() || std::system("command -v import xwininfo >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Xvfb, ImageMagick or xwininfo is not installed";
  test::xvfb server;
  ASSERT_TRUE(server.start(1024, 768));
  test_support::temp_dir dir;
  std::string page = std::string(HALVIR_SAMPLES) + "/hello/main.html";

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("DISPLAY", server.display().c_str(), 1);
    std::freopen("/dev/null", "w", stdout);
    execl(HALRUN_PATH, "halrun", page.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }

  // Waits (bounded) for the window, then for two equal screenshots with something painted.
  x_window win;
  image shot, previous;
  std::string shot_png = dir / "window.png";
  for (int i = 0; i < 400 && !win.id; ++i) {
    int status;
    ASSERT_NE(waitpid(pid, &status, WNOHANG), pid) << "halrun ended before showing its window";
    win = find_window(server.display());
    if (!win.id) usleep(50000);
  }
  ASSERT_NE(win.id, 0u) << "no window appeared";
  bool stable = false;
  for (int i = 0; i < 100 && !stable; ++i) {
    usleep(100000);
    if (!server.screenshot(shot_png, win.id) || !shot.read(shot_png)) continue;
    stable = shot.distinct_colours() > 2 && shot.pixels == previous.pixels;
    previous = shot;
  }
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(stable) << "the window's contents did not settle";
  ASSERT_EQ(int(shot.width), win.width);
  ASSERT_EQ(int(shot.height), win.height);

  image memory;
  std::string memory_png = dir / "memory.png";
  ASSERT_TRUE(render_in_memory(page, win.width, win.height, memory_png));
  ASSERT_TRUE(memory.read(memory_png));
  ASSERT_EQ(memory.width, shot.width);
  ASSERT_EQ(memory.height, shot.height);
  EXPECT_LT(differing_share(shot, memory), 0.01) << "see halrun_display_{window,memory}.png";
  if (HasFailure()) {  // left beside the test for a look
    std::filesystem::copy_file(shot_png, "halrun_display_window.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(memory_png, "halrun_display_memory.png",
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// Starts halrun on the server with the arguments; its pid.
pid_t start_halrun(const std::string& display, const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    std::freopen("/dev/null", "w", stdout);
    std::vector<char*> argv{const_cast<char*>("halrun")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(HALRUN_PATH, argv.data());
    _exit(127);
  }
  return pid;
}

// Waits (bounded) for a window of halrun's to be shown; 0 when none is, or halrun ended first.
unsigned long wait_for_window(const std::string& display, pid_t pid) {
  for (int i = 0; i < 400; ++i) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return 0;
    if (x_window w = find_window(display); w.id) return w.id;
    usleep(50000);
  }
  return 0;
}

// Waits (bounded) for halrun to end; its exit code, or -1 when it did not end (it is then killed).
int wait_for_exit(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    usleep(50000);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return -1;
}

// A root that asks for a window state still gets a window: halrun shows it in that state (a
// hidden one normally: nothing else would ever show it).
TEST(HalrunDisplay, ARootWithAWindowStateIsShown) {
  if (!test::xvfb::available() || std::system("command -v xwininfo >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Xvfb or xwininfo is not installed";
  test::xvfb server;
  ASSERT_TRUE(server.start(1024, 768));
  test_support::temp_dir dir;
  for (const char* state : {"shown", "maximized", "hidden"}) {
    SCOPED_TRACE(state);
    std::string page = dir.write(std::string(state) + ".html", "<html window-state=\"" + std::string(state) +
                                                                   "\"><body>stateful</body></html>");
    pid_t pid = start_halrun(server.display(), {page});
    ASSERT_GT(pid, 0);
    unsigned long id = wait_for_window(server.display(), pid);
    EXPECT_NE(id, 0u) << "no window appeared";
    if (id && std::string(state) == "maximized") {
      std::string info = output_of("xwininfo -display " + server.display() + " -id " + std::to_string(id));
      size_t at = info.find("Width:");
      EXPECT_GT(at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6), 900) << info;
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
}

// Another client destroys halrun's window: halrun takes that as its main window's destruction and
// ends, instead of running on without a window.
TEST(HalrunDisplay, AWindowDestroyedByAnotherClientEndsHalrun) {
  if (!test::xvfb::available() || std::system("command -v xwininfo >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Xvfb or xwininfo is not installed";
  test::xvfb server;
  ASSERT_TRUE(server.start(1024, 768));
  pid_t pid = start_halrun(server.display(), {std::string(HALVIR_SAMPLES) + "/hello/main.html"});
  ASSERT_GT(pid, 0);
  unsigned long id = wait_for_window(server.display(), pid);
  ASSERT_NE(id, 0u) << "no window appeared";
  Display* other = XOpenDisplay(server.display().c_str());
  ASSERT_NE(other, nullptr);
  XDestroyWindow(other, Window(id));
  XSync(other, False);
  XCloseDisplay(other);
  EXPECT_EQ(wait_for_exit(pid, 20), 0) << "halrun did not end with its window";
}

}  // namespace
