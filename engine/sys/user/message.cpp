#include "sys/user/message.h"

#include <algorithm>
#include <atomic>
#include <map>

#include "sys/kernel/clock.h"
#include "sys/kernel/error.h"
#include "sys/kernel/thread.h"
#include "sys/user/driver.h"
#include "sys/user/input.h"
#include "sys/user/paint.h"
#include "sys/user/window.h"
#include "sys/user/window_manager.h"

using namespace sys::user;

namespace {

using guard = std::lock_guard<std::recursive_mutex>;

DWORD now_ms() { return GetTickCount(); }

POINT cursor() {
  POINT p{0, 0};
  GetCursorPos(&p);
  return p;
}

bool in_range(UINT message, UINT lo, UINT hi) {
  if (lo == 0 && hi == 0) return true;
  return message >= lo && message <= hi;
}

// hwnd filter: null takes every message of the thread, (HWND)-1 thread messages only, else the
// window and its children.
bool window_matches(HWND filter, HWND h) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return h == nullptr;
  return h == filter || IsChild(filter, h);
}

// Answers the messages other threads sent to this one.
void answer_sent(thread_state& t) {
  for (;;) {
    std::shared_ptr<sent_message> s;
    {
      std::lock_guard<std::mutex> g(t.m);
      if (t.sent.empty()) return;
      s = t.sent.front();
      t.sent.pop_front();
    }
    LRESULT r = call_proc(s->msg.hwnd, s->msg.message, s->msg.wParam, s->msg.lParam);
    complete(*s, r);
  }
}

// Runs the thread's WH_GETMESSAGE hooks over a message about to be returned.
void run_getmessage_hooks(thread_state& t, MSG* msg, UINT remove) {
  std::vector<std::shared_ptr<hook>> hooks;
  {
    guard g(lock());
    for (auto& h : t.hooks)
      if (h->kind == WH_GETMESSAGE && !h->removed) hooks.push_back(h);
  }
  // The newest hook runs first; CallNextHookEx is a no-op here, so each one is called in turn.
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
    if (!(*it)->removed) (*it)->proc(HC_ACTION, remove & PM_REMOVE, LPARAM(msg));
}

// A window of the thread with a pending paint that matches the filter.
HWND window_to_paint(thread_state& t, HWND filter) {
  guard g(lock());
  for (HWND h : all_windows()) {
    auto w = find(h);
    if (w && w->thread.get() == &t && (w->has_update || w->internal_paint) && !w->destroying &&
        window_matches(filter, h) && IsWindowVisible(h))
      return h;
  }
  return nullptr;
}

// A due timer; its next due time is set from now (missed periods are not made up).
bool due_timer(thread_state& t, HWND filter, MSG* out, bool remove) {
  guard g(lock());
  uint64_t now = sys::now_100ns();
  for (timer& tm : t.timers) {
    if (tm.due > now || !window_matches(filter, tm.hwnd)) continue;
    *out = MSG{tm.hwnd, WM_TIMER, tm.id, LPARAM(tm.proc), now_ms(), cursor()};
    if (remove) tm.due = now + uint64_t(tm.elapse_ms) * 10000;
    return true;
  }
  return false;
}

// Real milliseconds to wait before the next timer could be due; the installed clock may be a
// manual one, so the wait is short and the clock is read again afterwards.
DWORD wait_budget(thread_state& t) {
  guard g(lock());
  if (t.timers.empty()) return INFINITE;
  uint64_t now = sys::now_100ns(), next = UINT64_MAX;
  for (const timer& tm : t.timers) next = std::min(next, tm.due);
  if (next <= now) return 0;
  return DWORD(std::min<uint64_t>((next - now) / 10000 + 1, 5));
}

// Posted and sent messages, and the quit request.
bool peek_posted(thread_state& t, MSG* msg, HWND filter, UINT lo, UINT hi, UINT remove) {
  answer_sent(t);
  {
    std::lock_guard<std::mutex> g(t.m);
    for (auto it = t.posted.begin(); it != t.posted.end(); ++it) {
      if (!window_matches(filter, it->hwnd) || !in_range(it->message, lo, hi)) continue;
      *msg = *it;
      if (remove & PM_REMOVE) {
        t.posted.erase(it);
        key_message_taken(t, *msg);
      }
      return true;
    }
    if (t.quit && (lo == 0 && hi == 0 || in_range(WM_QUIT, lo, hi))) {
      *msg = MSG{nullptr, WM_QUIT, WPARAM(t.quit_code), 0, now_ms(), cursor()};
      if (remove & PM_REMOVE) t.quit = false;
      return true;
    }
  }
  return false;
}

// Messages made when nothing else waits: paints and timers.
bool peek_made(thread_state& t, MSG* msg, HWND filter, UINT lo, UINT hi, UINT remove) {
  if (in_range(WM_PAINT, lo, hi))
    if (HWND h = window_to_paint(t, filter)) {
      *msg = MSG{h, WM_PAINT, 0, 0, now_ms(), cursor()};
      return true;
    }
  if (in_range(WM_TIMER, lo, hi) && due_timer(t, filter, msg, remove & PM_REMOVE)) return true;
  return false;
}

bool peek(thread_state& t, MSG* msg, HWND filter, UINT lo, UINT hi, UINT remove) {
  return peek_posted(t, msg, filter, lo, hi, remove) || peek_made(t, msg, filter, lo, hi, remove);
}

bool deliver(thread_state& t, MSG* msg, HWND filter, UINT lo, UINT hi, UINT remove) {
  // Native input that waits is read first: a thread that always has a message (a window that
  // posts itself its next animation step) would otherwise never wait, and never read it.
  current_driver().poll();
  if (!peek(t, msg, filter, lo, hi, remove)) return false;
  {
    guard g(lock());
    t.current = *msg;
  }
  run_getmessage_hooks(t, msg, remove);
  return true;
}

std::map<std::u16string, UINT>& registered_messages() {
  static auto* m = new std::map<std::u16string, UINT>();
  return *m;
}

}  // namespace

BOOL WINAPI GetMessageW(MSG* msg, HWND hwnd, UINT lo, UINT hi) {
  if (!msg) return -1;
  if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  thread_state& t = current_thread();
  for (;;) {
    uint64_t seen;
    {
      std::lock_guard<std::mutex> g(t.m);
      seen = t.serial;
    }
    if (deliver(t, msg, hwnd, lo, hi, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE : TRUE;
    DWORD budget = wait_budget(t);
    std::unique_lock<std::mutex> held(t.m);
    if (t.serial == seen && budget != 0) current_driver().wait(t, held, budget);
  }
}

BOOL WINAPI PeekMessageW(MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT remove) {
  if (!msg) return FALSE;
  return deliver(current_thread(), msg, hwnd, lo, hi, remove) ? TRUE : FALSE;
}

DWORD WINAPI MsgWaitForMessages(DWORD ms) {
  thread_state& t = current_thread();
  uint64_t seen;
  {
    std::lock_guard<std::mutex> g(t.m);
    seen = t.serial;
  }
  MSG m;
  if (peek(t, &m, nullptr, 0, 0, PM_NOREMOVE)) return 0;
  DWORD budget = std::min(ms, wait_budget(t));
  std::unique_lock<std::mutex> held(t.m);
  if (t.serial == seen && budget != 0) current_driver().wait(t, held, budget);
  return t.serial == seen ? 258 /* WAIT_TIMEOUT */ : 0;
}

namespace {

BOOL post_to(thread_state& t, const MSG& m) {
  std::lock_guard<std::mutex> g(t.m);
  if (!t.alive) return FALSE;
  t.posted.push_back(m);
  ++t.serial;
  t.cv.notify_all();
  return TRUE;
}

}  // namespace

BOOL WINAPI PostMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  MSG m{hwnd, message, wparam, lparam, now_ms(), cursor()};
  if (!hwnd) return post_to(current_thread(), m);
  auto w = find(hwnd);
  if (!w || w->destroying) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return post_to(*w->thread, m);
}

BOOL WINAPI PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
  // The caller's own queue exists as soon as it is asked for.
  auto t = thread_id == GetCurrentThreadId() ? current_thread_ptr() : thread_by_id(thread_id);
  if (!t) {
    SetLastError(1444);  // ERROR_INVALID_THREAD_ID
    return FALSE;
  }
  return post_to(*t, MSG{nullptr, message, wparam, lparam, now_ms(), cursor()});
}

void WINAPI PostQuitMessage(int exit_code) {
  thread_state& t = current_thread();
  std::lock_guard<std::mutex> g(t.m);
  t.quit = true;
  t.quit_code = exit_code;
  ++t.serial;
  t.cv.notify_all();
}

LRESULT WINAPI SendMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto w = find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  auto self = current_thread_ptr();
  if (w->thread == self) return call_proc(hwnd, message, wparam, lparam);
  auto s = std::make_shared<sent_message>();
  s->msg = MSG{hwnd, message, wparam, lparam, now_ms(), cursor()};
  s->sender = self;
  {
    std::lock_guard<std::mutex> g(w->thread->m);
    if (!w->thread->alive) return 0;
    w->thread->sent.push_back(s);
    ++w->thread->serial;
    w->thread->cv.notify_all();
  }
  // Wait for the answer, answering what others send to this thread meanwhile.
  for (;;) {
    answer_sent(*self);
    std::unique_lock<std::mutex> held(self->m);
    if (s->done) return s->result;
    if (!IsWindow(hwnd)) {
      // The window went away before its thread took the message.
      std::lock_guard<std::mutex> g(w->thread->m);
      auto& q = w->thread->sent;
      auto it = std::find(q.begin(), q.end(), s);
      if (it != q.end()) {
        q.erase(it);
        return 0;
      }
    }
    if (self->sent.empty()) self->cv.wait_for(held, std::chrono::milliseconds(20));
  }
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  UINT vk = UINT(msg->wParam);
  bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
  char16_t ch = 0;
  if (vk >= 'A' && vk <= 'Z')
    ch = control ? char16_t(vk - 'A' + 1) : char16_t(shift ? vk : vk + 32);
  else if (vk >= '0' && vk <= '9' && !shift)
    ch = char16_t(vk);
  else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE)
    ch = char16_t(vk);
  if (!ch) return FALSE;
  UINT m = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  auto w = find(msg->hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> g(w->thread->m);
  w->thread->posted.push_front(MSG{msg->hwnd, m, ch, msg->lParam, msg->time, msg->pt});
  return TRUE;
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a procedure the thread set for that timer is called.
    TIMERPROC proc = nullptr;
    {
      guard g(lock());
      for (const timer& tm : current_thread().timers)
        if (tm.hwnd == msg->hwnd && tm.id == msg->wParam && LPARAM(tm.proc) == msg->lParam) proc = tm.proc;
    }
    if (proc) proc(msg->hwnd, WM_TIMER, msg->wParam, now_ms());
    return 0;
  }
  if (!msg->hwnd) return 0;
  auto w = find(msg->hwnd);
  if (!w || w->thread.get() != &current_thread()) return 0;
  uint32_t begun = 0;
  if (msg->message == WM_PAINT) {
    guard g(lock());
    begun = w->paints_begun;
  }
  LRESULT r = call_proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  if (msg->message == WM_PAINT) {
    // A window that ignores WM_PAINT would get it forever; one that painted keeps what was
    // invalidated while it painted (an animation's next frame) for its next WM_PAINT.
    if (auto still = find(msg->hwnd)) {
      guard g(lock());
      still->internal_paint = false;
      if (still->has_update && still->paints_begun == begun) ValidateRect(msg->hwnd, nullptr);
    }
  }
  return r;
}

BOOL WINAPI CallMsgFilterW(MSG* msg, int code) {
  std::vector<std::shared_ptr<hook>> hooks;
  {
    guard g(lock());
    for (auto& h : current_thread().hooks)
      if (h->kind == WH_MSGFILTER && !h->removed) hooks.push_back(h);
  }
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
    if (!(*it)->removed && (*it)->proc(code, 0, LPARAM(msg))) return TRUE;
  return FALSE;
}

LONG WINAPI GetMessageTime() {
  guard g(lock());
  return LONG(current_thread().current.time);
}

DWORD WINAPI GetMessagePos() {
  guard g(lock());
  POINT p = current_thread().current.pt;
  return DWORD(MAKELONG(WORD(p.x), WORD(p.y)));
}

BOOL WINAPI GetInputState() {
  thread_state& t = current_thread();
  std::lock_guard<std::mutex> g(t.m);
  for (const MSG& m : t.posted)
    if ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
        (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST))
      return TRUE;
  return FALSE;
}

UINT WINAPI RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !name[0]) {
    SetLastError(87);
    return 0;
  }
  std::u16string key(name);
  for (char16_t& c : key)
    if (c >= 'A' && c <= 'Z') c = char16_t(c + 32);
  guard g(lock());
  auto& table = registered_messages();
  auto it = table.find(key);
  if (it != table.end()) return it->second;
  UINT id = UINT(0xC000 + table.size());
  if (id > 0xFFFF) return 0;
  table[key] = id;
  return id;
}

HHOOK WINAPI SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE, DWORD thread_id) {
  thread_state& t = current_thread();
  if (!proc || (kind != WH_GETMESSAGE && kind != WH_MSGFILTER) || (thread_id && thread_id != t.id)) {
    SetLastError(87);
    return nullptr;
  }
  static std::atomic<uintptr_t> next{0x20010};
  auto h = std::make_shared<hook>();
  h->handle = reinterpret_cast<HHOOK>(next.fetch_add(4));
  h->kind = kind;
  h->proc = proc;
  guard g(lock());
  t.hooks.push_back(h);
  return h->handle;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK handle) {
  guard g(lock());
  auto& hooks = current_thread().hooks;
  for (auto it = hooks.begin(); it != hooks.end(); ++it)
    if ((*it)->handle == handle) {
      (*it)->removed = true;  // a run in progress skips it from now on
      hooks.erase(it);
      return TRUE;
    }
  SetLastError(ERROR_INVALID_HOOK_HANDLE);
  return FALSE;
}

LRESULT WINAPI CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }

namespace {
UINT_PTR set_timer(thread_state& owner, HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
}  // namespace

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  std::shared_ptr<thread_state> owner = current_thread_ptr();
  if (hwnd) {
    auto w = find(hwnd);
    if (!w || w->destroying) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (w->thread != owner) {
      SetLastError(5);  // timers of another thread's window are refused, as on Windows
      return 0;
    }
  }
  elapse_ms = std::clamp<UINT>(elapse_ms, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  UINT_PTR result = set_timer(*owner, hwnd, id, elapse_ms, proc);
  wake(*owner);  // a waiting GetMessageW recomputes its deadline
  return result;
}

namespace {

UINT_PTR set_timer(thread_state& owner, HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  guard g(lock());
  auto& timers = owner.timers;
  if (!hwnd) {
    bool known =
        id && std::any_of(timers.begin(), timers.end(), [&](const timer& t) { return !t.hwnd && t.id == id; });
    if (!known) {
      static UINT_PTR next_id = 0x7FF0;
      id = ++next_id;
    }
  }
  timer t{hwnd, id, elapse_ms, proc, sys::now_100ns() + uint64_t(elapse_ms) * 10000};
  for (timer& existing : timers)
    if (existing.hwnd == hwnd && existing.id == id) {
      existing = t;
      return hwnd ? (id ? id : 1) : id;
    }
  timers.push_back(t);
  return hwnd ? (id ? id : 1) : id;
}

}  // namespace

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
  guard g(lock());
  auto& timers = current_thread().timers;
  auto it =
      std::find_if(timers.begin(), timers.end(), [&](const timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers.end()) {
    SetLastError(1402);  // ERROR_INVALID_TIMER_HANDLE
    return FALSE;
  }
  timers.erase(it);
  // A WM_TIMER already queued for it is not delivered: timers are made when retrieved, so nothing is queued.
  return TRUE;
}
