// The desktop window manager's colourisation: the accent colour the user chose. There is no
// compositor here; the colour is kept and reported (tests and drivers may change it).
#pragma once

#include "sys/user/user_types.h"
#include "sys/wintypes.h"

struct MARGINS {
  int cxLeftWidth;
  int cxRightWidth;
  int cyTopHeight;
  int cyBottomHeight;
};

inline constexpr DWORD DWMWA_NCRENDERING_POLICY = 2;
inline constexpr DWORD DWMNCRP_ENABLED = 2;

// The frame extended into the client area; kept per window (E_INVALIDARG for a handle that names
// no window or a null margin).
HRESULT WINAPI DwmExtendFrameIntoClientArea(HWND hwnd, const MARGINS* margins);
// Kept per window and attribute: 4-byte values only.
HRESULT WINAPI DwmSetWindowAttribute(HWND hwnd, DWORD attribute, LPCVOID value, DWORD size);

// 0xAARRGGBB; the blend flag says whether the colour is drawn opaque.
HRESULT WINAPI DwmGetColorizationColor(DWORD* colorization, BOOL* opaque_blend);

namespace sys::dwm {

// Changes the colour DwmGetColorizationColor answers (0 restores the default blue).
void set_colorization_color(DWORD argb);
// What was last set for a window; false when nothing was.
bool frame_margins(HWND hwnd, MARGINS& out);
bool window_attribute(HWND hwnd, DWORD attribute, DWORD& out);

}  // namespace sys::dwm
