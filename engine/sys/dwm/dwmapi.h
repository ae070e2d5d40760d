// The desktop window manager's colourisation: the accent colour the user chose. There is no
// compositor here; the colour is kept and reported (tests and drivers may change it).
#pragma once

#include "sys/wintypes.h"

// 0xAARRGGBB; the blend flag says whether the colour is drawn opaque.
HRESULT WINAPI DwmGetColorizationColor(DWORD* colorization, BOOL* opaque_blend);

namespace sys::dwm {

// Changes the colour DwmGetColorizationColor answers (0 restores the default blue).
void set_colorization_color(DWORD argb);

}  // namespace sys::dwm
