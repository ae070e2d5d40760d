/*
 * Creates, finds, closes and paints popup windows and steers their input. A window keeps its
 * popups in a list under popups_lock_, while each native window holds its own reference to the
 * popup object through its user data. Closing goes through the view where the popup has an element
 * and ends in DestroyWindow; WM_DESTROY then takes the popup off the list and drops that
 * reference. Input takes another path: the thread's message hook offers each removed message to
 * the registered windows, which may close popups or rewrite the message for the owner before it is
 * dispatched.
 */
#include "platform/windows/popup.h"

#include <algorithm>
#include <atomic>

#include "base/os.h"
#include "platform/windows/message_handler.h"
#include "platform/windows/window.h"
#include "view/window_view.h"
#include "sys/gdi/gdi.h"
#include "sys/kernel/debug.h"
#include "sys/kernel/module.h"
#include "sys/kernel/thread.h"
#include "sys/user/input.h"
#include "sys/user/message.h"
#include "sys/user/monitor.h"
#include "sys/user/paint.h"
#include "sys/user/window.h"

namespace mswin {
namespace {

std::mutex& popup_class_lock() {
  // Allocated once and never freed, so the lock stays usable while static objects are being
  // destroyed.
  static auto* m = new std::mutex();
  return *m;
}
ATOM popup_atom = 0;
// Shared by the popups of the whole process: each creation overwrites it, and the watchdog timers
// of older popups then compare with the new value.
std::atomic<HWND> creation_foreground{nullptr};
std::atomic<bool> menu_loop{false};
thread_local HHOOK popup_hook = nullptr;

// Closing from the popup's own procedure: kind 3 stays.
void close_from_procedure(popup& p) {
  if (p.kind() != 3 && p.owner()) p.owner()->close_popup(&p);
}

bool is_button_down(UINT m) {
  return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_XBUTTONDOWN;
}
bool is_nc_button_down(UINT m) {
  return m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN || m == WM_NCMBUTTONDOWN || m == WM_NCXBUTTONDOWN;
}
bool is_routed_mouse(UINT m) {
  return m == WM_MOUSEMOVE || m == WM_LBUTTONUP || m == WM_LBUTTONDBLCLK || m == WM_RBUTTONUP ||
         m == WM_RBUTTONDBLCLK || m == WM_MBUTTONUP || m == WM_MBUTTONDBLCLK || m == WM_XBUTTONUP ||
         m == WM_XBUTTONDBLCLK;
}

POINT screen_point_of(const MSG& m) {
  POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
  ClientToScreen(m.hwnd, &p);
  return p;
}

// The message goes to the owner's window, its point in the owner view's coordinates.
bool redirect(window& w, MSG& m) {
  // A message already meant for the owner needs no change, and false tells the hook to pass it on
  // as it is.
  if (m.hwnd == w.hwnd()) return false;
  POINT p = screen_point_of(m);
  screen_to_view_point(w.hwnd(), p, w.frame_type() == 0);
  // Each coordinate is packed as a signed 16-bit value, so a point left of or above the view
  // survives: -5 becomes 0xFFFB and GET_X_LPARAM reads it back as -5.
  m.lParam = MAKELPARAM(WORD(SHORT(p.x)), WORD(SHORT(p.y)));
  m.hwnd = w.hwnd();
  return true;
}

}  // namespace

bool register_popup_window_classes() {
  std::lock_guard<std::mutex> g(popup_class_lock());
  if (popup_atom) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | (tool::os_version() > 274 ? CS_DROPSHADOW : 0);
  wc.lpfnWndProc = popup_window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = HBRUSH(CreateSolidBrush(0xFFFFFF));
  wc.lpszClassName = POPUP_WINDOW_CLASS;
  ATOM a = RegisterClassExW(&wc);
  wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.hbrBackground = nullptr;
  wc.lpszClassName = POPUP_TRANSPARENT_CLASS;
  RegisterClassExW(&wc);
  if (!a) {
    // Registered before (the classes outlive a reset of the application object).
    WNDCLASSEXW existing{};
    a = ATOM(GetClassInfoExW(wc.hInstance, POPUP_WINDOW_CLASS, &existing));
  }
  popup_atom = a;
  return a != 0;
}

tool::handle<popup> window::create_popup(const gool::rect& screen, int kind, int placement, bool transparent,
                                         html::element* el) {
  if (!hwnd_ || !register_popup_window_classes()) return {};
  DWORD ex = WS_EX_NOACTIVATE | ((kind == 2 || placement == 4) ? WS_EX_TOPMOST : 0);
  creation_foreground = GetForegroundWindow();
  // The window starts hidden and with no size. Until its user data is set further down,
  // popup_window_proc finds no popup and leaves the messages to the default procedure.
  HWND h = CreateWindowExW(ex, transparent ? POPUP_TRANSPARENT_CLASS : POPUP_WINDOW_CLASS, u"", WS_POPUP, 0,
                           0, 0, 0, hwnd_, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!h) {
    OutputDebugStringA("unable to create popup window.\n");
    return {};
  }
  SetTimer(h, POPUP_WATCHDOG_ID, 20, nullptr);
  tool::handle<popup> p = make_popup(kind, placement);
  p->hwnd_ = h;
  p->set_element(el);
  {
    std::lock_guard<std::mutex> g(popups_lock_);
    popups_.push_back(p);
  }
  if (transparent) {
    p->layered_ = true;
    SetWindowLongW(h, GWL_EXSTYLE, LONG(GetWindowLongW(h, GWL_EXSTYLE) | WS_EX_LAYERED));
  }
  MoveWindow(h, screen.left, screen.top, screen.width(), screen.height(), FALSE);
  // Taken before the pointer goes into the user data, so the popup object outlives the list entry
  // and the caller's handle for as long as the native window exists.
  p->add_ref();  // the window's reference, dropped on WM_DESTROY
  SetWindowLongPtrW(h, GWLP_USERDATA, LONG_PTR(p.ptr()));
  if (!popup_hook)
    popup_hook = SetWindowsHookExW(WH_GETMESSAGE, popup_message_hook, nullptr, GetCurrentThreadId());
  ShowWindow(h, SW_SHOWNOACTIVATE);
  if (transparent) InvalidateRect(h, nullptr, TRUE);
  UpdateWindow(h);
  return p;
}

gool::size popup::client_size() const {
  RECT r{};
  if (!hwnd_ || !GetClientRect(hwnd_, &r)) return {0, 0};
  return {r.right - r.left, r.bottom - r.top};
}

gool::size popup::window_size() const {
  RECT r{};
  if (!hwnd_ || !GetWindowRect(hwnd_, &r)) return {0, 0};
  return {r.right - r.left, r.bottom - r.top};
}

tool::handle<popup> window::make_popup(int kind, int placement) {
  return tool::handle<popup>(new popup(this, kind, placement));
}

// Refuses while a menu loop runs and for a popup that is no longer listed. The lock is released
// before anything is destroyed: DestroyWindow sends WM_DESTROY at once, and forget_popup takes the
// same non-recursive mutex.
bool window::close_popup(popup* p) {
  if (menu_loop || !p) return false;
  tool::handle<popup> keep(p);
  {
    std::lock_guard<std::mutex> g(popups_lock_);
    if (std::find(popups_.begin(), popups_.end(), keep) == popups_.end()) return false;
  }
  if (!IsWindow(p->hwnd())) return false;
  // The view closes what the element anchors and raises the popup events; it closes the window
  // through close_popup_window.
  tool::handle<html::window_view> v = view_;
  if (v && p->element()) v->close_popup(p->element(), false);
  // The view may have destroyed the window already; without an element or a view, this is the call
  // that does it.
  if (IsWindow(p->hwnd())) DestroyWindow(p->hwnd());
  return true;
}

tool::handle<popup> window::popup_of_element(html::element* el) {
  std::lock_guard<std::mutex> g(popups_lock_);
  // Child windows of kind 4 share the list but are passed over, so they are never moved or closed
  // as popups.
  for (tool::handle<popup>& p : popups_)
    if (el && p->kind() != 4 && p->element() == el) return p;
  return {};
}

bool window::open_popup(html::element* el, html::element*, int kind, const gool::rect& screen) {
  if (!el) return false;
  return bool(create_popup(screen, kind, 0, false, el));
}

bool window::move_popup(html::element* el, const gool::rect& screen) {
  tool::handle<popup> p = popup_of_element(el);
  if (!p || !IsWindow(p->hwnd())) return false;
  MoveWindow(p->hwnd(), screen.left, screen.top, screen.width(), screen.height(), TRUE);
  InvalidateRect(p->hwnd(), nullptr, FALSE);
  return true;
}

bool window::close_popup_window(html::element* el) {
  tool::handle<popup> p = popup_of_element(el);
  if (menu_loop || !p || !IsWindow(p->hwnd())) return false;
  DestroyWindow(p->hwnd());
  return true;
}

gool::rect window::work_area(const gool::rect& a) {
  // A rectangle with an area is judged by its centre, an empty one by its top left corner: 100 to
  // 300 across and 0 to 200 down gives the point (200, 100).
  HMONITOR m =
      a.left < a.right && a.top < a.bottom
          ? MonitorFromPoint(POINT{(a.left + a.right) / 2, (a.top + a.bottom) / 2}, MONITOR_DEFAULTTONEAREST)
          : MonitorFromPoint(POINT{a.left, a.top}, MONITOR_DEFAULTTONEAREST);
  MONITORINFO mi{sizeof(MONITORINFO), {}, {}, 0};
  if (m && GetMonitorInfoW(m, &mi))
    return gool::rect(mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom);
  return monitor_area(a);
}

void window::close_all_popups() {
  if (view_) view_->close_popups_down();
  // Walks the copy that popups() returns, because each close erases an entry from the real list.
  for (tool::handle<popup>& p : popups())
    if (p->kind() != 4) close_popup(p.ptr());
}

tool::handle<popup> window::popup_of(HWND h) {
  std::lock_guard<std::mutex> g(popups_lock_);
  for (tool::handle<popup>& p : popups_)
    if (p->kind() != 4 && p->hwnd() == h) return p;
  return {};
}

std::vector<tool::handle<popup>> window::popups() {
  std::lock_guard<std::mutex> g(popups_lock_);
  return popups_;
}

void window::forget_popup(popup* p) {
  // Declared before the guard and therefore destroyed after it, so a last release cannot run the
  // popup's destructor under the lock.
  tool::handle<popup> keep(p);  // released outside the lock
  std::lock_guard<std::mutex> g(popups_lock_);
  popups_.erase(std::remove(popups_.begin(), popups_.end(), keep), popups_.end());
}

bool window::is_active() const {
  HWND active = GetActiveWindow();
  // An engine window embedded in a host counts as active when the active window is one of its
  // ancestors.
  return hwnd_ && (active == hwnd_ || (active && IsChild(active, hwnd_)));
}

LRESULT CALLBACK popup_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // This handle keeps the popup alive to the end of the message, even when WM_DESTROY drops the
  // window's reference.
  tool::handle<popup> p(reinterpret_cast<popup*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
  if (!p || !p->owner()) return DefWindowProcW(hwnd, message, wparam, lparam);
  // The second test keeps an id of 0, which is also WM_NULL, from being answered.
  if (message == whois_message() && whois_message()) return WHOIS_ANSWER;
  switch (message) {
    case WM_DESTROY: {
      p->owner()->forget_popup(p.ptr());
      // Clearing the user data sends the messages that follow, such as WM_NCDESTROY, to the
      // default procedure instead of to a released popup.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      tool::handle<html::window_view> v(p->owner()->view());
      tool::handle<html::element> el(p->element());
      p->release();  // the window's reference
      if (v && el) v->on_popup_closed(el.ptr());
      return 0;
    }
    case WM_ACTIVATE:
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      if (p->layered())
        p->paint_layered();
      else
        p->paint_rect(ps.hdc, ps.rcPaint);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: {
      gool::size c = p->client_size();
      p->paint_dc(HDC(wparam), RECT{0, 0, c.x, c.y});
      return 0;
    }
    case WM_ACTIVATEAPP:
      if (!wparam) close_from_procedure(*p);
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEACTIVATE:
      return 3;  // MA_NOACTIVATE
    case WM_TIMER:
      if (wparam == POPUP_WATCHDOG_ID) {
        HWND fg = GetForegroundWindow();
        // Two foreground windows are accepted: the one noted at the latest popup creation and the
        // owner itself.
        if (fg != creation_foreground.load() && fg != p->owner()->hwnd()) close_from_procedure(*p);
      }
      break;
    case WM_MOUSEWHEEL:
      // For a WS_POPUP window GetParent answers the owner, so the wheel scrolls the owner's
      // content.
      return SendMessageW(GetParent(hwnd), WM_MOUSEWHEEL, wparam, lparam);
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
      // While this is set, close_popup and close_popup_window refuse, so neither the watchdog nor
      // an outside click closes a popup during a menu loop.
      menu_loop = message == WM_ENTERMENULOOP;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool route_popup_input(window& w, MSG& m) {
  std::vector<tool::handle<popup>> list = w.popups();
  if (std::none_of(list.begin(), list.end(), [](const tool::handle<popup>& p) { return p->kind() != 4; }))
    return false;
  // Only the thread that created the owner closes popups or redirects messages; on other threads
  // the answer stays false.
  const bool own = GetWindowThreadProcessId(w.hwnd(), nullptr) == GetCurrentThreadId();
  if (!IsWindow(w.hwnd())) {
    if (own) w.close_all_popups();
    return false;
  }
  if (is_nc_button_down(m.message)) {
    // Non-client messages carry screen coordinates already, unlike the client ones that
    // screen_point_of converts.
    POINT at{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    if (own && !w.popup_of(WindowFromPoint(at))) w.close_all_popups();
    return false;
  }
  if (is_button_down(m.message)) {
    tool::handle<popup> hit = w.popup_of(WindowFromPoint(screen_point_of(m)));
    if (!hit) {
      if (own) w.close_all_popups();  // the click goes on to its window
      return false;
    }
    if (hit->kind() == 3 && (!own || !w.is_active())) SetForegroundWindow(w.hwnd());
    if (!own) return false;
    // The popups above the clicked one close.
    bool above = false;
    // The list is in creation order, so popups after the clicked one count as above it: with A, B
    // and C open, a click in A closes B and C, and a click in C closes none.
    for (tool::handle<popup>& p : list) {
      if (above && p->kind() != 4) w.close_popup(p.ptr());
      if (p == hit) above = true;
    }
    if ((hit->kind() == 2 || hit->kind() == 3) && hit->placement() > 2)
      SetWindowPos(hit->hwnd(), HWND_TOP, 0, 0, 0, 0,
                   SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    return redirect(w, m);
  }
  if (!own) return false;
  if (is_routed_mouse(m.message)) return w.popup_of(m.hwnd) ? redirect(w, m) : false;
  if (m.message == WM_MOUSEWHEEL && w.popup_of(m.hwnd)) {
    m.hwnd = w.hwnd();  // the point stays in screen coordinates
    return true;
  }
  return false;
}

LRESULT CALLBACK popup_message_hook(int code, WPARAM wparam, LPARAM lparam) {
  // Only messages being removed from the queue count; one that is merely peeked at comes through
  // again and would be handled twice.
  if (code >= 0 && wparam == PM_REMOVE && lparam && popup_hook) {
    MSG& m = *reinterpret_cast<MSG*>(lparam);
    std::vector<tool::handle<window>> windows = window::registered_windows();
    // The first window that redirects the message ends the search. The MSG was changed in place,
    // so the thread's loop dispatches it to the owner.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
      if ((*it)->hwnd() && route_popup_input(**it, m)) return 1;
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// The hook handle is thread-local, so this must run on the thread that created the popups;
// clearing it lets a later popup install the hook again.
bool drop_popup_hook() {
  if (!popup_hook) return false;
  UnhookWindowsHookEx(popup_hook);
  popup_hook = nullptr;
  return true;
}

}  // namespace mswin
