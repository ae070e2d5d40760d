// Thread and process basics.
#pragma once

#include "sys/wintypes.h"

inline constexpr DWORD INFINITE = 0xFFFFFFFF;

// Sleeps in real time, whatever clock is installed: a manual clock is advanced by the test alone.
// Sleep(0) gives up the rest of the time slice.
void WINAPI Sleep(DWORD ms);
DWORD WINAPI GetCurrentThreadId();
DWORD WINAPI GetCurrentProcessId();
