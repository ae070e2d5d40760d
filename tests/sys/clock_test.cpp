#include <gtest/gtest.h>

#include <time.h>

#include "sys/kernel/clock.h"

namespace {

LONGLONG qpc() {
  LARGE_INTEGER v;
  EXPECT_TRUE(QueryPerformanceCounter(&v));
  return v.QuadPart;
}

TEST(Clock, FrequencyIsHundredNanosecondTicks) {
  LARGE_INTEGER f;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(f.QuadPart, 10'000'000);
}

TEST(Clock, TickCountsReadTheSameMonotonicClock) {
  LONGLONG before = qpc();
  ULONGLONG ticks = GetTickCount64();
  LONGLONG after = qpc();
  EXPECT_LE(before, after);
  EXPECT_LE(static_cast<ULONGLONG>(before / 10'000), ticks);
  EXPECT_LE(ticks, static_cast<ULONGLONG>(after / 10'000));
}

TEST(Clock, ManualClockDrivesEveryReading) {
  sys::manual_clock clock;
  sys::scoped_clock use(clock);
  LONGLONG start = qpc();
  EXPECT_EQ(start, static_cast<LONGLONG>(sys::manual_clock::default_start));
  EXPECT_EQ(qpc(), start);  // it stands still until told
  clock.advance(16);
  EXPECT_EQ(qpc(), start + 160'000);
  EXPECT_EQ(GetTickCount64(), static_cast<ULONGLONG>(start / 10'000 + 16));
  clock.advance_100ns(5);
  EXPECT_EQ(qpc(), start + 160'005);
  EXPECT_EQ(sys::now_100ns(), static_cast<uint64_t>(start + 160'005));
}

TEST(Clock, TickCountWrapsAfter32Bits) {
  sys::manual_clock clock((0x1'0000'0000ull + 5) * 10'000);
  sys::scoped_clock use(clock);
  EXPECT_EQ(GetTickCount(), 5u);
  EXPECT_EQ(GetTickCount64(), 0x1'0000'0005ull);
}

TEST(Clock, NullRestoresTheRealClock) {
  sys::manual_clock clock(uint64_t{1} << 62);  // far beyond any real uptime
  EXPECT_EQ(sys::set_clock(&clock), nullptr);
  EXPECT_EQ(qpc(), LONGLONG{1} << 62);
  EXPECT_EQ(sys::set_clock(nullptr), &clock);
  EXPECT_LT(qpc(), LONGLONG{1} << 62);
}

TEST(Clock, ScopedClockPutsBackThePreviousOne) {
  sys::manual_clock outer(1'000), inner(2'000);
  sys::scoped_clock use_outer(outer);
  {
    sys::scoped_clock use_inner(inner);
    EXPECT_EQ(qpc(), 2'000);
  }
  EXPECT_EQ(qpc(), 1'000);
}

}  // namespace

namespace {

TEST(WallClock, CountsFromSixteenHundredOneAndCanBeReplaced) {
  constexpr uint64_t unix_epoch = 116'444'736'000'000'000;
  uint64_t before = unix_epoch + uint64_t(time(nullptr)) * 10'000'000;
  uint64_t now = sys::wall_now_100ns();
  EXPECT_GE(now + 10'000'000, before);
  EXPECT_LE(now, before + 20'000'000);
  sys::manual_clock wall(unix_epoch);
  {
    sys::scoped_wall_clock use(wall);
    EXPECT_EQ(sys::wall_now_100ns(), unix_epoch);
    EXPECT_NE(sys::now_100ns(), unix_epoch);  // the monotonic clock is separate
  }
  EXPECT_GT(sys::wall_now_100ns(), unix_epoch);
}

}  // namespace
