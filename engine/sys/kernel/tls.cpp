/*
 * Process-wide slots with a separate value per thread. Allocating and freeing move a slot's shared
 * generation on under a mutex; reading and writing check that generation without the lock, then
 * use only the calling thread's cells, which are stamped with the generation they were written in.
 */
#include "sys/kernel/tls.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "sys/fail.h"
#include "sys/kernel/error.h"

namespace {

// Windows offers 64 slots plus 1024 expansion slots.
constexpr DWORD k_slots = 1088;

// Each slot has a generation: odd while allocated. A thread's cell counts only if it was written in
// the current generation, which is how a freed-and-reallocated slot reads as null everywhere.
std::atomic<uint32_t> g_generation[k_slots];
std::mutex g_alloc_mutex;

struct cell {
  void* value = nullptr;
  uint32_t generation = 0;
};
thread_local std::vector<cell> t_cells;

bool allocated(uint32_t generation) { return (generation & 1u) != 0; }

}  // namespace

DWORD WINAPI TlsAlloc() {
  if (sys::injected_failure("TlsAlloc")) return TLS_OUT_OF_INDEXES;
  std::lock_guard<std::mutex> lock(g_alloc_mutex);
  for (DWORD i = 0; i < k_slots; ++i) {
    uint32_t g = g_generation[i].load(std::memory_order_relaxed);
    if (!allocated(g)) {
      g_generation[i].store(g + 1, std::memory_order_release);
      return i;
    }
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return TLS_OUT_OF_INDEXES;
}

BOOL WINAPI TlsFree(DWORD index) {
  std::lock_guard<std::mutex> lock(g_alloc_mutex);
  if (index >= k_slots || !allocated(g_generation[index].load(std::memory_order_relaxed))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A fresh slot goes from 0 to 1 on allocation, 2 here and 3 when taken again, so a cell stamped
  // 1 no longer matches.
  g_generation[index].fetch_add(1, std::memory_order_release);
  return TRUE;
}

LPVOID WINAPI TlsGetValue(DWORD index) {
  // An index out of range gets generation 0, which is even and so fails like a free slot.
  uint32_t g = index < k_slots ? g_generation[index].load(std::memory_order_acquire) : 0;
  if (!allocated(g)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Tells a stored null from a failure, since both return null.
  SetLastError(ERROR_SUCCESS);
  if (index >= t_cells.size() || t_cells[index].generation != g) return nullptr;
  return t_cells[index].value;
}

BOOL WINAPI TlsSetValue(DWORD index, LPVOID value) {
  uint32_t g = index < k_slots ? g_generation[index].load(std::memory_order_acquire) : 0;
  if (!allocated(g)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // New cells carry generation 0, which matches no allocated slot.
  if (index >= t_cells.size()) t_cells.resize(index + 1);
  t_cells[index] = {value, g};
  return TRUE;
}
