// Monitors numbered from 0 in the order EnumDisplayMonitors reports them (counted afresh on every
// call), and their description for window placement and scripts.
#pragma once

#include <string>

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

}  // namespace mswin
