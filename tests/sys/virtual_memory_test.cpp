/*
 * Exercises VirtualAlloc and VirtualFree through reserving, committing, resetting and releasing
 * memory. Each test takes its own region and gives it back by its base address with size 0. A
 * refusal shows as a null or false result plus a code in GetLastError, which is state shared
 * between calls, so it is set to ERROR_SUCCESS ahead of a refusal to prove that the refusal wrote
 * the code. An armed sys::fail_next stands in for running out of memory.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "sys/fail.h"
#include "sys/kernel/error.h"
#include "sys/kernel/virtual_memory.h"

namespace {

TEST(VirtualMemory, RegionsReadAsZerosAndLargeOnesStartOnHugePages) {
  // The sizes cover less than a page, a size that is no multiple of 4096, and 5 MiB, the one that
  // reaches the 2 MiB alignment check.
  for (SIZE_T size : {SIZE_T(1), SIZE_T(70000), SIZE_T(5) << 20}) {
    auto* p = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(p, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u);
    if (size >= (SIZE_T(2) << 20)) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (SIZE_T(2) << 20), 0u);
    }
    EXPECT_EQ(p[0] | p[size / 2] | p[size - 1], 0);
    std::memset(p, 0x5A, size);
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE));  // gone: no region starts there
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  }
}

// A reserved range takes memory only where pages are committed; reset pages stay usable.
TEST(VirtualMemory, ReservedRangesCommitAndResetTheirPages) {
  const SIZE_T size = SIZE_T(8) << 20;
  auto* base = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % (SIZE_T(2) << 20), 0u);
  uint8_t* chunk = base + (SIZE_T(3) << 20);
  // The address rounds down to its page and the end rounds up: bytes 100 to 65635 of the chunk
  // touch 17 pages, not 16.
  EXPECT_EQ(VirtualAlloc(chunk + 100, 65536, MEM_COMMIT, PAGE_READWRITE), chunk);  // whole pages
  EXPECT_EQ(chunk[0] | chunk[65535], 0);
  std::memset(chunk, 0x5A, 65536 + 100);  // the page the range ends in was committed too
  // Resets the second and third page of the chunk, bytes 4096 to 12287. Their old contents may be
  // lost, so only bytes 0 and 12288, just outside, are compared.
  EXPECT_EQ(VirtualAlloc(chunk + 4096, 8192, MEM_RESET, PAGE_READWRITE), chunk + 4096);
  EXPECT_EQ(chunk[0], 0x5A);          // before the reset pages: kept
  chunk[5000] = 1;                    // reset pages are still there to write
  EXPECT_EQ(chunk[12288], 0x5A);      // after them: kept

  SetLastError(ERROR_SUCCESS);
  // The first of these two pages is the region's last and the second lies outside, so the whole
  // request is refused.
  EXPECT_EQ(VirtualAlloc(base + size - 4096, 8192, MEM_COMMIT, PAGE_READWRITE), nullptr);  // past the end
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  int local = 0;
  EXPECT_EQ(VirtualAlloc(&local, 4, MEM_COMMIT, PAGE_READWRITE), nullptr);  // no region of ours
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  // The commit below would be a valid request, so the error can only come from the armed failure.
  sys::fail_next("VirtualAlloc", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(VirtualAlloc(base, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
}

TEST(VirtualMemory, UnsupportedRequestsFailClearly) {
  int local = 0;
  struct request {
    LPVOID address;
    SIZE_T size;
    DWORD type, protect;
  };
  // In turn: a zero size, a caller's address combined with a reserve, a reserve without commit
  // that asks for access, and a protection value that is refused.
  for (const request& r : {request{nullptr, 0, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE},
                           request{&local, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE},
                           request{nullptr, 4096, MEM_RESERVE, PAGE_READWRITE},
                           request{nullptr, 4096, MEM_RESERVE | MEM_COMMIT, 0x02}}) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(VirtualAlloc(r.address, r.size, r.type, r.protect), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  void* p = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  ASSERT_NE(p, nullptr);
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(VirtualFree(p, 4096, MEM_RELEASE));  // a region goes whole: size 0
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // One page past the base is not where a region starts. Both refused calls leave the region in
  // place, so the release by its base still succeeds.
  EXPECT_FALSE(VirtualFree(static_cast<char*>(p) + 4096, 0, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));

  sys::fail_next("VirtualAlloc", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

}  // namespace
