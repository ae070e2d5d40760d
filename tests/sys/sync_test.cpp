/*
 * Checks critical sections and interlocked operations, first for their results on one thread and
 * then under contention. The lock tests use a second thread to see whether the lock is free, since
 * its owner can enter again at will. The contention tests run four threads of 20000 steps each and
 * compare exact totals, so a single lost update shows.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sys/kernel/sync.h"

namespace {

// Another thread's view of the lock: TryEnter, and Leave again if that got it.
bool free_for_other_thread(CRITICAL_SECTION* cs) {
  // A plain bool is enough: join comes before the read, so the two threads never touch it at once.
  bool got = false;
  std::thread([&] {
    got = TryEnterCriticalSection(cs) != FALSE;
    if (got) LeaveCriticalSection(cs);
  }).join();
  return got;
}

// Two enters and the successful try make three holds. After two leaves one hold remains and the
// other thread is still kept out; the third leave frees the lock.
TEST(CriticalSection, IsReentrantAndHeldUntilTheLastLeave) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // A successful try by the owner counts as an entry and needs its own leave.
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  EXPECT_FALSE(free_for_other_thread(&cs));
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  EXPECT_FALSE(free_for_other_thread(&cs));
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(free_for_other_thread(&cs));
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, BlocksAnotherThreadUntilReleased) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  std::atomic<bool> waiting{false}, acquired{false};
  EnterCriticalSection(&cs);
  std::thread other([&] {
    // Set before the enter, because after it the main thread would wait forever for the flag while
    // holding the lock.
    waiting = true;
    EnterCriticalSection(&cs);
    acquired = true;
    LeaveCriticalSection(&cs);
  });
  while (!waiting) std::this_thread::yield();
  // This holds whatever the timing: the other thread cannot set acquired while this one owns the
  // lock.
  EXPECT_FALSE(acquired);
  LeaveCriticalSection(&cs);
  other.join();
  EXPECT_TRUE(acquired);
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, ExcludesAsAPlainMember) {
  struct counter {
    CRITICAL_SECTION lock;
    long value;
  } shared{};
  InitializeCriticalSection(&shared.lock);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&shared.lock);
        // A plain read and write, which would lose counts if two threads did it at once. With the
        // lock, 4 x 20000 gives exactly 80000.
        shared.value = shared.value + 1;
        LeaveCriticalSection(&shared.lock);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(shared.value, 80000);
  DeleteCriticalSection(&shared.lock);
}

// Increment and decrement return the new value; the exchanges, the add and the compare return the
// old one. So adding 10 to 5 returns 5 and leaves 15.
TEST(Interlocked, ReturnTheDocumentedValues) {
  volatile LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 10), 5);
  EXPECT_EQ(v, 15);
  EXPECT_EQ(InterlockedExchange(&v, 7), 15);
  // The new value comes before the comparand: 9 is stored only if v equals 8, and v is 7.
  EXPECT_EQ(InterlockedCompareExchange(&v, 9, 8), 7);  // comparand differs: unchanged
  EXPECT_EQ(v, 7);
  EXPECT_EQ(InterlockedCompareExchange(&v, 9, 7), 7);
  EXPECT_EQ(v, 9);

  volatile ULONG refs = 1;
  EXPECT_EQ(InterlockedIncrement(&refs), 2u);
  EXPECT_EQ(InterlockedDecrement(&refs), 1u);
  EXPECT_EQ(InterlockedDecrement(&refs), 0u);

  int a = 0, b = 0;
  // The pointer is volatile, not what it points to. The first call below compares with null, finds
  // &a and changes nothing.
  void* volatile p = &a;
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, nullptr), &a);
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, &a), &a);
  EXPECT_EQ(InterlockedExchangePointer(&p, nullptr), &b);
  EXPECT_EQ(p, nullptr);
}

// volatile alone does not make an addition atomic; the exact totals, 80000 and 80000 x 3, depend
// on the interlocked calls.
TEST(Interlocked, IncrementsAreAtomicAcrossThreads) {
  volatile LONG count = 0;
  volatile LONGLONG wide = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        InterlockedIncrement(&count);
        InterlockedExchangeAdd64(&wide, 3);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(count, 80000);
  EXPECT_EQ(wide, 240000);
}

}  // namespace
