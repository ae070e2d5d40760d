// The window manager's own state, shared by the user family's files and its drivers (not part of
// the Windows interface): window classes, window objects, the per-thread message queues with their
// timers and hooks, and the process-wide input state. One lock guards the tables; window
// procedures, hooks and timer procedures are always called with it released, so they may re-enter.
#pragma once

#include <array>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sys/user/user_types.h"

namespace sys::user {

struct thread_state;

struct window_class {
  ATOM atom = 0;
  std::u16string name;  // as registered; compared without regard to ASCII case
  UINT style = 0;
  WNDPROC proc = nullptr;
  int cls_extra = 0, wnd_extra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr, icon_small = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::vector<uint8_t> extra;
};

struct timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse_ms = 0;
  TIMERPROC proc = nullptr;
  uint64_t due = 0;  // 100 ns ticks of the layer's clock
};

struct hook {
  HHOOK handle = nullptr;
  int kind = 0;
  HOOKPROC proc = nullptr;
  bool removed = false;
};

// A message sent from another thread, answered by the window's thread.
struct sent_message {
  MSG msg{};
  LRESULT result = 0;
  bool done = false;  // guarded by the sender's queue lock
  std::shared_ptr<thread_state> sender;
};

// Answers a sent message and wakes its sender.
void complete(sent_message& s, LRESULT result);

struct thread_state {
  DWORD id = 0;
  std::mutex m;  // guards the queues below and `alive`
  std::condition_variable cv;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<sent_message>> sent;
  bool alive = true;
  uint64_t serial = 0;  // counts arrivals, so a waiter sees what came since it last looked
  bool quit = false;
  int quit_code = 0;
  // Guarded by the manager's lock:
  std::vector<timer> timers;
  std::vector<std::shared_ptr<hook>> hooks;
  HWND focus = nullptr;
  HWND active = nullptr;
  MSG current{};  // the last message retrieved, for GetMessageTime and GetMessagePos
  // The key state as of the last key message this thread took (guarded by `m`): what GetKeyState
  // answers while key messages wait in the queue, so a key is read with the modifiers held when
  // it was pressed, however far input has run ahead.
  std::array<uint8_t, 256> keys{};
  int send_depth = 0;
};

// A window's own scroll bar (SB_HORZ, SB_VERT).
struct scroll_bar {
  int min = 0, max = 0;
  UINT page = 0;
  int pos = 0, track = 0;
  bool set = false;  // given a range at least once
  int redraws = 0;   // SetScrollInfo calls that redrew it
};

struct window {
  HWND handle = nullptr;
  std::shared_ptr<window_class> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0, ex_style = 0;
  LONG_PTR id = 0, user_data = 0;
  std::vector<uint8_t> extra;
  HWND parent = nullptr, owner = nullptr;
  RECT rect{};    // in the parent's client coordinates (screen for top-level windows)
  RECT client{};  // the client area in the same coordinates
  RECT normal{};  // the restored rectangle while minimised or maximised
  std::u16string text;
  HICON icons[2] = {nullptr, nullptr};  // ICON_SMALL, ICON_BIG: the caller keeps ownership
  std::shared_ptr<thread_state> thread;
  bool destroying = false;
  bool created = false;
  bool unicode = true;
  RECT update{};  // bounding box of the region waiting for WM_PAINT
  bool has_update = false, erase = false, internal_paint = false;
  // BeginPaint calls so far: a WM_PAINT handler that began a paint keeps what it invalidated after.
  uint32_t paints_begun = 0;
  UINT dpi = 96;
  std::vector<HWND> children;  // top of the z-order first
  HBITMAP surface = nullptr;   // the client pixels (32-bit, top-down)
  int surface_w = 0, surface_h = 0;
  HDC paint_dc = nullptr;
  scroll_bar bars[2];
};

std::recursive_mutex& lock();
// The live window of a handle (also while it is being destroyed); null for another value.
std::shared_ptr<window> find(HWND hwnd);
void register_window(const std::shared_ptr<window>& w);
void unregister_window(HWND hwnd);
std::shared_ptr<window_class> find_class(LPCWSTR name_or_atom);
// The calling thread's queue, made on first use.
thread_state& current_thread();
std::shared_ptr<thread_state> current_thread_ptr();
std::shared_ptr<thread_state> thread_by_id(DWORD id);
// Top-level windows, top of the z-order first.
std::vector<HWND>& top_level();
// Every live window handle (for enumeration and tests).
std::vector<HWND> all_windows();

// The window's procedure with the lock released.
LRESULT call_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Wakes a thread waiting for messages.
void wake(thread_state& t);
// Screen rectangle of the window and of its client area.
RECT screen_rect(const window& w);
RECT screen_client(const window& w);
// Resizes the window's pixel surface to its client size (keeping nothing).
void fit_surface(window& w);
// The window under a screen point among visible, enabled top-level windows and their children.
HWND window_at(POINT screen);

// Generated input (the drivers call these).
void input_key(UINT vk, UINT scan, bool extended, bool down);
// A key message left the thread's queue (called with the queue's lock held): the thread's key
// state moves on to the state that message was sent with.
void key_message_taken(thread_state& t, const MSG& m);
void input_char(char16_t ch);
void input_mouse_move(POINT screen);
void input_mouse_button(int button, bool down);  // 0 left, 1 right, 2 middle, 3 X1, 4 X2
void input_wheel(int delta, bool horizontal);
// Forgets key and button state and the double-click memory (tests).
void reset_input();
// Ends the thread's queue: pending sends are answered 0 (called when a thread exits).
void end_thread(thread_state& t);

}  // namespace sys::user
