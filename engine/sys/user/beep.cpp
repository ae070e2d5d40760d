#include "sys/user/beep.h"

#include <atomic>

namespace {

// One counter per sound kind the type word names (its icon bits), plus one for anything else.
std::atomic<unsigned> counters[6];

int slot_of(UINT type) {
  UINT icon = (type & 0xF0) >> 4;
  return icon <= 4 ? int(icon) : 5;
}

}  // namespace

BOOL WINAPI MessageBeep(UINT type) {
  counters[slot_of(type)].fetch_add(1, std::memory_order_relaxed);
  return TRUE;
}

namespace sys::user {

unsigned beep_count(UINT type) { return counters[slot_of(type)].load(std::memory_order_relaxed); }

}  // namespace sys::user
