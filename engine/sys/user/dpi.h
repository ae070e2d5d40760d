// The system resolution: 96 dots per inch unless a driver or a test says otherwise. Every family
// of the layer that needs the screen's resolution (device capabilities, system metrics, window
// DPI) reads it here.
#pragma once

#include "sys/wintypes.h"

inline constexpr UINT USER_DEFAULT_SCREEN_DPI = 96;

// The resolution of the primary screen.
UINT WINAPI GetDpiForSystem();

namespace sys {
// Sets the system resolution (drivers and tests); values below 1 restore 96.
void set_system_dpi(UINT dpi);
}  // namespace sys
