/*
 * Turns key, character, mouse and wheel events into window messages, and keeps the focus,
 * activation, capture and cursor they depend on. An input function updates the shared state first,
 * then picks a target window and queues the message on that window's thread. Keys are kept twice:
 * the shared state follows the keyboard at once, while a thread's own copy lags behind until the
 * thread takes its key messages and key_message_taken brings it forward. Focus and active window
 * belong to a thread; foreground, capture and cursor are shared by the process.
 */
#include "sys/user/input.h"

#include <array>
#include <cstdlib>

#include "sys/kernel/clock.h"
#include "sys/kernel/error.h"
#include "sys/user/driver.h"
#include "sys/user/menu.h"
#include "sys/user/message.h"
#include "sys/user/metrics.h"
#include "sys/user/window.h"
#include "sys/user/window_manager.h"

using namespace sys::user;

namespace {

using guard = std::lock_guard<std::recursive_mutex>;

struct input_state {
  std::array<uint8_t, 256> keys{};  // bit 0x80 down, bit 0x01 toggled
  POINT cursor{0, 0};
  HWND capture = nullptr;
  HWND foreground = nullptr;
  HCURSOR shown_cursor = nullptr;
  // The last button press, for double clicks.
  HWND last_down_window = nullptr;
  UINT last_down_message = 0;
  DWORD last_down_time = 0;
  POINT last_down_point{0, 0};
  bool last_was_double = false;
};

input_state& state() {
  // Allocated and not freed, so calls made while static objects are being destroyed still find it.
  static auto* s = new input_state();
  return *s;
}

bool key_down(int vk) { return state().keys[size_t(vk & 0xFF)] & 0x80; }

WPARAM mouse_key_flags() {
  WPARAM f = 0;
  if (key_down(VK_LBUTTON)) f |= MK_LBUTTON;
  if (key_down(VK_RBUTTON)) f |= MK_RBUTTON;
  if (key_down(VK_SHIFT)) f |= MK_SHIFT;
  if (key_down(VK_CONTROL)) f |= MK_CONTROL;
  if (key_down(VK_MBUTTON)) f |= MK_MBUTTON;
  if (key_down(VK_XBUTTON1)) f |= MK_XBUTTON1;
  if (key_down(VK_XBUTTON2)) f |= MK_XBUTTON2;
  return f;
}

bool is_key_message(UINT message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// Called with the thread's queue lock held.
bool keys_pending(const thread_state& t) {
  for (const MSG& m : t.posted)
    if (is_key_message(m.message)) return true;
  return false;
}

void set_key(std::array<uint8_t, 256>& keys, UINT vk, bool down) {
  uint8_t& k = keys[vk & 0xFF];
  // The toggle bit flips only when the key goes from up to down, so auto-repeat leaves it alone.
  // From 0, press, release, press gives 0x81, 0x01, 0x80.
  if (down && !(k & 0x80)) k ^= 0x01;
  k = uint8_t(down ? (k | 0x80) : (k & ~0x80));
}

// Sets a key and keeps the left and right variants of the modifiers in step.
void apply_key(std::array<uint8_t, 256>& keys, UINT vk, UINT scan, bool extended, bool down) {
  set_key(keys, vk, down);
  // Right Shift is told by its scan code, as it has no extended flag; right Control and right Alt
  // do have one.
  if (vk == VK_SHIFT) set_key(keys, scan == 0x36 ? VK_RSHIFT : VK_LSHIFT, down);
  if (vk == VK_CONTROL) set_key(keys, extended ? VK_RCONTROL : VK_LCONTROL, down);
  if (vk == VK_MENU) set_key(keys, extended ? VK_RMENU : VK_LMENU, down);
}

// `before`: the key state before a key message's own key changed, which the receiving thread
// starts from when it has no key message waiting.
void queue(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
           const std::array<uint8_t, 256>* before = nullptr) {
  auto w = find(hwnd);
  if (!w) return;
  MSG m{hwnd, message, wparam, lparam, GetTickCount(), state().cursor};
  std::lock_guard<std::mutex> g(w->thread->m);
  if (!w->thread->alive) return;
  // Must come before the push: once m waits, GetKeyState answers from the thread's copy, which
  // must not show this key yet. With earlier key messages waiting, the copy is left alone, as it
  // still has to step through them.
  if (before && !keys_pending(*w->thread)) w->thread->keys = *before;
  w->thread->posted.push_back(m);
  ++w->thread->serial;
  w->thread->cv.notify_all();
}

void set_key(UINT vk, bool down) { set_key(state().keys, vk, down); }

// The window that takes the mouse at a screen point and the hit-test code there.
HWND mouse_target(POINT pt, LRESULT& hit) {
  hit = HTCLIENT;
  // The capture window takes the mouse wherever the pointer is, without a hit test, so its
  // messages are client messages even outside its rectangle.
  if (HWND c = state().capture) return c;
  HWND h = window_at(pt);
  if (!h) return nullptr;
  hit = SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
  return h;
}

void activate(HWND top, WORD how) {
  auto w = find(top);
  if (!w) return;
  HWND old;
  {
    guard g(lock());
    old = w->thread->active;
    if (old == top) return;
    w->thread->active = top;
    state().foreground = top;
  }
  // Sent after the switch and outside the lock, the losing window first, so both handlers already
  // see the new active window.
  if (old && IsWindow(old)) SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, LPARAM(top));
  SendMessageW(top, WM_ACTIVATE, MAKELONG(how, (w->style & WS_MINIMIZE) ? 1 : 0), LPARAM(old));
}

}  // namespace

SHORT WINAPI GetKeyState(int vk) {
  thread_state& t = current_thread();
  uint8_t k;
  {
    std::lock_guard<std::mutex> g(t.m);
    // While key messages wait, the answer is the state as of the last one taken. If the press of A
    // is still queued, A reads as up here though GetAsyncKeyState already reports it down.
    k = keys_pending(t) ? t.keys[size_t(vk & 0xFF)] : state().keys[size_t(vk & 0xFF)];
  }
  return SHORT((k & 0x80 ? 0x8000 : 0) | (k & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int vk) { return SHORT(key_down(vk) ? 0x8000 : 0); }

HWND WINAPI SetFocus(HWND hwnd) {
  thread_state& t = current_thread();
  HWND old = t.focus;
  if (hwnd) {
    auto w = find(hwnd);
    if (!w || w->destroying) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if (w->thread.get() != &t || (w->style & WS_DISABLED)) return nullptr;
    if (old == hwnd) return old;
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (t.active != top) {
      activate(top, WA_ACTIVE);
      if (t.focus == hwnd) return old;  // the activation gave it the focus already
    }
  }
  // Read again, because the WM_ACTIVATE handlers run by activate may have moved the focus since
  // old was taken.
  HWND previous = t.focus;
  {
    guard g(lock());
    t.focus = hwnd;
  }
  if (previous && IsWindow(previous)) SendMessageW(previous, WM_KILLFOCUS, WPARAM(hwnd), 0);
  // The WM_KILLFOCUS handler may have destroyed hwnd or moved the focus on; then hwnd must not be
  // told that it has it.
  if (hwnd && IsWindow(hwnd) && t.focus == hwnd) SendMessageW(hwnd, WM_SETFOCUS, WPARAM(previous), 0);
  return old;
}

HWND WINAPI GetFocus() { return current_thread().focus; }

HWND WINAPI SetActiveWindow(HWND hwnd) {
  HWND old = current_thread().active;
  if (!hwnd) return old;
  auto w = find(hwnd);
  if (!w || (w->style & WS_CHILD)) return nullptr;
  activate(hwnd, WA_ACTIVE);
  return old;
}

HWND WINAPI GetActiveWindow() { return current_thread().active; }

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
  auto w = find(hwnd);
  if (!w) return FALSE;
  HWND top = GetAncestor(hwnd, GA_ROOT);
  activate(top, WA_ACTIVE);
  // activate returns early when top is already its thread's active window, so the foreground is
  // set here as well.
  state().foreground = top;
  return TRUE;
}

HWND WINAPI GetForegroundWindow() {
  HWND f = state().foreground;
  return IsWindow(f) ? f : nullptr;
}

HWND WINAPI SetCapture(HWND hwnd) {
  HWND old = state().capture;
  if (hwnd && !IsWindow(hwnd)) return old;
  // Stored before WM_CAPTURECHANGED goes out, so a handler that calls GetCapture finds the new
  // owner.
  state().capture = hwnd;
  if (old && old != hwnd && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, LPARAM(hwnd));
  current_driver().capture_changed(hwnd);
  return old;
}

HWND WINAPI GetCapture() {
  HWND c = state().capture;
  return IsWindow(c) ? c : nullptr;
}

BOOL WINAPI ReleaseCapture() {
  SetCapture(nullptr);
  return TRUE;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = state().cursor;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
  state().cursor = POINT{x, y};
  return TRUE;
}

UINT WINAPI GetDoubleClickTime() { return 500; }

namespace {

// The system's cursors and icons are fixed objects; their handles are their addresses.
struct stock_image {
  uintptr_t id;
  bool cursor;
};
// An id alone is not unique: 32512 is both a cursor and an icon, so lookups compare the flag too
// and yield two different handles.
constexpr stock_image stock[] = {{32512, true},  {32513, true},  {32514, true},  {32515, true},
                                 {32516, true},  {32642, true},  {32643, true},  {32644, true},
                                 {32645, true},  {32646, true},  {32648, true},  {32649, true},
                                 {32650, true},  {32651, true},  {32512, false}, {32513, false},
                                 {32514, false}, {32515, false}, {32516, false}, {32517, false}};

HICON stock_handle(LPCWSTR name, bool cursor) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  for (const stock_image& s : stock)
    if (s.id == reinterpret_cast<uintptr_t>(name) && s.cursor == cursor)
      return reinterpret_cast<HICON>(const_cast<stock_image*>(&s));
  return nullptr;
}

}  // namespace

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  return instance ? nullptr : stock_handle(name, true);
}
HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
  return instance ? nullptr : stock_handle(name, false);
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  HCURSOR old = state().shown_cursor;
  state().shown_cursor = cursor;
  if (old != cursor) current_driver().cursor_changed(cursor);
  return old;
}

HCURSOR WINAPI GetCursor() { return state().shown_cursor; }

namespace sys::user {

void input_key(UINT vk, UINT scan, bool extended, bool down) {
  // This and the copy below must be taken before apply_key: one tells a repeat from a first press,
  // the other seeds the receiving thread's key state.
  bool was_down = key_down(int(vk));
  std::array<uint8_t, 256> before = state().keys;
  apply_key(state().keys, vk, scan, extended, down);
  if (sys::user::menu_key(vk, down)) return;  // open menus take the keys
  bool alt = key_down(VK_MENU);
  HWND focus = nullptr;
  {
    // The focus window of the foreground window's thread takes keys; with no focus the active
    // window gets them as system keys.
    HWND fg = GetForegroundWindow();
    auto w = find(fg);
    if (!w) return;
    guard g(lock());
    focus = w->thread->focus;
    if (!focus) {
      focus = fg;
      alt = true;
    }
  }
  bool control = key_down(VK_CONTROL);
  // Control with Alt makes an ordinary key. Alt is named by itself because on its release the
  // state already shows it up, yet the message must still be WM_SYSKEYUP.
  bool sys_key = (alt && !control) || vk == VK_F10 || vk == VK_MENU;
  UINT message = down ? (sys_key ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys_key ? WM_SYSKEYUP : WM_KEYUP);
  // Repeat count 1, scan code from bit 16, then flags. For A (scan 0x1E) a first press gives
  // 0x001E0001 and the release, with bits 30 and 31, 0xC01E0001.
  LPARAM l = 1 | LPARAM((scan & 0xFF) << 16);
  if (extended) l |= LPARAM(1) << 24;
  // Asks for the real Alt key, not alt, which is also true when the window merely lacks a focus.
  if (key_down(VK_MENU) && !control) l |= LPARAM(1) << 29;
  if (down ? was_down : true) l |= LPARAM(1) << 30;
  if (!down) l |= LPARAM(1u) << 31;
  queue(focus, message, vk, LPARAM(LONG(l)), &before);
}

void key_message_taken(thread_state& t, const MSG& m) {
  if (!is_key_message(m.message)) return;
  // m must already be out of t.posted, or it would count as waiting itself. While later key
  // messages wait, only m's key is applied, so the thread sees the keyboard as it was at m.
  if (!keys_pending(t)) {
    t.keys = state().keys;  // nothing waits: the thread has caught up with the keyboard
    return;
  }
  bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
  UINT scan = UINT(m.lParam >> 16) & 0xFF;
  bool extended = (m.lParam >> 24) & 1;
  apply_key(t.keys, UINT(m.wParam), scan, extended, down);
}

void input_char(char16_t ch) {
  HWND fg = GetForegroundWindow();
  auto w = find(fg);
  if (!w) return;
  HWND focus = w->thread->focus ? w->thread->focus : fg;
  queue(focus, WM_CHAR, ch, 1);
}

void input_mouse_move(POINT pt) {
  state().cursor = pt;
  LRESULT hit;
  HWND h = mouse_target(pt, hit);
  if (!h) return;
  // Sent, not queued, so the window has chosen its cursor before the move is queued; under capture
  // the cursor is left alone.
  if (!state().capture) SendMessageW(h, WM_SETCURSOR, WPARAM(h), MAKELPARAM(int(hit), int(WM_MOUSEMOVE)));
  if (hit == HTCLIENT) {
    POINT c = pt;
    ScreenToClient(h, &c);
    queue(h, WM_MOUSEMOVE, mouse_key_flags(), MAKELPARAM(c.x, c.y));
  } else {
    queue(h, WM_NCMOUSEMOVE, WPARAM(hit), MAKELPARAM(pt.x, pt.y));
  }
}

void input_mouse_button(int button, bool down) {
  static const int vks[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2};
  static const UINT downs[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_XBUTTONDOWN, WM_XBUTTONDOWN};
  if (button < 0 || button > 4) return;
  // Done before mouse_key_flags reads the state, so a left press carries MK_LBUTTON and its
  // release does not.
  set_key(UINT(vks[button]), down);
  input_state& s = state();
  POINT pt = s.cursor;
  LRESULT hit;
  HWND h = mouse_target(pt, hit);
  if (!h) return;
  // Each button's codes are consecutive: down, up, double click (0x201, 0x202, 0x203 for the left
  // one), hence + 1 here and + 2 below.
  UINT message = downs[button] + (down ? 0 : 1);
  WPARAM wparam = mouse_key_flags();
  if (button >= 3) wparam |= WPARAM(button == 3 ? XBUTTON1 : XBUTTON2) << 16;
  if (down) {
    sys::user::menu_press(h, hit);
    HWND top = GetAncestor(h, GA_ROOT);
    auto tw = find(top);
    if (tw && tw->thread->active != top && !(tw->ex_style & WS_EX_NOACTIVATE)) {
      activate(top, WA_CLICKACTIVE);
      s.foreground = top;
    }
    // A second press of the same button, soon and near enough, on a CS_DBLCLKS window.
    auto w = find(h);
    DWORD now = GetTickCount();
    // A double click sets last_was_double, so a third quick press counts as a first one again. The
    // unsigned time difference survives a wrap of the tick count: 0x10 - 0xFFFFFFF0 = 0x20 ms.
    // message is still the plain press code here and is stored as such.
    bool dbl = w && (w->cls->style & CS_DBLCLKS) && !s.last_was_double && s.last_down_window == h &&
               s.last_down_message == message && now - s.last_down_time <= GetDoubleClickTime() &&
               std::abs(pt.x - s.last_down_point.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
               std::abs(pt.y - s.last_down_point.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    s.last_down_window = h;
    s.last_down_message = message;
    s.last_down_time = now;
    s.last_down_point = pt;
    s.last_was_double = dbl;
    if (dbl) message += 2;
  }
  if (hit == HTCLIENT) {
    POINT c = pt;
    ScreenToClient(h, &c);
    queue(h, message, wparam, MAKELPARAM(c.x, c.y));
  } else {
    // Non-client codes lie at the same distance from their move message: 0x201 - 0x200 + 0xA0 =
    // 0xA1, WM_NCLBUTTONDOWN. They carry the hit code and screen coordinates.
    queue(h, message - WM_MOUSEMOVE + WM_NCMOUSEMOVE, WPARAM(hit), MAKELPARAM(pt.x, pt.y));
  }
}

void input_wheel(int delta, bool horizontal) {
  HWND fg = GetForegroundWindow();
  auto w = find(fg);
  if (!w) return;
  HWND focus = w->thread->focus ? w->thread->focus : fg;
  POINT pt = state().cursor;
  // The delta passes through WORD so that a negative one fills only the upper half of the low 32
  // bits: -120 becomes 0xFF880000. The position stays in screen coordinates.
  queue(focus, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL,
        (WPARAM(WORD(SHORT(delta))) << 16) | mouse_key_flags(), MAKELPARAM(pt.x, pt.y));
}

void reset_input() {
  input_state& s = state();
  HWND capture = s.capture;
  // Replaces the whole shared state without sending WM_KILLFOCUS or WM_CAPTURECHANGED; focus and
  // active window are cleared below for the calling thread only.
  s = input_state();
  (void)capture;
  thread_state& t = current_thread();
  guard g(lock());
  t.focus = nullptr;
  t.active = nullptr;
}

}  // namespace sys::user
