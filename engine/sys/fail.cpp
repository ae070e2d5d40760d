/*
 * Keeps a mutex-guarded list of armed failures, one entry per function name, which fail_next fills
 * and injected_failure uses up call by call. Changes to the list refresh an atomic flag under the
 * same lock, so a call made while nothing is armed returns without locking.
 */
#include "sys/fail.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "sys/kernel/error.h"

namespace sys {
namespace {

struct pending_failure {
  std::string function;
  DWORD error;
  int remaining;
};

std::mutex g_mutex;
std::vector<pending_failure> g_pending;
// Lets injected_failure() skip the lock while nothing is armed, which is always outside tests.
std::atomic<bool> g_armed{false};

}  // namespace

void fail_next(const char* function, DWORD error, int count) {
  if (!function) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  std::erase_if(g_pending, [&](const pending_failure& p) { return p.function == function; });
  if (count > 0) g_pending.push_back({function, error, count});
  g_armed.store(!g_pending.empty(), std::memory_order_release);
}

void fail_clear() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_pending.clear();
  g_armed.store(false, std::memory_order_release);
}

bool injected_failure(const char* function) {
  if (!g_armed.load(std::memory_order_acquire)) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  for (auto it = g_pending.begin(); it != g_pending.end(); ++it) {
    if (std::strcmp(it->function.c_str(), function) != 0) continue;
    SetLastError(it->error);
    // With a count of 2, the first match leaves 1 and the second erases the entry; returning right
    // after keeps the erased iterator unused.
    if (--it->remaining == 0) g_pending.erase(it);
    g_armed.store(!g_pending.empty(), std::memory_order_release);
    return true;
  }
  return false;
}

}  // namespace sys
