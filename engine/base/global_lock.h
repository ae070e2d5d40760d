// The base library's process-wide lock. It guards the symbol table and the name registries built
// on it, and the other process-wide tables that say so.
#pragma once

namespace tool {

class critical_section;

// Exists before main runs and lives until the process ends.
critical_section& global_lock();

}  // namespace tool
