/*
 * Hands out heap blocks whose handle is the address of a small descriptor, and keeps a set of the
 * live descriptors. Calls that take a handle look it up in that set under one mutex, so a freed or
 * foreign handle is refused without being dereferenced. GlobalAlloc adds a block to the set and
 * GlobalFree takes it out.
 */
#include "sys/kernel/global_memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "sys/fail.h"
#include "sys/kernel/error.h"

namespace {

struct global_block {
  SIZE_T size = 0;
  LONG locks = 0;
  unsigned char* bytes = nullptr;
};

std::mutex& blocks_lock() {
  static auto* m = new std::mutex();
  return *m;
}
std::unordered_set<global_block*>& live() {
  static auto* s = new std::unordered_set<global_block*>();
  return *s;
}

// The caller holds blocks_lock(); the handle serves only as a search key here.
global_block* find_global_block(HGLOBAL h) {
  auto* b = static_cast<global_block*>(h);
  return live().count(b) ? b : nullptr;
}

}  // namespace

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (sys::injected_failure("GlobalAlloc")) return nullptr;
  // Blocks past 2 GB are refused as a 32-bit system would.
  if (bytes > SIZE_T(0x7FFFFFFF)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* b = new global_block();
  b->size = bytes;
  // malloc(0) may return null, which would look like exhausted memory, so an empty block gets one
  // byte while its size stays 0.
  b->bytes = static_cast<unsigned char*>(bytes ? std::malloc(bytes) : std::malloc(1));
  if (!b->bytes) {
    delete b;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (flags & GMEM_ZEROINIT) std::memset(b->bytes, 0, bytes);
  std::lock_guard<std::mutex> g(blocks_lock());
  live().insert(b);
  return b;
}

LPVOID WINAPI GlobalLock(HGLOBAL h) {
  std::lock_guard<std::mutex> g(blocks_lock());
  global_block* b = find_global_block(h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++b->locks;
  return b->bytes;
}

BOOL WINAPI GlobalUnlock(HGLOBAL h) {
  std::lock_guard<std::mutex> g(blocks_lock());
  global_block* b = find_global_block(h);
  if (!b || b->locks == 0) return FALSE;
  // After two locks, the first unlock returns TRUE and the second FALSE.
  return --b->locks > 0 ? TRUE : FALSE;
}

SIZE_T WINAPI GlobalSize(HGLOBAL h) {
  std::lock_guard<std::mutex> g(blocks_lock());
  global_block* b = find_global_block(h);
  return b ? b->size : 0;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL h) {
  global_block* b = nullptr;
  {
    std::lock_guard<std::mutex> g(blocks_lock());
    b = find_global_block(h);
    if (!b) return h;
    // Leaving the set under the mutex lets just one caller free the block. The lock count is not
    // consulted.
    live().erase(b);
  }
  std::free(b->bytes);
  delete b;
  return nullptr;
}

namespace sys {
bool is_global_block(HGLOBAL h) {
  std::lock_guard<std::mutex> g(blocks_lock());
  return find_global_block(h) != nullptr;
}
}  // namespace sys
