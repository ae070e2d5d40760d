#include "base/global_lock.h"

namespace tool {

critical_section& global_lock() {
  static critical_section* lock = new critical_section;
  return *lock;
}

// Made before main, as the statics that lock it may be.
[[maybe_unused]] static critical_section& g_made_early = global_lock();

}  // namespace tool
