/*
 * Builds a std::recursive_mutex inside the caller's CRITICAL_SECTION, so a thread may enter again
 * and must leave as many times. Initializing comes before any other call, and deleting last, with
 * no thread holding the lock.
 */
#include "sys/kernel/sync.h"

#include <mutex>
#include <new>

namespace {

// The mutex must fit the opaque bytes, or building it there would overrun them.
static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::opaque));
static_assert(alignof(std::recursive_mutex) <= alignof(CRITICAL_SECTION));

std::recursive_mutex& lock_of(LPCRITICAL_SECTION cs) {
  return *std::launder(reinterpret_cast<std::recursive_mutex*>(cs->opaque));
}

}  // namespace

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) { new (cs->opaque) std::recursive_mutex(); }

// The spin count is ignored.
BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD) {
  InitializeCriticalSection(cs);
  return TRUE;
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  using std::recursive_mutex;
  lock_of(cs).~recursive_mutex();
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) { lock_of(cs).lock(); }

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) { lock_of(cs).unlock(); }

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return lock_of(cs).try_lock() ? TRUE : FALSE; }
