// The shared library's one exported entry; the version script hides every other symbol.
#include "api/halvir.h"

namespace {
// Keeps the entry (defined in the static API library) in the link: marked used, the reference
// stays in optimized builds too, which would drop an unread constant and leave the library empty.
[[gnu::used]] const void* const keep_entry = reinterpret_cast<const void*>(&HalvirAPI);
}  // namespace
