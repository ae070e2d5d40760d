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

// Start address to mapped length, for VirtualFree and for finding the region of some pages.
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
// Reserved-only regions take no memory, and count against no commit limit, until committed.
void* map_aligned(size_t length, size_t alignment, bool reserve_only) {
  size_t slack = alignment > page_size() ? alignment : 0;
  if (length > SIZE_MAX - slack) return MAP_FAILED;
  int protection = reserve_only ? PROT_NONE : PROT_READ | PROT_WRITE;
  int flags = MAP_PRIVATE | MAP_ANONYMOUS | (reserve_only ? MAP_NORESERVE : 0);
  void* p = mmap(nullptr, length + slack, protection, flags, -1, 0);
  if (p == MAP_FAILED || !slack) return p;
  uintptr_t start = reinterpret_cast<uintptr_t>(p);
  uintptr_t aligned = (start + alignment - 1) & ~uintptr_t(alignment - 1);
  if (aligned > start) munmap(p, aligned - start);
  size_t tail = start + slack - aligned;
  if (tail) munmap(reinterpret_cast<void*>(aligned + length), tail);
  return reinterpret_cast<void*>(aligned);
}

void fail_with_errno() { SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : sys::error_from_errno(errno)); }

// The whole pages holding [address, address + size), when they lie in one region; else false.
bool pages_in_region(LPVOID address, SIZE_T size, char*& first, size_t& length) {
  size_t page = page_size();
  uintptr_t start = reinterpret_cast<uintptr_t>(address) & ~uintptr_t(page - 1);
  uintptr_t last = reinterpret_cast<uintptr_t>(address) + size;
  if (last < start || last > UINTPTR_MAX - page) return false;
  uintptr_t end = (last + page - 1) & ~uintptr_t(page - 1);
  std::lock_guard<std::mutex> lock(g_regions_mutex);
  auto it = regions().upper_bound(reinterpret_cast<const void*>(start));
  if (it == regions().begin()) return false;
  --it;
  uintptr_t region = reinterpret_cast<uintptr_t>(it->first);
  if (end > region + it->second) return false;
  first = reinterpret_cast<char*>(start);
  length = end - start;
  return true;
}

// MEM_COMMIT and MEM_RESET of pages in a region.
LPVOID change_pages(LPVOID address, SIZE_T size, DWORD allocation_type) {
  char* first = nullptr;
  size_t length = 0;
  if (!pages_in_region(address, size, first, length)) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return nullptr;
  }
  if (allocation_type == MEM_RESET) {
    madvise(first, length, MADV_DONTNEED);  // anonymous pages read as zeros afterwards
    return address;
  }
  if (sys::injected_failure("VirtualAlloc")) return nullptr;
  if (mprotect(first, length, PROT_READ | PROT_WRITE) != 0) {
    fail_with_errno();
    return nullptr;
  }
  return first;
}

}  // namespace

LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocation_type, DWORD protect) {
  bool new_region = !address && (allocation_type == (MEM_RESERVE | MEM_COMMIT) ? protect == PAGE_READWRITE
                                 : allocation_type == MEM_RESERVE           ? protect == PAGE_NOACCESS
                                                                            : false);
  bool in_region = address && (allocation_type == MEM_COMMIT || allocation_type == MEM_RESET) &&
                   protect == PAGE_READWRITE;
  if (size == 0 || !(new_region || in_region)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (in_region) return change_pages(address, size, allocation_type);
  if (sys::injected_failure("VirtualAlloc")) return nullptr;
  size_t page = page_size();
  if (size > SIZE_MAX - page) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  size_t length = (size + page - 1) & ~(page - 1);
  bool huge = length >= huge_page;
  bool reserve_only = allocation_type == MEM_RESERVE;
  void* p = map_aligned(length, huge ? huge_page : page, reserve_only);
  if (p == MAP_FAILED) {
    fail_with_errno();
    return nullptr;
  }
  // advice only: without huge pages it still works. Reserved ranges are committed piecemeal, by
  // their owners' own steps.
  if (huge && !reserve_only) madvise(p, length, MADV_HUGEPAGE);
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
