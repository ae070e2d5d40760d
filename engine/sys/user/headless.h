// The headless driver's controls for tests and for hosts without a display: the virtual screen's
// monitors, injected keyboard and mouse input (turned into the messages Windows would queue), the
// pixels each window painted, and a reset of the window manager's process state.
#pragma once

#include <string>
#include <vector>

#include "sys/user/user_types.h"

namespace sys::headless {

struct monitor {
  RECT area;  // virtual-screen pixels; the first monitor is the primary one
  RECT work;  // the work area inside it
  UINT dpi = 96;
  std::u16string name;  // the monitor's description
};

// Replaces the monitors (an empty list restores the default one) and tells every top-level window
// with WM_DISPLAYCHANGE.
void set_monitors(const std::vector<monitor>& monitors);
const std::vector<monitor>& monitors();

// Changes a monitor's resolution; its windows get WM_DPICHANGED with a rectangle scaled about their
// top-left corner.
void set_monitor_dpi(int index, UINT dpi);

// Keys: the virtual key, its set-1 scan code and the extended flag (0xE0 prefix). Down messages
// go to the focus window (WM_SYSKEYDOWN while Alt is down, for F10 and without a focus window).
void key_down(UINT vk, UINT scan, bool extended = false);
void key_up(UINT vk, UINT scan, bool extended = false);
// A press and a release of a key whose scan code the layer knows (letters, digits, the named keys).
void key_press(UINT vk);
// Characters typed directly (input methods): WM_CHAR to the focus window.
void type_text(const std::u16string& text);

// The mouse, in screen coordinates. Buttons: 0 left, 1 right, 2 middle, 3 first X, 4 second X.
void mouse_move(int x, int y);
void mouse_down(int button);
void mouse_up(int button);
void click(int x, int y, int button = 0);
void wheel(int delta, bool horizontal = false);

// Gestures on a window, at screen points: where one begins (WM_GESTURENOTIFY), then its steps
// (WM_GESTURE with a gesture id GID_*, GF_* flags and the gesture's argument). Both are sent, so
// the window has handled them on return; the answer is the message's result.
LRESULT gesture_notify(HWND hwnd, int x, int y);
LRESULT gesture(HWND hwnd, DWORD id, DWORD flags, int x, int y, ULONGLONG argument);

// The window's client pixels as 0x00RRGGBB, row by row; empty before its first paint.
std::vector<uint32_t> window_pixels(HWND hwnd, int* width = nullptr, int* height = nullptr);
// One pixel, or 0xFFFFFFFF outside the painted area.
uint32_t window_pixel(HWND hwnd, int x, int y);

// Forgets key and button state, the double-click memory, focus, capture and the cursor position
// (between tests; windows stay).
void reset_input();

}  // namespace sys::headless
