// halrun: its command line, the appended archive (reading, assembling, refusing a damaged one),
// the start files, the application's own files answered as "this://app/", and the program's
// messages and exit codes for bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api/app_archive.h"
#include "api/halvir.h"
#include "app_source.h"
#include "appended_archive.h"
#include "command_line.h"
#include "start_files.h"
#include "support/temp_dir.h"

namespace {

using halrun::command;

TEST(CommandLine, ReadsArgumentsAndEnvironment) {
  struct row {
    std::vector<std::string> args;
    const char* env;
    bool ok;
    command::kind_t kind;
    bool debug;
    std::string document;
    std::string error_part;
  } rows[] = {
      {{}, nullptr, true, command::run, false, "", ""},
      {{"app.html"}, nullptr, true, command::run, false, "app.html", ""},
      {{"-d", "Page.HTM"}, nullptr, true, command::run, true, "Page.HTM", ""},
      {{"--debug"}, nullptr, true, command::run, true, "", ""},
      {{}, "on", true, command::run, true, "", ""},
      {{}, "off", true, command::run, false, "", ""},
      {{"--help"}, nullptr, true, command::help, false, "", ""},
      {{"--frobnicate"}, nullptr, false, command::run, false, "", "unknown option \"--frobnicate\""},
      {{"notes.txt"}, nullptr, false, command::run, false, "", "not an HTML file"},
      {{".html"}, nullptr, false, command::run, false, "", "not an HTML file"},
      {{"a.html", "b.html"}, nullptr, false, command::run, false, "", "one document at a time"},
      {{"--assemble", "app"}, nullptr, false, command::assemble, false, "", "takes a FOLDER and an OUTPUT"},
      {{"--assemble", "app", "out", "--icon"}, nullptr, false, command::assemble, false, "", "needs a value"},
      {{"--assemble", "app", "out", "--version-string", "x"},
       nullptr,
       false,
       command::assemble,
       false,
       "",
       "NAME=VALUE"},
      {{"--assemble", "app", "out", "-q"}, nullptr, false, command::assemble, false, "", "unknown option"},
  };
  for (const row& r : rows) {
    command cmd;
    std::string error;
    std::string label = r.args.empty() ? "(none)" : r.args[0];
    EXPECT_EQ(halrun::parse_command_line(r.args, r.env, cmd, error), r.ok) << label;
    if (r.ok) {
      EXPECT_EQ(cmd.kind, r.kind) << label;
      EXPECT_EQ(cmd.debug, r.debug) << label;
      EXPECT_EQ(cmd.document, r.document) << label;
    } else {
      EXPECT_NE(error.find(r.error_part), std::string::npos) << label << ": " << error;
    }
  }
  command cmd;
  std::string error;
  ASSERT_TRUE(halrun::parse_command_line(
      {"--assemble", "app", "out", "--icon", "i.png", "--version-string", "ProductName=Hello=1"}, nullptr,
      cmd, error));
  EXPECT_EQ(cmd.folder, "app");
  EXPECT_EQ(cmd.output, "out");
  EXPECT_EQ(cmd.icon, "i.png");
  ASSERT_EQ(cmd.version_strings.size(), 1u);
  EXPECT_EQ(cmd.version_strings[0].first, "ProductName");
  EXPECT_EQ(cmd.version_strings[0].second, "Hello=1");
}

TEST(StartFiles, FirstInOrderWins) {
  struct row {
    std::vector<std::string> present;
    std::string expected;
  } rows[] = {
      {{}, ""},
      {{"index.html", "main.html"}, "main.html"},
      {{"index.html", "index.htm"}, "index.htm"},
      {{"main.html", "halrun.htm", "halrun.zip"}, "halrun.zip"},
      {{"main.html", "main.htm"}, "main.htm"},
      {{"other.html"}, ""},
  };
  for (const row& r : rows) {
    test_support::temp_dir dir;
    for (const std::string& name : r.present) dir.write(name, "<p>");
    std::string found = halrun::find_start_file(dir.path());
    EXPECT_EQ(found.empty() ? "" : std::filesystem::path(found).filename().string(), r.expected);
  }
  test_support::temp_dir dir;
  std::filesystem::create_directory(dir / "main.htm");  // a folder is no start file
  dir.write("index.html", "<p>");
  EXPECT_EQ(std::filesystem::path(halrun::find_start_file(dir.path())).filename(), "index.html");
}

std::vector<uint8_t> read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void put_le32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char(v >> (8 * i));
}

TEST(AppendedArchive, AssembledFileCarriesTheArchiveOnce) {
  test_support::temp_dir dir;
  std::string launcher = dir.write("launcher", std::string("\x7f"
                                                           "ELF launcher bytes",
                                                           19));
  std::vector<uint8_t> first = {'H', 'v', 'r', 0, 1, 2, 3};
  std::vector<uint8_t> second = {'H', 'v', 'r', 0, 9};
  std::string error;
  ASSERT_TRUE(halrun::assemble_executable(launcher, first, dir / "one", error)) << error;
  halrun::appended_archive a = halrun::read_appended_archive(dir / "one");
  ASSERT_EQ(a.state, halrun::appended_archive::found);
  EXPECT_EQ(a.bytes, first);
  EXPECT_EQ(a.payload_start, 19u);
  EXPECT_TRUE(std::filesystem::status(dir / "one").permissions() != std::filesystem::perms::none &&
              (std::filesystem::status(dir / "one").permissions() & std::filesystem::perms::owner_exec) !=
                  std::filesystem::perms::none);
  // Assembling from an assembled file replaces its archive rather than stacking a second one.
  ASSERT_TRUE(halrun::assemble_executable(dir / "one", second, dir / "two", error)) << error;
  std::vector<uint8_t> two = read_all(dir / "two");
  EXPECT_EQ(two.size(), 19u + second.size() + 8);
  EXPECT_EQ(halrun::read_appended_archive(dir / "two").bytes, second);

  EXPECT_FALSE(halrun::assemble_executable(dir / "missing", first, dir / "three", error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  EXPECT_FALSE(halrun::assemble_executable(launcher, {}, dir / "three", error));
}

TEST(AppendedArchive, TrailersThatDoNotFitAreRefused) {
  struct row {
    const char* label;
    std::string trailer_body;  // bytes before the size field
    uint32_t size;
    uint32_t marker;
    halrun::appended_archive::state_t expected;
  } rows[] = {
      {"fits", "launcherARCH", 4, 0xAFED, halrun::appended_archive::found},
      {"whole file", "ARCH", 4, 0xAFED, halrun::appended_archive::found},
      {"size beyond the file", "launcherARCH", 1000, 0xAFED, halrun::appended_archive::corrupt},
      {"size of the whole file with trailer", "ab", 10, 0xAFED, halrun::appended_archive::corrupt},
      {"size 0xFFFFFFFF", "launcher", 0xFFFFFFFF, 0xAFED, halrun::appended_archive::corrupt},
      {"size zero", "launcher", 0, 0xAFED, halrun::appended_archive::corrupt},
      {"no marker", "launcherARCH", 4, 0xAFEE, halrun::appended_archive::none},
  };
  for (const row& r : rows) {
    test_support::temp_dir dir;
    std::string content = r.trailer_body;
    put_le32(content, r.size);
    put_le32(content, r.marker);
    halrun::appended_archive a = halrun::read_appended_archive(dir.write("exe", content));
    EXPECT_EQ(a.state, r.expected) << r.label;
    if (r.expected == halrun::appended_archive::found)
      EXPECT_EQ(std::string(a.bytes.begin(), a.bytes.end()), "ARCH");
    if (r.expected == halrun::appended_archive::corrupt)
      EXPECT_NE(a.error.find("damaged"), std::string::npos);
    if (r.expected == halrun::appended_archive::none) EXPECT_EQ(a.payload_start, content.size());
  }
  test_support::temp_dir dir;
  EXPECT_EQ(halrun::read_appended_archive(dir.write("tiny", "abc")).state, halrun::appended_archive::none);
}

TEST(AppSource, AnswersItsOwnUrlsFromThePackedFolder) {
  test_support::temp_dir dir;
  std::filesystem::create_directory(dir / "css");
  dir.write("index.html", "<p>index</p>");
  dir.write("main.html", "<p>main</p>");
  dir.write("css/Site.css", "p { color: red }");
  std::vector<uint8_t> archive;
  ASSERT_TRUE(halvir::pack_application_folder(dir.path(), {{".halrun/version.txt", {'v', '=', '1'}}}, archive));

  const halvir_host_api* api = HalvirAPI();
  halrun::app_source app(api);
  EXPECT_FALSE(app.open({'n', 'o'}));
  ASSERT_TRUE(app.open(archive));
  EXPECT_EQ(app.start_url(), u"this://app/main.html");

  struct row {
    const char16_t* url;
    const char* expected;  // null: not answered
  } rows[] = {
      {u"this://app/css/site.css", "p { color: red }"},
      {u"this://app/css/Site.css?v=2#top", "p { color: red }"},
      {u"this://app/index.html", "<p>index</p>"},
      {u"this://app/.halrun/version.txt", "v=1"},
      {u"this://app/nothing.css", nullptr},
      {u"file:///css/site.css", nullptr},
      {u"this://application/main.html", nullptr},
  };
  for (const row& r : rows) {
    halvir_load_data note = {};
    note.code = HALVIR_LOAD_DATA;
    note.url = r.url;
    EXPECT_EQ(halrun::app_source::callback(reinterpret_cast<halvir_notification*>(&note), &app),
              unsigned(HALVIR_LOAD_OK));
    if (!r.expected) {
      EXPECT_EQ(note.data, nullptr);
    } else {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(note.data), note.data_size), r.expected);
    }
  }
}

// Runs halrun (or a copy) with the arguments; gives the exit code and what it wrote.
int run_halrun(const std::string& program, const std::string& args, std::string& output,
               const char* env = "") {
  std::string line = std::string(env) + " '" + program + "' " + args + " 2>&1";
  FILE* p = popen(line.c_str(), "r");
  if (!p) return -1;
  output.clear();
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Halrun, BadInputGivesAClearMessageAndAnExitCode) {
  test_support::temp_dir dir;
  std::filesystem::copy_file(HALRUN_PATH, dir / "halrun");
  std::filesystem::permissions(dir / "halrun", std::filesystem::perms::owner_all);
  std::vector<uint8_t> own = read_all(HALRUN_PATH);
  std::string damaged(own.begin(), own.end());
  put_le32(damaged, 0x7FFFFFF0);
  put_le32(damaged, 0xAFED);
  dir.write("damaged", damaged);
  std::filesystem::permissions(dir / "damaged", std::filesystem::perms::owner_all);
  std::filesystem::create_directory(dir / "empty");
  struct row {
    std::string program, args;
    int code;
    std::string message;
  } rows[] = {
      {dir / "halrun", "--bogus", 2, "unknown option \"--bogus\""},
      {dir / "halrun", "readme.txt", 2, "not an HTML file"},
      {dir / "halrun", "'" + dir / "gone.html" + "'", 1, "no such file"},
      {dir / "halrun", "", 1, "nothing to run"},
      {dir / "damaged", "", 3, "appended application archive is damaged"},
      {dir / "halrun", "--assemble '" + dir / "empty" + "' out", 1, "holds no start document"},
      {dir / "halrun", "--assemble '" + dir / "none" + "' out", 1, "is not a folder"},
      {dir / "halrun", "--help", 0, "usage: halrun"},
  };
  for (const row& r : rows) {
    std::string out;
    EXPECT_EQ(run_halrun(r.program, r.args, out), r.code) << r.args << ": " << out;
    EXPECT_NE(out.find(r.message), std::string::npos) << r.args << ": " << out;
  }  // An X server that cannot be reached is named, and the launcher stops (bounded: it must not wait).
  std::string out;
  int code = run_halrun(dir / "halrun", "'" + std::string(HALVIR_SAMPLES) + "/hello/main.html'", out,
                        "DISPLAY=:987 timeout 20");
  EXPECT_NE(code, 0) << out;
  EXPECT_NE(code, 124) << out;
  EXPECT_NE(out.find(":987"), std::string::npos) << out;
}

TEST(Halrun, AssembledExecutableFindsItsApplicationWithNothingBesideIt) {
  test_support::temp_dir dir;
  std::filesystem::create_directory(dir / "app");
  dir.write("app/main.html", "<h1>packed</h1>");
  std::filesystem::create_directory(dir / "out");
  std::string out;
  ASSERT_EQ(run_halrun(HALRUN_PATH,
                       "--assemble '" + dir / "app" + "' '" + dir / "out/hello" +
                           "' --version-string ProductName=Hello",
                       out),
            0)
      << out;
  EXPECT_NE(out.find("stored in the appended data"), std::string::npos) << out;
  halrun::appended_archive a = halrun::read_appended_archive(dir / "out/hello");
  ASSERT_EQ(a.state, halrun::appended_archive::found);
  halrun::app_source app(HalvirAPI());
  ASSERT_TRUE(app.open(a.bytes));
  EXPECT_EQ(app.start_url(), u"this://app/main.html");
  // Alone in its folder, without a display, it opens its window in memory and runs until stopped.
  EXPECT_EQ(run_halrun(dir / "out/hello", "", out, "DISPLAY= timeout 10"), 124) << out;
  EXPECT_EQ(out.find("nothing to run"), std::string::npos) << out;
  EXPECT_EQ(out.find("damaged"), std::string::npos) << out;
  EXPECT_EQ(out.find("no start document"), std::string::npos) << out;
}

}  // namespace
