/*
 * Answers the Win32 monitor queries from a single in-memory table of monitors in which entry 0 is
 * the primary. A handle is an encoded table index, so a lookup decodes it, checks it against the
 * current table and reads the entry. The point, rectangle and window searches feed into one
 * another and share one rule for what to answer when nothing matches. Replacing the table posts
 * WM_DISPLAYCHANGE to the top-level windows, and the screen metrics are computed from the same
 * table on demand.
 */
#include "sys/user/monitor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "sys/user/headless.h"
#include "sys/user/message.h"
#include "sys/user/metrics.h"
#include "sys/user/window.h"
#include "sys/user/window_manager.h"

namespace {

using guard = std::lock_guard<std::recursive_mutex>;

// Allocated on first use and never deleted, so it stays usable while other static objects are
// destroyed. It always has at least one entry, which lets callers read entry 0 unchecked.
std::vector<sys::headless::monitor>& table() {
  static auto* v = new std::vector<sys::headless::monitor>{
      {RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, 96, u"Generic PnP Monitor"}};
  return *v;
}

// Index 2 becomes 0x30008. Index 0 becomes 0x30000, so a valid handle is never null.
HMONITOR handle_of(size_t index) { return reinterpret_cast<HMONITOR>(uintptr_t(0x30000 + 4 * index)); }

// The monitor's index, or -1.
int index_of(HMONITOR m) {
  // Rejects values below the base or off the step of 4: 0x30006 leaves a remainder of 2 and gives
  // -1. A handle kept from a longer table fails the size check once the table has shrunk.
  uintptr_t v = reinterpret_cast<uintptr_t>(m);
  if (v < 0x30000 || (v - 0x30000) % 4) return -1;
  size_t i = (v - 0x30000) / 4;
  return i < table().size() ? int(i) : -1;
}

// Widening the first factor makes the product 64-bit, so large rectangles do not overflow it.
// Rectangles that merely touch have area 0.
int64_t area_of(const RECT& a, const RECT& b) {
  RECT r;
  if (!IntersectRect(&r, &a, &b)) return 0;
  return int64_t(r.right - r.left) * (r.bottom - r.top);
}

// Squared distance, 0 exactly when the point is inside. Right and bottom edges are exclusive,
// hence the + 1: with a right edge of 1920, x = 1920 is 1 away and x = 1919 is inside.
int64_t distance_to(const RECT& r, POINT p) {
  int64_t dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
  int64_t dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
  return dx * dx + dy * dy;
}

// Any flag other than the null and primary ones counts as nearest. A negative index means no
// candidate and gives the primary.
HMONITOR fallback(DWORD flags, int nearest) {
  if (flags == MONITOR_DEFAULTTONULL) return nullptr;
  if (flags == MONITOR_DEFAULTTOPRIMARY || nearest < 0) return handle_of(0);
  return handle_of(size_t(nearest));
}

// The capacity counts the terminator and must be at least 1: with 32, at most 31 characters are
// kept and longer text is cut.
void copy_name(WCHAR* out, size_t capacity, const std::u16string& text) {
  size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(out, text.data(), n * sizeof(WCHAR));
  out[n] = 0;
}

std::u16string number_text(const char* prefix, size_t n) {
  std::u16string s;
  for (const char* p = prefix; *p; ++p) s += char16_t(*p);
  std::string digits = std::to_string(n);
  for (char c : digits) s += char16_t(c);
  return s;
}

}  // namespace

BOOL WINAPI EnumDisplayMonitors(HDC, LPCRECT clip, MONITORENUMPROC proc, LPARAM data) {
  if (!proc) return FALSE;
  // The matches are gathered under the lock and the callbacks run after it is released, so a
  // callback may change the monitor table without disturbing this loop.
  std::vector<std::pair<HMONITOR, RECT>> list;
  {
    guard g(sys::user::lock());
    for (size_t i = 0; i < table().size(); ++i) {
      RECT r = table()[i].area;
      // With a clip rectangle the callback receives the visible part of the monitor, not its full
      // area; monitors outside the clip are skipped.
      if (clip && !IntersectRect(&r, &r, clip)) continue;
      list.push_back({handle_of(i), r});
    }
  }
  for (auto& [m, r] : list)
    if (!proc(m, nullptr, &r, data)) break;
  return TRUE;
}

HMONITOR WINAPI MonitorFromPoint(POINT p, DWORD flags) {
  guard g(sys::user::lock());
  int nearest = -1;
  int64_t best = INT64_MAX;
  for (size_t i = 0; i < table().size(); ++i) {
    int64_t d = distance_to(table()[i].area, p);
    // Where monitors overlap, the lowest index wins. The strict comparison below settles equal
    // distances the same way.
    if (d == 0) return handle_of(i);
    if (d < best) best = d, nearest = int(i);
  }
  return fallback(flags, nearest);
}

HMONITOR WINAPI MonitorFromRect(LPCRECT rect, DWORD flags) {
  if (!rect) return fallback(flags, 0);
  guard g(sys::user::lock());
  int most = -1;
  int64_t best = 0;
  for (size_t i = 0; i < table().size(); ++i) {
    int64_t a = area_of(table()[i].area, *rect);
    if (a > best) best = a, most = int(i);
  }
  if (most >= 0) return handle_of(size_t(most));
  // Nothing overlaps, so the rectangle's centre decides. An empty rectangle also ends up here,
  // even inside a monitor, because its intersection is empty. The nested call locks again, which
  // the recursive mutex allows.
  POINT centre{(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2};
  return MonitorFromPoint(centre, flags);
}

HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r;
  // A child window is placed by its top-level ancestor, not by its own rectangle.
  HWND top = GetAncestor(hwnd, GA_ROOT);
  if (!top || !GetWindowRect(top, &r)) return fallback(flags, 0);
  // A minimized window is judged by the position it would be restored to.
  if (IsIconic(top)) {
    WINDOWPLACEMENT wp{sizeof(wp), 0, 0, {}, {}, {}};
    GetWindowPlacement(top, &wp);
    r = wp.rcNormalPosition;
  }
  return MonitorFromRect(&r, flags);
}

BOOL WINAPI GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  // The size picks the structure and is checked before anything is written, since the longer form
  // has room for a name that the shorter one lacks.
  if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW))) return FALSE;
  guard g(sys::user::lock());
  int i = index_of(monitor);
  if (i < 0) return FALSE;
  const auto& m = table()[size_t(i)];
  info->rcMonitor = m.area;
  info->rcWork = m.work;
  info->dwFlags = i == 0 ? MONITORINFOF_PRIMARY : 0;
  if (info->cbSize == sizeof(MONITORINFOEXW))
    copy_name(static_cast<MONITORINFOEXW*>(info)->szDevice, 32, number_text("\\\\.\\DISPLAY", size_t(i) + 1));
  return TRUE;
}

BOOL WINAPI EnumDisplayDevicesW(LPCWSTR device, DWORD index, DISPLAY_DEVICEW* out, DWORD) {
  if (!out || out->cb < sizeof(DISPLAY_DEVICEW)) return FALSE;
  guard g(sys::user::lock());
  if (!device) {
    // Callers enumerate by raising the index until this FALSE.
    if (index >= table().size()) return FALSE;
    copy_name(out->DeviceName, 32, number_text("\\\\.\\DISPLAY", index + 1));
    copy_name(out->DeviceString, 128, u"Headless Display Adapter");
    out->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | (index == 0 ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0);
    out->DeviceID[0] = out->DeviceKey[0] = 0;
    return TRUE;
  }
  // The monitor of an adapter: one per adapter.
  for (size_t i = 0; i < table().size(); ++i) {
    // The adapter name is rebuilt for comparison and must match exactly, case included. Numbers
    // start at 1, so entry 0 is DISPLAY1.
    std::u16string name = number_text("\\\\.\\DISPLAY", i + 1);
    if (name != device) continue;
    if (index != 0) return FALSE;
    copy_name(out->DeviceName, 32, name + u"\\Monitor0");
    copy_name(out->DeviceString, 128, table()[i].name);
    out->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
    out->DeviceID[0] = out->DeviceKey[0] = 0;
    return TRUE;
  }
  return FALSE;
}

HRESULT WINAPI GetDpiForMonitor(HMONITOR monitor, MONITOR_DPI_TYPE, UINT* x, UINT* y) {
  // The DPI type is ignored: every type gets the monitor's single value, the same for x and y.
  if (!x || !y) return E_INVALIDARG;
  guard g(sys::user::lock());
  int i = index_of(monitor);
  if (i < 0) return E_INVALIDARG;
  *x = *y = table()[size_t(i)].dpi;
  return S_OK;
}

namespace sys::headless {

const std::vector<monitor>& monitors() { return table(); }

void set_monitors(const std::vector<monitor>& list) {
  {
    guard g(sys::user::lock());
    // An empty list restores the default monitor, which keeps the table from ever being empty.
    table() = list.empty() ? std::vector<monitor>{{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, 96,
                                                   u"Generic PnP Monitor"}}
                           : list;
  }
  std::vector<HWND> tops;
  {
    guard g(sys::user::lock());
    tops = sys::user::top_level();
  }
  // Posted after the table has changed and with the lock released, so the size in the message is
  // read after the update.
  for (HWND h : tops)
    PostMessageW(h, WM_DISPLAYCHANGE, 32, MAKELPARAM(GetSystemMetrics(0), GetSystemMetrics(1)));
}

}  // namespace sys::headless

namespace sys::user {

// Screen metrics of the virtual screen for the metrics table.
bool screen_metric(int index, int* value) {
  // Indices 76 to 79 describe the box around all monitors. A second monitor from x = -1280 to 0
  // beside the default one gives left -1280 and width 3200. For an index not listed, the value is
  // left untouched and false is returned.
  guard g(lock());
  const auto& t = table();
  RECT all = t[0].area;
  for (const auto& m : t) UnionRect(&all, &all, &m.area);
  switch (index) {
    case 0:
      *value = t[0].area.right - t[0].area.left;
      return true;
    case 1:
      *value = t[0].area.bottom - t[0].area.top;
      return true;
    case 76:
      *value = all.left;
      return true;
    case 77:
      *value = all.top;
      return true;
    case 78:
      *value = all.right - all.left;
      return true;
    case 79:
      *value = all.bottom - all.top;
      return true;
    case 80:
      *value = int(t.size());
      return true;
    default:
      return false;
  }
}

}  // namespace sys::user
