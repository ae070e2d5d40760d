/*
 * Checks that the last error belongs to one thread, how errno values and Win32 codes turn into the
 * values callers compare, how wide the basic types are, and that thread ids are distinct. The
 * thread tests run a lambda on a second thread and join it before comparing, so the captured
 * locals are read without a race. The translation tests compare results with fixed tables or
 * constants.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "sys/kernel/error.h"
#include "sys/kernel/thread.h"

namespace {

TEST(LastError, IsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  // Starts at neither expected code, so a lambda that wrote nothing could not pass for
  // ERROR_SUCCESS.
  DWORD seen = 0xDEAD;
  std::thread([&] {
    seen = GetLastError();
    SetLastError(ERROR_INVALID_PARAMETER);
  }).join();
  EXPECT_EQ(seen, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(LastError, MapsErrnoToTheCodesCallersCompare) {
  const struct {
    int err;
    DWORD expected;
  } cases[] = {
      {0, ERROR_SUCCESS},
      {ENOENT, ERROR_FILE_NOT_FOUND},
      {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
      {EACCES, ERROR_ACCESS_DENIED},
      {EPERM, ERROR_ACCESS_DENIED},
      {EISDIR, ERROR_ACCESS_DENIED},
      {EBADF, ERROR_INVALID_HANDLE},
      {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
      {EEXIST, ERROR_ALREADY_EXISTS},
      {EINVAL, ERROR_INVALID_PARAMETER},
      {ENOSPC, ERROR_DISK_FULL},
      {ERANGE, ERROR_INSUFFICIENT_BUFFER},
      {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
      {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
      {EILSEQ, ERROR_NO_UNICODE_TRANSLATION},
      {-1, ERROR_GEN_FAILURE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(sys::error_from_errno(c.err), c.expected);
  }
}

TEST(Hresult, Win32CodesMapToTheDocumentedHresults) {
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SUCCESS), S_OK);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER), E_INVALIDARG);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_OUTOFMEMORY), E_OUTOFMEMORY);
  // A failure HRESULT has its top bit set, so it is negative as an HRESULT and passes through
  // without being wrapped again.
  EXPECT_EQ(HRESULT_FROM_WIN32(static_cast<DWORD>(E_FAIL)), E_FAIL);
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  EXPECT_TRUE(FAILED(E_POINTER));
}

TEST(Types, HaveTheWindowsSizes) {
  static_assert(sizeof(LONG) == 4 && sizeof(DWORD) == 4 && sizeof(WORD) == 2 && sizeof(WCHAR) == 2);
  LARGE_INTEGER li;
  li.QuadPart = 0x123456789ABCDEF0;
  // On a little-endian machine the low half, 0x9ABCDEF0, comes first in memory; u overlays the
  // same two words.
  EXPECT_EQ(li.LowPart, 0x9ABCDEF0u);
  EXPECT_EQ(li.HighPart, 0x12345678);
  EXPECT_EQ(li.u.LowPart, li.LowPart);
}

TEST(Thread, IdsDifferBetweenThreads) {
  DWORD main_id = GetCurrentThreadId();
  DWORD other_id = 0;
  std::thread([&] { other_id = GetCurrentThreadId(); }).join();
  EXPECT_NE(main_id, 0u);
  EXPECT_NE(other_id, 0u);
  EXPECT_NE(main_id, other_id);
  EXPECT_EQ(main_id, GetCurrentThreadId());
}

}  // namespace
