// Thread-local storage slots.
#pragma once

#include "sys/wintypes.h"

inline constexpr DWORD TLS_OUT_OF_INDEXES = 0xFFFFFFFF;
inline constexpr DWORD TLS_MINIMUM_AVAILABLE = 64;

// A new slot reads as null in every thread, including after an index is freed and reused.
DWORD WINAPI TlsAlloc();
BOOL WINAPI TlsFree(DWORD index);
// Clears the last error on success, so a stored null is told apart from a failure.
LPVOID WINAPI TlsGetValue(DWORD index);
BOOL WINAPI TlsSetValue(DWORD index, LPVOID value);
