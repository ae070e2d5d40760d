// The base library's one process-wide lock, for the rare shared tables that need no lock of
// their own (bound system functions, name registries).
#pragma once
#include "base/scope.h"

namespace tool {

// Never destroyed, so static destructors can still take it.
critical_section& global_lock();

}  // namespace tool
