// GUIDs: the 16-byte identifier of COM interfaces and the random identifiers CoCreateGuid makes.
#pragma once

#include "sys/wintypes.h"

// GUID itself lives in wintypes.h, beside the other shared layouts.
static_assert(sizeof(GUID) == 16);

// A random (version 4) GUID from the kernel's random source. Fails with E_POINTER for a null
// argument, or with the HRESULT of the random source's error (injectable as "CoCreateGuid").
HRESULT WINAPI CoCreateGuid(GUID* guid);
