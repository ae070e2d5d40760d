/*
 * Checks injected failures: fail_next arms a call by name with an error code and a count, and that
 * call then fails with the code until the count is used up. Armed failures outlive a test body, so
 * the fixture clears them in TearDown. The two string conversions show success plainly, since two
 * characters in give 2 out.
 */
#include <gtest/gtest.h>

#include "sys/fail.h"
#include "sys/kernel/error.h"
#include "sys/kernel/tls.h"
#include "sys/nls/codepage.h"

namespace {

class FailNext : public testing::Test {
 protected:
  void TearDown() override { sys::fail_clear(); }

  static int decode() {
    char16_t out[4];
    return MultiByteToWideChar(CP_UTF8, 0, "ab", 2, out, 4);
  }
  static int encode() {
    char out[4];
    return WideCharToMultiByte(CP_UTF8, 0, u"ab", 2, out, 4, nullptr, nullptr);
  }
};

TEST_F(FailNext, FailsTheNamedCallTheGivenNumberOfTimes) {
  sys::fail_next("MultiByteToWideChar", ERROR_NOT_ENOUGH_MEMORY, 2);
  for (int i = 0; i < 2; ++i) {
    // Reset in each round, so the code read below must come from this round's call.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(decode(), 0);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(encode(), 2);  // other calls are untouched
  }
  EXPECT_EQ(decode(), 2);
}

TEST_F(FailNext, CountZeroAndClearCancel) {
  sys::fail_next("WideCharToMultiByte", ERROR_OUTOFMEMORY);
  // The later request for the same name replaces the earlier one, and a count of 0 leaves nothing
  // armed.
  sys::fail_next("WideCharToMultiByte", ERROR_OUTOFMEMORY, 0);
  EXPECT_EQ(encode(), 2);
  sys::fail_next("WideCharToMultiByte", ERROR_OUTOFMEMORY);
  sys::fail_next("MultiByteToWideChar", ERROR_OUTOFMEMORY);
  sys::fail_clear();
  EXPECT_EQ(encode(), 2);
  EXPECT_EQ(decode(), 2);
}

TEST_F(FailNext, TlsAllocRunsOut) {
  sys::fail_next("TlsAlloc", ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(TlsAlloc(), TLS_OUT_OF_INDEXES);
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  // The count was left at its default, which covers one call, so this second TlsAlloc succeeds.
  DWORD slot = TlsAlloc();
  EXPECT_NE(slot, TLS_OUT_OF_INDEXES);
  TlsFree(slot);
}

}  // namespace
