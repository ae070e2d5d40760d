// The layer's clocks, in 100 ns ticks, and the hooks that let tests drive them: one monotonic clock
// for intervals and one wall clock for the date and time of day.
#pragma once

#include "sys/wintypes.h"

// Ticks of 100 ns: the frequency is always 10,000,000.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// Milliseconds of the same clock; the 32-bit one wraps after 49.7 days, as on Windows.
DWORD WINAPI GetTickCount();
ULONGLONG WINAPI GetTickCount64();

namespace sys {

// A replacement clock; read from any thread.
struct clock_source {
  virtual ~clock_source();
  virtual uint64_t now_100ns() = 0;
};

// Installs `clock` (null restores the real one) and returns the one it replaces. The caller keeps
// `clock` alive until it is replaced.
clock_source* set_clock(clock_source* clock);

// The layer's current time in 100 ns ticks, from the installed clock.
uint64_t now_100ns();

// The wall clock: ticks since 1 January 1601 UTC (the file-time epoch). The system's real-time clock
// unless a test installs its own with set_wall_clock (same contract as set_clock).
clock_source* set_wall_clock(clock_source* clock);
uint64_t wall_now_100ns();

// A clock that moves only when told to. It starts at one second, not zero, so a time of 0 never
// passes for "now" in code that uses 0 as "never".
class manual_clock : public clock_source {
 public:
  static constexpr uint64_t default_start = 10'000'000;

  explicit manual_clock(uint64_t start_100ns = default_start) : ticks_(start_100ns) {}

  uint64_t now_100ns() override;
  void advance(uint64_t ms);
  void advance_100ns(uint64_t ticks);
  void set_100ns(uint64_t ticks);

 private:
  alignas(8) uint64_t ticks_;
};

// Installs a clock for a scope and puts back the previous one.
class scoped_clock {
 public:
  explicit scoped_clock(clock_source& clock) : previous_(set_clock(&clock)) {}
  ~scoped_clock() { set_clock(previous_); }
  scoped_clock(const scoped_clock&) = delete;
  scoped_clock& operator=(const scoped_clock&) = delete;

 private:
  clock_source* previous_;
};

// Installs a wall clock for a scope and puts back the previous one.
class scoped_wall_clock {
 public:
  explicit scoped_wall_clock(clock_source& clock) : previous_(set_wall_clock(&clock)) {}
  ~scoped_wall_clock() { set_wall_clock(previous_); }
  scoped_wall_clock(const scoped_wall_clock&) = delete;
  scoped_wall_clock& operator=(const scoped_wall_clock&) = delete;

 private:
  clock_source* previous_;
};

}  // namespace sys
