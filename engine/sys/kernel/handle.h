// Kernel object handles: CloseHandle and the objects behind file and mapping handles.
#pragma once

#include "sys/kernel/error.h"
#include "sys/wintypes.h"

BOOL WINAPI CloseHandle(HANDLE handle);

namespace sys {

// What a kernel handle stands for; CloseHandle destroys it.
struct kernel_object {
  virtual ~kernel_object();
};

// Registers a new object and returns its handle (the object's address).
HANDLE make_handle(kernel_object* object);

// The live object behind a handle, or null (with ERROR_INVALID_HANDLE) for a closed, foreign or
// pseudo handle. The caller must not close the handle on another thread while it uses the object.
kernel_object* object_of(HANDLE handle);

template <typename T>
T* object_of(HANDLE handle) {
  kernel_object* object = object_of(handle);
  T* typed = dynamic_cast<T*>(object);
  if (object && !typed) SetLastError(ERROR_INVALID_HANDLE);  // a handle of another kind
  return typed;
}

}  // namespace sys
