/*
 * Holds the process's response size cap in one atomic that threads read and set without a lock; a
 * size of 0 stores the default instead.
 */
#include "net/response_limit.h"
#include <atomic>

namespace html {

namespace {
constexpr size_t default_limit = size_t(DEFAULT_MAX_RESPONSE_MIB) << 20;
std::atomic<size_t> limit{default_limit};
}  // namespace

size_t max_response_size() { return limit.load(std::memory_order_relaxed); }

void set_max_response_size_mib(uint32_t mib) { set_max_response_size(size_t(mib) << 20); }

void set_max_response_size(size_t bytes) {
  limit.store(bytes ? bytes : default_limit, std::memory_order_relaxed);
}

}  // namespace html
