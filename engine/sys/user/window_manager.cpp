/*
 * Keeps the process-wide tables of windows and message threads behind one recursive lock, and
 * works out geometry, hit tests and procedure calls from them. The window table shares ownership
 * of its windows, while the thread table merely observes queues that each thread holds in
 * thread-local storage until it exits. Every queue has its own mutex and condition variable,
 * through which waiters are woken. Waiting itself is left to the current driver, the headless one
 * unless another is set.
 */
#include "sys/user/window_manager.h"

#include <algorithm>
#include <unordered_map>

#include "sys/gdi/gdi.h"
#include "sys/kernel/thread.h"
#include "sys/user/driver.h"
#include "sys/user/window.h"

namespace sys::user {
namespace {

// Allocated once and never deleted, so the table still exists while destructors run at exit.
std::unordered_map<HWND, std::shared_ptr<window>>& windows() {
  static auto* m = new std::unordered_map<HWND, std::shared_ptr<window>>();
  return *m;
}

std::unordered_map<DWORD, std::weak_ptr<thread_state>>& threads() {
  static auto* m = new std::unordered_map<DWORD, std::weak_ptr<thread_state>>();
  return *m;
}

// Ends the thread's queue when the thread exits.
struct thread_holder {
  std::shared_ptr<thread_state> state;
  ~thread_holder() {
    if (state) end_thread(*state);
  }
};
thread_local thread_holder this_thread;

// The driver that keeps windows in memory: it has nothing native to wait for.
class headless_driver : public driver {
 public:
  const char* name() const override { return "headless"; }
  // Enters with the queue's mutex held and returns with it held; the condition variable lets go of
  // it while asleep. Without a predicate, a timeout, a spurious wake-up and an arrival look alike,
  // so the caller must check the queue again.
  void wait(thread_state& t, std::unique_lock<std::mutex>& held, DWORD ms) override {
    if (ms == INFINITE)
      t.cv.wait(held);
    else
      t.cv.wait_for(held, std::chrono::milliseconds(ms));
  }
};

driver*& installed_driver() {
  static driver* d = nullptr;
  return d;
}

}  // namespace

// Recursive because helpers nest: window_at holds it while screen_rect takes it again.
std::recursive_mutex& lock() {
  static auto* m = new std::recursive_mutex();
  return *m;
}

std::shared_ptr<window> find(HWND hwnd) {
  if (!hwnd) return nullptr;
  std::lock_guard<std::recursive_mutex> g(lock());
  auto it = windows().find(hwnd);
  return it == windows().end() ? nullptr : it->second;
}

void register_window(const std::shared_ptr<window>& w) {
  std::lock_guard<std::recursive_mutex> g(lock());
  windows()[w->handle] = w;
}

void unregister_window(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(lock());
  windows().erase(hwnd);
}

std::vector<HWND> all_windows() {
  std::lock_guard<std::recursive_mutex> g(lock());
  std::vector<HWND> out;
  for (auto& [h, w] : windows()) out.push_back(h);
  return out;
}

// Hands out the list itself without locking, so hold lock() while using it, as window_at does.
std::vector<HWND>& top_level() {
  static auto* v = new std::vector<HWND>();
  return *v;
}

std::shared_ptr<thread_state> current_thread_ptr() {
  if (!this_thread.state) {
    auto t = std::make_shared<thread_state>();
    t->id = GetCurrentThreadId();
    std::lock_guard<std::recursive_mutex> g(lock());
    threads()[t->id] = t;
    this_thread.state = t;
  }
  return this_thread.state;
}

thread_state& current_thread() { return *current_thread_ptr(); }

std::shared_ptr<thread_state> thread_by_id(DWORD id) {
  std::lock_guard<std::recursive_mutex> g(lock());
  auto it = threads().find(id);
  return it == threads().end() ? nullptr : it->second.lock();
}

void end_thread(thread_state& t) {
  std::deque<std::shared_ptr<sent_message>> pending;
  {
    std::lock_guard<std::mutex> g(t.m);
    t.alive = false;
    pending.swap(t.sent);
    t.posted.clear();
  }
  // Answered after t.m is released, since complete locks the sender's mutex and holding two queue
  // mutexes could deadlock.
  for (auto& s : pending) complete(*s, 0);
  std::lock_guard<std::recursive_mutex> g(lock());
  threads().erase(t.id);
}

void complete(sent_message& s, LRESULT result) {
  std::lock_guard<std::mutex> g(s.sender->m);
  s.result = result;
  s.done = true;
  s.sender->cv.notify_all();
}

void wake(thread_state& t) {
  std::lock_guard<std::mutex> g(t.m);
  // A driver that let go of the mutex compares this count: if it saw 7 and now finds 8, it returns
  // instead of sleeping through the arrival.
  ++t.serial;
  t.cv.notify_all();
}

LRESULT call_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(lock());
    auto it = windows().find(hwnd);
    if (it == windows().end()) return 0;
    proc = it->second->proc;
  }
  // The procedure was copied out so that it runs after this function's hold on the lock ends; a
  // caller's own hold would remain.
  return proc ? proc(hwnd, message, wparam, lparam) : DefWindowProcW(hwnd, message, wparam, lparam);
}

RECT screen_rect(const window& w) {
  RECT r = w.rect;
  std::lock_guard<std::recursive_mutex> g(lock());
  HWND p = (w.style & WS_CHILD) ? w.parent : nullptr;
  while (p) {
    auto it = windows().find(p);
    if (it == windows().end()) break;
    // Parent offsets add up until a non-child window: left 10 inside a client area at 100 becomes
    // 110.
    OffsetRect(&r, it->second->client.left, it->second->client.top);
    p = (it->second->style & WS_CHILD) ? it->second->parent : nullptr;
  }
  return r;
}

RECT screen_client(const window& w) {
  RECT wr = screen_rect(w);
  RECT c = w.client;
  // Both rectangles share one coordinate space, so the outer shift fits: 10 moved to 110 takes a
  // client left of 14 to 114.
  OffsetRect(&c, wr.left - w.rect.left, wr.top - w.rect.top);
  return c;
}

void fit_surface(window& w) {
  int cw = std::max<LONG>(0, w.client.right - w.client.left);
  int ch = std::max<LONG>(0, w.client.bottom - w.client.top);
  // A missing surface at a non-empty size falls through, so a failed creation is tried again on
  // the next call.
  if (cw == w.surface_w && ch == w.surface_h && (w.surface || cw == 0 || ch == 0)) return;
  if (w.surface) DeleteObject(w.surface);
  w.surface = nullptr;
  w.surface_w = cw;
  w.surface_h = ch;
  if (cw == 0 || ch == 0) return;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = cw;
  bi.bmiHeader.biHeight = -ch;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  w.surface = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
}

HWND window_at(POINT pt) {
  std::lock_guard<std::recursive_mutex> g(lock());
  auto hit_in = [&](auto& self, HWND h) -> HWND {
    auto it = windows().find(h);
    if (it == windows().end()) return nullptr;
    window& w = *it->second;
    if (!(w.style & WS_VISIBLE) || w.destroying) return nullptr;
    RECT r = screen_rect(w);
    if (!PtInRect(&r, pt)) return nullptr;
    RECT c = screen_client(w);
    // Children are searched just inside the client area, front to back; a point on the frame
    // yields the window itself.
    if (PtInRect(&c, pt))
      for (HWND child : w.children)
        if (HWND hit = self(self, child)) return hit;
    return h;
  };
  for (HWND h : top_level())
    if (HWND hit = hit_in(hit_in, h)) return hit;
  return nullptr;
}

driver& current_driver() {
  static headless_driver headless;
  driver* d = installed_driver();
  return d ? *d : headless;
}

// Ownership stays with the caller, and null brings the headless driver back.
driver* set_driver(driver* d) {
  driver* old = installed_driver();
  installed_driver() = d;
  return old;
}

}  // namespace sys::user
