/*
 * Keeps the set of live kernel objects, whose addresses serve as handles. make_handle enters an
 * object, object_of looks one up, and CloseHandle removes and destroys it, with one mutex guarding
 * the set but not the use of an object.
 */
#include "sys/kernel/handle.h"

#include <mutex>
#include <unordered_set>

#include "sys/kernel/error.h"

namespace sys {
namespace {

std::mutex g_mutex;

// Live objects; a handle not in the set is rejected rather than dereferenced.
std::unordered_set<kernel_object*>& live() {
  static auto* set = new std::unordered_set<kernel_object*>;
  return *set;
}

}  // namespace

kernel_object::~kernel_object() = default;

HANDLE make_handle(kernel_object* object) {
  std::lock_guard<std::mutex> lock(g_mutex);
  live().insert(object);
  return object;
}

kernel_object* object_of(HANDLE handle) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = live().find(static_cast<kernel_object*>(handle));
    if (it != live().end()) return *it;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

}  // namespace sys

BOOL WINAPI CloseHandle(HANDLE handle) {
  sys::kernel_object* object = nullptr;
  {
    std::lock_guard<std::mutex> lock(sys::g_mutex);
    auto it = sys::live().find(static_cast<sys::kernel_object*>(handle));
    if (it != sys::live().end()) {
      object = *it;
      sys::live().erase(it);
    }
  }
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Deleting after the mutex is released lets a destructor use handles itself without deadlocking.
  delete object;
  return TRUE;
}
