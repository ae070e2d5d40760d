// The composition root: installs, once per process, the services that lower floors declare and
// higher ones implement (built-in resources, style resolution, layout, the host's loader).
#pragma once

namespace halvir {

// Idempotent and thread-safe; the first public API call runs it.
void start_engine();

}  // namespace halvir
