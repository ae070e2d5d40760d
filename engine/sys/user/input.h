// Keyboard and mouse state, focus, activation, capture and cursors. Input comes from the driver
// (the headless one injects it, sys/user/headless.h) and becomes queued messages for the window
// under the mouse, the capture window or the focus window.
#pragma once

#include "sys/user/user_types.h"

SHORT WINAPI GetKeyState(int vk);
SHORT WINAPI GetAsyncKeyState(int vk);
HWND WINAPI SetFocus(HWND hwnd);
HWND WINAPI GetFocus();
HWND WINAPI SetActiveWindow(HWND hwnd);
HWND WINAPI GetActiveWindow();
BOOL WINAPI SetForegroundWindow(HWND hwnd);
HWND WINAPI GetForegroundWindow();
HWND WINAPI SetCapture(HWND hwnd);
HWND WINAPI GetCapture();
BOOL WINAPI ReleaseCapture();
BOOL WINAPI GetCursorPos(LPPOINT point);
BOOL WINAPI SetCursorPos(int x, int y);
UINT WINAPI GetDoubleClickTime();
// Scan code (set 1, 0x100 added for 0xE0-prefixed keys) to virtual key on a US layout; 0 when
// none. MAPVK_VSC_TO_VK names shift, control and alt without their side.
inline constexpr UINT MAPVK_VSC_TO_VK = 1;
inline constexpr UINT MAPVK_VSC_TO_VK_EX = 3;
UINT WINAPI MapVirtualKeyW(UINT code, UINT map_type);

// The device behind the message the thread retrieved last (keyboard or mouse here).
enum INPUT_MESSAGE_DEVICE_TYPE {
  IMDT_UNAVAILABLE = 0x00,
  IMDT_KEYBOARD = 0x01,
  IMDT_MOUSE = 0x02,
  IMDT_TOUCH = 0x04,
  IMDT_PEN = 0x08,
  IMDT_TOUCHPAD = 0x10
};
enum INPUT_MESSAGE_ORIGIN_ID {
  IMO_UNAVAILABLE = 0x00,
  IMO_HARDWARE = 0x01,
  IMO_INJECTED = 0x02,
  IMO_SYSTEM = 0x04
};
struct INPUT_MESSAGE_SOURCE {
  INPUT_MESSAGE_DEVICE_TYPE deviceType;
  INPUT_MESSAGE_ORIGIN_ID originId;
};
BOOL WINAPI GetCurrentInputMessageSource(INPUT_MESSAGE_SOURCE* source);

#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDC_HELP MAKEINTRESOURCEW(32651)
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)

// The system's cursors and icons (for a null instance); null for other names.
HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name);
HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name);
HCURSOR WINAPI SetCursor(HCURSOR cursor);
HCURSOR WINAPI GetCursor();
