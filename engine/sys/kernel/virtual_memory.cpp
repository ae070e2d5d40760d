#include "sys/kernel/virtual_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>

#include "sys/fail.h"
#include "sys/kernel/error.h"

namespace {

constexpr size_t huge_page = size_t(2) << 20;

std::mutex g_regions_mutex;

// Start address to mapped length, for VirtualFree.
std::map<const void*, size_t>& regions() {
  static auto* map = new std::map<const void*, size_t>;
  return *map;
}

size_t page_size() {
  static const size_t size = size_t(sysconf(_SC_PAGESIZE));
  return size;
}

// An anonymous mapping of `length` bytes aligned to `alignment` (a multiple of the page size):
// a longer mapping is made and the ends beyond the aligned range are given back.
void* map_aligned(size_t length, size_t alignment) {
  size_t slack = alignment > page_size() ? alignment : 0;
  if (length > SIZE_MAX - slack) return MAP_FAILED;
  void* p = mmap(nullptr, length + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED || !slack) return p;
  uintptr_t start = reinterpret_cast<uintptr_t>(p);
  uintptr_t aligned = (start + alignment - 1) & ~uintptr_t(alignment - 1);
  if (aligned > start) munmap(p, aligned - start);
  size_t tail = start + slack - aligned;
  if (tail) munmap(reinterpret_cast<void*>(aligned + length), tail);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocation_type, DWORD protect) {
  if (address || size == 0 || allocation_type != (MEM_RESERVE | MEM_COMMIT) || protect != PAGE_READWRITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (sys::injected_failure("VirtualAlloc")) return nullptr;
  size_t page = page_size();
  if (size > SIZE_MAX - page) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  size_t length = (size + page - 1) & ~(page - 1);
  bool huge = length >= huge_page;
  void* p = map_aligned(length, huge ? huge_page : page);
  if (p == MAP_FAILED) {
    SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : sys::error_from_errno(errno));
    return nullptr;
  }
  if (huge) madvise(p, length, MADV_HUGEPAGE);  // advice only: without huge pages it still works
  std::lock_guard<std::mutex> lock(g_regions_mutex);
  regions()[p] = length;
  return p;
}

BOOL WINAPI VirtualFree(LPVOID address, SIZE_T size, DWORD free_type) {
  if (free_type != MEM_RELEASE || size != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t length = 0;
  {
    std::lock_guard<std::mutex> lock(g_regions_mutex);
    auto it = regions().find(address);
    if (it == regions().end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = it->second;
    regions().erase(it);
  }
  munmap(address, length);
  return TRUE;
}
