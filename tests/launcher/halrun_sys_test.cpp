// halrun on a real X server: a page lists a folder with "@sys" fs.readdir, reads a file with
// fs.readFile and runs `ls` on the folder; a green bar shows when all three agree with the folder,
// a red one (with what was seen) when any does not.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "sys/d2d/d2d1.h"

namespace {

// DATA_PATH is a placeholder that the test replaces with a quoted path before the page is saved.
// The names are sorted before comparison, so the order readdir yields them in does not matter. The
// output of `ls` is read to its end before the wait for the exit code.
const char sys_page[] = R"(<html><head><style>
  html, body { margin: 0; background: white }
  div.bar { height: 20px; width: 200px }
  div.good { background: #00ff00 } div.bad { background: #ff0000 }
</style></head><body>
<script type="module">
  import {fs, spawn} from '@sys';
  const folder = DATA_PATH;
  const text = b => String.fromCharCode(...new Uint8Array(b));
  const show = (ok, what) => document.body.insertAdjacentHTML('beforeend',
      '<div class="bar ' + (ok ? 'good' : 'bad') + '">' + what + '</div>');
  (async () => {
    const names = [];
    for await (const e of await fs.readdir(folder)) names.push(e.name);
    const content = text(await fs.readFile(folder + '/first.txt'));
    const p = spawn(['ls', folder], {stdout: 'pipe'});
    let listed = '', b;
    while ((b = await p.stdout.read()) !== undefined) listed += text(b);
    const exit = await p.wait();
    const seen = [names.sort().join(','), content, listed.trim().split('\n').join(','), exit.exitCode].join('|');
    show(seen == 'first.txt,second.txt|one|first.txt,second.txt|0', seen);
  })().catch(e => show(false, e.message));
</script></body></html>)";

TEST(HalrunSys, AppListsReadsAndRunsThroughTheModule) {
  if (!test::xvfb::available() || std::system("command -v import >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Xvfb or ImageMagick is not installed";
  test::xvfb server;
  ASSERT_TRUE(server.start(640, 480));
  test_support::temp_dir dir;
  // The listed files get a subfolder of their own: app.html and shot.png are written to the
  // parent, where they would otherwise turn up in both listings.
  std::filesystem::create_directories(dir / "data");
  dir.write("data/first.txt", "one");
  dir.write("data/second.txt", "two");
  std::string html = sys_page;
  // 9 is the length of "DATA_PATH". The added single quotes make the path a script string, so a
  // path holding a quote or backslash would break the page's script.
  html.replace(html.find("DATA_PATH"), 9, "'" + (dir / "data") + "'");
  std::string file = dir / "app.html";
  std::ofstream(file) << html;

  pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", server.display().c_str(), 1);
    std::freopen("/dev/null", "w", stdout);
    // execl returns only on failure; _exit then ends the child without running the destructors of
    // the server and folder copied from the parent.
    execl(HALRUN_PATH, "halrun", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  size_t red = 0, green = 0;
  std::string png = dir / "shot.png";
  // Either colour ends the wait, so a failing page is reported at once; with neither, it gives up
  // after 150 rounds of at least 100 ms, about 15 seconds or more.
  for (int i = 0; i < 150 && green == 0 && red == 0; ++i) {
    usleep(100000);
    unsigned w = 0, h = 0;
    std::vector<uint32_t> pixels;
    if (!server.screenshot(png) || sys::d2d::read_png(png.c_str(), &w, &h, &pixels) != S_OK) continue;
    for (uint32_t p : pixels) {
      // The mask drops the top byte, so only the colour bits are compared.
      if ((p & 0xFFFFFF) == 0xFF0000) ++red;
      if ((p & 0xFFFFFF) == 0x00FF00) ++green;
    }
  }
  kill(pid, SIGTERM);
  int status;
  // Reaps the child before the server and folder it uses are destroyed at the end of the test.
  waitpid(pid, &status, 0);
  EXPECT_GT(green, 0u) << "the page did not show its green bar";
  EXPECT_EQ(red, 0u);
}

}  // namespace
