// The shared library's one exported entry; the version script hides every other symbol.
#include "api/halvir.h"

namespace {
// Keeps the entry (defined in the static API library) in the link.
[[maybe_unused]] const void* const keep_entry = reinterpret_cast<const void*>(&HalvirAPI);
}  // namespace
