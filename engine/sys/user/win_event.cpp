#include "sys/user/win_event.h"

#include <mutex>
#include <vector>

#include "sys/kernel/thread.h"
#include "sys/kernel/clock.h"

namespace {

struct hook {
  HWINEVENTHOOK id;
  DWORD event_min, event_max;
  WINEVENTPROC proc;
  DWORD thread_id;
};

std::mutex& hooks_lock() {
  static std::mutex m;
  return m;
}

std::vector<hook>& hooks() {
  static std::vector<hook> h;
  return h;
}

}  // namespace

void WINAPI NotifyWinEvent(DWORD event, HWND hwnd, LONG object_id, LONG child_id) {
  std::vector<hook> due;
  {
    std::lock_guard<std::mutex> g(hooks_lock());
    DWORD thread = GetCurrentThreadId();
    for (const hook& h : hooks())
      if (event >= h.event_min && event <= h.event_max && (h.thread_id == 0 || h.thread_id == thread))
        due.push_back(h);
  }
  // Called outside the lock: a listener may hook or unhook.
  for (const hook& h : due) h.proc(h.id, event, hwnd, object_id, child_id, GetCurrentThreadId(), GetTickCount());
}

HWINEVENTHOOK WINAPI SetWinEventHook(DWORD event_min, DWORD event_max, HMODULE, WINEVENTPROC proc, DWORD,
                                     DWORD thread_id, DWORD) {
  if (!proc || event_min > event_max) return nullptr;
  static uintptr_t next = 0;
  std::lock_guard<std::mutex> g(hooks_lock());
  auto id = reinterpret_cast<HWINEVENTHOOK>(++next);
  hooks().push_back({id, event_min, event_max, proc, thread_id});
  return id;
}

BOOL WINAPI UnhookWinEvent(HWINEVENTHOOK id) {
  std::lock_guard<std::mutex> g(hooks_lock());
  auto& h = hooks();
  for (auto it = h.begin(); it != h.end(); ++it)
    if (it->id == id) {
      h.erase(it);
      return TRUE;
    }
  return FALSE;
}
