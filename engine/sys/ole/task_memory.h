// The COM task allocator: memory that one party allocates and another frees.
#pragma once

#include "sys/wintypes.h"

LPVOID WINAPI CoTaskMemAlloc(SIZE_T size);
void WINAPI CoTaskMemFree(LPVOID memory);
