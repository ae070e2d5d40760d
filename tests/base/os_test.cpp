/*
 * Checks the operating system layer: version levels, special folders, path splitting and
 * completion, file tests and opening a text with the shell. Several tests change state that
 * belongs to the whole process, namely the reported version, the working directory and the shell
 * opener, and put it back before they end. Paths come back as UTF-16 and are narrowed to UTF-8 for
 * comparison with what the C library or the temporary folder reports.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../support/temp_dir.h"
#include "base/os.h"
#include "base/utf.h"
#include "sys/kernel/version.h"
#include "sys/shell/execute.h"

namespace {

using test_support::temp_dir;
using test_support::wide;

std::string narrow_text(const tool::ustring& text) { return std::string(tool::u8::from_utf16(text()).c_str()); }

TEST(OsVersion, LevelsFollowTheReportedVersion) {
  const struct {
    DWORD major, minor, build;
    WORD service_pack;
    int level;
    const char* name;
  } cases[] = {
      {5, 0, 2195, 4, 274, "Windows-2000"},   {5, 1, 2600, 3, 275, "Windows-XP"},
      {5, 2, 3790, 2, 275, "Windows-XP"},     {6, 0, 6002, 2, 288, "Windows-Vista"},
      {6, 1, 7600, 0, 304, "Windows-7"},      {6, 1, 7601, 1, 305, "Windows-7.1"},
      {6, 2, 9200, 0, 320, "Windows-8"},      {6, 3, 9600, 0, 321, "Windows-8.1"},
      {10, 0, 10240, 0, 336, "Windows-10"},   {10, 0, 17763, 0, 337, "Windows-10.1"},
      {10, 0, 18362, 0, 338, "Windows-10.2"}, {10, 0, 22631, 0, 338, "Windows-10.2"},
  };
  // Major and minor alone do not decide the level: 6.1 gives 304 or 305, and 10.0 gives 336, 337
  // or 338 by build. In the other direction, 5.1 and 5.2 share 275.
  for (const auto& c : cases) {
    sys::set_os_version(c.major, c.minor, c.build, c.service_pack);
    EXPECT_EQ(tool::os_version(), c.level) << c.name;
    EXPECT_STREQ(tool::os_level_name(tool::os_version()), c.name);
  }
  // Without the reset, later tests would still see the last row's version. The default then reads
  // as level 338.
  sys::reset_os_version();
  EXPECT_STREQ(tool::os_level_name(300), "Unknown");
  EXPECT_EQ(tool::os_version(), 338);
  EXPECT_STREQ(tool::os_name(), "Windows-10.2");
}

TEST(SpecialFolders, NamesSelectIndicesExactly) {
  const struct {
    const char* name;
    int index;
  } cases[] = {
      {"applications", 1},
      {"appData", 2},
      {"USER_APPDATA", 2},
      {"USER_HOME", 3},
      {"desktop", 4},
      {"DOWNLOADS", 5},
      {"Downloads", 0},
      {"documents", 6},
      {"music", 7},
      {"videos", 8},
      {"pictures", 9},
      {"root", 10},
      {"", 0},
      {"home ", 0},
  };
  // Matching is exact in case and length: DOWNLOADS is 5, but Downloads and a name with a trailing
  // blank give 0, the answer for no match. Two names may share an index, as appData and
  // USER_APPDATA do.
  for (const auto& c : cases) EXPECT_EQ(tool::special_folder_index(tool::chars(c.name)), c.index) << c.name;
}

TEST(SpecialFolders, HomeAndRoot) {
  const char* home = getenv("HOME");
  // An environment without HOME has nothing to compare with, so the check is skipped there.
  if (home && *home) {
    EXPECT_EQ(narrow_text(tool::get_special_folder(3)), home);
  }
  EXPECT_TRUE(tool::get_special_folder(10).is_empty());
}

TEST(Paths, SplitGivesDriveFolderNameAndExtension) {
  const struct {
    const char16_t* path;
    const char16_t *drive, *folder, *name, *extension;
  } cases[] = {
      {u"c:\\dir\\file.tar.gz", u"c:", u"\\dir\\", u"file.tar", u".gz"},
      {u"/usr/lib/x", u"", u"/usr/lib/", u"x", u""},
      {u"name.htm", u"", u"", u"name", u".htm"},
      {u"dir.d/", u"", u"dir.d/", u"", u""},
      {u"", u"", u"", u"", u""},
  };
  // The extension starts at the last dot of the file name, so file.tar.gz splits into file.tar and
  // .gz. The dot in dir.d/ belongs to the folder, which keeps its closing separator.
  for (const auto& c : cases) {
    tool::ustring drive, folder, name, extension;
    tool::path::split(tool::wchars(c.path), drive, folder, name, extension);
    EXPECT_EQ(drive, c.drive);
    EXPECT_EQ(folder, c.folder);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(extension, c.extension);
  }
  tool::string drive, folder, name, extension;
  tool::path::split(tool::chars("d:/a/b.c"), drive, folder, name, extension);
  EXPECT_EQ(folder, "/a/");
  EXPECT_EQ(extension, ".c");
}

TEST(Paths, FullKeepsTheTrailingSeparatorAndHandlesLongPaths) {
  temp_dir dir;
  char saved[4096];
  ASSERT_TRUE(getcwd(saved, sizeof saved));
  // Relative paths are completed from the working directory, so the test moves into a folder it
  // knows and returns afterwards.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  EXPECT_EQ(narrow_text(tool::path::full(u"a\\b\\")), dir.path() + "/a/b/");
  EXPECT_EQ(narrow_text(tool::path::full(u"a/b")), dir.path() + "/a/b");
  ASSERT_EQ(chdir(saved), 0);

  // Each name is longer than the 255 bytes that common Linux file systems allow, so the result has
  // to come from the text alone and not from a lookup on disk.
  std::string long_path = "/" + std::string(300, 'x') + "/" + std::string(300, 'y') + "/./z";
  EXPECT_EQ(narrow_text(tool::path::full(tool::ustring(wide(long_path).c_str()))),
            "/" + std::string(300, 'x') + "/" + std::string(300, 'y') + "/z");
}

TEST(Paths, ExecutableFolderIsTheFolderOfTheRunningProgram) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
  ASSERT_GT(n, 0);
  // readlink does not terminate the buffer, so the string is built from the returned length.
  std::string path(exe, size_t(n));
  std::string folder = path.substr(0, path.rfind('/') + 1);
  EXPECT_EQ(narrow_text(tool::get_executable_folder()), folder);
  EXPECT_EQ(narrow_text(tool::get_executable_folder(u"index.htm")), folder + "index.htm");
}

TEST(Files, ExistsForFilesOnly) {
  temp_dir dir;
  dir.write("f.txt", "x");
  EXPECT_TRUE(tool::file_exists(wide(dir / "f.txt").c_str()));
  // A folder exists too, but it does not count as a file.
  EXPECT_FALSE(tool::file_exists(wide(dir.path()).c_str()));
  EXPECT_FALSE(tool::file_exists(wide(dir / "none").c_str()));
}

TEST(ShellOpen, StartsTheOpenerWithTheText) {
  temp_dir dir;
  std::string record = dir / "args";
  // The script stands in for the real opener and writes its arguments to a file the test can read
  // back.
  std::string script = dir.write("opener.sh", "#!/bin/sh\nprintf '%s' \"$*\" > '" + record + "'\n");
  chmod(script.c_str(), 0755);
  sys::set_shell_opener(script.c_str());
  EXPECT_TRUE(tool::shell_open(u"http://h/a b?q='x'"));
  // The opener runs as a process of its own; reading the record before it ends could find it
  // missing or half written.
  sys::wait_for_shell_openers();
  std::ifstream in(record);
  std::string recorded;
  std::getline(in, recorded);
  EXPECT_EQ(recorded, "http://h/a b?q='x'");
  EXPECT_FALSE(tool::shell_open(u""));
  // The setting outlasts the test unless cleared, and it names a script in the temporary folder.
  sys::set_shell_opener(nullptr);
}

}  // namespace
