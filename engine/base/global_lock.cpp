#include "base/global_lock.h"
#include "base/scope.h"

namespace tool {

critical_section& global_lock() {
  // Made on first use, so static initialisers of other files may take it too.
  static critical_section lock;
  return lock;
}

namespace {
const bool global_lock_made = (global_lock(), true);
}

}  // namespace tool
