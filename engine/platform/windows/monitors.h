// Monitors numbered from 0 in the order EnumDisplayMonitors reports them (counted afresh on every
// call), and their description for window placement and scripts.
#pragma once

#include <string>

#include "base/resource.h"
#include "graphics/image/bitmap.h"
#include "sys/user/monitor.h"

namespace mswin {

struct monitor_info {
  RECT monitor{};
  RECT work{};
  bool primary = false;
  std::u16string name;
  UINT dpi_x = 0, dpi_y = 0;  // left as the caller set them when the resolution cannot be read
};

// The number of a monitor handle, -1 when it is not in the enumeration.
int monitor_index(HMONITOR monitor);
// False for a number out of range (the record is then untouched).
bool get_monitor_info(int number, monitor_info& out);
// The description of monitor n's display, "monitor n" when there is no adapter n.
std::u16string monitor_name(int number);
// A copy of what monitor n shows (opaque); null for an unknown monitor or a failed copy.
tool::handle<gool::bitmap> capture_monitor_image(int number);

}  // namespace mswin
