/*
 * Runs the Win32 file calls against real files in a temporary folder and checks results, byte
 * counts and last-error codes. Most tests create their files with POSIX calls or the folder
 * helper, then open them through CreateFileW and follow the handle through reading, searching,
 * mapping or path queries. A last error is read right after the call that failed, before another
 * call can replace it. The final test works with explicit offsets and shows how they differ from
 * reads that follow the file pointer.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "../support/temp_dir.h"
#include "sys/fail.h"
#include "sys/kernel/error.h"
#include "sys/kernel/file.h"
#include "sys/kernel/virtual_memory.h"
#include "sys/kernel/mapping.h"
#include "sys/nls/utf.h"

namespace {

using test_support::temp_dir;
using test_support::wide;

// Googletest builds a new fixture object for each test, so each one has its own dir and names
// cannot collide between tests. path() turns a name in that folder into the UTF-16 form the W
// calls take.
class FileTest : public ::testing::Test {
 protected:
  temp_dir dir;
  std::u16string path(const std::string& name) const { return wide(dir / name); }
};

TEST_F(FileTest, WritesReadsAndSizesAFile) {
  std::u16string name = path("a.txt");
  HANDLE out = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(out, "hello", 5, &written, nullptr));
  EXPECT_EQ(written, 5u);
  EXPECT_TRUE(CloseHandle(out));

  HANDLE in = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(in, INVALID_HANDLE_VALUE);
  // Starts non-zero to show that GetFileSize really writes the high half, even for a small file.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(in, &high), 5u);
  EXPECT_EQ(high, 0u);
  char buffer[16] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(in, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "hello");
  // A plain read at the end succeeds with a count of 0; a positioned read there fails instead, as
  // the overlapped test shows.
  ASSERT_TRUE(ReadFile(in, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 0u);  // end of file
  EXPECT_TRUE(CloseHandle(in));
  // The handle is dead after the first close, so the second is refused.
  EXPECT_FALSE(CloseHandle(in));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileTest, OpenFailuresGiveTheWindowsCodes) {
  dir.write("exists.txt", "x");
  mkdir((dir / "folder").c_str(), 0755);
  // A missing last element and a missing parent folder give different codes, whatever the
  // disposition. CREATE_NEW refuses a name that is taken, and a folder cannot be opened as a file.
  const struct {
    std::string name;
    DWORD disposition;
    DWORD error;
  } cases[] = {
      {"missing.txt", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {"no/such/folder.txt", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"no/such/folder.txt", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {"exists.txt", CREATE_NEW, ERROR_ALREADY_EXISTS},
      {"folder", OPEN_EXISTING, ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string name = path(c.name);
    // The creating rows ask for write access, the opening rows for read access only.
    DWORD access = c.disposition == OPEN_EXISTING ? GENERIC_READ : GENERIC_WRITE;
    EXPECT_EQ(CreateFileW(name.c_str(), access, 0, nullptr, c.disposition, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(FileTest, BackslashesSeparateFolders) {
  dir.write("b.txt", "b");
  std::u16string name = path("b.txt");
  // Only the last separator is changed, so the name mixes both kinds.
  name[name.rfind(u'/')] = u'\\';
  HANDLE in = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(in, INVALID_HANDLE_VALUE);
  CloseHandle(in);
}

TEST_F(FileTest, AttributesTellFilesFoldersAndHiddenNames) {
  dir.write("plain", "");
  dir.write(".hidden", "");
  mkdir((dir / "sub").c_str(), 0755);
  // Compared whole rather than as a bit, because FILE_ATTRIBUTE_NORMAL is valid only when no other
  // attribute is set.
  EXPECT_EQ(GetFileAttributesW(path("plain").c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(GetFileAttributesW(path(".hidden").c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(GetFileAttributesW(path("sub").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(path("none").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileTest, FindMatchesWildcardsInTheLastElement) {
  dir.write("one.htm", "1");
  dir.write("two.htm", "22");
  dir.write("three.css", "333");
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(path("*.htm").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // FindFirstFileW has already delivered the first match in data, so counting starts at 1 and the
  // loop adds the second .htm file.
  int found = 1;
  while (FindNextFileW(find, &data)) ++found;
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_EQ(found, 2);
  EXPECT_TRUE(FindClose(find));

  // A name without wildcards works as a lookup of that one file, and its size arrives with the
  // entry.
  find = FindFirstFileW(path("three.css").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(data.cFileName), u"three.css");
  EXPECT_EQ(data.nFileSizeLow, 3u);
  FindClose(find);

  // With no match at all there is no search handle to close, and the code is ERROR_FILE_NOT_FOUND;
  // ERROR_NO_MORE_FILES marks the end of a search that did start.
  EXPECT_EQ(FindFirstFileW(path("*.js").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileTest, FullPathResolvesAgainstTheWorkingFolder) {
  // The working folder belongs to the whole process, so it is saved here and put back after the
  // table, before other tests run.
  char saved[4096];
  ASSERT_TRUE(getcwd(saved, sizeof saved));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // None of these paths exist: resolving works on the text alone. Both separators become '/', a
  // trailing one is kept, doubled ones collapse, and ".." stops at the root.
  const struct {
    const char16_t* given;
    std::string expected;
  } cases[] = {
      {u"a\\b\\", dir.path() + "/a/b/"},
      {u"a/b", dir.path() + "/a/b"},
      {u"./a/../c", dir.path() + "/c"},
      {u"/x//y/./z", "/x/y/z"},
      {u"/..", "/"},
  };
  for (const auto& c : cases) {
    WCHAR buffer[MAX_PATH];
    LPWSTR file_part = nullptr;
    // On success the result is the length without the terminator, so it serves directly as the
    // length of the view below.
    DWORD n = GetFullPathNameW(c.given, MAX_PATH, buffer, &file_part);
    EXPECT_EQ(sys::to_utf8(std::u16string_view(buffer, n)), c.expected);
  }
  ASSERT_EQ(chdir(saved), 0);

  WCHAR small[4];
  // The 7 characters of "/abcdef" and a terminator do not fit in 4, so the answer is the size
  // needed, 8, rather than a length.
  DWORD needed = GetFullPathNameW(u"/abcdef", 4, small, nullptr);
  EXPECT_EQ(needed, 8u);  // with the terminator
  EXPECT_EQ(GetFullPathNameW(u"", MAX_PATH, small, nullptr), 0u);
}

TEST_F(FileTest, FinalPathResolvesLinksBehindThePrefix) {
  dir.write("target.txt", "t");
  ASSERT_EQ(symlink((dir / "target.txt").c_str(), (dir / "link.txt").c_str()), 0);
  HANDLE in = CreateFileW(path("link.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(in, INVALID_HANDLE_VALUE);
  WCHAR buffer[1024];
  DWORD n = GetFinalPathNameByHandleW(in, buffer, 1024, 0);
  // The temporary folder may itself lie behind a link, so the expected path is taken from realpath
  // and not from dir.
  char real[4096];
  ASSERT_TRUE(realpath((dir / "target.txt").c_str(), real));
  EXPECT_EQ(std::u16string(buffer, n), u"\\\\?\\" + wide(real));
  WCHAR small[4];
  // Too small a buffer yields the length needed including the terminator, one more than the n
  // returned on success.
  EXPECT_EQ(GetFinalPathNameByHandleW(in, small, 4, 0), n + 1);
  CloseHandle(in);
}

TEST_F(FileTest, TempPathEndsWithASeparator) {
  WCHAR buffer[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, buffer);
  // Must hold before the next line, which would index below the buffer if n were 0.
  ASSERT_GT(n, 0u);
  EXPECT_EQ(buffer[n - 1], u'/');
}

TEST_F(FileTest, MappingReadsTheFileAndRefusesEmptyOnes) {
  // The explicit length keeps all three bytes; without it the string would end at the leading zero
  // byte and the file would be empty.
  dir.write("data.bin", std::string("\x00\x01\xFF", 3));
  dir.write("empty.bin", "");
  HANDLE in = CreateFileW(path("data.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE mapping = CreateFileMappingW(in, nullptr, PAGE_READONLY, 0, 0, nullptr);
  // A failed mapping is a null handle, unlike a failed CreateFileW, which answers
  // INVALID_HANDLE_VALUE.
  ASSERT_NE(mapping, nullptr);
  CloseHandle(in);  // the mapping keeps the file
  // A length of 0 maps from the offset to the end of the file.
  auto* view = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view[2], 0xFF);
  // View offsets must be multiples of the 64 KiB allocation granularity, so 4096 is refused
  // although it is a page boundary.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 4096, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MAPPED_ALIGNMENT);
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_FALSE(UnmapViewOfFile(view));
  CloseHandle(mapping);

  HANDLE empty = CreateFileW(path("empty.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(CreateFileMappingW(empty, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
  CloseHandle(empty);
  EXPECT_EQ(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace

namespace {

using test_support::temp_dir;
using test_support::wide;

// Positioned transfers through an OVERLAPPED offset, unbuffered opens, flushing and cutting.
TEST(FilePositionedTest, OverlappedOffsetsReadAndWriteWithoutMovingThePointer) {
  temp_dir dir;
  std::u16string name = wide(dir / "p.bin");
  // Both passes use one file name. CREATE_ALWAYS empties what the first pass left, so the sizes
  // below hold for the second as well.
  for (DWORD flags : {DWORD(FILE_FLAG_RANDOM_ACCESS), DWORD(FILE_FLAG_RANDOM_ACCESS | FILE_FLAG_NO_BUFFERING)}) {
    SCOPED_TRACE(flags);
    HANDLE f = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, flags, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // Page-aligned buffers, as unbuffered files want.
    auto* page = static_cast<unsigned char*>(VirtualAlloc(nullptr, 8192, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(page, nullptr);
    memset(page, 0xAB, 4096);
    // Zeroed so that the high half of the offset is 0. Offsets and lengths below are multiples of
    // 4096, which suits the unbuffered pass too.
    OVERLAPPED at{};
    at.Offset = 8192;  // past the end: the gap reads as zeros
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(f, page, 4096, &n, &at));
    EXPECT_EQ(n, 4096u);
    LARGE_INTEGER pos{};
    ASSERT_TRUE(SetFilePointerEx(f, LARGE_INTEGER{}, &pos, FILE_CURRENT));
    EXPECT_EQ(pos.QuadPart, 0);  // the file pointer did not move
    // The write at 8192 added 4096 bytes, so the file ends at 12288 and its first 8192 bytes are
    // the gap.
    EXPECT_EQ(GetFileSize(f, nullptr), 12288u);

    at.Offset = 4096;
    ASSERT_TRUE(ReadFile(f, page + 4096, 4096, &n, &at));
    EXPECT_EQ(n, 4096u);
    EXPECT_EQ(page[4096], 0);
    at.Offset = 8192;
    ASSERT_TRUE(ReadFile(f, page + 4096, 4096, &n, &at));
    EXPECT_EQ(page[4096 + 4095], 0xAB);
    at.Offset = 12288;  // at the end
    EXPECT_FALSE(ReadFile(f, page + 4096, 4096, &n, &at));
    EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
    EXPECT_EQ(n, 0u);

    EXPECT_TRUE(FlushFileBuffers(f));
    // SetEndOfFile cuts at the file pointer, which the positioned transfers left at 0, so it has
    // to be moved to 4096 first.
    EXPECT_EQ(SetFilePointer(f, 4096, nullptr, FILE_BEGIN), 4096u);
    EXPECT_TRUE(SetEndOfFile(f));
    EXPECT_EQ(GetFileSize(f, nullptr), 4096u);
    // Armed only after the real flush has succeeded; the next flush uses it up.
    sys::fail_next("FlushFileBuffers", ERROR_WRITE_FAULT);
    EXPECT_FALSE(FlushFileBuffers(f));
    EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
    // MEM_RELEASE takes a size of 0 and frees the whole reservation.
    VirtualFree(page, 0, MEM_RELEASE);
    CloseHandle(f);
  }
}

}  // namespace
