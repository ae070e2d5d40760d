/*
 * Builds read-only views of files in two steps: CreateFileMappingW makes an object holding its own
 * descriptor and a size, and MapViewOfFile maps a range of it with mmap. Each view's length is
 * recorded by start address, because munmap needs it and UnmapViewOfFile receives only the
 * address. Views do not depend on the mapping object once made.
 */
#include "sys/kernel/mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "sys/fail.h"
#include "sys/kernel/error.h"

namespace {

constexpr uint64_t k_granularity = 65536;

// Owns fd and closes it when CloseHandle destroys the object.
struct mapping_object : sys::kernel_object {
  int fd;
  uint64_t size;
  mapping_object(int f, uint64_t s) : fd(f), size(s) {}
  ~mapping_object() override { ::close(fd); }
};

std::mutex g_views_mutex;

// Start address to length, for UnmapViewOfFile.
std::map<const void*, size_t>& views() {
  static auto* map = new std::map<const void*, size_t>;
  return *map;
}

}  // namespace

HANDLE WINAPI CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES /*security*/, DWORD protect,
                                 DWORD maximum_high, DWORD maximum_low, LPCWSTR name) {
  if (protect != PAGE_READONLY || name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (sys::injected_failure("CreateFileMappingW")) return nullptr;
  int fd = sys::file_descriptor(file);
  if (fd < 0) return nullptr;
  LARGE_INTEGER file_size;
  if (!GetFileSizeEx(file, &file_size)) return nullptr;
  // A high part of 1 with a low part of 0 means 4 GiB.
  uint64_t size = (uint64_t(maximum_high) << 32) | maximum_low;
  if (size == 0) size = uint64_t(file_size.QuadPart);
  if (size == 0) {
    SetLastError(ERROR_FILE_INVALID);
    return nullptr;
  }
  if (size > uint64_t(file_size.QuadPart)) {
    // A read-only mapping cannot grow its file.
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // The duplicate lets the caller close the file handle while the mapping lives on.
  int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    SetLastError(sys::error_from_errno(errno));
    return nullptr;
  }
  // Clears any stale code, since Windows callers check for ERROR_ALREADY_EXISTS even after
  // success.
  SetLastError(ERROR_SUCCESS);
  return sys::make_handle(new mapping_object(own, size));
}

LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low, SIZE_T length) {
  if (sys::injected_failure("MapViewOfFile")) return nullptr;
  auto* object = sys::object_of<mapping_object>(mapping);
  if (!object) return nullptr;
  uint64_t offset = (uint64_t(offset_high) << 32) | offset_low;
  if (access != FILE_MAP_READ) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (offset % k_granularity) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  // Testing the offset first keeps the subtraction from wrapping, and subtracting avoids an
  // overflow in offset + length. With size 100000 and offset 65536, a length of 34464 passes and
  // 34465 fails.
  if (offset >= object->size || (length && length > object->size - offset)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (!length) {
    // Matters only where SIZE_T is narrower than 64 bits.
    if (object->size - offset > SIZE_MAX) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    length = SIZE_T(object->size - offset);
  }
  void* view = mmap(nullptr, length, PROT_READ, MAP_SHARED, object->fd, off_t(offset));
  if (view == MAP_FAILED) {
    SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : sys::error_from_errno(errno));
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_views_mutex);
  views()[view] = length;
  return view;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID address) {
  size_t length = 0;
  {
    std::lock_guard<std::mutex> lock(g_views_mutex);
    auto it = views().find(address);
    if (it == views().end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = it->second;
    // The entry goes before the munmap: once unmapped, the address may be reused by another
    // thread's MapViewOfFile, whose new entry must not be erased.
    views().erase(it);
  }
  munmap(const_cast<void*>(address), length);
  return TRUE;
}
