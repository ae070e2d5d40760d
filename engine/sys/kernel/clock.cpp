/*
 * Serves each time request from an installed source when there is one, and from the system clock
 * otherwise. Two independent atomic pointers hold the sources, so readers take no lock. The
 * performance counter and both tick counts come from the monotonic side, so a test that moves one
 * manual clock moves them together and leaves the wall clock alone.
 */
#include "sys/kernel/clock.h"

#include <time.h>

#include <atomic>

#include "sys/kernel/error.h"

namespace sys {
namespace {

constexpr uint64_t k_ticks_per_second = 10'000'000;
constexpr uint64_t k_ticks_per_ms = 10'000;

// 1 January 1970 in ticks since 1 January 1601.
constexpr uint64_t k_unix_epoch_100ns = 116'444'736'000'000'000;

std::atomic<clock_source*> g_clock{nullptr};
std::atomic<clock_source*> g_wall_clock{nullptr};

uint64_t monotonic_100ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * k_ticks_per_second + static_cast<uint64_t>(ts.tv_nsec) / 100;
}

uint64_t realtime_100ns() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // 1 second and 500 ns after the start of 1970 gives 116444736000000000 + 10000000 + 5.
  return k_unix_epoch_100ns + static_cast<uint64_t>(ts.tv_sec) * k_ticks_per_second +
         static_cast<uint64_t>(ts.tv_nsec) / 100;
}

}  // namespace

clock_source::~clock_source() = default;

// The release half publishes the new source's contents to readers, which load the pointer with
// acquire.
clock_source* set_clock(clock_source* clock) { return g_clock.exchange(clock, std::memory_order_acq_rel); }

uint64_t now_100ns() {
  clock_source* clock = g_clock.load(std::memory_order_acquire);
  return clock ? clock->now_100ns() : monotonic_100ns();
}

clock_source* set_wall_clock(clock_source* clock) {
  return g_wall_clock.exchange(clock, std::memory_order_acq_rel);
}

uint64_t wall_now_100ns() {
  clock_source* clock = g_wall_clock.load(std::memory_order_acquire);
  return clock ? clock->now_100ns() : realtime_100ns();
}

// The field is a plain integer, so every access after construction goes through atomic_ref; a
// direct read would race with an advance on another thread.
uint64_t manual_clock::now_100ns() { return std::atomic_ref<uint64_t>(ticks_).load(); }

void manual_clock::advance(uint64_t ms) { advance_100ns(ms * k_ticks_per_ms); }

void manual_clock::advance_100ns(uint64_t ticks) { std::atomic_ref<uint64_t>(ticks_).fetch_add(ticks); }

void manual_clock::set_100ns(uint64_t ticks) { std::atomic_ref<uint64_t>(ticks_).store(ticks); }

}  // namespace sys

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  count->QuadPart = static_cast<LONGLONG>(sys::now_100ns());
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  frequency->QuadPart = static_cast<LONGLONG>(sys::k_ticks_per_second);
  return TRUE;
}

// The cast keeps the low 32 bits: 4294967296 ms reads as 0, so intervals need unsigned
// subtraction.
DWORD WINAPI GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

ULONGLONG WINAPI GetTickCount64() { return sys::now_100ns() / sys::k_ticks_per_ms; }
