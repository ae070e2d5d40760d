/*
 * Checks that special folder ids turn into the user's XDG folders, that paths are told apart as
 * relative or absolute, and that opening a file or link starts an outside program with the right
 * argument. The folder tests run with HOME in a temporary folder, so results depend only on what a
 * test writes there. The opener tests put a recording script in place of the opener; it runs as a
 * separate process, so they wait for it before they look at its record. Environment, opener and
 * working directory belong to the whole process and are put back after use.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "sys/kernel/error.h"
#include "sys/kernel/module.h"
#include "sys/nls/utf.h"
#include "sys/ole/task_memory.h"
#include "sys/shell/shell.h"

namespace {

using test_support::temp_dir;
using test_support::wide;

// Points HOME and XDG_CONFIG_HOME at a temporary folder for one test.
class FoldersTest : public ::testing::Test {
 protected:
  temp_dir home;
  std::string saved_home, saved_config, saved_data;

  void SetUp() override {
    // The values are copied because a pointer from getenv may go stale once setenv runs. An unset
    // variable is kept as an empty string.
    saved_home = getenv("HOME") ? getenv("HOME") : "";
    saved_config = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    saved_data = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
    setenv("HOME", home.path().c_str(), 1);
    // With both variables unset, the configuration and data folders are looked up below the
    // temporary HOME.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
  }
  void TearDown() override {
    restore("HOME", saved_home);
    restore("XDG_CONFIG_HOME", saved_config);
    restore("XDG_DATA_HOME", saved_data);
  }
  // An empty saved value stands for "was not set", so the variable is removed instead of being set
  // to nothing.
  static void restore(const char* name, const std::string& value) {
    if (value.empty())
      unsetenv(name);
    else
      setenv(name, value.c_str(), 1);
  }
  // Returns "<failed>" on failure so that a table can expect a failure in the same column as a
  // path. FALSE means a missing folder is not created.
  std::string folder(int csidl) {
    WCHAR path[MAX_PATH];
    if (!SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE)) return "<failed>";
    return sys::to_utf8(path);
  }
};

// $HOME is expanded, so the desktop is Bureau under the temporary home, and "/srv/music/" loses
// its trailing slash. The relative pictures entry is skipped in favour of the default, as are the
// documents and videos folders that the file does not mention. CSIDL_DRIVES has no path and fails.
TEST_F(FoldersTest, UserFoldersComeFromTheXdgFileOrTheirDefaults) {
  mkdir((home / ".config").c_str(), 0755);
  home.write(".config/user-dirs.dirs",
             "# written by xdg-user-dirs-update\n"
             "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
             "XDG_MUSIC_DIR=\"/srv/music/\"\n"
             "XDG_PICTURES_DIR=\"relative/is/ignored\"\n");
  const struct {
    int csidl;
    std::string expected;
  } cases[] = {
      {CSIDL_DESKTOP, home / "Bureau"},
      {CSIDL_DESKTOPDIRECTORY, home / "Bureau"},
      {CSIDL_MYMUSIC, "/srv/music"},
      {CSIDL_MYPICTURES, home / "Pictures"},
      {CSIDL_PERSONAL, home / "Documents"},
      {CSIDL_MYVIDEO, home / "Videos"},
      {CSIDL_PROFILE, home.path()},
      {CSIDL_APPDATA, home / ".local/share"},
      {CSIDL_SYSTEM, sys::to_utf8(sys::system_folder())},
      {CSIDL_DRIVES, "<failed>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csidl);
    EXPECT_EQ(folder(c.csidl), c.expected);
  }
}

TEST_F(FoldersTest, CreatesAMissingFolderWhenAsked) {
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_PERSONAL, TRUE));
  struct stat info;
  // The temporary home starts without a Documents folder, so a successful stat shows that the call
  // made it.
  EXPECT_EQ(stat((home / "Documents").c_str(), &info), 0);
}

TEST_F(FoldersTest, KnownFolderPathIsTheDownloadsFolder) {
  LPWSTR path = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_DEFAULT, nullptr, &path), S_OK);
  EXPECT_EQ(sys::to_utf8(path), home / "Downloads");
  // The path is allocated for the caller, who releases it with CoTaskMemFree.
  CoTaskMemFree(path);

  GUID other = FOLDERID_Downloads;
  // Flipping one bit gives an id that matches no known folder. path still holds the freed pointer,
  // so the null check below shows that the failed call resets it.
  other.Data1 ^= 1;
  EXPECT_EQ(SHGetKnownFolderPath(other, 0, nullptr, &path), E_INVALIDARG);
  EXPECT_EQ(path, nullptr);
}

// A leading slash of either kind makes a path absolute, and so does a drive. A drive needs a
// letter: "c:\a" is absolute, "1:a" is relative. The empty path counts as relative.
TEST(PathIsRelative, TellsDrivesAndRootsFromRelativePaths) {
  const struct {
    const char16_t* path;
    BOOL relative;
  } cases[] = {
      {u"a/b", TRUE},  {u"./a", TRUE},    {u"", TRUE},    {u"/a", FALSE},
      {u"\\a", FALSE}, {u"c:\\a", FALSE}, {u"1:a", TRUE},
  };
  for (const auto& c : cases) EXPECT_EQ(PathIsRelativeW(c.path), c.relative) << sys::to_utf8(c.path);
}

// Installs a script that records its arguments (NUL-separated) as the opener.
class OpenerTest : public ::testing::Test {
 protected:
  // Must stay above record, whose initializer uses it.
  temp_dir dir;
  std::string record = dir / "args";

  void SetUp() override {
    // printf repeats its format for each argument, and the quoted "$@" keeps each one whole, so an
    // argument with a line break or spaces is still one NUL-ended entry. The redirection replaces
    // the record on each run.
    std::string script = dir.write("opener.sh", "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + record + "'\n");
    chmod(script.c_str(), 0755);
    sys::set_shell_opener(script.c_str());
  }
  void TearDown() override { sys::set_shell_opener(nullptr); }

  // Waits first, because the script may still be writing. The split relies on the NUL after each
  // argument: "a\0b\0" gives "a" and "b". A missing record gives an empty list.
  std::vector<std::string> recorded() {
    sys::wait_for_shell_openers();
    std::ifstream in(record, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (size_t at = 0; at < all.size();) {
      size_t end = all.find('\0', at);
      args.push_back(all.substr(at, end - at));
      at = end + 1;
    }
    return args;
  }
  static BOOL open(const std::u16string& file, SHELLEXECUTEINFOW* out = nullptr) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.lpVerb = u"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    BOOL ok = ShellExecuteExW(&info);
    // Copied on failure too, since callers read the error from hInstApp. The copied string
    // pointers are good only as long as the caller's text.
    if (out) *out = info;
    return ok;
  }
};

// The odd name is full of shell syntax. If a shell ever read it, "touch pwned" would create a file
// in the working directory, which the last check looks for. A name starting with a dash gets "./"
// in front so that the opener cannot take it for an option.
TEST_F(OpenerTest, PassesTheTextAsOneArgumentWithoutAShell) {
  // Files are opened only when they are there: these are, in the folder the test works in.
  std::string odd = dir.write("x; touch pwned $(id) `id` 'q\" | cat", "");
  dir.write("line\nbreak", "");
  dir.write("--help", "");
  // getcwd allocates the buffer here, so it is freed at the end. The test must leave the temporary
  // folder before the fixture deletes it.
  char* was = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  const struct {
    std::string text;
    std::string argument;
  } cases[] = {
      {"https://example.com/a b?x=1&y=2#top", "https://example.com/a b?x=1&y=2#top"},
      {odd, odd},
      {"line\nbreak", "line\nbreak"},
      {"--help", "./--help"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SHELLEXECUTEINFOW info;
    ASSERT_TRUE(open(wide(c.text), &info));
    // By the ShellExecute convention, a value above 32 means success and lower ones are error
    // codes.
    EXPECT_GT(reinterpret_cast<INT_PTR>(info.hInstApp), 32);
    EXPECT_EQ(recorded(), std::vector<std::string>{c.argument});
  }
  struct stat ignored;
  EXPECT_NE(stat("pwned", &ignored), 0);
  EXPECT_EQ(chdir(was), 0);
  free(was);
}

// Plain paths and file URLs are checked for existence, with %20 decoded for the check:
// "a%20file.txt" finds "a file.txt". The opener still receives the text as it was given. A mailto
// link names no file and goes straight through.
TEST_F(OpenerTest, MissingFilesAreReportedWithoutStartingTheOpener) {
  std::string there = dir.write("a file.txt", "x");
  const struct {
    std::string text;
    bool opens;
  } cases[] = {
      {dir / "none.txt", false},
      {"file://" + dir / "none.txt", false},
      {"file://localhost" + dir / "none%20here.txt", false},
      {"relative/none.txt", false},
      {there, true},
      {"file://" + dir / "a%20file.txt", true},
      {"file://" + dir.path(), true},  // a folder is there too
      {"mailto:someone@example.com", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Without this, a record left by an earlier case would look like a start of the opener.
    std::remove(record.c_str());
    SHELLEXECUTEINFOW info;
    EXPECT_EQ(open(wide(c.text), &info), c.opens ? TRUE : FALSE);
    if (c.opens) {
      EXPECT_EQ(recorded(), std::vector<std::string>{c.text});
    } else {
      EXPECT_EQ(reinterpret_cast<INT_PTR>(info.hInstApp), SE_ERR_FNF);
      EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
      // A script started by mistake could write its record after the check, so the check waits for
      // it.
      sys::wait_for_shell_openers();
      struct stat ignored;
      EXPECT_NE(stat(record.c_str(), &ignored), 0);
    }
  }
}

TEST_F(OpenerTest, FailuresReportAnInstanceValueOf32OrLess) {
  SHELLEXECUTEINFOW info;
  EXPECT_FALSE(open(u"", &info));
  EXPECT_EQ(reinterpret_cast<INT_PTR>(info.hInstApp), SE_ERR_FNF);

  // The struct still points at strings that ended with the earlier call, so it is cleared before
  // reuse.
  info = SHELLEXECUTEINFOW{};
  info.cbSize = sizeof info;
  info.lpVerb = u"print";
  info.lpFile = u"/tmp/x";
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(reinterpret_cast<INT_PTR>(info.hInstApp), SE_ERR_NOASSOC);

  // The file to open does exist, so this failure comes from the opener alone. The last error is
  // the same as for a missing file.
  sys::set_shell_opener((dir / "no-such-opener").c_str());
  EXPECT_FALSE(open(wide(dir / "opener.sh"), &info));
  EXPECT_LE(reinterpret_cast<INT_PTR>(info.hInstApp), 32);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
