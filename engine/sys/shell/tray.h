// Notification-area icons (Shell_NotifyIconW). There is no notification area here: the icons are
// kept and reported, and a test can click one, which sends its window the callback message.
#pragma once

#include <string>
#include <vector>

#include "sys/gdi/gdi.h"
#include "sys/user/user_types.h"
#include "sys/wintypes.h"

inline constexpr DWORD NIM_ADD = 0;
inline constexpr DWORD NIM_MODIFY = 1;
inline constexpr DWORD NIM_DELETE = 2;
inline constexpr UINT NIF_MESSAGE = 0x1;
inline constexpr UINT NIF_ICON = 0x2;
inline constexpr UINT NIF_TIP = 0x4;

struct NOTIFYICONDATAW {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  WCHAR szInfo[256];
  UINT uVersion;
  WCHAR szInfoTitle[64];
  DWORD dwInfoFlags;
  GUID guidItem;
  HICON hBalloonIcon;
};

struct NOTIFYICONIDENTIFIER {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  GUID guidItem;
};

// Adds (an icon of that window and id must not be there yet), modifies (it must be there) or
// deletes an icon; the fields uFlags names are taken. The icon handle is the caller's to keep.
BOOL WINAPI Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data);
// Where an icon shows on the screen: E_FAIL, there is no notification area to show it in.
HRESULT WINAPI Shell_NotifyIconGetRect(const NOTIFYICONIDENTIFIER* icon, RECT* place);

namespace sys {

struct tray_icon {
  HWND window;
  UINT id;
  UINT callback_message;
  HICON icon;
  std::u16string tip;
};

// The icons shown, in the order they were added.
std::vector<tray_icon> tray_icons();
// A click on the icon: its window gets the callback message (wParam the id, lParam the mouse
// message, WM_LBUTTONUP for a left click). False when there is no such icon.
bool click_tray_icon(HWND window, UINT id, UINT mouse_message);

}  // namespace sys
