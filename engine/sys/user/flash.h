// Window flashing (FlashWindowEx). There is no task bar here: the request is kept per window and
// reported, so callers see what they asked for.
#pragma once

#include "sys/user/user_types.h"

inline constexpr DWORD FLASHW_STOP = 0;
inline constexpr DWORD FLASHW_CAPTION = 0x1;
inline constexpr DWORD FLASHW_TRAY = 0x2;
inline constexpr DWORD FLASHW_ALL = FLASHW_CAPTION | FLASHW_TRAY;
inline constexpr DWORD FLASHW_TIMER = 0x4;
inline constexpr DWORD FLASHW_TIMERNOFG = 0xC;

struct FLASHWINFO {
  UINT cbSize;
  HWND hwnd;
  DWORD dwFlags;
  UINT uCount;
  DWORD dwTimeout;
};
typedef FLASHWINFO* PFLASHWINFO;

// Starts or (FLASHW_STOP) stops flashing; answers whether the window was flashing before. FALSE
// with ERROR_INVALID_WINDOW_HANDLE for a window that is not there.
BOOL WINAPI FlashWindowEx(PFLASHWINFO info);

namespace sys::user {

// The window's flashing request (dwFlags 0: not flashing); destroyed windows forget theirs.
FLASHWINFO flash_state(HWND hwnd);

}  // namespace sys::user
