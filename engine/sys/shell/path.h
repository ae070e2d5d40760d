// Path tests of the shell's light-weight utility library.
#pragma once

#include "sys/wintypes.h"

// Absolute paths start with a separator ('/' or '\') or a drive ("c:"); everything else,
// including null, is relative.
BOOL WINAPI PathIsRelativeW(LPCWSTR path);
