// halrun on a real X server: a page keeps notes in "@storage". Each run shows the notes of the
// runs before it (red bars) and adds one; a green bar tells that the page has run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "sys/d2d/d2d1.h"

namespace {

const char storage_page[] = R"(<html><head><style>
  html, body { margin: 0; background: white }
  div.ready { height: 10px; width: 200px; background: #00ff00 }
  div.note { height: 20px; width: 200px; margin-top: 4px; background: #ff0000; color: white }
</style></head><body>
<script type="module">
  import * as storage from '@storage';
  const st = storage.open(DB_PATH);
  if (!st.root) st.root = {notes: []};
  const notes = st.root.notes;
  document.write('<div class="ready"></div>');
  for (const text of notes) document.write('<div class="note">' + text + '</div>');
  notes.push('note ' + (notes.length + 1));
  st.commit();
  st.close();
</script></body></html>)";

struct counts {
  size_t red = 0, green = 0;
};

class HalrunStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::xvfb::available() || std::system("command -v import >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "Xvfb or ImageMagick is not installed";
    ASSERT_TRUE(server.start(640, 480));
    std::string html = storage_page;
    html.replace(html.find("DB_PATH"), 7, "'" + (dir / "notes.db") + "'");
    std::ofstream(file) << html;
  }

  // Runs halrun on the page until its green bar shows, and counts the red and green pixels.
  counts run_once(const std::string& keep_shot = "") {
    pid_t pid = fork();
    if (pid == 0) {
      setenv("DISPLAY", server.display().c_str(), 1);
      std::freopen("/dev/null", "w", stdout);
      execl(HALRUN_PATH, "halrun", file.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    counts c;
    std::string png = dir / "shot.png";
    for (int i = 0; i < 100 && c.green == 0; ++i) {
      usleep(100000);
      unsigned w = 0, h = 0;
      std::vector<uint32_t> pixels;
      if (!server.screenshot(png) || sys::d2d::read_png(png.c_str(), &w, &h, &pixels) != S_OK) continue;
      c = counts{};
      for (uint32_t p : pixels) {
        if ((p & 0xFFFFFF) == 0xFF0000) ++c.red;
        if ((p & 0xFFFFFF) == 0x00FF00) ++c.green;
      }
    }
    if (!keep_shot.empty()) std::system(("cp " + png + " " + keep_shot).c_str());
    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
    return c;
  }

  test::xvfb server;
  test_support::temp_dir dir;
  std::string file = dir / "notes.html";
};

TEST_F(HalrunStorage, NotesKeptInStorageShowOnTheNextRun) {
  counts first = run_once();
  ASSERT_GT(first.green, 0u) << "the page did not run";
  EXPECT_EQ(first.red, 0u);
  counts second = run_once();
  ASSERT_GT(second.green, 0u);
  EXPECT_GT(second.red, 0u);
  const char* keep = getenv("HALVIR_STORAGE_SHOT");
  counts third = run_once(keep ? keep : "");
  ASSERT_GT(third.green, 0u);
  EXPECT_GT(third.red, second.red * 3 / 2);  // two notes now
}

}  // namespace
