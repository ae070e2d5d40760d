/*
 * Runs a window's timers, its idle work and its message loops on top of the Win32 message queue.
 * Idle work and animation ticks each use a reserved timer id on the window's own HWND, and
 * idle_timer_ and tick_timer_ record whether such a timer is outstanding. The timer callbacks look
 * the window up from its HWND on each call, because it may have lost its view or its object by
 * then. The loops dispatch messages for the whole thread, so a handler can destroy the window
 * under them, and they test for that after dispatching. A quit message taken off the queue is
 * posted again.
 */
#include <vector>

#include "base/debug_output.h"
#include "platform/windows/message_handler.h"
#include "platform/windows/window.h"
#include "sys/kernel/thread.h"
#include "sys/user/input.h"
#include "sys/user/message.h"
#include "sys/user/paint.h"
#include "sys/user/window.h"

namespace mswin {
namespace {

// A timer that fires for a window without a view kills itself, since nothing else here would stop
// it.
void CALLBACK timer_proc(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  tool::handle<window> w = window::from_hwnd(hwnd);
  if (!w || !w->view()) {
    KillTimer(hwnd, id);
    return;
  }
  // The idle timer repeats, and stop_idle ends it only when no work is pending or the view is
  // closing, so a true result here may still leave it running.
  if (id == IDLE_TIMER_ID) {
    if (w->view()->call_in_view_scope()) w->stop_idle();
    return;
  }
  w->view()->on_timer(id);
}

void CALLBACK tick_timer_proc(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  // Win32 timers repeat, so killing it first makes this a single shot. The record is dropped
  // before the view's tick because request_animation_tick sets no timer while tick_timer_ is
  // non-zero.
  KillTimer(hwnd, id);
  tool::handle<window> w = window::from_hwnd(hwnd);
  if (!w) return;
  w->forget_tick_timer();
  if (w->view()) w->view()->on_animation_tick();
}

// Re-posts a quit message so the loop outside sees it too.
bool repost_quit(const MSG& m) {
  // The exit code travels in wParam. The false result is what the callers return to tell their own
  // caller to stop pumping.
  PostQuitMessage(int(m.wParam));
  return false;
}

bool filter_translate_dispatch(MSG& m) {
  // A true result means a message hook consumed the message, so it must not be dispatched as well.
  if (CallMsgFilterW(&m, 0)) return true;
  TranslateMessage(&m);
  DispatchMessageW(&m);
  return true;
}

}  // namespace

// A period of zero kills the timer, and the result is then KillTimer's success flag and not a
// timer id.
UINT_PTR window::set_timer(UINT_PTR id, UINT period_ms) {
  if (period_ms) return SetTimer(hwnd_, id, period_ms, timer_proc);
  return KillTimer(hwnd_, id);
}

void window::request_idle() {
  HWND hwnd = hwnd_;
  if (!hwnd || !view_) return;
  // A window timer can only be set on the window's own thread: from any other thread (and when
  // much work is waiting) a posted message wakes the window's thread instead.
  if (GetCurrentThreadId() != thread_id_ || view_->pending_work() >= 100) {
    PostMessageW(hwnd, idle_message(), 0, 0);
    return;
  }
  // Setting the same id again restarts the running timer and adds no second one. On failure the
  // old value stays, so an idle timer that is already running is not forgotten.
  idle_timer_ = SetTimer(hwnd, IDLE_TIMER_ID, 10, timer_proc) ? IDLE_TIMER_ID : idle_timer_;
}

void window::stop_idle() {
  if (!hwnd_) {
    idle_timer_ = 0;
    return;
  }
  if (!idle_timer_) return;
  if (!view_ || view_->pending_work() == 0 || view_->is_closing()) {
    KillTimer(hwnd_, IDLE_TIMER_ID);
    idle_timer_ = 0;
  }
}

bool window::request_animation_tick() {
  // No tick is set while a paint is already due. The tick_timer_ test keeps repeated requests from
  // restarting the 10 ms wait and so pushing the tick back.
  if (hwnd_ && !GetUpdateRect(hwnd_, nullptr, FALSE) && !tick_timer_ && !(view_ && view_->paint_suspended()))
    tick_timer_ = SetTimer(hwnd_, TICK_TIMER_ID, 10, tick_timer_proc) ? TICK_TIMER_ID : 0;
  return true;
}

bool window::process_pending_messages(int mode, bool& not_cancelled) {
  // On this path not_cancelled is left unwritten, so callers can read it only if they set it
  // beforehand.
  if (!hwnd_ || !IsWindow(hwnd_) || !view_ || !view_->root() || view_->is_closing()) return false;
  not_cancelled = true;
  MSG m;
  switch (mode) {
    case 0:
      if (!GetMessageW(&m, nullptr, 0, 0)) return repost_quit(m);
      return filter_translate_dispatch(m);
    case 1:
      if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        Sleep(1);
        return true;
      }
      if (m.message == WM_QUIT) return repost_quit(m);
      return filter_translate_dispatch(m);
    case 2:
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) return repost_quit(m);
        filter_translate_dispatch(m);
      }
      Sleep(1);
      return true;
    case 3: {
      // The left button drags something: the window holds the mouse until the button is up.
      html::element* captured = view_->capture_element();
      // Dispatched messages may change view_, so the loop keeps its own handle and compares
      // against the view the drag began in.
      tool::handle<html::window_view> view = view_;
      SetCapture(hwnd_);
      while (GetMessageW(&m, nullptr, 0, 0)) {
        if (CallMsgFilterW(&m, 0)) continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
        if (m.message == WM_LBUTTONUP) break;
        if (m.message == WM_KEYDOWN && m.wParam == WPARAM(VK_ESCAPE)) {
          not_cancelled = false;
          break;
        }
        // The sign bit is set while the button is down, so a value of zero or more means it is up,
        // even if the button-up message never came through this loop.
        if (GetAsyncKeyState(VK_LBUTTON) >= 0) break;
        if (!IsWindow(hwnd_)) break;
        // Someone else took the mouse, or the dragged element left the document: the drag is off.
        if (captured && (view->capture_element() != captured || !view->owns_element(captured))) {
          not_cancelled = false;
          break;
        }
      }
      // The breaks above leave an ordinary message in m, so WM_QUIT here means that GetMessageW
      // ended the loop.
      if (m.message == WM_QUIT) {
        SetCapture(nullptr);
        return repost_quit(m);
      }
      SetCapture(nullptr);
      return true;
    }
    case 4:
      return view_->call_in_view_scope();
    default:
      return false;
  }
}

namespace {

// The windows a modal dialog disables: top-level, visible and enabled windows of the thread whose
// views are the dialog's ancestors.
struct modal_walk {
  HWND dialog;
  std::vector<HWND> ancestors;  // windows of the ancestor views
  std::vector<HWND> disabled;
};

BOOL CALLBACK collect_ancestor_window(HWND h, LPARAM param) {
  auto& walk = *reinterpret_cast<modal_walk*>(param);
  DWORD style = DWORD(GetWindowLongW(h, GWL_STYLE));
  // Windows that are already disabled are left out, otherwise the modal loop would enable them
  // when it ends.
  if (h == walk.dialog || (style & WS_CHILD) || !IsWindowVisible(h) || !IsWindowEnabled(h)) return TRUE;
  if (style & WS_POPUP) {
    RECT c{0, 0, 0, 0};
    GetClientRect(h, &c);
    if (c.right <= c.left || c.bottom <= c.top) return TRUE;
  }
  if (!window::from_hwnd(h)) return TRUE;
  for (HWND a : walk.ancestors)
    if (a == h) {
      walk.disabled.push_back(h);
      break;
    }
  return TRUE;
}

}  // namespace

bool window::run_modal_loop() {
  if (!hwnd_ || !IsWindow(hwnd_)) return false;
  RECT r{0, 0, 0, 0};
  GetWindowRect(hwnd_, &r);
  if (r.right - r.left <= 0 || r.bottom - r.top <= 0) {
    debug_printf(0, 2, "dialog window of zero size");
    return false;
  }
  tool::handle<window> self(this);
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  HWND owner = GetWindow(hwnd_, GW_OWNER);
  if (owner) UpdateWindow(owner);
  update_now();
  SetForegroundWindow(hwnd_);

  modal_walk walk{hwnd_, {}, {}};
  // Climbs from parent to parent until one is a bare handle, has no window object or is its own
  // parent.
  for (tool::handle<window> v = self; v && !v->parent_is_handle_;) {
    tool::handle<window> parent = from_hwnd(v->parent_hwnd_);
    if (!parent || parent == v) break;
    walk.ancestors.push_back(parent->hwnd());
    v = parent;
  }
  EnumThreadWindows(GetCurrentThreadId(), collect_ancestor_window, LPARAM(&walk));
  for (HWND h : walk.disabled) EnableWindow(h, FALSE);

  MSG m;
  while (IsWindow(hwnd_) && IsWindowVisible(hwnd_)) {
    if (!GetMessageW(&m, nullptr, 0, 0)) {
      if (owner) EnableWindow(owner, TRUE);
      repost_quit(m);
      break;
    }
    filter_translate_dispatch(m);
  }
  // A handler may have destroyed some of these windows during the loop, hence the IsWindow test.
  for (HWND h : walk.disabled)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  return has_dialog_result();
}

}  // namespace mswin
