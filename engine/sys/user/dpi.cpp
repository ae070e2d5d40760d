/*
 * Holds the system resolution in one relaxed atomic, since the value stands alone and orders no
 * other data.
 */
#include "sys/user/dpi.h"
#include <atomic>

namespace {
std::atomic<UINT> system_dpi{USER_DEFAULT_SCREEN_DPI};
}

UINT WINAPI GetDpiForSystem() { return system_dpi.load(std::memory_order_relaxed); }

namespace sys {
void set_system_dpi(UINT dpi) {
  system_dpi.store(dpi >= 1 ? dpi : USER_DEFAULT_SCREEN_DPI, std::memory_order_relaxed);
}
}  // namespace sys
