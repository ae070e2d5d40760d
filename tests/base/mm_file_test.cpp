#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "../support/temp_dir.h"
#include "base/func_proxy.h"
#include "base/mm_file.h"
#include "base/os.h"
#include "base/url.h"
#include "base/utf.h"
#include "sys/fail.h"
#include "sys/kernel/error.h"
#include "sys/kernel/module.h"

namespace {

using test_support::temp_dir;
using test_support::wide;

std::string content(const tool::mm_file& f) {
  // The length comes from the mapping's size, since file content has no terminating zero to stop
  // at.
  return std::string(reinterpret_cast<const char*>(f.data), f.size);
}
std::string narrow_path(const tool::ustring& s) { return std::string(tool::u8::from_utf16(s()).c_str()); }

// The framework builds a new fixture object for each test, so each one gets its own directory
// object.
class MmFileTest : public ::testing::Test {
 protected:
  temp_dir dir;
};

TEST_F(MmFileTest, MapsAFileByPathOrFileUrl) {
  dir.write("page.htm", "<p>hi</p>");
  tool::mm_file by_path;
  ASSERT_NE(by_path.open(wide(dir / "page.htm").c_str()), nullptr);
  EXPECT_EQ(content(by_path), "<p>hi</p>");
  EXPECT_TRUE(by_path.read_only);

  tool::mm_file by_url;
  ASSERT_NE(by_url.open(wide("file://" + (dir / "page.htm")).c_str()), nullptr);
  EXPECT_EQ(by_url.size, 9u);
  by_url.close();
  // A second close must do nothing, so callers need not track whether they have closed already.
  by_url.close();
  EXPECT_EQ(by_url.data, nullptr);
}

TEST_F(MmFileTest, PathIsTheFinalPathOrTheOpenedOneWithoutTheSystemFunction) {
  dir.write("target.txt", "t");
  ASSERT_EQ(symlink((dir / "target.txt").c_str(), (dir / "link.txt").c_str()), 0);
  char real[4096];
  // The expected path is itself resolved, because the temporary directory may lie behind a
  // symbolic link too.
  ASSERT_TRUE(realpath((dir / "target.txt").c_str(), real));

  tool::mm_file f;
  ASSERT_NE(f.open(wide(dir / "link.txt").c_str()), nullptr);
  EXPECT_EQ(narrow_path(f.path), real);

  sys::remove_function(u"kernel32.dll", "GetFinalPathNameByHandleW");
  // Bindings are reset after the function is removed, so that the next open looks it up again
  // instead of using one found earlier. The same pair of steps at the end puts things back for
  // later tests.
  mswin::reset_bindings();
  tool::mm_file fallback;
  ASSERT_NE(fallback.open(wide(dir / "link.txt").c_str()), nullptr);
  EXPECT_EQ(narrow_path(fallback.path), dir / "link.txt");
  sys::restore_modules();
  mswin::reset_bindings();
}

TEST_F(MmFileTest, FailuresLeaveNothingOpen) {
  dir.write("empty.txt", "");
  const struct {
    std::string name;
    DWORD error;
  } cases[] = {
      {dir / "missing.txt", ERROR_FILE_NOT_FOUND},
      {dir / "no/folder.txt", ERROR_PATH_NOT_FOUND},
      {dir / "empty.txt", ERROR_FILE_INVALID},
      {dir.path(), ERROR_ACCESS_DENIED},
      {"", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tool::mm_file f;
    EXPECT_EQ(f.open(wide(c.name).c_str()), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(f.data, nullptr);
    f.close();  // harmless after a failure
  }
}

TEST_F(MmFileTest, SystemFailuresAreReportedAndLeaveNothingMapped) {
  std::u16string name = wide(dir.write("page.htm", "<p>hi</p>"));
  // The calls are in the order a mapping needs them, so each later failure leaves more to undo:
  // nothing, then the file handle, then the file and mapping handles.
  for (const char* call : {"CreateFileW", "CreateFileMappingW", "MapViewOfFile"}) {
    SCOPED_TRACE(call);
    sys::fail_next(call, ERROR_NOT_ENOUGH_MEMORY);
    tool::mm_file f;
    EXPECT_EQ(f.open(name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(f.data, nullptr);
    // Both values count as "not open": CreateFileW reports failure with INVALID_HANDLE_VALUE,
    // CreateFileMappingW with null.
    EXPECT_TRUE(f.mapping == nullptr || f.mapping == INVALID_HANDLE_VALUE);
    EXPECT_TRUE(f.file == nullptr || f.file == INVALID_HANDLE_VALUE);
  }
  // Without a final path the file still maps; the path is then unknown.
  sys::fail_next("GetFinalPathNameByHandleW", ERROR_GEN_FAILURE);
  tool::mm_file f;
  ASSERT_NE(f.open(name.c_str()), nullptr);
  EXPECT_TRUE(f.path.is_empty());
  sys::fail_clear();
}

TEST_F(MmFileTest, LongPathsWork) {
  std::string path = dir.path();
  // Three folders of 100 characters plus separators add 303 characters, past MAX_PATH (260)
  // whatever the base directory, while each single name stays short enough for common file
  // systems.
  for (int i = 0; i < 3; ++i) {
    path += "/" + std::string(100, char('a' + i));
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  }
  path += "/file.txt";
  ASSERT_GT(path.size(), size_t(MAX_PATH));
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fputs("deep", out);
  std::fclose(out);
  tool::mm_file f;
  ASSERT_NE(f.open(wide(path).c_str()), nullptr);
  EXPECT_EQ(content(f), "deep");
  char real[8192];
  ASSERT_TRUE(realpath(path.c_str(), real));
  EXPECT_EQ(narrow_path(f.path), real);
}

TEST_F(MmFileTest, SizesOf4GiBAndMoreAreWhole) {
  // Cut to 32 bits this size would read as 70000, so a lost high half shows up at once.
  const uint64_t size = (uint64_t(1) << 32) + 70000;
  std::string name = dir / "big.bin";
  int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // Only the last byte is written. The rest is a hole that reads as zeros, which the checks on the
  // first and last byte rely on.
  bool sparse = ftruncate(fd, off_t(size)) == 0 && pwrite(fd, "Z", 1, off_t(size - 1)) == 1;
  ::close(fd);
  if (!sparse) GTEST_SKIP() << "the file system refuses a sparse 4 GiB file";
  tool::mm_file f;
  // Only a shortage of memory skips the test; another failure to open falls through to the
  // assertion below.
  if (!f.open(wide(name).c_str()) && GetLastError() == ERROR_NOT_ENOUGH_MEMORY)
    GTEST_SKIP() << "no address space for a 4 GiB view";
  ASSERT_NE(f.data, nullptr);
  EXPECT_EQ(f.size, size);
  EXPECT_EQ(f.data[0], 0);
  EXPECT_EQ(f.data[size - 1], 'Z');
}

// A file written beside the test executable, reached through "home://".
class HomeUrlTest : public ::testing::Test {
 protected:
  // The process id keeps test processes running at the same time from sharing a file. This member
  // must stay ahead of the next, whose initializer uses it.
  std::string name = "home_probe_" + std::to_string(getpid()) + ".txt";
  // Joined without a separator, so the folder has to end with one.
  std::string file = narrow_path(tool::get_executable_folder()) + name;

  void SetUp() override {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("beside the executable", out);
    std::fclose(out);
  }
  void TearDown() override { std::remove(file.c_str()); }
};

TEST_F(HomeUrlTest, MapsAFileBesideTheExecutable) {
  // Dot segments are fine as long as the result stays in the folder; "sub" is never created, so
  // ".." has to be resolved in the text.
  for (std::string url : {"home://" + name, "home://sub/../" + name, "home://./" + name}) {
    SCOPED_TRACE(url);
    tool::mm_file f;
    ASSERT_NE(f.open(wide(url).c_str()), nullptr);
    EXPECT_EQ(content(f), "beside the executable");
  }
}

TEST_F(HomeUrlTest, RefusesUrlsThatLeaveTheExecutableFolder) {
  // Covers "..", plain and percent-encoded, with either slash; "a/../../x", which steps back once
  // too often; %C0%AE, an overlong UTF-8 form of "."; an encoded zero byte; and broken escapes.
  const char* cases[] = {
      "home://../x",
      "home://%2e%2e/x",
      "home://%2E%2E%2Fx",
      "home://a/../../x",
      "home://..\\x",
      "home://a%5c..%5c..%5cx",
      "home://%C0%AE%C0%AE/x",
      "home://x%00.txt",
      "home://%zz",
      "home://x%",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    // The conversion signals refusal with an empty path, and open must turn that into
    // ERROR_BAD_PATHNAME.
    EXPECT_TRUE(tool::url::file_url_to_path(tool::chars(c)).is_empty());
    tool::mm_file f;
    EXPECT_EQ(f.open(wide(c).c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_PATHNAME);
  }
}

}  // namespace
