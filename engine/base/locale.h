// Locale-aware services of the base library.
#pragma once
#include "base/slice.h"

namespace tool::locale {

// Compares two texts with the system's comparison under the Windows comparison flags (low byte);
// -1, 0 or 1 for less, equal and greater, -2 when the system call fails. The empty locale name is
// the invariant locale.
int compare(wchars a, wchars b, unsigned flags, wchars locale_name);

}  // namespace tool::locale
