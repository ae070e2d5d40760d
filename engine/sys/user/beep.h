// The system's alert sounds. Nothing plays them here (a sound device is not part of the layer);
// each request is counted per sound, so tests and tools can tell that one was asked for.
#pragma once

#include "sys/user/user_types.h"

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;

BOOL WINAPI MessageBeep(UINT type);

namespace sys::user {
// How many times MessageBeep was asked for the sound since the process started.
unsigned beep_count(UINT type);
}  // namespace sys::user
