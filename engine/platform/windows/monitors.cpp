/*
 * Answers questions about monitors by enumerating them afresh on each call, so no list is cached
 * and a number is only a position in the current enumeration. The other lookups build on that
 * list: a description combines the monitor's rectangles, name and resolution, and a capture takes
 * its rectangle from the description.
 */
#include "platform/windows/monitors.h"

#include <string>
#include <vector>

#include "base/func_proxy.h"
#include "sys/user/driver.h"

namespace mswin {
namespace {

func_proxy<HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*)> dpi_for_monitor(u"shcore.dll",
                                                                                       "GetDpiForMonitor");

std::vector<HMONITOR> enumerate() {
  std::vector<HMONITOR> list;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR m, HDC, LPRECT, LPARAM data) -> BOOL {
        // The list's address travels through the LPARAM; returning TRUE asks for the next monitor.
        reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(m);
        return TRUE;
      },
      LPARAM(&list));
  return list;
}

}  // namespace

int monitor_index(HMONITOR monitor) {
  std::vector<HMONITOR> list = enumerate();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == monitor) return int(i);
  return -1;
}

bool get_monitor_info(int number, monitor_info& out) {
  std::vector<HMONITOR> list = enumerate();
  if (number < 0 || size_t(number) >= list.size()) return false;
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (!GetMonitorInfoW(list[size_t(number)], &mi)) return false;
  out.monitor = mi.rcMonitor;
  out.work = mi.rcWork;
  out.primary = mi.dwFlags & MONITORINFOF_PRIMARY;
  out.name = monitor_name(number);
  UINT x = 0, y = 0;
  // The function is looked up in shcore.dll at run time, and the resolution is written only on
  // S_OK.
  if (dpi_for_monitor.bind() && dpi_for_monitor(list[size_t(number)], MDT_EFFECTIVE_DPI, &x, &y) == S_OK) {
    out.dpi_x = x;
    out.dpi_y = y;
  }
  return true;
}

std::u16string monitor_name(int number) {
  DISPLAY_DEVICEW dd{};
  dd.cb = sizeof dd;
  if (number < 0 || !EnumDisplayDevicesW(nullptr, DWORD(number), &dd, 0)) {
    std::u16string s = u"monitor ";
    for (char c : std::to_string(number)) s += char16_t(c);
    return s;
  }
  // The name is copied because the next call overwrites dd; the 33rd element keeps a full
  // 32-character name terminated.
  WCHAR adapter[33] = {};
  for (int i = 0; i < 32 && dd.DeviceName[i]; ++i) adapter[i] = dd.DeviceName[i];
  EnumDisplayDevicesW(adapter, 0, &dd, 0);  // on failure the adapter's description stays
  return std::u16string(dd.DeviceString);
}

tool::handle<gool::bitmap> capture_monitor_image(int number) {
  monitor_info m;
  if (!get_monitor_info(number, m)) return nullptr;
  std::vector<uint32_t> pixels = sys::user::capture_screen(m.monitor);
  gool::size size(m.monitor.right - m.monitor.left, m.monitor.bottom - m.monitor.top);
  if (pixels.empty()) return nullptr;
  tool::handle<gool::bitmap> b(new gool::bitmap(size, false, true));
  gool::pixel_view v = b->view();
  // The bitmap must hold exactly as many pixels as were captured, 2073600 for 1920 by 1080, or the
  // copy loop would overrun one of them.
  if (!v.pixels || v.count() != pixels.size()) return nullptr;
  for (size_t i = 0; i < pixels.size(); ++i) v.pixels[i] = gool::argb::from_value(pixels[i]);
  b->touch();
  return b;
}

}  // namespace mswin
