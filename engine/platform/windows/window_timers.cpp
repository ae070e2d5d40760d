#include "platform/windows/message_handler.h"
#include "platform/windows/window.h"
#include "sys/kernel/thread.h"
#include "sys/user/input.h"
#include "sys/user/message.h"
#include "sys/user/paint.h"
#include "sys/user/window.h"

namespace mswin {
namespace {

void CALLBACK timer_proc(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  tool::handle<window> w = window::from_hwnd(hwnd);
  if (!w || !w->view()) {
    KillTimer(hwnd, id);
    return;
  }
  if (id == IDLE_TIMER_ID) {
    if (w->view()->call_in_view_scope()) w->stop_idle();
    return;
  }
  w->view()->on_timer(id);
}

void CALLBACK tick_timer_proc(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  KillTimer(hwnd, id);
  tool::handle<window> w = window::from_hwnd(hwnd);
  if (!w) return;
  w->forget_tick_timer();
  if (w->view()) w->view()->on_animation_tick();
}

// Re-posts a quit message so the loop outside sees it too.
bool repost_quit(const MSG& m) {
  PostQuitMessage(int(m.wParam));
  return false;
}

bool filter_translate_dispatch(MSG& m) {
  if (CallMsgFilterW(&m, 0)) return true;
  TranslateMessage(&m);
  DispatchMessageW(&m);
  return true;
}

}  // namespace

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
  if (hwnd_ && !GetUpdateRect(hwnd_, nullptr, FALSE) && !tick_timer_ && !(view_ && view_->paint_suspended()))
    tick_timer_ = SetTimer(hwnd_, TICK_TIMER_ID, 10, tick_timer_proc) ? TICK_TIMER_ID : 0;
  return true;
}

bool window::process_pending_messages(int mode, bool& not_cancelled) {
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
        if (GetAsyncKeyState(VK_LBUTTON) >= 0) break;
        if (!IsWindow(hwnd_)) break;
      }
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

}  // namespace mswin
