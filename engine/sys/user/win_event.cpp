#include "sys/user/win_event.h"

#include <mutex>
#include <vector>

#include "sys/kernel/thread.h"
#include "sys/kernel/clock.h"

namespace {

struct win_event_hook {
  HWINEVENTHOOK id;
  DWORD event_min, event_max;
  WINEVENTPROC proc;
  DWORD thread_id;
};

std::mutex& win_event_hooks_lock() {
  static std::mutex m;
  return m;
}

std::vector<win_event_hook>& win_event_hooks() {
  static std::vector<win_event_hook> h;
  return h;
}

std::mutex& accessibility_log_lock() {
  static std::mutex m;
  return m;
}

std::vector<sys::accessibility_event>& accessibility_log() {
  static std::vector<sys::accessibility_event> log;
  return log;
}

}  // namespace

namespace sys {

std::vector<accessibility_event> accessibility_events() {
  std::lock_guard<std::mutex> g(accessibility_log_lock());
  return accessibility_log();
}

void clear_accessibility_events() {
  std::lock_guard<std::mutex> g(accessibility_log_lock());
  accessibility_log().clear();
}

void record_accessibility_event(const accessibility_event& e) {
  std::lock_guard<std::mutex> g(accessibility_log_lock());
  // Bounded, so a long-running process that nobody reads does not grow without end.
  if (accessibility_log().size() >= 100000) accessibility_log().erase(accessibility_log().begin());
  accessibility_log().push_back(e);
}

}  // namespace sys

void WINAPI NotifyWinEvent(DWORD event, HWND hwnd, LONG object_id, LONG child_id) {
  sys::record_accessibility_event({false, event, hwnd, object_id, child_id});
  std::vector<win_event_hook> due;
  {
    std::lock_guard<std::mutex> g(win_event_hooks_lock());
    DWORD thread = GetCurrentThreadId();
    for (const win_event_hook& h : win_event_hooks())
      if (event >= h.event_min && event <= h.event_max && (h.thread_id == 0 || h.thread_id == thread))
        due.push_back(h);
  }
  // Called outside the lock: a listener may hook or unhook.
  for (const win_event_hook& h : due) h.proc(h.id, event, hwnd, object_id, child_id, GetCurrentThreadId(), GetTickCount());
}

HWINEVENTHOOK WINAPI SetWinEventHook(DWORD event_min, DWORD event_max, HMODULE, WINEVENTPROC proc, DWORD,
                                     DWORD thread_id, DWORD) {
  if (!proc || event_min > event_max) return nullptr;
  static uintptr_t next = 0;
  std::lock_guard<std::mutex> g(win_event_hooks_lock());
  auto id = reinterpret_cast<HWINEVENTHOOK>(++next);
  win_event_hooks().push_back({id, event_min, event_max, proc, thread_id});
  return id;
}

BOOL WINAPI UnhookWinEvent(HWINEVENTHOOK id) {
  std::lock_guard<std::mutex> g(win_event_hooks_lock());
  auto& h = win_event_hooks();
  for (auto it = h.begin(); it != h.end(); ++it)
    if (it->id == id) {
      h.erase(it);
      return TRUE;
    }
  return FALSE;
}
