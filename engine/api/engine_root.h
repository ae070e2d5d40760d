// The composition root: installs, once per process, the services that lower floors declare and
// higher ones implement (built-in resources, style resolution, layout, the host's loader).
#pragma once
#include "api/halvir.h"

namespace halvir {

// Idempotent and thread-safe; the first public API call runs it.
void start_engine();

// Registers the view made for the window just created on this thread under its handle, so that
// calls naming the window find the view.
void attach_created_view(HWINDOW hwnd);

}  // namespace halvir
