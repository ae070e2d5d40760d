// The host table's application entry: quit, run the message loop, start with arguments. Kept
// apart because the platform's application object cannot share a unit with the document's view
// of it.
#pragma once
#include <cstdint>

namespace halvir {

int app_exec(uint32_t command, intptr_t param, const char* const* argv);

}  // namespace halvir
