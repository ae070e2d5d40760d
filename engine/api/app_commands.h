// The host table's entries that reach the platform's application object: window creation and the
// application commands (quit, run the message loop, start with arguments). Kept apart because that
// object cannot share a unit with the document's view of it.
#pragma once
#include <cstdint>
#include "api/halvir.h"

namespace halvir {

int app_exec(uint32_t command, intptr_t param, const char* const* argv);

// Picks the window system's driver on first use (the display named by DISPLAY, else windows live
// in memory), then makes a hidden top-level or child window from the creation flags.
HWINDOW create_window(uint32_t flags, const halvir_rect* rect, halvir_window_delegate delegate,
                      void* delegate_param, HWINDOW parent);

}  // namespace halvir
