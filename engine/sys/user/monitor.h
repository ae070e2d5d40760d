// Monitors of the virtual screen. The headless driver's screen is configurable
// (sys::headless::set_monitors); by default one 1920 x 1080 monitor at 96 DPI whose work area
// leaves a 40-pixel task bar at the bottom.
#pragma once

#include "sys/user/user_types.h"

inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
inline constexpr DWORD MONITORINFOF_PRIMARY = 1;
inline constexpr DWORD DISPLAY_DEVICE_ATTACHED_TO_DESKTOP = 0x1;
inline constexpr DWORD DISPLAY_DEVICE_PRIMARY_DEVICE = 0x4;

enum MONITOR_DPI_TYPE { MDT_EFFECTIVE_DPI = 0, MDT_ANGULAR_DPI = 1, MDT_RAW_DPI = 2, MDT_DEFAULT = 0 };

struct MONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};
static_assert(sizeof(MONITORINFO) == 40);
struct MONITORINFOEXW : MONITORINFO {
  WCHAR szDevice[32];
};
static_assert(sizeof(MONITORINFOEXW) == 104);

struct DISPLAY_DEVICEW {
  DWORD cb;
  WCHAR DeviceName[32];
  WCHAR DeviceString[128];
  DWORD StateFlags;
  WCHAR DeviceID[128];
  WCHAR DeviceKey[128];
};
static_assert(sizeof(DISPLAY_DEVICEW) == 840);

typedef BOOL(CALLBACK* MONITORENUMPROC)(HMONITOR, HDC, LPRECT, LPARAM);

BOOL WINAPI EnumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC proc, LPARAM data);
HMONITOR WINAPI MonitorFromPoint(POINT point, DWORD flags);
HMONITOR WINAPI MonitorFromRect(LPCRECT rect, DWORD flags);
HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD flags);
// Takes a MONITORINFO (40 bytes) or a MONITORINFOEXW (104 bytes), by cbSize.
BOOL WINAPI GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info);
// Adapter n (null device) describes monitor n; asking an adapter's name gives its monitor.
BOOL WINAPI EnumDisplayDevicesW(LPCWSTR device, DWORD index, DISPLAY_DEVICEW* out, DWORD flags);
// shcore.dll.
HRESULT WINAPI GetDpiForMonitor(HMONITOR monitor, MONITOR_DPI_TYPE type, UINT* dpi_x, UINT* dpi_y);
