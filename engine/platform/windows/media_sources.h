// The facts a window's media variables are made of (its client size, the display, the input
// devices, system settings and theme) and the writing of those variables into a view's dictionary.
// Gathering asks the system; writing is a pure step, so each value's rule holds for any display.
#pragma once

#include <cstdint>

#include "dom/ports/view.h"
#include "graphics/geom.h"
#include "sys/user/user_types.h"

namespace mswin {

struct media_sources {
  int full_width = 0, full_height = 0;      // the full-screen client size
  int device_width = 0, device_height = 0;  // the work area, or the full-screen size
  int client_width = 0, client_height = 0;  // the client area, or the full-screen size when empty
  gool::size dpi{96, 96};
  int32_t physical_resolution = int32_t(0x80000000);  // unset
  int monitors = 1;
  int pen_windows = 0, mouse_present = 0, mouse_wheel_present = 0, slow_machine = 0, digitizer = 0;
  bool high_contrast = false, screen_reader = false;
  // The screen's device capabilities.
  int bits_pixel = 0, raster_caps = 0, color_res = 0;
  int horz_size = 0, vert_size = 0, horz_res = 0, vert_res = 0;  // millimetres, pixels
  bool supports_filters = false, supports_printing = false;
  bool composition = false;
  int graphics_layer = 0;
  int os_level = 0;
  COLORREF window_color = 0x00FFFFFF;
  // Personal theme settings; -1 when not readable.
  int64_t enable_transparency = -1, apps_use_light_theme = -1;
};

// Asks the system; `hwnd` may be null (no client area). The caller adds what only the window knows
// (resolution, graphics layer, the application's capabilities).
media_sources gather_media_sources(HWND hwnd);

// Writes every window variable; an existing name gets the new value.
void write_media_variables(const media_sources& s, html::media_variables& vars);

}  // namespace mswin
