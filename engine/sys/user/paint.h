// Painting: update regions (kept as their bounding rectangle), WM_PAINT and WM_ERASEBKGND, and the
// device context that BeginPaint gives, which draws into the window's own pixels (headless.h
// reads them).
#pragma once

#include "sys/user/user_types.h"

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect);
BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
BOOL WINAPI UpdateWindow(HWND hwnd);
BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, void* region, UINT flags);
HDC WINAPI BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_UPDATENOW = 0x0100;

// Layered windows: the source DC's 32-bit premultiplied pixels become the window's, which moves to
// `dst` and takes `size` when given. Only ULW_ALPHA is supported.
struct BLENDFUNCTION {
  BYTE BlendOp, BlendFlags, SourceConstantAlpha, AlphaFormat;
};
inline constexpr DWORD ULW_ALPHA = 0x00000002;
inline constexpr BYTE AC_SRC_OVER = 0x00, AC_SRC_ALPHA = 0x01;
BOOL WINAPI UpdateLayeredWindow(HWND hwnd, HDC dst_dc, const POINT* dst, const SIZE* size, HDC src,
                                const POINT* src_point, COLORREF key, const BLENDFUNCTION* blend, DWORD flags);

// Fills with a brush (a solid brush or a system-colour brush, COLOR_* + 1); answers 1, 0 on failure.
int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);

namespace sys {
// What a swap chain's Present does: the 32-bit pixels (rows of `stride` bytes) become the window's
// client pixels where they overlap (the rest is left alone), and the driver shows them. The update
// region is untouched. False for a window without client pixels.
bool present_to_window(HWND hwnd, const uint8_t* bits, LONG width, LONG height, LONG stride);
}  // namespace sys
