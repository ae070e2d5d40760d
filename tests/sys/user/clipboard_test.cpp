// The clipboard store: one thread at a time, formats made from one another as Windows makes them,
// registered names, and the desktop's clipboard through the X11 driver (xclip reads what the
// engine copied and the engine reads what xclip copied).
#include <gtest/gtest.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/xvfb.h"
#include "sys/fail.h"
#include "sys/kernel/error.h"
#include "sys/user/clipboard.h"
#include "sys/user/x11_driver.h"

extern char** environ;

namespace {

// Copies n bytes into a movable global block, the kind SetClipboardData expects. A successful
// SetClipboardData takes ownership, so callers free the block only when the call is refused.
HGLOBAL block_of(const void* bytes, size_t n) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  std::memcpy(GlobalLock(h), bytes, n);
  GlobalUnlock(h);
  return h;
}

std::string narrow_data(UINT format) {
  HANDLE h = GetClipboardData(format);
  if (!h) return "<none>";
  std::string s(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
  GlobalUnlock(h);
  return s.substr(0, s.find('\0'));
}

// The UTF-16 counterpart of narrow_data: GlobalSize is in bytes, so it is halved to count char16_t
// units.
std::u16string wide_data(UINT format) {
  HANDLE h = GetClipboardData(format);
  if (!h) return u"<none>";
  std::u16string s(static_cast<const char16_t*>(GlobalLock(h)), GlobalSize(h) / 2);
  GlobalUnlock(h);
  return s.substr(0, s.find(u'\0'));
}

// Walks the formats by passing each one back to get the next; 0 both starts and ends the walk. The
// order is kept, so tests can check that the format that was set comes before the one made from
// it.
std::vector<UINT> formats() {
  std::vector<UINT> out;
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) out.push_back(f);
  return out;
}

// Resets the store on both sides of a test, and clears injected failures so that one left unused
// cannot hit a later test.
class ClipboardStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { sys::clipboard::reset(); }
  void TearDown() override {
    sys::fail_clear();
    sys::clipboard::reset();
  }
};

TEST_F(ClipboardStoreTest, TextFormatsAreMadeFromEachOther) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  const char16_t text[] = u"h\u00e9llo";
  // sizeof includes the terminator: five characters and the NUL make 6 units, 12 bytes.
  SetClipboardData(CF_UNICODETEXT, block_of(text, sizeof text));
  EXPECT_EQ(formats(), (std::vector<UINT>{CF_UNICODETEXT, CF_TEXT}));
  EXPECT_EQ(narrow_data(CF_TEXT), "h\xC3\xA9llo");  // the ANSI code page is UTF-8 here
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(CF_TEXT, block_of("plain", 6));
  EXPECT_EQ(formats(), (std::vector<UINT>{CF_TEXT, CF_UNICODETEXT}));
  EXPECT_EQ(wide_data(CF_UNICODETEXT), u"plain");
  EXPECT_TRUE(CloseClipboard());
  // These two queries work after the clipboard is closed. The count of 2 is the stored CF_TEXT
  // plus the CF_UNICODETEXT made from it.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(CountClipboardFormats(), 2);
}

TEST_F(ClipboardStoreTest, ADibOffersABitmapBesideIt) {
  // A 40-byte header followed by two 32-bit pixels, 48 bytes in all. The header fields not set
  // below stay zero, which means uncompressed.
  uint8_t dib[40 + 2 * 4] = {};
  uint32_t header[] = {40, 2, 1};  // size, width, height (bottom-up)
  std::memcpy(dib, header, sizeof header);
  dib[12] = 1;   // planes
  dib[14] = 32;  // bits per pixel
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_DIB, block_of(dib, sizeof dib));
  EXPECT_EQ(formats(), (std::vector<UINT>{CF_DIB, CF_BITMAP}));
  EXPECT_NE(GetClipboardData(CF_BITMAP), nullptr);
  CloseClipboard();
}

TEST_F(ClipboardStoreTest, OneThreadAtATimeAndInjectedFailures) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Starts true so that the false checked below must come from the refused open.
  bool other = true;
  std::thread([&] { other = OpenClipboard(nullptr); }).join();
  EXPECT_FALSE(other);
  CloseClipboard();
  // The clipboard belongs to the thread that opened it, so this thread also has to close it before
  // it ends.
  std::thread([&] {
    other = OpenClipboard(nullptr);
    CloseClipboard();
  }).join();
  EXPECT_TRUE(other);
  // Without opening, nothing is written or read.
  HGLOBAL h = block_of("x", 2);
  EXPECT_EQ(SetClipboardData(CF_TEXT, h), nullptr);
  // The refused call did not take the block, so it is still ours to free.
  GlobalFree(h);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  sys::fail_next("OpenClipboard", ERROR_ACCESS_DENIED);
  EXPECT_FALSE(OpenClipboard(nullptr));
}

TEST_F(ClipboardStoreTest, RegisteredNamesIgnoreCase) {
  UINT html = RegisterClipboardFormatW(u"HTML Format");
  // Registered formats get numbers from 0xC000 up, clear of the predefined CF_ values.
  EXPECT_GE(html, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatW(u"html format"), html);
  EXPECT_NE(RegisterClipboardFormatW(u"UniformResourceLocatorW"), html);
  EXPECT_EQ(RegisterClipboardFormatW(u""), 0u);
  char16_t name[32];
  // The length leaves out the terminator, and the name keeps the spelling it was first registered
  // with.
  EXPECT_EQ(GetClipboardFormatNameW(html, name, 32), 11);
  EXPECT_EQ(std::u16string(name), u"HTML Format");
}

// ---- the desktop's clipboard -----------------------------------------------------------------------

// Runs a program with the display set, feeding it `input`, while the X events of this process are
// handled (it may be asking this process for the clipboard); answers what it printed.
std::string run_xclip(const std::string& display, std::vector<std::string> args, const std::string& input) {
  int in[2], out[2];
  if (pipe(in) || pipe(out)) return "<pipe>";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // The child drops its copies of the parent's pipe ends. If it kept the write end of its own
  // input, it would never see end of file there.
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string env_display = "DISPLAY=" + display;
  std::vector<char*> env{env_display.data(), nullptr};
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("xclip"));
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "xclip", &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent has no use for the child's ends, which the child now holds as its standard input
  // and output.
  close(in[0]);
  close(out[1]);
  if (rc != 0) return "<spawn>";
  if (!input.empty()) (void)!write(in[1], input.data(), input.size());
  // Closing the write end gives xclip the end of file that finishes its input.
  close(in[1]);
  std::string result;
  // Polls for up to 400 rounds of 10 ms, about 4 seconds. A blocking wait would deadlock when
  // xclip is asking this process for the clipboard, since nobody would answer its request.
  for (int i = 0; i < 400; ++i) {
    sys::x11::process_events();
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    usleep(10000);
  }
  // A background xclip keeps the pipe open: read what is there.
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  char buf[256];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) result.append(buf, size_t(n));
  close(out[0]);
  return result;
}

// Shares one X server across the suite, while the driver is installed and removed for each test on
// top of the store resets of the base fixture.
class DesktopClipboardTest : public ClipboardStoreTest {
 protected:
  static void SetUpTestSuite() { server = test::xvfb::start_new(320, 240); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    ClipboardStoreTest::SetUp();
    // Missing tools skip the test. This comes before the server check, which would otherwise
    // report a missing Xvfb as a failure.
    if (!test::xvfb::available() || std::system("command -v xclip >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "Xvfb or xclip is not installed";
    ASSERT_NE(server, nullptr);
    std::string error;
    ASSERT_TRUE(server->install_driver(&error)) << error;
  }
  // Also runs after a skip or a failed SetUp, so it may be reached with no driver installed.
  void TearDown() override {
    sys::x11::uninstall();
    ClipboardStoreTest::TearDown();
  }
  static test::xvfb* server;
};
test::xvfb* DesktopClipboardTest::server = nullptr;

TEST_F(DesktopClipboardTest, TextAndHtmlGoBothWays) {
  const char16_t text[] = u"copied in the engine \u00e9";
  // The offsets count bytes from the start of the block: the header lines take 97 bytes and the
  // markup 21, so it ends at 118. xclip must receive only the bytes from 97 to 118, without the
  // header.
  const char html_block[] =
      "Version:1.0\r\nStartHTML:00000097\r\nEndHTML:00000118\r\nStartFragment:00000097\r\n"
      "EndFragment:00000118\r\n<html><b>x</b></html>";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, block_of(text, sizeof text));
  SetClipboardData(RegisterClipboardFormatW(u"HTML Format"), block_of(html_block, sizeof html_block));
  CloseClipboard();
  EXPECT_EQ(run_xclip(server->display(), {"-o", "-selection", "clipboard"}, ""), "copied in the engine \xC3\xA9");
  EXPECT_EQ(run_xclip(server->display(), {"-o", "-selection", "clipboard", "-t", "text/html"}, ""),
            "<html><b>x</b></html>");

  // xclip keeps serving from the background until another program takes the clipboard.
  run_xclip(server->display(), {"-i", "-selection", "clipboard"}, "from xclip");
  // Its background half takes the clipboard a moment after the foreground one ends.
  std::u16string read;
  // Up to 50 tries, 100 ms apart. The clipboard is closed again before each sleep, so it is not
  // held while xclip is taking over.
  for (int i = 0; i < 50 && read != u"from xclip"; ++i) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    read = wide_data(CF_UNICODETEXT);
    CloseClipboard();
    if (read != u"from xclip") usleep(100000);
  }
  EXPECT_EQ(read, u"from xclip");
  ASSERT_TRUE(OpenClipboard(nullptr));
  // xclip's text is offered in the narrow format too, as with text set locally.
  EXPECT_EQ(narrow_data(CF_TEXT), "from xclip");
  CloseClipboard();
  // Taking the clipboard back ends xclip's turn.
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Emptying makes this process the owner, so the xclip run below is answered from here and not by
  // the one in the background.
  EmptyClipboard();
  SetClipboardData(CF_TEXT, block_of("mine", 5));
  CloseClipboard();
  EXPECT_EQ(run_xclip(server->display(), {"-o", "-selection", "clipboard"}, ""), "mine");
}

}  // namespace
