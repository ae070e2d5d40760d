/*
 * Converts points between screen and view, measures and moves the window, and finds which document
 * another window shows. The DPI from resolution() feeds system_metric and frame_margins, and these
 * in turn give frame_metric, frame_insets and move_to their numbers. A frame type of 0 puts the
 * view in the native client area; with any other type the view starts at the window's corner and
 * the margins count as zero. Client size and DPI are cached, so whatever changes them must clear
 * the caches, as move_to and reset_caches do. Hidden and minimised windows are measured by their
 * normal position.
 */
#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "base/func_proxy.h"
#include "base/os.h"
#include "graphics/resolution.h"
#include "platform/windows/message_handler.h"
#include "platform/windows/monitors.h"
#include "platform/windows/window.h"
#include "sys/kernel/muldiv.h"
#include "sys/kernel/thread.h"
#include "sys/user/input.h"
#include "sys/user/message.h"
#include "sys/user/metrics.h"
#include "sys/user/monitor.h"
#include "sys/user/paint.h"
#include "sys/user/sysparams.h"
#include "sys/user/win_event.h"
#include "sys/user/window.h"

namespace mswin {
namespace {

// These three functions are looked up at run time because older systems lack them; each use tests
// bind() first and has a fallback.
func_proxy<int(WINAPI*)(int, UINT)> get_system_metrics_for_dpi(u"user32.dll", "GetSystemMetricsForDpi");
func_proxy<BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT)> adjust_window_rect_for_dpi(
    u"user32.dll", "AdjustWindowRectExForDpi");
func_proxy<HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*)> get_dpi_for_monitor(
    u"shcore.dll", "GetDpiForMonitor");

// A minimised window is parked far off the screen, so its current rectangle is of no use for
// placing points.
bool hidden_or_minimised(HWND hwnd) { return IsIconic(hwnd) || !IsWindowVisible(hwnd); }

RECT normal_position(HWND hwnd) {
  WINDOWPLACEMENT wp{sizeof wp, 0, 0, {}, {}, {}};
  GetWindowPlacement(hwnd, &wp);
  return wp.rcNormalPosition;
}

// Addresses query_root handed out and still waits on.
std::mutex& slots_lock() {
  // Allocated once and never deleted, so that the lock and the set stay usable while static
  // objects are being destroyed at exit.
  static auto* m = new std::mutex();
  return *m;
}
std::multiset<LPARAM>& live_slots() {
  static auto* s = new std::multiset<LPARAM>();
  return *s;
}

}  // namespace

// Changes x only for windows with right-to-left layout. In a client area 800 wide, 100 becomes 701
// and 701 becomes 100 again, so the same function serves both directions of conversion.
void mirror_rtl_x(HWND hwnd, int& x) {
  if (!(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL)) return;
  RECT c;
  GetClientRect(hwnd, &c);
  x = c.right - x - c.left + 1;
}

void screen_to_view_point(HWND hwnd, POINT& pt, bool client) {
  if (hidden_or_minimised(hwnd)) {
    RECT n = normal_position(hwnd);
    pt.x -= n.left;
    pt.y -= n.top;
  } else if (client) {
    ScreenToClient(hwnd, &pt);
  } else {
    RECT w;
    GetWindowRect(hwnd, &w);
    pt.x -= w.left;
    pt.y -= w.top;
  }
  // Mirroring works on window coordinates, so it comes after the origin has been taken off;
  // view_to_screen_point undoes the steps in reverse order and mirrors first.
  int x = pt.x;
  mirror_rtl_x(hwnd, x);
  pt.x = x;
}

void view_to_screen_point(HWND hwnd, POINT& pt, bool client) {
  int x = pt.x;
  mirror_rtl_x(hwnd, x);
  pt.x = x;
  if (hidden_or_minimised(hwnd)) {
    RECT n = normal_position(hwnd);
    pt.x += n.left;
    pt.y += n.top;
  } else if (client) {
    ClientToScreen(hwnd, &pt);
  } else {
    RECT w;
    GetWindowRect(hwnd, &w);
    pt.x += w.left;
    pt.y += w.top;
  }
}

// A window whose rectangle cannot be read is reported at (0, 0).
gool::point window::window_position() {
  RECT r;
  if (hidden_or_minimised(hwnd_))
    r = normal_position(hwnd_);
  else if (!GetWindowRect(hwnd_, &r))
    return {0, 0};
  return {r.left, r.top};
}

// The screen position of the view's (0, 0): the client area's corner under a native frame, the
// window's corner under an engine frame.
gool::point window::client_origin() {
  POINT p{0, 0};
  view_to_screen_point(hwnd_, p, frame_type_ == 0);
  return {p.x, p.y};
}

gool::point window::cursor_position() {
  POINT p{0, 0};
  GetCursorPos(&p);
  screen_to_view_point(hwnd_, p, frame_type_ == 0);
  return {p.x, p.y};
}

// Only a size positive in both directions counts as cached; an empty client area is measured again
// at the next call. Setting a scroll bar also clears the cache.
gool::size window::client_size() {
  if (cached_client_.x > 0 && cached_client_.y > 0) return cached_client_;
  RECT c{0, 0, 0, 0};
  GetClientRect(hwnd_, &c);
  cached_client_ = gool::size{c.right - c.left, c.bottom - c.top};
  return cached_client_;
}

gool::size window::window_size() {
  RECT r{0, 0, 0, 0};
  if (hidden_or_minimised(hwnd_))
    r = normal_position(hwnd_);
  else
    GetWindowRect(hwnd_, &r);
  return {r.right - r.left, r.bottom - r.top};
}

// FALSE leaves the background unerased before the paint.
void window::invalidate_area(const gool::rect& a) {
  RECT r{a.left, a.top, a.right, a.bottom};
  InvalidateRect(hwnd_, &r, FALSE);
}

void window::update_window() { update_now(); }

// Paints pending areas at once, except while the view is closing or has painting suspended; the
// invalid area then stays for a later paint.
void window::update_now() {
  if (view_ && (view_->is_closing() || view_->paint_suspended())) return;
  UpdateWindow(hwnd_);
}

// Gives the whole monitor, taskbar included, unlike monitor_work_area. The monitor is the one
// nearest the centre of the area: (1920, 0) to (2920, 800) is looked up at (2420, 400). An empty
// area stands for the window's own monitor.
gool::rect window::monitor_area(const gool::rect& a) {
  RECT work{0, 0, 0, 0};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  work.right -= 1;
  work.bottom -= 1;
  HMONITOR m = nullptr;
  if (a.left < a.right && a.top < a.bottom)
    m = MonitorFromPoint(POINT{(a.left + a.right) / 2, (a.top + a.bottom) / 2}, MONITOR_DEFAULTTONEAREST);
  else
    m = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST);
  MONITORINFO mi{sizeof(MONITORINFO), {}, {}, 0};
  RECT r = (m && GetMonitorInfoW(m, &mi)) ? mi.rcMonitor : work;
  return gool::rect(r.left, r.top, r.right, r.bottom);
}

// A minimised window still counts as visible to IsWindowVisible, hence the second test on its show
// command.
bool window::is_shown() {
  if (!IsWindowVisible(hwnd_)) return false;
  WINDOWPLACEMENT wp{sizeof wp, 0, 0, {}, {}, {}};
  GetWindowPlacement(hwnd_, &wp);
  return wp.showCmd != UINT(SW_SHOWMINIMIZED) && wp.showCmd != UINT(SW_MINIMIZE);
}

void window::refresh() {
  if (!hwnd_ || (view_ && view_->is_closing())) return;
  if (is_shown()) InvalidateRect(hwnd_, nullptr, FALSE);
}

void window::invalidate_rect(const gool::rect& a) {
  if (!hwnd_ || (view_ && view_->is_closing())) return;
  invalidate_area(a);
}

// Scales the metric to the window's monitor where the system can; otherwise the plain system value
// is returned.
int window::system_metric(int index) {
  if (get_system_metrics_for_dpi.bind()) return get_system_metrics_for_dpi(index, UINT(resolution().x));
  return GetSystemMetrics(index);
}

// Lets the system grow a 100 by 100 rectangle by the frame and reads the growth on each side: a
// result of (-8, -31, 108, 108) gives margins 8, 31, 8 and 8. No menu bar is counted.
RECT window::frame_margins() {
  RECT r{0, 0, 100, 100};
  DWORD style = DWORD(GetWindowLongW(hwnd_, GWL_STYLE));
  // A maximised window (state 3) is measured without its sizing border.
  if (window_state() == 3) style &= ~WS_THICKFRAME;
  DWORD ex = DWORD(GetWindowLongW(hwnd_, GWL_EXSTYLE));
  if (adjust_window_rect_for_dpi.bind())
    adjust_window_rect_for_dpi(&r, style, FALSE, ex, UINT(resolution().x));
  else
    AdjustWindowRectEx(&r, style, FALSE, ex);
  return RECT{-r.left, -r.top, r.right - 100, r.bottom - 100};
}

bool window::monitor_work_area(int index, gool::rect& out) {
  monitor_info info;
  if (!get_monitor_info(index, info)) return false;
  out = gool::rect(info.work.left, info.work.top, info.work.right, info.work.bottom);
  return true;
}

// The rectangle is that of the whole window with its frame, so no margins are added.
bool window::set_window_rect(const gool::rect& screen) {
  if (!hwnd_ || !IsWindow(hwnd_)) return false;
  move_to(RECT{screen.left, screen.top, screen.right, screen.bottom}, false);
  return true;
}

bool window::notify_accessibility_event(uint32_t event, int32_t object_id) {
  if (!hwnd_) return false;
  NotifyWinEvent(event, hwnd_, object_id, CHILDID_SELF);
  return true;
}

gool::rect window::frame_insets() {
  if (!hwnd_ || frame_type_ != 0) return {0, 0, 0, 0};
  RECT m = frame_margins();
  return {m.left, m.top, m.right, m.bottom};
}

void window::move_to(const RECT& screen, bool client) {
  RECT r = screen;
  // A client rectangle is widened to the window around it: (100, 100, 500, 400) with margins 8,
  // 31, 8, 8 becomes (92, 69, 508, 408).
  if (client && frame_type_ == 0) {
    RECT m = frame_margins();
    r.left -= m.left;
    r.top -= m.top;
    r.right += m.right;
    r.bottom += m.bottom;
  }
  // The first call moves without repainting. The second asks for the same rectangle and repaints,
  // which also puts back a size that message handling changed during the first.
  MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
  MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  cached_client_ = {0, 0};
}

// The monitor's DPI is cached after a successful query; the default provider's answer is not, so
// the monitor is asked again next time.
gool::size window::resolution() {
  if (cached_dpi_x_ != UNSET) {
    int32_t x = cached_dpi_x_ == int32_t(0x80000001) ? 0 : cached_dpi_x_;
    int32_t y = (cached_dpi_y_ == UNSET || cached_dpi_y_ == int32_t(0x80000001)) ? 0 : cached_dpi_y_;
    return {x, y};
  }
  if (get_dpi_for_monitor.bind()) {
    UINT x = 0, y = 0;
    if (get_dpi_for_monitor(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), MDT_EFFECTIVE_DPI, &x, &y) ==
        S_OK) {
      cached_dpi_x_ = int32_t(x);
      cached_dpi_y_ = int32_t(y);
      return {cached_dpi_x_, cached_dpi_y_};
    }
  }
  return gool::default_resolution_provider().resolution();
}

// The next resolution() and client_size() then ask the system again.
void window::reset_caches() {
  cached_dpi_x_ = cached_dpi_y_ = UNSET;
  cached_client_ = {0, 0};
}

int window::frame_metric(int id) {
  auto m = [this](int index) { return system_metric(index); };
  const bool old_system = tool::os_version() < 320;
  const int state = window_state();
  // A caption button of odd height, so its glyph centres on a whole pixel.
  auto odd_button = [&](int metric) {
    // The metric is scaled by the ratio of the real top margin to the caption height: 22 with a
    // margin of 31 and a caption of 23 gives 30.
    int n = MulDiv(metric, frame_margins().top, m(SM_CYCAPTION));
    // The resolution factor is at least 1: below 96 DPI a factor of 0 would divide by zero.
    int s = std::max(1, int(double(resolution().x) / 96.0));
    // Oddness is counted in units of the whole-number factor s: at 96 DPI 30 becomes 29, and at
    // 192 DPI 60 is 30 units and becomes 29 units, or 58.
    return (n / s) % 2 == 0 ? s * (n / s - 1) : s * (n / s);
  };
  switch (id) {
    case 19:
      return m(SM_CYHSCROLL);
    case 20:
      return m(SM_CXVSCROLL);
    case 21:
      return m(SM_CYSMICON) + 2 * m(SM_CYEDGE);
    case 22:
      return m(SM_CXSMICON) + 2 * m(SM_CXEDGE);
    case 23:
      return 1;
    case 24:
      return m(SM_CXEDGE);
    case 25:
      // Maximised (3) and full-screen (5) windows use the bare caption height, since their top
      // margin is not that of a normal frame.
      if (old_system || state == 3 || state == 5) return m(SM_CYCAPTION);
      return frame_margins().top;
    case 26:
      return odd_button(m(SM_CYSIZE));
    case 27:
      return odd_button(m(SM_CXSIZE));
    case 28:
      if (old_system || state == 3 || state == 5) return m(SM_CXPADDEDBORDER) + m(SM_CXFRAME);
      return m(SM_CXEDGE);
    default:
      return 10;
  }
}

// Covers the primary monitor only, without the taskbar.
gool::size window::work_area_size() {
  RECT r;
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return {0, 0};
  return {r.right - r.left, r.bottom - r.top};
}

int window::monitor_index() {
  return mswin::monitor_index(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST));
}

// A different native window at the point still counts as this one when it shows the same root
// element.
bool window::contains_point(POINT screen) {
  HWND at = WindowFromPoint(screen);
  if (at == hwnd_) return true;
  html::element* other_root = at ? query_root(at) : nullptr;
  return other_root && view_ && other_root == view_->root();
}

// Asks another window for its root element by a message carrying the address of a local variable.
// The thread test comes first, because the reply is a bare pointer into a document of this thread.
html::element* window::query_root(HWND other) {
  if (GetWindowThreadProcessId(other, nullptr) != GetCurrentThreadId()) return nullptr;
  html::element* slot = nullptr;
  LPARAM address = LPARAM(&slot);
  {
    std::lock_guard<std::mutex> g(slots_lock());
    live_slots().insert(address);
  }
  // The lock is released before sending: the message is handled inside this call, and
  // whois_slot_is_live would block on the same mutex if it were still held.
  LRESULT r = SendMessageW(other, whois_message(), 0, address);
  {
    std::lock_guard<std::mutex> g(slots_lock());
    // Erasing by iterator removes one entry; erasing by value would remove all equal ones.
    live_slots().erase(live_slots().find(address));
  }
  // A window that does not know the message returns something else, and its slot is not used.
  return r == WHOIS_ANSWER ? slot : nullptr;
}

// Lets the receiver of the message confirm that query_root is still waiting on an address before
// anything is written through it.
bool whois_slot_is_live(LPARAM address) {
  std::lock_guard<std::mutex> g(slots_lock());
  return live_slots().count(address) != 0;
}

}  // namespace mswin
