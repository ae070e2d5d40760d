/*
 * Exercises thread-local slots: values stay apart between threads, a reused slot starts null, and
 * indexes that are not allocated are refused. A null from TlsGetValue is ambiguous by itself, so
 * two of the tests pair it with GetLastError. Slots are a supply shared by the whole process, so
 * each test gives back what it allocates, including the one that drains the supply.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "sys/kernel/error.h"
#include "sys/kernel/tls.h"

namespace {

TEST(Tls, SlotsArePerThread) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  int mine = 0, theirs = 0;
  ASSERT_TRUE(TlsSetValue(slot, &mine));
  // Both start at values the thread has to replace, so neither check can pass on its initial
  // value.
  void* seen_before = &mine;
  void* seen_after = nullptr;
  std::thread([&] {
    seen_before = TlsGetValue(slot);
    TlsSetValue(slot, &theirs);
    seen_after = TlsGetValue(slot);
  }).join();
  EXPECT_EQ(seen_before, nullptr);
  EXPECT_EQ(seen_after, &theirs);
  EXPECT_EQ(TlsGetValue(slot), &mine);
  EXPECT_TRUE(TlsFree(slot));
}

TEST(Tls, ReusedSlotStartsNull) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  int value = 0;
  TlsSetValue(slot, &value);
  ASSERT_TRUE(TlsFree(slot));
  DWORD again = TlsAlloc();
  ASSERT_EQ(again, slot);  // the lowest free index is handed out again
  EXPECT_EQ(TlsGetValue(again), nullptr);
  TlsFree(again);
}

TEST(Tls, GetClearsTheLastErrorSoNullIsNotAFailure) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  TlsFree(slot);
}

TEST(Tls, RejectsIndexesNotAllocated) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  TlsFree(slot);
  for (DWORD index : {slot, DWORD{5000}, TLS_OUT_OF_INDEXES}) {
    SCOPED_TRACE(index);
    // Cleared on each pass, so the error read below comes from this index and not from the
    // previous one.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(TlsGetValue(index), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(TlsSetValue(index, &slot));
    EXPECT_FALSE(TlsFree(index));
  }
}

TEST(Tls, RunsOutOfIndexes) {
  std::vector<DWORD> slots;
  for (DWORD s; (s = TlsAlloc()) != TLS_OUT_OF_INDEXES;) slots.push_back(s);
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  EXPECT_GE(slots.size(), TLS_MINIMUM_AVAILABLE);
  for (DWORD s : slots) EXPECT_TRUE(TlsFree(s));
  DWORD s = TlsAlloc();
  EXPECT_NE(s, TLS_OUT_OF_INDEXES);
  TlsFree(s);
}

}  // namespace
