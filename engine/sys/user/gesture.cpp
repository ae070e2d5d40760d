/*
 * Keeps a copy of each gesture record under a handle until that handle is closed, in a map guarded
 * by one mutex.
 */
#include "sys/user/gesture.h"

#include <map>
#include <mutex>

#include "sys/kernel/error.h"

namespace {

std::mutex& gesture_lock() {
  static std::mutex m;
  return m;
}

std::map<HGESTUREINFO, GESTUREINFO>& live() {
  static std::map<HGESTUREINFO, GESTUREINFO> m;
  return m;
}

}  // namespace

BOOL WINAPI GetGestureInfo(HGESTUREINFO handle, GESTUREINFO* info) {
  std::lock_guard<std::mutex> g(gesture_lock());
  auto it = live().find(handle);
  // A null info is ruled out before its cbSize is read; each of the three failures gives the same
  // error.
  if (it == live().end() || !info || info->cbSize != sizeof(GESTUREINFO)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *info = it->second;
  return TRUE;
}

BOOL WINAPI CloseGestureInfoHandle(HGESTUREINFO handle) {
  std::lock_guard<std::mutex> g(gesture_lock());
  return live().erase(handle) ? TRUE : FALSE;
}

namespace sys::user {

HGESTUREINFO make_gesture_info(const GESTUREINFO& info) {
  static uintptr_t next = 0;
  std::lock_guard<std::mutex> g(gesture_lock());
  // Counting starts at 1, so null is not a live handle, and a closed handle's number does not go
  // to the next gesture.
  auto h = reinterpret_cast<HGESTUREINFO>(++next);
  live()[h] = info;
  return h;
}

}  // namespace sys::user
