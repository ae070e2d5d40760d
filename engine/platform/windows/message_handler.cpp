/*
 * Receives the messages of engine windows and routes each to the window object or its view,
 * translating coordinates, buttons and keys on the way. child_window_proc wraps
 * window_message_handler and passes on to the default procedure whatever comes back with *handled
 * still 0. A creation message attaches a new window object to the handle, and later messages find
 * that object through the handle. register_child_window_class must run first, since it also
 * obtains the ids of the registered messages. While a message runs, its window is the thread's
 * current one.
 */
#include "platform/windows/message_handler.h"

#include <mutex>

#include "base/func_proxy.h"
#include "platform/windows/accent_color.h"
#include "platform/windows/application.h"
#include "platform/windows/ime_messages.h"
#include "platform/windows/key_input.h"
#include "platform/windows/popup.h"
#include "platform/windows/window.h"
#include "sys/gdi/gdi.h"
#include "sys/kernel/thread.h"
#include "sys/nls/codepage.h"
#include "sys/user/gesture.h"
#include "sys/user/input.h"
#include "sys/user/message.h"
#include "sys/user/paint.h"
#include "sys/user/window.h"

namespace mswin {
namespace {

// Resolved at run time, so a system without it merely gets no session messages.
func_proxy<BOOL(WINAPI*)(HWND, DWORD)> wts_register(u"wtsapi32.dll", "WTSRegisterSessionNotification");

// All are 0 until the class is registered. The handler tests for that as well, or WM_NULL, which
// is also 0, would match.
UINT whois_id = 0, idle_id = 0, tray_id = 0;
ATOM child_atom = 0;
// Allocated once and not freed, so the lock outlives static destruction at process exit. It guards
// class_atom's registration and the message ids.
std::mutex& class_lock() {
  static auto* m = new std::mutex();
  return *m;
}

// One per thread, as a window's messages are handled on the thread that made it.
thread_local window* current = nullptr;

// Makes a window the thread's current one for a message, also across nested loops.
class current_window_scope {
 public:
  // The earlier window is kept and put back by the destructor, so a handler that runs a nested
  // loop finds its own window current again afterwards.
  explicit current_window_scope(window* w) : previous_(current) { current = w; }
  ~current_window_scope() { current = previous_; }

 private:
  window* previous_;
};

// The coordinates are signed: with the mouse captured, a point left of or above the client area is
// negative.
gool::point client_point(HWND hwnd, LPARAM lparam) {
  int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
  mirror_rtl_x(hwnd, x);
  return {x, y};
}

bool deliver_mouse(window& w, int kind, uint32_t buttons, gool::point at) {
  // Stored before the view runs, so code called from there already sees the new position.
  w.last_mouse = at;
  return w.view()->process_mouse_input(kind, buttons, key_state_flags(), at);
}

// The order matters: the open composition is committed while the old focus still holds, then the
// focus moves, and the view gets the click last.
bool mouse_down(window& w, HWND hwnd, uint32_t button, LPARAM lparam) {
  complete_composition(w);
  int state = w.window_state();
  if (GetFocus() != hwnd && state != 2 && state != 4) {
    // SetFocus sends its focus messages before it returns, so the mark covers exactly the focus
    // change caused by this click.
    w.focus_setting = 1;
    SetFocus(hwnd);
    w.focus_setting = 0;
  }
  return deliver_mouse(w, html::window_view::MOUSE_DOWN, button, client_point(hwnd, lparam));
}

// Gives false, with *handled untouched, when the key is not meant for the view. A key the view
// doesn't consume also stays unhandled, which keeps system shortcuts such as Alt+F4 working.
bool key_message(window& w, UINT message, WPARAM wparam, LPARAM lparam, int* handled) {
  int key_code = 0;
  if (!translate_key_code(UINT(wparam), lparam, key_code)) return false;
  uint32_t flags = key_state_flags(lparam);
  // System keys come with Alt held, except F10, which Windows also sends as a system key.
  if ((message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) && wparam != WPARAM(VK_F10)) flags |= KS_ALT;
  int kind = (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) ? html::window_view::KEY_DOWN
                                                                 : html::window_view::KEY_UP;
  int32_t vk = int32_t(wparam);
  *handled = w.view()->process_key_input(kind, key_code, flags, &vk) ? 1 : 0;
  return true;
}

// WM_CHAR, WM_SYSCHAR and WM_UNICHAR. A non-Unicode window's WM_CHAR is a byte in the code page
// of the input language.
bool char_message(window& w, UINT message, WPARAM wparam, LPARAM lparam) {
  int32_t ch = int32_t(wparam);
  if (message == WM_CHAR && !IsWindowUnicode(w.hwnd())) {
    char byte = char(wparam & 0xFF);
    char16_t unit = 0;
    // The byte's meaning depends on the input language: 0xE9 is U+00E9 in code page 1252 but
    // U+0439 in 1251. Anything other than exactly one unit is dropped.
    if (MultiByteToWideChar(input_code_page(), 0, &byte, 1, &unit, 1) != 1) return false;
    ch = unit;
  }
  uint32_t flags = key_state_flags(lparam);
  if (message == WM_SYSCHAR) flags |= KS_ALT;
  // A character has no virtual key to pass along, so -1 takes its place.
  int32_t none = -1;
  return w.view()->process_key_input(html::window_view::KEY_CHAR, ch, flags, &none);
}

// A non-client mouse message of a window whose frame the engine draws, delivered as a client one.
bool non_client_mouse(window& w, int kind, uint32_t buttons, POINT p) {
  // Marks the delivery for as long as the view is processing it, since the view is given the same
  // kind of event as for a client message.
  w.non_client_input = 1;
  bool r = deliver_mouse(w, kind, buttons, {p.x, p.y});
  w.non_client_input = 0;
  return r;
}

// Popups close first. Caches and the accent colour are dropped before the refresh, so that it
// works from the new settings. The view is then given its size again, even if unchanged, before it
// hears of the new environment.
void environment_change(window& w) {
  w.view()->close_popups_down();
  w.reset_caches();
  reset_accent_color();
  w.refresh();
  gool::size s = w.client_size();
  w.view()->on_size(s.x, s.y);
  w.view()->on_environment_change();
}

LRESULT on_create(HWND hwnd, WPARAM wparam, LPARAM lparam) {
  // A window object is attached already, so there is nothing to make and creation goes on.
  if (window::from_hwnd(hwnd)) return 0;
  DWORD ex_style = DWORD(GetWindowLongW(hwnd, GWL_EXSTYLE));
  DWORD style = DWORD(GetWindowLongW(hwnd, GWL_STYLE));
  if (wts_register.bind()) wts_register(hwnd, 0 /* NOTIFY_FOR_THIS_SESSION */);
  window_params params;
  auto* cs = reinterpret_cast<CREATESTRUCTW*>(lparam);
  // Only a parent on this thread is linked as an engine parent; one from another thread leaves
  // params.parent as it was.
  if (cs && cs->hwndParent && GetWindowThreadProcessId(cs->hwndParent, nullptr) == GetCurrentThreadId())
    params.parent = window::from_hwnd(cs->hwndParent).ptr();
  params.kind = (style & WS_CHILD) ? 4 : 5;
  if (ex_style & WS_EX_NOREDIRECTIONBITMAP) params.no_redirection_bitmap = 1;
  params.rtl = ex_style & WS_EX_LAYOUTRTL;
  // WM_CREATE gives wParam no meaning of its own, which leaves room for this marker.
  params.debug = wparam == CHILD_DEBUG_MARKER ? 1 : 0;
  params.hwnd = hwnd;
  application* app = get_application();
  tool::handle<window> w = app ? app->create_child_window(params) : tool::handle<window>();
  // Answering WM_CREATE with -1 makes the system destroy the window and the create call return
  // null.
  if (!w) return -1;
  // The object needs its handle before its own creation step runs. The view is checked separately
  // because a window may come without one.
  w->set_hwnd(hwnd);
  w->on_create();
  if (w->view()) w->view()->reset_resolution();
  w->reset_caches();
  return 0;
}

}  // namespace

UINT whois_message() { return whois_id; }
UINT idle_message() { return idle_id; }
UINT tray_message() { return tray_id; }
window* current_window() { return current; }

bool register_child_window_class() {
  std::lock_guard<std::mutex> g(class_lock());
  // Later calls end here, so ids, class and colour resolver are set up once.
  if (child_atom) return true;
  // Registering the same string gives the same id in every process of the session, which lets
  // windows of different processes use these messages with each other.
  whois_id = RegisterWindowMessageW(u"HalvirWhois");
  idle_id = RegisterWindowMessageW(u"HalvirIdle");
  tray_id = RegisterWindowMessageW(u"HalvirTrayCallback");
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = child_window_proc;
  wc.cbWndExtra = 8;
  wc.hbrBackground = CreateSolidBrush(0xFFFFFF);
  wc.hIcon = wc.hIconSm = LoadIconW(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = CHILD_WINDOW_CLASS;
  child_atom = RegisterClassExW(&wc);
  if (!child_atom) {
    // Registered before (the class outlives a reset of the application object).
    WNDCLASSEXW existing{};
    child_atom = ATOM(GetClassInfoExW(nullptr, CHILD_WINDOW_CLASS, &existing));
    // A successful registration hands the brush to the system; after a failed one it is still this
    // function's to delete.
    DeleteObject(wc.hbrBackground);
  }
  if (child_atom) install_accent_color_resolver();
  return child_atom != 0;
}

// *handled tells the caller whether the result counts: at 0 the default procedure runs, and the
// returned value is ignored except for a failed WM_CREATE.
LRESULT window_message_handler(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, int* handled) {
  *handled = 0;
  // Must come before the lookup, because a window being created has no object yet.
  if (message == WM_CREATE || message == WM_INITDIALOG) return on_create(hwnd, wparam, lparam);
  // The handle keeps the object alive to the end of the message, even if handling it destroys the
  // window. Messages sent before creation find nothing and go to the default procedure.
  tool::handle<window> held = window::from_hwnd(hwnd);
  if (!held || !held->view()) return 0;
  window& w = *held;
  html::window_view& view = *w.view();
  current_window_scope scope(&w);
  w.message_time = GetMessageTime();

  // The registered messages are not constants.
  if (message == whois_id && whois_id) {
    // Another window asks which view this one belongs to. The root is written only to an address
    // this process's query handed out: a pointer from anyone else is never written through.
    if (lparam && whois_slot_is_live(lparam)) *reinterpret_cast<html::element**>(lparam) = view.root();
    *handled = 1;  // the answer itself, not the default procedure's 0, goes back
    return WHOIS_ANSWER;
  }
  if (message == idle_id && idle_id) {
    view.call_in_view_scope();
    *handled = 1;
    return 0;
  }
  if (message == tray_id && tray_id) {
    // The tray icon puts the mouse message in lParam. Only button releases become events, left as
    // 1 and right as 2.
    int button = lparam == WM_LBUTTONUP ? 1 : lparam == WM_RBUTTONUP ? 2 : 0;
    if (!button) return 0;
    *handled = view.raise_window_event(u"trayiconclick", false, button) ? 1 : 0;
    return 0;
  }

  switch (message) {
    case WM_DESTROY:
      // Clean-up runs while the object still has its window handle. The count is taken after the
      // handle is cleared, so the popup hook goes with the last window.
      w.on_destroy();
      w.set_hwnd(nullptr);
      if (window::registered_count() == 0) drop_popup_hook();
      return 0;
    case WM_MOVE:
      w.on_move();
      return 0;
    case WM_SIZE: {
      w.reset_caches();
      if (wparam == SIZE_MINIMIZED) {
        // A minimised window gives the view an empty size and raises no size event.
        view.on_size(0, 0);
      } else if (wparam == SIZE_RESTORED || wparam == SIZE_MAXIMIZED) {
        int width = LOWORD(lparam), height = HIWORD(lparam);
        // If either side is zero the window is asked for its client size instead; if that is empty
        // too, the view isn't told.
        if (!width || !height) {
          gool::size s = w.client_size();
          width = s.x;
          height = s.y;
        }
        if (width > 0 && height > 0) {
          view.on_size(width, height);
          view.raise_window_event(u"size", false);
        }
      }
      return 0;
    }
    case WM_ACTIVATE: {
      // The whole of wParam is compared, so an activation whose high word marks a minimised window
      // counts as 0.
      int state = wparam == WA_ACTIVE ? 1 : wparam == WA_CLICKACTIVE ? 2 : 0;
      w.on_activate(state);
      return 0;
    }
    case WM_SETFOCUS:
      w.on_set_focus(HWND(wparam));
      *handled = 1;
      return 0;
    case WM_KILLFOCUS:
      w.on_kill_focus(HWND(wparam));
      *handled = 1;
      return 0;
    case WM_PAINT:
      w.on_paint();
      *handled = 1;
      return 0;
    // When the view agrees, the message stays unhandled and the default procedure destroys the
    // window. A refusal marks it handled, which stops the close.
    case WM_CLOSE:
      *handled = view.request_close(HWND(wparam) == hwnd) ? 0 : 1;
      return 0;
    // Claiming the background as erased keeps the class brush from flashing up before the view
    // paints.
    case WM_ERASEBKGND:
      *handled = 1;
      return 1;
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_DWMCOMPOSITIONCHANGED:
    case WM_DWMCOLORIZATIONCOLORCHANGED:
      environment_change(w);
      return 0;
    case WM_WTSSESSION_CHANGE:
      // Other session changes, such as a lock, are ignored.
      if (wparam == WPARAM(WTS_SESSION_LOGON) || wparam == WPARAM(WTS_SESSION_UNLOCK)) environment_change(w);
      return 0;
    case WM_SETCURSOR:
      // Over the frame or a child window the default procedure picks the cursor, such as the
      // sizing arrows.
      if (LOWORD(lparam) != HTCLIENT || HWND(wparam) != hwnd) return 0;
      *handled = w.set_cursor_from_view() ? 1 : 0;
      return 1;
    case WM_GETOBJECT:
      return w.on_get_object(wparam, lparam, handled);
    case WM_COMMAND:
      *handled = w.menu_bar_command(wparam, lparam) ? 1 : 0;
      return 0;
    case WM_GETMINMAXINFO: {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lparam);
      gool::size s;
      bool has_min = false;
      RECT margins{0, 0, 0, 0};
      bool margins_known = false;
      // Limits are kept at 96 DPI and scaled to the window's own: 400 at 144 DPI becomes 600. For
      // frame type 0 the margins are added, as the system measures the whole window: margins of 8
      // on each side make it 616. They are fetched once, for both limits, and only if needed.
      auto to_device = [&](gool::size logical) {
        gool::size dpi = w.resolution();
        gool::size d{int32_t(int64_t(logical.x) * (dpi.x ? dpi.x : 96) / 96),
                     int32_t(int64_t(logical.y) * (dpi.y ? dpi.y : 96) / 96)};
        if (w.frame_type() == 0) {
          if (!margins_known) margins = w.frame_margins(), margins_known = true;
          d.x += margins.left + margins.right;
          d.y += margins.top + margins.bottom;
        }
        return d;
      };
      if (w.min_size(s)) {
        gool::size d = to_device(s);
        mmi->ptMinTrackSize = POINT{d.x, d.y};
        has_min = true;
      }
      // A maximum without a minimum is stored as well, but the message then still goes on to the
      // default procedure.
      if (w.max_size(s)) {
        gool::size d = to_device(s);
        mmi->ptMaxTrackSize = POINT{d.x, d.y};
      }
      *handled = has_min ? 1 : 0;
      return 0;
    }
    // Left unhandled because the default procedure derives WM_SIZE and WM_MOVE from this message.
    case WM_WINDOWPOSCHANGED: {
      WINDOWPLACEMENT wp{sizeof wp, 0, 0, {}, {}, {}};
      GetWindowPlacement(hwnd, &wp);
      int show = IsWindowVisible(hwnd) ? int(wp.showCmd) : SW_HIDE;
      if (show != w.show_command) {
        w.show_command = show;
        // The mask lets 1, 3, 9 and 11 through; SW_FORCEMINIMIZE is 11 and is excluded by name.
        // That leaves normal, maximised and restored: 9 - 1 = 8 has no bit outside 0xA, while
        // minimised, 2 - 1 = 1, has.
        if (((show - 1) & ~0xA) == 0 && show != SW_FORCEMINIMIZE) {
          w.set_minimised(false);
          view.on_animation_tick();
        }
        w.on_state_change();
      }
      return 0;
    }
    case WM_GESTURENOTIFY: {
      auto* n = reinterpret_cast<const GESTURENOTIFYSTRUCT*>(lparam);
      if (!n) return 0;
      POINT p{n->ptsLocation.x, n->ptsLocation.y};
      screen_to_view_point(hwnd, p, w.frame_type() == 0);
      uint32_t wanted = 0;
      *handled = view.on_gesture_request({p.x, p.y}, wanted) ? 1 : 0;
      return 0;
    }
    case WM_GESTURE: {
      GESTUREINFO info{};
      info.cbSize = sizeof info;
      if (!GetGestureInfo(HGESTUREINFO(lparam), &info)) return 0;
      POINT p{info.ptsLocation.x, info.ptsLocation.y};
      screen_to_view_point(hwnd, p, w.frame_type() == 0);
      // The gesture handle is closed here only when the view took the gesture. Otherwise the
      // message goes to the default procedure, which closes it.
      if (view.on_gesture(info.dwID, info.dwFlags, {p.x, p.y}, double(info.ullArguments))) {
        CloseGestureInfoHandle(HGESTUREINFO(lparam));
        *handled = 1;
      }
      return 0;
    }
    case WM_CONTEXTMENU: {
      POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      // From the keyboard there is no point: the view places the menu by the focus.
      if (lparam == LPARAM(-1) || (p.x == -1 && p.y == -1))
        p = POINT{-1, -1};
      else
        MapWindowPoints(nullptr, hwnd, &p, 1);
      *handled = view.on_context_menu({p.x, p.y}) ? 1 : 0;
      return 0;
    }
    case WM_NCCALCSIZE:
      // A child window's client area is left to the default calculation.
      if (w.kind() == 4) return 0;
      return w.on_nc_calc_size(wparam, lparam, handled);
    case WM_NCHITTEST:
      return w.hit_test(wparam, lparam, handled);
    case WM_GETDLGCODE:
      *handled = 1;
      // Without this a dialog that holds the window would keep Tab, Enter and the arrow keys for
      // its own navigation.
      return DLGC_WANTTAB | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      key_message(w, message, wparam, lparam, handled);
      return 0;
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_UNICHAR:
      *handled = char_message(w, message, wparam, lparam) ? 1 : 0;
      return 0;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_SETCONTEXT:
      return ime_message(w, message, wparam, lparam, handled);
    case WM_INPUTLANGCHANGE:
      on_input_language_change(w, lparam);
      return 0;
    case WM_ENABLE:
      view.enable_window(wparam != 0);
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      w.on_scroll_message(message == WM_VSCROLL, wparam, handled);
      return 0;
    case WM_NCMOUSEMOVE: {
      // Only a window that draws its own controls wants non-client mouse input in the view.
      if (!w.has_window_controls()) return 0;
      POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      screen_to_view_point(hwnd, p, w.frame_type() == 0);
      // wParam is a hit-test code here: the buttons come from the key state.
      uint32_t buttons =
          ((GetKeyState(VK_LBUTTON) & 0x8000) ? 1u : 0u) | ((GetKeyState(VK_RBUTTON) & 0x8000) ? 2u : 0u);
      *handled = non_client_mouse(w, html::window_view::MOUSE_MOVE, buttons, p) ? 1 : 0;
      return 0;
    }
    case WM_NCLBUTTONDBLCLK: {
      if (!w.has_window_controls()) return 0;
      POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      ScreenToClient(hwnd, &p);
      *handled = non_client_mouse(w, html::window_view::MOUSE_DCLICK, 1, p) ? 1 : 0;
      return 0;
    }
    case WM_TIMER:
      *handled = view.on_timer(wparam) ? 1 : 0;
      return 0;
    case WM_MOUSEMOVE:
      *handled =
          deliver_mouse(w, html::window_view::MOUSE_MOVE, uint32_t(wparam & 0x3), client_point(hwnd, lparam));
      return 0;
    case WM_LBUTTONDOWN:
      *handled = mouse_down(w, hwnd, 1, lparam);
      return 0;
    case WM_RBUTTONDOWN:
      *handled = mouse_down(w, hwnd, 2, lparam);
      return 0;
    case WM_MBUTTONDOWN:
      *handled = mouse_down(w, hwnd, 4, lparam);
      return 0;
    // The extra buttons continue the bit sequence 1, 2, 4: the first gives 8, the second 16.
    case WM_XBUTTONDOWN:
      *handled = mouse_down(w, hwnd, uint32_t(HIWORD(wparam)) * 8, lparam);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_XBUTTONUP: {
      uint32_t b = message == WM_LBUTTONUP   ? 1
                   : message == WM_RBUTTONUP ? 2
                   : message == WM_MBUTTONUP ? 4
                                             : HIWORD(wparam) * 8u;
      *handled = deliver_mouse(w, html::window_view::MOUSE_UP, b, client_point(hwnd, lparam));
      return 0;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDBLCLK: {
      uint32_t b = message == WM_LBUTTONDBLCLK   ? 1
                   : message == WM_RBUTTONDBLCLK ? 2
                   : message == WM_MBUTTONDBLCLK ? 4
                                                 : HIWORD(wparam) * 8u;
      *handled = deliver_mouse(w, html::window_view::MOUSE_DCLICK, b, client_point(hwnd, lparam));
      return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
      POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      screen_to_view_point(hwnd, p, w.frame_type() == 0);
      // Vertical movement goes in the low word and horizontal in the high word, with its sign
      // reversed. A vertical delta of -120 becomes 0x0000FF88; a horizontal one of +120 becomes
      // 0xFF880000.
      uint32_t delta =
          message == WM_MOUSEWHEEL ? uint32_t(HIWORD(wparam)) : uint32_t(WORD(-SHORT(HIWORD(wparam)))) << 16;
      *handled = deliver_mouse(w, html::window_view::MOUSE_WHEEL, delta, {p.x, p.y});
      return 0;
    }
    case WM_SIZING: {
      // Maps the system's edge codes to positions laid out like a numeric keypad: left (1) to 4,
      // top (3) to 8, bottom right (8) to 3. An unknown code gives 0.
      static const int positions[] = {0, 4, 6, 8, 7, 9, 2, 1, 3};
      int edge = wparam <= 8 ? positions[wparam] : 0;
      // Works on a copy, so the system's rectangle changes only when the window adjusts it.
      RECT r = *reinterpret_cast<RECT*>(lparam);
      if (!w.on_sizing(edge, r)) return 0;
      *reinterpret_cast<RECT*>(lparam) = r;
      *handled = 1;
      return 1;
    }
    case WM_CAPTURECHANGED:
      // Capture going to another window ends the view's own; a change back to this same window
      // keeps it.
      if (HWND(lparam) != hwnd) view.clear_capture_element();
      *handled = 1;
      return 0;
    case WM_ENTERSIZEMOVE:
      w.on_enter_size_move();
      return 0;
    case WM_EXITSIZEMOVE:
      w.on_exit_size_move();
      return 0;
    case WM_DPICHANGED: {
      // The new resolution is set before the move, so that size messages caused by the move are
      // handled at the new DPI. The rectangle is the one the system suggests.
      w.on_dpi_changed(LOWORD(wparam), HIWORD(wparam));
      if (auto* r = reinterpret_cast<RECT*>(lparam))
        MoveWindow(hwnd, r->left, r->top, r->right - r->left, r->bottom - r->top, FALSE);
      return 1;
    }
    case WM_GETDPISCALEDSIZE:
      return 1;
    case WM_PRINTCLIENT:
      // Paints into the caller's device context over the whole client area, without the begin and
      // end of an ordinary paint.
      if (wparam && !view.paint_suspended()) {
        RECT r{0, 0, 0, 0};
        GetClientRect(hwnd, &r);
        w.paint(HDC(wparam), r);
      }
      return 0;
    case WM_THEMECHANGED:
      w.on_theme_changed();
      return 0;
    default:
      return 0;
  }
}

LRESULT CALLBACK child_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Held across both the handler and the default procedure, so the object outlives its own
  // WM_DESTROY.
  tool::handle<window> held = window::from_hwnd(hwnd);
  int handled = 0;
  LRESULT r = window_message_handler(hwnd, message, wparam, lparam, &handled);
  if (handled) return r;
  // A failed creation comes back unhandled, so it is passed on here before the default procedure
  // could replace it with success.
  if (message == WM_CREATE && r == -1) return -1;
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace mswin
