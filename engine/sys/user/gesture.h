// Gestures of touch screens and pens: WM_GESTURENOTIFY where a gesture begins, then WM_GESTURE for
// each of its steps, whose record GetGestureInfo reads. No touch device feeds them here; the
// headless driver injects them (sys/user/headless.h).
#pragma once

#include "sys/user/user_types.h"

inline constexpr UINT WM_GESTURE = 0x0119;
inline constexpr UINT WM_GESTURENOTIFY = 0x011A;

inline constexpr DWORD GID_BEGIN = 1;
inline constexpr DWORD GID_END = 2;
inline constexpr DWORD GID_ZOOM = 3;
inline constexpr DWORD GID_PAN = 4;
inline constexpr DWORD GID_ROTATE = 5;
inline constexpr DWORD GID_TWOFINGERTAP = 6;
inline constexpr DWORD GID_PRESSANDTAP = 7;

inline constexpr DWORD GF_BEGIN = 0x1;
inline constexpr DWORD GF_INERTIA = 0x2;
inline constexpr DWORD GF_END = 0x4;

struct POINTS {
  short x;
  short y;
};

struct HGESTUREINFO__;
typedef HGESTUREINFO__* HGESTUREINFO;

struct GESTUREINFO {
  UINT cbSize;
  DWORD dwFlags;
  DWORD dwID;
  HWND hwndTarget;
  POINTS ptsLocation;  // screen coordinates
  DWORD dwInstanceID;
  DWORD dwSequenceID;
  ULONGLONG ullArguments;
  UINT cbExtraArgs;
};

// The lParam of WM_GESTURENOTIFY.
struct GESTURENOTIFYSTRUCT {
  UINT cbSize;
  DWORD dwFlags;
  HWND hwndTarget;
  POINTS ptsLocation;
  DWORD dwInstanceID;
};

// False (ERROR_INVALID_HANDLE) for a handle that is not live, or a record of the wrong size.
BOOL WINAPI GetGestureInfo(HGESTUREINFO handle, GESTUREINFO* info);
BOOL WINAPI CloseGestureInfoHandle(HGESTUREINFO handle);

namespace sys::user {
// A live handle holding a copy of the record (the driver's side of WM_GESTURE).
HGESTUREINFO make_gesture_info(const GESTUREINFO& info);
}  // namespace sys::user
