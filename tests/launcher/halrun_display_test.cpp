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
#include <X11/extensions/XTest.h>

#include <fstream>

#include "api/halvir.h"
#include "halrun_window.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "sys/d2d/d2d1.h"
#include "sys/user/window.h"

namespace {

using halrun_test::find_top_window;
using halrun_test::output_of;
using halrun_test::x_window;

// halrun showing the page on the display, as a child process; `engine_switch` (when not empty)
// goes on its command line before the page.
pid_t start_halrun(const std::string& display, const std::string& page, const std::string& engine_switch = "") {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    std::freopen("/dev/null", "w", stdout);
    if (!engine_switch.empty())
      execl(HALRUN_PATH, "halrun", engine_switch.c_str(), page.c_str(), static_cast<char*>(nullptr));
    else
      execl(HALRUN_PATH, "halrun", page.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Waits (bounded) for halrun's window; none when halrun ended first or no window came in time.
x_window wait_for_window(pid_t pid, const std::string& display) {
  x_window win;
  for (int i = 0; i < 400 && !win.id; ++i) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return {};
    win = find_top_window(display);
    if (!win.id) usleep(50000);
  }
  return win;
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

// The sample window through each backend matches the memory rendering (Direct2D). GDI+ puts pixel
// centres on whole coordinates, so its antialiased shapes lie half a pixel off: a wider bound.
TEST(HalrunDisplay, SampleWindowMatchesTheMemoryRendering) {
  if (!test::xvfb::available() || std::system("command -v import xwininfo >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Xvfb, ImageMagick or xwininfo is not installed";
  struct row {
    const char* engine_switch;
    double bound;
  } rows[] = {{"", 0.01}, {"halvir-gfx=gdi", 0.10}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.engine_switch);
    test::xvfb server;
    ASSERT_TRUE(server.start(1024, 768));
    test_support::temp_dir dir;
    std::string page = std::string(HALVIR_SAMPLES) + "/hello/main.html";

    pid_t pid = start_halrun(server.display(), page, r.engine_switch);
    ASSERT_GE(pid, 0);

    // Waits for the window, then for two equal screenshots with something painted.
    x_window win = wait_for_window(pid, server.display());
    ASSERT_NE(win.id, 0u) << "no window appeared (or halrun ended before showing one)";
    image shot, previous;
    std::string shot_png = dir / "window.png";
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
    EXPECT_LT(differing_share(shot, memory), r.bound) << "see halrun_display_{window,memory}.png";
    if (HasFailure()) {  // left beside the test for a look
      std::filesystem::copy_file(shot_png, "halrun_display_window.png",
                                 std::filesystem::copy_options::overwrite_existing);
      std::filesystem::copy_file(memory_png, "halrun_display_memory.png",
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
}

// The top-left corner of a window on the screen.
bool window_origin(const std::string& display, unsigned long id, int& x, int& y) {
  std::string info = output_of("xwininfo -display " + display + " -id " + std::to_string(id) + " 2>/dev/null");
  size_t ax = info.find("Absolute upper-left X:"), ay = info.find("Absolute upper-left Y:");
  if (ax == std::string::npos || ay == std::string::npos) return false;
  x = std::atoi(info.c_str() + ax + 22);
  y = std::atoi(info.c_str() + ay + 22);
  return true;
}

// A press and release of the main button at a screen point, injected through XTEST.
void xtest_click(Display* dpy, int x, int y) {
  XTestFakeMotionEvent(dpy, -1, x, y, 0);
  XTestFakeButtonEvent(dpy, 1, True, 0);
  XTestFakeButtonEvent(dpy, 1, False, 0);
  XFlush(dpy);
  usleep(300000);
}

// Runs of pixels of one colour along a line of the image.
int runs_of(const image& img, bool vertical, int at, uint32_t rgb) {
  int runs = 0;
  bool inside = false;
  int n = int(vertical ? img.height : img.width);
  for (int i = 0; i < n; ++i) {
    uint32_t p = vertical ? img.pixels[size_t(i) * img.width + size_t(at)] : img.pixels[size_t(at) * img.width + size_t(i)];
    bool hit = (p & 0xFFFFFF) == rgb;
    if (hit && !inside) ++runs;
    inside = hit;
  }
  return runs;
}

// Drives a to-do page as a person would: three clicks on its button (a green bar at the top) add
// three items (blue rows), a click on the first item removes it; the page shows its count as a
// row of red squares, which must end at 2.
void drive_todo_page(const std::string& markup, const char* shot_name) {
  test::xvfb server;
  ASSERT_TRUE(server.start(800, 600));
  test_support::temp_dir dir;
  std::string page = dir / "todo.html";
  std::ofstream(page) << markup;

  pid_t pid = start_halrun(server.display(), page);
  ASSERT_GE(pid, 0);
  x_window win = wait_for_window(pid, server.display());
  ASSERT_NE(win.id, 0u) << "no window appeared (or halrun ended before showing one)";
  image shot;
  std::string shot_png = dir / "todo.png";
  // Each step waits (bounded) until the window shows its outcome, as a person would look.
  auto shows = [&](auto&& done) {
    for (int i = 0; i < 50; ++i) {
      if (server.screenshot(shot_png, win.id) && shot.read(shot_png) && done()) return true;
      usleep(200000);
    }
    return false;
  };
  auto items = [&] { return runs_of(shot, true, 100, 0x0000FF); };
  bool shown = shows([&] { return shot.width > 100 && (shot.pixels[20 * shot.width + 100] & 0xFFFFFF) == 0x008000; });
  int ox = 0, oy = 0;
  Display* dpy = shown && window_origin(server.display(), win.id, ox, oy) ? XOpenDisplay(server.display().c_str()) : nullptr;
  bool added = true, removed = false;
  if (dpy) {
    // Presses a few pixels apart, so that none of them makes a double click.
    for (int i = 0; i < 3; ++i) {
      xtest_click(dpy, ox + 100 + 40 * i, oy + 20);
      if (!shows([&] { return items() == i + 1; })) added = false;
    }
    xtest_click(dpy, ox + 100, oy + 40 + 4 + 15);  // the first item
    removed = shows([&] { return items() == 2; });
    XCloseDisplay(dpy);
  }
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(shown) << "the page did not show";
  ASSERT_NE(dpy, nullptr);
  EXPECT_TRUE(added) << "three clicks on the button did not add three items (see the screenshot)";
  EXPECT_TRUE(removed) << "a click on the first item did not remove it";
  EXPECT_EQ(items(), 2);
  int red_row = -1;
  for (int y = 0; y < int(shot.height) && red_row < 0; ++y)
    if ((shot.pixels[size_t(y) * shot.width + 5] & 0xFFFFFF) == 0xFF0000) red_row = y;
  EXPECT_GE(red_row, 0) << "the count is not shown";
  if (red_row >= 0) {
    EXPECT_EQ(runs_of(shot, false, red_row + 5, 0xFF0000), 2) << "the script's count";
  }
  if (::testing::Test::HasFailure())  // left beside the test for a look
    std::filesystem::copy_file(shot_png, shot_name, std::filesystem::copy_options::overwrite_existing);
}

// The look of both to-do pages: a green button, blue items and the count as red squares.
constexpr const char* todo_page_head = R"(<html><head><style>
    body { margin: 0; background: white }
    #add { width: 200px; height: 40px; background: rgb(0,128,0) }
    #list { margin: 0; padding: 0 }
    li { display: block; height: 30px; margin: 4px 0; background: rgb(0,0,255) }
    #count { height: 20px; margin-top: 10px }
    #count i { display: inline-block; width: 20px; height: 20px; margin-right: 10px; background: rgb(255,0,0) }
  </style></head><body>)";

// A to-do page driven as a person would: a click on its button adds an item, a click on an item
// removes it. The script keeps the count and shows it as a row of red squares.
TEST(HalrunDisplay, TodoPageAddsAndRemovesItemsOnClicks) {
  if (!test::xvfb::available() || std::system("command -v import xwininfo >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Xvfb, ImageMagick or xwininfo is not installed";
  drive_todo_page(std::string(todo_page_head) + R"(
  <div id=add></div><ul id=list></ul><div id=count></div>
  <script>
    var count = 0;
    var list = document.getElementById('list'), shown = document.getElementById('count');
    function show() { shown.innerHTML = '<i></i>'.repeat(count); }
    document.getElementById('add').on('click', function () {
      var li = document.createElement('li');
      li.on('click', function () { li.remove(); count--; show(); return true; });
      list.appendChild(li);
      count++;
      show();
    });
  </script></body></html>)", "halrun_todo.png");
}

// The same page as a component: its render gives the list, clicks update its state and the list
// is patched. After the removal the squares count the items whose elements were there before, so
// they show 2 only when patching kept the remaining items' elements.
TEST(HalrunDisplay, TodoComponentKeepsItsItemElements) {
  if (!test::xvfb::available() || std::system("command -v import xwininfo >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Xvfb, ImageMagick or xwininfo is not installed";
  drive_todo_page(std::string(todo_page_head) + R"(
  <div id=add></div><div id=app></div><div id=count></div>
  <script>
    class Todo extends Element {
      constructor() { super(); this.items = []; this.next = 1; }
      render() {
        return <ul id="list">{this.items.map(n => <li key={"item" + n} onClick={() => this.remove(n)}></li>)}</ul>;
      }
      add() { this.componentUpdate({items: this.items.concat([this.next++])}); setTimeout(stamp, 100); }
      remove(n) { this.componentUpdate({items: this.items.filter(x => x != n)}); setTimeout(show, 100); return true; }
    }
    // Items get a mark once shown; after a removal the squares count the marked items left.
    function stamp() { for (var li = todo.firstChild; li; li = li.nextSibling) li.seen = true; }
    function show() {
      var kept = 0;
      for (var li = todo.firstChild; li; li = li.nextSibling) if (li.seen) kept++;
      document.getElementById('count').innerHTML = '<i></i>'.repeat(kept);
    }
    document.getElementById('app').content(<Todo/>);
    var todo = document.getElementById('list');
    document.getElementById('add').on('click', function () { todo.add(); });
  </script></body></html>)", "halrun_todo_component.png");
}

// A to-do page that scripts through the element's companions: on load the list scrolls its last
// item into view; a click on an item marks it done with its class list; a click on the button
// shows a menu as a popup under it.
TEST(HalrunDisplay, TodoPageMarksItemsShowsAPopupAndScrolls) {
  if (!test::xvfb::available() || std::system("command -v import xwininfo >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Xvfb, ImageMagick or xwininfo is not installed";
  test::xvfb server;
  ASSERT_TRUE(server.start(800, 600));
  test_support::temp_dir dir;
  std::string page = dir / "todo.html";
  std::ofstream(page) << R"(<html><head><style>
    body { margin: 0; background: white }
    #more { width: 200px; height: 40px; background: rgb(255,165,0) }
    #list { margin: 0; padding: 0; height: 120px; overflow: auto }
    li { display: block; height: 30px; margin: 4px 0; background: rgb(0,0,255) }
    li.done { background: rgb(0,128,0) }
    li:last-child { background: rgb(255,0,255) }
    #menu { display: none; width: 150px; height: 60px; background: rgb(255,0,0) }
    #menu:popup { display: block }
  </style></head><body>
  <div id=more></div><ul id=list></ul><div id=menu></div>
  <script>
    var list = document.getElementById('list');
    for (var i = 0; i < 8; ++i) list.append(Element.create('li'));
    for (var li of list.children) li.on('click', function () { this.classList.toggle('done'); return true; });
    document.getElementById('more').on('click', function () {
      document.getElementById('menu').popupFor(this);
      return true;
    });
    document.on('ready', function () { list.lastElementChild.scrollIntoView(); });
  </script></body></html>)";

  pid_t pid = start_halrun(server.display(), page);
  ASSERT_GE(pid, 0);
  x_window win = wait_for_window(pid, server.display());
  ASSERT_NE(win.id, 0u) << "no window appeared (or halrun ended before showing one)";
  image shot;
  std::string shot_png = dir / "todo.png";
  auto shows = [&](auto&& done) {
    for (int i = 0; i < 50; ++i) {
      if (server.screenshot(shot_png, win.id) && shot.read(shot_png) && done()) return true;
      usleep(200000);
    }
    return false;
  };
  auto pixel = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < int(shot.width) && y < int(shot.height) ? shot.pixels[size_t(y) * shot.width + size_t(x)] & 0xFFFFFF : 0u;
  };
  // The list (rows 40 to 160) shows its last, magenta item.
  auto last_shown = [&] { return runs_of(shot, true, 100, 0xFF00FF) == 1; };
  bool scrolled = shows([&] { return shot.width > 100 && pixel(100, 20) == 0xFFA500 && last_shown(); });
  int ox = 0, oy = 0;
  Display* dpy = scrolled && window_origin(server.display(), win.id, ox, oy) ? XOpenDisplay(server.display().c_str()) : nullptr;
  bool marked = false, unmarked = false, popped = false;
  if (dpy) {
    // The blue item just above the list's bottom edge.
    int y = 0;
    for (int row = 159; row > 40 && !y; --row)
      if (pixel(100, row) == 0x0000FF) y = row - 10;
    if (y) {
      xtest_click(dpy, ox + 100, oy + y);
      marked = shows([&] { return pixel(100, y) == 0x008000; });
      xtest_click(dpy, ox + 140, oy + y);
      unmarked = shows([&] { return pixel(100, y) == 0x0000FF; });
    }
    xtest_click(dpy, ox + 60, oy + 20);
    // The menu's top-left corner sits on the button's bottom-left corner. A popup is a window of
    // its own: the screen shows it, not the page's window.
    for (int i = 0; i < 50 && !popped; ++i) {
      popped = server.screenshot(shot_png) && shot.read(shot_png) && pixel(ox + 20, oy + 60) == 0xFF0000 &&
               pixel(ox + 20, oy + 30) == 0xFFA500;
      if (!popped) usleep(200000);
    }
    XCloseDisplay(dpy);
  }
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
  if (!scrolled || !marked || !unmarked || !popped)  // left beside the test for a look
    std::filesystem::copy_file(shot_png, "halrun_todo_companions.png", std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(scrolled) << "the last item was not scrolled into view (see halrun_todo_companions.png)";
  ASSERT_NE(dpy, nullptr);
  EXPECT_TRUE(marked) << "a click did not mark the item done";
  EXPECT_TRUE(unmarked) << "a second click did not take the mark off";
  EXPECT_TRUE(popped) << "the menu did not show as a popup under the button";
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
  // A generous bound: a sanitizer build of halrun on a busy machine takes seconds to start.
  for (int i = 0; i < 1200; ++i) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return 0;
    if (x_window w = find_top_window(display); w.id) return w.id;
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
