/*
 * Remembers the latest flashing request of each window in a map guarded by one mutex;
 * FlashWindowEx stores or drops it and flash_state reads it back.
 */
#include "sys/user/flash.h"

#include <map>
#include <mutex>

#include "sys/kernel/error.h"
#include "sys/user/message.h"
#include "sys/user/window.h"

namespace {

std::mutex g_mutex;
std::map<HWND, FLASHWINFO> g_flashing;

}  // namespace

BOOL WINAPI FlashWindowEx(PFLASHWINFO info) {
  if (!info || info->cbSize != sizeof(FLASHWINFO)) {
    SetLastError(87);  // ERROR_INVALID_PARAMETER
    return FALSE;
  }
  if (!IsWindow(info->hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  // Handles of destroyed windows may come back for new windows: forget theirs first.
  for (auto it = g_flashing.begin(); it != g_flashing.end();) it = IsWindow(it->first) ? std::next(it) : g_flashing.erase(it);
  bool was = g_flashing.count(info->hwnd) > 0;
  // Without the caption or tray bit the request counts as a stop: FLASHW_TIMER alone gives 0x4 &
  // 0x3 = 0 and drops the entry.
  if ((info->dwFlags & FLASHW_ALL) == 0)
    g_flashing.erase(info->hwnd);
  else
    g_flashing[info->hwnd] = *info;
  return was ? TRUE : FALSE;
}

namespace sys::user {

FLASHWINFO flash_state(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_flashing.find(hwnd);
  // A destroyed window's entry stays in the map until the next valid FlashWindowEx call, hence the
  // second test.
  if (it == g_flashing.end() || !IsWindow(hwnd)) return FLASHWINFO{sizeof(FLASHWINFO), hwnd, 0, 0, 0};
  return it->second;
}

}  // namespace sys::user
