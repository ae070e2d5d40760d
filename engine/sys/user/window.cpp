#include "sys/user/window.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "sys/kernel/error.h"
#include "sys/kernel/thread.h"
#include "sys/user/driver.h"
#include "sys/user/dpi.h"
#include "sys/user/input.h"
#include "sys/user/menu.h"
#include "sys/user/message.h"
#include "sys/user/metrics.h"
#include "sys/user/monitor.h"
#include "sys/user/paint.h"
#include "sys/user/window_manager.h"

using namespace sys::user;

namespace {

using guard = std::lock_guard<std::recursive_mutex>;

std::vector<std::shared_ptr<window_class>>& classes() {
  static auto* v = new std::vector<std::shared_ptr<window_class>>();
  return *v;
}

bool same_name(const std::u16string& a, LPCWSTR b) {
  size_t i = 0;
  for (; b[i]; ++i) {
    if (i >= a.size()) return false;
    char16_t x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char16_t(x + 32);
    if (y >= 'A' && y <= 'Z') y = char16_t(y + 32);
    if (x != y) return false;
  }
  return i == a.size();
}

HWND next_handle() {
  static std::atomic<uintptr_t> next{0x10010};
  return reinterpret_cast<HWND>(next.fetch_add(4));
}

std::shared_ptr<window> live(HWND hwnd) {
  auto w = find(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

bool is_top_level(const window& w) { return !(w.style & WS_CHILD); }

// The client area inside a window rectangle for the window's styles, as the default WM_NCCALCSIZE.
RECT default_client(const window& w, RECT r) {
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectExForDpi(&frame, w.style, FALSE, w.ex_style, w.dpi);
  r.left -= frame.left;
  r.top -= frame.top;
  r.right -= frame.right;
  r.bottom -= frame.bottom;
  // A menu bar sits between the caption and the client area.
  if (is_top_level(w)) r.top += sys::menu_bar_height(w.handle);
  // The window's own scroll bars take their width from the client area, room permitting.
  int bar_w = GetSystemMetricsForDpi(SM_CXVSCROLL, w.dpi), bar_h = GetSystemMetricsForDpi(SM_CYHSCROLL, w.dpi);
  if ((w.style & WS_VSCROLL) && r.right - r.left >= bar_w) r.right -= bar_w;
  if ((w.style & WS_HSCROLL) && r.bottom - r.top >= bar_h) r.bottom -= bar_h;
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Asks the window for its client area in `r` (WM_NCCALCSIZE).
RECT calc_client(HWND hwnd, RECT r, bool valid_rects) {
  if (valid_rects) {
    NCCALCSIZE_PARAMS p{};
    WINDOWPOS pos{};
    p.rgrc[0] = r;
    p.lppos = &pos;
    call_proc(hwnd, WM_NCCALCSIZE, TRUE, LPARAM(&p));
    return p.rgrc[0];
  }
  call_proc(hwnd, WM_NCCALCSIZE, FALSE, LPARAM(&r));
  return r;
}

void detach(window& w) {
  guard g(lock());
  auto& list = is_top_level(w) ? top_level() : [&]() -> std::vector<HWND>& {
    static std::vector<HWND> none;
    auto p = find(w.parent);
    return p ? p->children : none;
  }();
  list.erase(std::remove(list.begin(), list.end(), w.handle), list.end());
}

void send_destroy(HWND hwnd) {
  auto w = find(hwnd);
  if (!w) return;
  call_proc(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    guard g(lock());
    children = w->children;
    for (HWND c : children)
      if (auto cw = find(c)) cw->destroying = true;
  }
  for (HWND c : children) send_destroy(c);
}

void send_ncdestroy(HWND hwnd) {
  auto w = find(hwnd);
  if (!w) return;
  std::vector<HWND> children;
  {
    guard g(lock());
    children = w->children;
  }
  for (HWND c : children) send_ncdestroy(c);
  call_proc(hwnd, WM_NCDESTROY, 0, 0);
  {
    guard g(lock());
    thread_state& t = *w->thread;
    t.timers.erase(
        std::remove_if(t.timers.begin(), t.timers.end(), [&](const timer& x) { return x.hwnd == hwnd; }),
        t.timers.end());
    if (t.focus == hwnd) t.focus = nullptr;
    if (t.active == hwnd) t.active = nullptr;
    detach(*w);
    if (w->surface) DeleteObject(w->surface);
    w->surface = nullptr;
    if (w->paint_dc) DeleteDC(w->paint_dc);
    w->paint_dc = nullptr;
    unregister_window(hwnd);
  }
  current_driver().window_destroyed(hwnd);
}

void default_position(int& x, int& y, int& cx, int& cy) {
  RECT work{0, 0, 1920, 1040};
  MONITORINFO mi{sizeof(MONITORINFO), {}, {}, 0};
  if (GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi)) work = mi.rcWork;
  static int cascade = 0;
  if (x == CW_USEDEFAULT) {
    int step = (cascade++ % 8) * 26;
    x = work.left + step;
    y = work.top + step;
  }
  if (cx == CW_USEDEFAULT) {
    cx = (work.right - work.left) * 3 / 4;
    cy = (work.bottom - work.top) * 3 / 4;
  }
}

}  // namespace

namespace sys::user {

std::shared_ptr<window_class> find_class(LPCWSTR name) {
  if (!name) return nullptr;
  guard g(lock());
  for (auto& c : classes())
    if (IS_INTRESOURCE(name) ? c->atom == reinterpret_cast<uintptr_t>(name) : same_name(c->name, name))
      return c;
  return nullptr;
}

}  // namespace sys::user

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) ||
      !wc->lpszClassName[0] || wc->cbClsExtra < 0 || wc->cbWndExtra < 0) {
    SetLastError(87);
    return 0;
  }
  guard g(lock());
  if (find_class(wc->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  static ATOM next_atom = 0xC100;
  auto c = std::make_shared<window_class>();
  c->atom = next_atom++;
  c->name = wc->lpszClassName;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->cls_extra = wc->cbClsExtra;
  c->wnd_extra = wc->cbWndExtra;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->icon_small = wc->hIconSm;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  c->extra.assign(size_t(wc->cbClsExtra), 0);
  classes().push_back(c);
  return c->atom;
}

BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE) {
  guard g(lock());
  auto c = find_class(name);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  for (HWND h : all_windows())
    if (auto w = find(h); w && w->cls == c) {
      SetLastError(1412);  // ERROR_CLASS_HAS_WINDOWS
      return FALSE;
    }
  classes().erase(std::remove(classes().begin(), classes().end(), c), classes().end());
  return TRUE;
}

BOOL WINAPI GetClassInfoExW(HINSTANCE, LPCWSTR name, WNDCLASSEXW* wc) {
  auto c = find_class(name);
  if (!c || !wc) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *wc = WNDCLASSEXW{sizeof(WNDCLASSEXW), c->style,    c->proc,         c->cls_extra,
                    c->wnd_extra,        c->instance, c->icon,         c->cursor,
                    c->background,       nullptr,     c->name.c_str(), c->icon_small};
  return c->atom;
}

int WINAPI GetClassNameW(HWND hwnd, LPWSTR buffer, int size) {
  auto w = live(hwnd);
  if (!w || !buffer || size <= 0) return 0;
  int n = std::min<int>(int(w->cls->name.size()), size - 1);
  std::memcpy(buffer, w->cls->name.data(), size_t(n) * sizeof(char16_t));
  buffer[n] = 0;
  return n;
}

HWND WINAPI CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x,
                            int y, int cx, int cy, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  auto cls = find_class(class_name);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  std::shared_ptr<window> parent_window;
  if (parent && parent != HWND_MESSAGE) {
    parent_window = live(parent);
    if (!parent_window) return nullptr;
  }
  if ((style & WS_CHILD) && !parent_window) {
    SetLastError(1406);  // ERROR_TLW_WITH_WSCHILD
    return nullptr;
  }
  auto w = std::make_shared<window>();
  w->handle = next_handle();
  w->cls = cls;
  w->proc = cls->proc;
  w->ex_style = ex_style;
  w->style = style & ~WS_VISIBLE & ~WS_MINIMIZE & ~WS_MAXIMIZE;
  if (!(style & (WS_CHILD | WS_POPUP))) w->style |= WS_CLIPSIBLINGS | WS_CAPTION;  // overlapped windows
  w->extra.assign(size_t(cls->wnd_extra), 0);
  w->thread = current_thread_ptr();
  if (window_name) w->text = window_name;
  if (style & WS_CHILD) {
    w->parent = parent;
    w->id = LONG_PTR(menu);
    w->dpi = parent_window->dpi;
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) cx = cy = 0;
  } else {
    if (parent_window) w->owner = GetAncestor(parent, GA_ROOT);
    if (x == CW_USEDEFAULT || cx == CW_USEDEFAULT) default_position(x, y, cx, cy);
    RECT r{x, y, x + cx, y + cy};
    UINT dpi_y = 96;
    GetDpiForMonitor(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), MDT_EFFECTIVE_DPI, &w->dpi, &dpi_y);
  }
  w->rect = RECT{x, y, x + std::max(cx, 0), y + std::max(cy, 0)};
  w->normal = w->rect;
  w->client = default_client(*w, w->rect);
  {
    guard g(lock());
    register_window(w);
    if (style & WS_CHILD)
      parent_window->children.insert(parent_window->children.begin(), w->handle);
    else
      top_level().insert(top_level().begin(), w->handle);
  }
  HWND h = w->handle;
  CREATESTRUCTW cs{param, instance, menu,        parent,      cy,         cx,
                   y,     x,        LONG(style), window_name, class_name, ex_style};
  if (!call_proc(h, WM_NCCREATE, 0, LPARAM(&cs))) {
    send_ncdestroy(h);
    SetLastError(1400);
    return nullptr;
  }
  RECT client = calc_client(h, w->rect, false);
  {
    guard g(lock());
    w->client = client;
    fit_surface(*w);
  }
  if (call_proc(h, WM_CREATE, 0, LPARAM(&cs)) == -1) {
    DestroyWindow(h);
    SetLastError(1400);
    return nullptr;
  }
  if (!find(h)) return nullptr;  // destroyed during creation
  w->created = true;
  current_driver().window_created(h);
  call_proc(h, WM_SIZE, SIZE_RESTORED,
            MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
  call_proc(h, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
  if (style & WS_MAXIMIZE)
    ShowWindow(h, SW_SHOWMAXIMIZED);
  else if (style & WS_MINIMIZE)
    ShowWindow(h, SW_SHOWMINIMIZED);
  else if (style & WS_VISIBLE)
    ShowWindow(h, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
  return find(h) ? h : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
  auto w = live(hwnd);
  if (!w) return FALSE;
  if (w->thread.get() != &current_thread()) {
    SetLastError(5);
    return FALSE;
  }
  {
    guard g(lock());
    if (w->destroying) return TRUE;
    w->destroying = true;
  }
  // Owned windows go first.
  for (HWND h : all_windows())
    if (auto o = find(h); o && o->owner == hwnd && !o->destroying) DestroyWindow(h);
  if (w->style & WS_VISIBLE)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  HWND capture = GetCapture();
  if (capture && (capture == hwnd || IsChild(hwnd, capture))) ReleaseCapture();
  HWND focus = GetFocus();
  if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);
  if (GetActiveWindow() == hwnd) {
    guard g(lock());
    current_thread().active = nullptr;
  }
  send_destroy(hwnd);
  send_ncdestroy(hwnd);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) { return find(hwnd) ? TRUE : FALSE; }

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto w = find(hwnd);
  if (!w) return 0;
  LRESULT menu_result = 0;
  if (sys::user::menu_default_message(hwnd, message, wparam, lparam, &menu_result)) return menu_result;
  switch (message) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lparam);
      if (cs && cs->lpszName) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_NCCALCSIZE:
      if (wparam) {
        auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam);
        p->rgrc[0] = default_client(*w, p->rgrc[0]);
      } else if (lparam) {
        auto* r = reinterpret_cast<RECT*>(lparam);
        *r = default_client(*w, *r);
      }
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_CLOSE) SendMessageW(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSKEYDOWN:
      if (wparam == WPARAM(VK_F4) && (lparam & (1 << 29))) SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      // Shift+F10 asks for the context menu from the keyboard (no point: -1).
      if (wparam == WPARAM(VK_F10) && GetKeyState(VK_SHIFT) < 0)
        SendMessageW(hwnd, WM_CONTEXTMENU, WPARAM(hwnd), LPARAM(-1));
      return 0;
    case WM_KEYUP:
      if (wparam == WPARAM(VK_APPS)) SendMessageW(hwnd, WM_CONTEXTMENU, WPARAM(hwnd), LPARAM(-1));
      return 0;
    case WM_RBUTTONUP: {
      // A right click nobody took asks for the context menu at its point on the screen.
      POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      ClientToScreen(hwnd, &p);
      SendMessageW(hwnd, WM_CONTEXTMENU, WPARAM(hwnd), MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = w->cls->background;
      if (!brush || !wparam) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(HDC(wparam), &r, brush);
      return 1;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lparam);
      if (!pos) return 0;
      RECT c;
      GetClientRect(hwnd, &c);
      if (!(pos->flags & SWP_NOMOVE)) call_proc(hwnd, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
      if (!(pos->flags & SWP_NOSIZE)) {
        WPARAM kind = (w->style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                      : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                 : SIZE_RESTORED;
        call_proc(hwnd, WM_SIZE, kind, kind == SIZE_MINIMIZED ? 0 : MAKELPARAM(c.right, c.bottom));
      }
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
      return 0;
    case WM_MOUSEACTIVATE:
      return 1;  // MA_ACTIVATE
    case WM_SETCURSOR:
      if (LOWORD(lparam) == HTCLIENT) {
        if ((w->style & WS_CHILD) && w->parent && SendMessageW(w->parent, WM_SETCURSOR, wparam, lparam))
          return TRUE;
        SetCursor(w->cls->cursor);
        return TRUE;
      }
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return FALSE;
    case WM_NCHITTEST: {
      POINT pt{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      RECT r = screen_rect(*w), c = screen_client(*w);
      if (!PtInRect(&r, pt)) return HTNOWHERE;
      if (PtInRect(&c, pt)) return HTCLIENT;
      if (w->style & WS_THICKFRAME) {
        int edge =
            GetSystemMetricsForDpi(SM_CXSIZEFRAME, w->dpi) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, w->dpi);
        bool left = pt.x < r.left + edge, right = pt.x >= r.right - edge;
        bool top = pt.y < r.top + edge, bottom = pt.y >= r.bottom - edge;
        if (top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
      }
      if ((w->style & WS_CAPTION) == WS_CAPTION && pt.y < c.top) return HTCAPTION;
      return HTBORDER;
    }
    case WM_SETTEXT:
      w->text = lparam ? reinterpret_cast<LPCWSTR>(lparam) : u"";
      return TRUE;
    case WM_GETTEXTLENGTH:
      return LRESULT(w->text.size());
    case WM_SETICON: {
      if (wparam != ICON_SMALL && wparam != ICON_BIG) return 0;
      HICON old = w->icons[wparam];
      w->icons[wparam] = reinterpret_cast<HICON>(lparam);
      current_driver().window_icon_changed(hwnd);
      return LRESULT(old);
    }
    case WM_GETICON:
      return wparam == ICON_SMALL || wparam == ICON_BIG ? LRESULT(w->icons[wparam]) : 0;
    case WM_GETTEXT: {
      if (!lparam || wparam == 0) return 0;
      size_t n = std::min<size_t>(w->text.size(), wparam - 1);
      std::memcpy(reinterpret_cast<char16_t*>(lparam), w->text.data(), n * sizeof(char16_t));
      reinterpret_cast<char16_t*>(lparam)[n] = 0;
      return LRESULT(n);
    }
    default:
      return 0;
  }
}

namespace {

LONG_PTR get_long(HWND hwnd, int index, size_t width) {
  auto w = live(hwnd);
  if (!w) return 0;
  guard g(lock());
  switch (index) {
    case GWLP_WNDPROC:
      return LONG_PTR(w->proc);
    case GWLP_HINSTANCE:
      return LONG_PTR(w->cls->instance);
    case GWLP_HWNDPARENT:
      return LONG_PTR((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWLP_ID:
      return w->id;
    case GWL_STYLE:
      return LONG_PTR(LONG(w->style));
    case GWL_EXSTYLE:
      return LONG_PTR(LONG(w->ex_style));
    case GWLP_USERDATA:
      return w->user_data;
    default:
      if (index < 0 || size_t(index) + width > w->extra.size()) {
        SetLastError(1413);  // ERROR_INVALID_INDEX
        return 0;
      }
      if (width == 4) {
        LONG v;
        std::memcpy(&v, w->extra.data() + index, 4);
        return v;
      }
      LONG_PTR v;
      std::memcpy(&v, w->extra.data() + index, sizeof(v));
      return v;
  }
}

LONG_PTR set_long(HWND hwnd, int index, LONG_PTR value, size_t width) {
  auto w = live(hwnd);
  if (!w) return 0;
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    STYLESTRUCT ss{index == GWL_STYLE ? w->style : w->ex_style, DWORD(value)};
    call_proc(hwnd, WM_STYLECHANGING, WPARAM(index), LPARAM(&ss));
    DWORD old = ss.styleOld;
    {
      guard g(lock());
      (index == GWL_STYLE ? w->style : w->ex_style) = ss.styleNew;
    }
    call_proc(hwnd, WM_STYLECHANGED, WPARAM(index), LPARAM(&ss));
    if (find(hwnd)) current_driver().window_style_changed(hwnd);
    return LONG_PTR(LONG(old));
  }
  guard g(lock());
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      old = LONG_PTR(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      return old;
    case GWLP_USERDATA:
      old = w->user_data;
      w->user_data = value;
      return old;
    case GWLP_HWNDPARENT:
      old = LONG_PTR(w->owner);
      if (!(w->style & WS_CHILD)) w->owner = reinterpret_cast<HWND>(value);
      return old;
    case GWLP_HINSTANCE:
      return LONG_PTR(w->cls->instance);
    default:
      if (index < 0 || size_t(index) + width > w->extra.size()) {
        SetLastError(1413);
        return 0;
      }
      if (width == 4) {
        LONG o, v = LONG(value);
        std::memcpy(&o, w->extra.data() + index, 4);
        std::memcpy(w->extra.data() + index, &v, 4);
        return o;
      }
      std::memcpy(&old, w->extra.data() + index, sizeof(old));
      std::memcpy(w->extra.data() + index, &value, sizeof(value));
      return old;
  }
}

ULONG_PTR class_long(HWND hwnd, int index, const LONG_PTR* value) {
  auto w = live(hwnd);
  if (!w) return 0;
  guard g(lock());
  window_class& c = *w->cls;
  auto swap = [&](auto& field) {
    ULONG_PTR old = ULONG_PTR(field);
    if (value) field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(*value);
    return old;
  };
  switch (index) {
    case GCL_STYLE: {
      ULONG_PTR old = c.style;
      if (value) c.style = UINT(*value);
      return old;
    }
    case GCLP_HBRBACKGROUND:
      return swap(c.background);
    case GCLP_HCURSOR:
      return swap(c.cursor);
    case GCLP_HICON:
      return swap(c.icon);
    case GCLP_HICONSM:
      return swap(c.icon_small);
    case GCLP_WNDPROC:
      return swap(c.proc);
    default:
      return 0;
  }
}

}  // namespace

LONG WINAPI GetWindowLongW(HWND hwnd, int index) { return LONG(get_long(hwnd, index, 4)); }
LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value) { return LONG(set_long(hwnd, index, value, 4)); }
LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) { return get_long(hwnd, index, sizeof(LONG_PTR)); }
LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  return set_long(hwnd, index, value, sizeof(LONG_PTR));
}
DWORD WINAPI GetClassLongW(HWND hwnd, int index) { return DWORD(class_long(hwnd, index, nullptr)); }
DWORD WINAPI SetClassLongW(HWND hwnd, int index, LONG value) {
  LONG_PTR v = value;
  return DWORD(class_long(hwnd, index, &v));
}
ULONG_PTR WINAPI GetClassLongPtrW(HWND hwnd, int index) { return class_long(hwnd, index, nullptr); }
ULONG_PTR WINAPI SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  return class_long(hwnd, index, &value);
}

BOOL WINAPI IsWindowUnicode(HWND hwnd) {
  auto w = find(hwnd);
  return w && w->unicode ? TRUE : FALSE;
}

HWND WINAPI GetParent(HWND hwnd) {
  auto w = live(hwnd);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent;
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND WINAPI SetParent(HWND hwnd, HWND parent) {
  auto w = live(hwnd);
  if (!w) return nullptr;
  auto p = parent ? live(parent) : nullptr;
  if (parent && !p) return nullptr;
  guard g(lock());
  HWND old = (w->style & WS_CHILD) ? w->parent : nullptr;
  detach(*w);
  if (p) {
    w->style |= WS_CHILD;
    w->parent = parent;
    p->children.insert(p->children.begin(), hwnd);
  } else {
    w->style &= ~WS_CHILD;
    w->parent = nullptr;
    top_level().insert(top_level().begin(), hwnd);
  }
  return old ? old : GetDesktopWindow();
}

HWND WINAPI GetWindow(HWND hwnd, UINT relation) {
  auto w = live(hwnd);
  if (!w) return nullptr;
  guard g(lock());
  if (relation == GW_OWNER) return (w->style & WS_CHILD) ? nullptr : w->owner;
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  std::vector<HWND>* siblings = &top_level();
  if (w->style & WS_CHILD) {
    auto p = find(w->parent);
    if (!p) return nullptr;
    siblings = &p->children;
  }
  auto it = std::find(siblings->begin(), siblings->end(), hwnd);
  if (it == siblings->end()) return nullptr;
  switch (relation) {
    case GW_HWNDFIRST:
      return siblings->front();
    case GW_HWNDLAST:
      return siblings->back();
    case GW_HWNDNEXT:
      return it + 1 == siblings->end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
      return it == siblings->begin() ? nullptr : *(it - 1);
    default:
      return nullptr;
  }
}

HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
  auto w = live(hwnd);
  if (!w) return nullptr;
  guard g(lock());
  if (flags == GA_PARENT) return (w->style & WS_CHILD) ? w->parent : GetDesktopWindow();
  while ((w->style & WS_CHILD) && w->parent) {
    auto p = find(w->parent);
    if (!p) break;
    w = p;
  }
  if (flags == GA_ROOTOWNER)
    while (w->owner) {
      auto o = find(w->owner);
      if (!o) break;
      w = o;
    }
  return w->handle;
}

BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
  auto w = find(hwnd);
  guard g(lock());
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return TRUE;
    w = find(w->parent);
  }
  return FALSE;
}

HWND WINAPI GetDesktopWindow() { return reinterpret_cast<HWND>(uintptr_t(0x10010 - 4)); }

DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD process_id) {
  auto w = live(hwnd);
  if (!w) return 0;
  if (process_id) *process_id = GetCurrentProcessId();
  return w->thread->id;
}

namespace {

void collect_descendants(HWND h, std::vector<HWND>& out) {
  auto w = find(h);
  if (!w) return;
  for (HWND c : w->children) {
    out.push_back(c);
    collect_descendants(c, out);
  }
}

BOOL enumerate(const std::vector<HWND>& list, WNDENUMPROC proc, LPARAM lparam) {
  for (HWND h : list)
    if (IsWindow(h) && !proc(h, lparam)) return FALSE;
  return TRUE;
}

}  // namespace

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lparam) {
  std::vector<HWND> list;
  {
    guard g(lock());
    collect_descendants(parent, list);
  }
  return enumerate(list, proc, lparam);
}

BOOL WINAPI EnumThreadWindows(DWORD thread_id, WNDENUMPROC proc, LPARAM lparam) {
  std::vector<HWND> list;
  {
    guard g(lock());
    for (HWND h : top_level())
      if (auto w = find(h); w && w->thread->id == thread_id) list.push_back(h);
  }
  return enumerate(list, proc, lparam);
}

BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lparam) {
  std::vector<HWND> list;
  {
    guard g(lock());
    list = top_level();
  }
  return enumerate(list, proc, lparam);
}

BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!live(hwnd)) return FALSE;
  BOOL done = SendMessageW(hwnd, WM_SETTEXT, 0, LPARAM(text)) ? TRUE : FALSE;
  if (done) current_driver().window_text_changed(hwnd);
  return done;
}
int WINAPI GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
  if (!live(hwnd)) return 0;
  return int(SendMessageW(hwnd, WM_GETTEXT, WPARAM(size), LPARAM(buffer)));
}
int WINAPI GetWindowTextLengthW(HWND hwnd) {
  if (!live(hwnd)) return 0;
  return int(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
  auto w = find(hwnd);
  guard g(lock());
  while (w) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!(w->style & WS_CHILD)) return TRUE;
    w = find(w->parent);
  }
  return FALSE;
}
BOOL WINAPI IsIconic(HWND hwnd) {
  auto w = find(hwnd);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}
BOOL WINAPI IsZoomed(HWND hwnd) {
  auto w = find(hwnd);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  auto w = live(hwnd);
  if (!w) return FALSE;
  bool was_disabled = w->style & WS_DISABLED;
  if (was_disabled == !enable) return was_disabled;
  {
    guard g(lock());
    if (enable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
  }
  if (!enable) {
    if (GetCapture() == hwnd) ReleaseCapture();
    HWND f = GetFocus();
    if (f == hwnd || IsChild(hwnd, f)) SetFocus(nullptr);
  }
  call_proc(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled;
}
BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  auto w = find(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
  auto w = live(hwnd);
  if (!w || !rect) return FALSE;
  *rect = screen_rect(*w);
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
  auto w = live(hwnd);
  if (!w || !rect) return FALSE;
  guard g(lock());
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL WINAPI SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  auto w = live(hwnd);
  if (!w) return FALSE;
  WINDOWPOS pos{hwnd, insert_after, x, y, cx, cy, flags};
  RECT old = w->rect;
  if (flags & SWP_NOMOVE) {
    pos.x = old.left;
    pos.y = old.top;
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = old.right - old.left;
    pos.cy = old.bottom - old.top;
  } else if (is_top_level(*w)) {
    MINMAXINFO mmi{};
    bool sizing_frame = (w->style & WS_THICKFRAME) || (w->style & WS_CAPTION) == WS_CAPTION;
    mmi.ptMinTrackSize = sizing_frame
                             ? POINT{GetSystemMetricsForDpi(34, w->dpi), GetSystemMetricsForDpi(35, w->dpi)}
                             : POINT{0, 0};
    mmi.ptMaxTrackSize = POINT{0x7FFF, 0x7FFF};
    call_proc(hwnd, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
    pos.cx =
        std::clamp<int>(pos.cx, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
    pos.cy =
        std::clamp<int>(pos.cy, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
  }
  call_proc(hwnd, WM_WINDOWPOSCHANGING, 0, LPARAM(&pos));
  if (!find(hwnd)) return FALSE;
  RECT r{pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
  bool moved = r.left != old.left || r.top != old.top;
  bool sized = (r.right - r.left) != (old.right - old.left) || (r.bottom - r.top) != (old.bottom - old.top);
  bool was_visible = w->style & WS_VISIBLE;
  RECT client = w->client;
  if (sized || moved || (flags & SWP_FRAMECHANGED)) client = calc_client(hwnd, r, true);
  {
    guard g(lock());
    w->rect = r;
    w->client = client;
    if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    if (!(flags & SWP_NOZORDER) && insert_after == HWND_TOP) {
      auto& list = is_top_level(*w) ? top_level() : find(w->parent)->children;
      list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
      list.insert(list.begin(), hwnd);
    }
    fit_surface(*w);
  }
  bool visible = w->style & WS_VISIBLE;
  if (!(flags & SWP_NOREDRAW) && visible && (sized || (!was_visible) || (flags & SWP_FRAMECHANGED)))
    InvalidateRect(hwnd, nullptr, TRUE);
  if (!visible && was_visible && (w->style & WS_CHILD) && w->parent) {
    RECT pr = old;  // uncover the parent
    InvalidateRect(w->parent, &pr, TRUE);
  }
  pos.flags = flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
  if (flags & SWP_FRAMECHANGED) pos.flags &= ~SWP_NOSIZE;
  pos.x = r.left;
  pos.y = r.top;
  pos.cx = r.right - r.left;
  pos.cy = r.bottom - r.top;
  call_proc(hwnd, WM_WINDOWPOSCHANGED, 0, LPARAM(&pos));
  if (auto still = find(hwnd))
    current_driver().window_placed(hwnd, screen_rect(*still), IsWindowVisible(hwnd));
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI ShowWindow(HWND hwnd, int command) {
  auto w = live(hwnd);
  if (!w) return FALSE;
  bool was_visible = w->style & WS_VISIBLE;
  bool child = w->style & WS_CHILD;
  UINT base = SWP_NOZORDER | SWP_NOACTIVATE;
  auto set_state = [&](DWORD add) {
    guard g(lock());
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normal = w->rect;
    w->style = (w->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | add;
  };
  auto restore = [&]() {
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) return false;
    {
      guard g(lock());
      w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    }
    RECT n = w->normal;
    SetWindowPos(hwnd, nullptr, n.left, n.top, n.right - n.left, n.bottom - n.top, base | SWP_SHOWWINDOW);
    return true;
  };
  bool activate = false;
  switch (command) {
    case SW_HIDE:
      if (!was_visible) return FALSE;
      call_proc(hwnd, WM_SHOWWINDOW, FALSE, 0);
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, base | SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
      if (GetActiveWindow() == hwnd) {
        call_proc(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
        guard g(lock());
        w->thread->active = nullptr;
      }
      if (HWND f = GetFocus(); f && (f == hwnd || IsChild(hwnd, f))) SetFocus(nullptr);
      return TRUE;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: {
      if (!was_visible) call_proc(hwnd, WM_SHOWWINDOW, TRUE, 0);
      set_state(WS_MINIMIZE);
      SetWindowPos(hwnd, nullptr, -32000, -32000, 160, 28, base | SWP_SHOWWINDOW);
      if (GetActiveWindow() == hwnd && command != SW_SHOWMINIMIZED) {
        call_proc(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
        guard g(lock());
        w->thread->active = nullptr;
      }
      if (command == SW_SHOWMINIMIZED) activate = true;
      break;
    }
    case SW_SHOWMAXIMIZED: {
      if (!was_visible) call_proc(hwnd, WM_SHOWWINDOW, TRUE, 0);
      set_state(WS_MAXIMIZE);
      MONITORINFO mi{sizeof(MONITORINFO), {}, {}, 0};
      GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi);
      // A window without a caption covers the whole monitor (full screen); others its work area.
      RECT r = (w->style & WS_CAPTION) == WS_CAPTION ? mi.rcWork : mi.rcMonitor;
      RECT frame{0, 0, 0, 0};
      AdjustWindowRectExForDpi(&frame, w->style, FALSE, w->ex_style, w->dpi);
      r.left += frame.left;
      r.right += frame.right;
      r.bottom += frame.bottom;
      r.top += frame.left;  // the caption stays on the screen; only the border hangs off
      SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, base | SWP_SHOWWINDOW);
      activate = true;
      break;
    }
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    case SW_SHOW:
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE: {
      if (!was_visible) call_proc(hwnd, WM_SHOWWINDOW, TRUE, 0);
      bool restored = (command == SW_SHOWNORMAL || command == SW_RESTORE || command == SW_SHOWDEFAULT ||
                       command == SW_SHOWNOACTIVATE) &&
                      restore();
      if (!restored && !was_visible)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, base | SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
      activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
      break;
    }
    default:
      return was_visible;
  }
  if (activate && !child && find(hwnd)) SetActiveWindow(hwnd);
  return was_visible;
}

BOOL WINAPI GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
  auto w = live(hwnd);
  if (!w || !wp) return FALSE;
  guard g(lock());
  wp->flags = 0;
  wp->showCmd = (w->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                           : SW_SHOWNORMAL;
  wp->ptMinPosition = POINT{-1, -1};
  wp->ptMaxPosition = POINT{-1, -1};
  wp->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normal : w->rect;
  return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
  auto w = live(hwnd);
  if (!w || !wp) return FALSE;
  {
    guard g(lock());
    w->normal = wp->rcNormalPosition;
  }
  if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
    RECT n = wp->rcNormalPosition;
    SetWindowPos(hwnd, nullptr, n.left, n.top, n.right - n.left, n.bottom - n.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(hwnd, int(wp->showCmd));
  return TRUE;
}

BOOL WINAPI AdjustWindowRectExForDpi(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style, UINT dpi) {
  if (!rect) return FALSE;
  auto m = [dpi](int index) { return GetSystemMetricsForDpi(index, dpi); };
  int frame = 0;
  if (style & WS_THICKFRAME)
    frame = m(SM_CXSIZEFRAME) + m(SM_CXPADDEDBORDER);
  else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME))
    frame = m(SM_CXFIXEDFRAME);
  else if (style & WS_BORDER)
    frame = m(SM_CXBORDER);
  if (ex_style & WS_EX_CLIENTEDGE) frame += m(SM_CXEDGE);
  int top = frame;
  if ((style & WS_CAPTION) == WS_CAPTION)
    top += (ex_style & WS_EX_TOOLWINDOW) ? m(SM_CYSMCAPTION) : m(SM_CYCAPTION);
  if (menu) top += m(SM_CYMENU);
  rect->left -= frame;
  rect->right += frame;
  rect->top -= top;
  rect->bottom += frame;
  return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style) {
  return AdjustWindowRectExForDpi(rect, style, menu, ex_style, GetDpiForSystem());
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT pt) {
  auto w = live(hwnd);
  if (!w || !pt) return FALSE;
  RECT c = screen_client(*w);
  pt->x += c.left;
  pt->y += c.top;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT pt) {
  auto w = live(hwnd);
  if (!w || !pt) return FALSE;
  RECT c = screen_client(*w);
  pt->x -= c.left;
  pt->y -= c.top;
  return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT origin_from{0, 0}, origin_to{0, 0};
  if (from && from != GetDesktopWindow() && !ClientToScreen(from, &origin_from)) return 0;
  if (to && to != GetDesktopWindow() && !ClientToScreen(to, &origin_to)) return 0;
  int dx = origin_from.x - origin_to.x, dy = origin_from.y - origin_to.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  SetLastError(0);
  return MAKELONG(WORD(dx), WORD(dy));
}

HWND WINAPI WindowFromPoint(POINT point) { return window_at(point); }

UINT WINAPI GetDpiForWindow(HWND hwnd) {
  auto w = find(hwnd);
  return w ? w->dpi : 0;
}

BOOL WINAPI SetRect(LPRECT r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL WINAPI IsRectEmpty(const RECT* r) { return !r || r->left >= r->right || r->top >= r->bottom; }
BOOL WINAPI PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL WINAPI UnionRect(LPRECT out, const RECT* a, const RECT* b) {
  if (IsRectEmpty(a) && IsRectEmpty(b)) {
    *out = RECT{0, 0, 0, 0};
    return FALSE;
  }
  if (IsRectEmpty(a)) {
    *out = *b;
    return TRUE;
  }
  if (IsRectEmpty(b)) {
    *out = *a;
    return TRUE;
  }
  *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
  return TRUE;
}
BOOL WINAPI IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *out = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *out = r;
  return TRUE;
}
BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
