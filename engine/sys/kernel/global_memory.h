// Global memory blocks: the movable, lockable blocks the clipboard and drag and drop hand around.
// A handle names a block of a fixed size; locking gives its bytes, and the lock count says how
// often it is locked. GlobalAlloc consults the failure injection.
#pragma once

#include "sys/wintypes.h"

typedef HANDLE HGLOBAL;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Null when the size cannot be had (ERROR_NOT_ENOUGH_MEMORY).
HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's bytes (null for a handle that is not a live block); counts one more lock.
LPVOID WINAPI GlobalLock(HGLOBAL block);
// False once the lock count is back to 0.
BOOL WINAPI GlobalUnlock(HGLOBAL block);
// The block's size; 0 for a handle that is not a live block.
SIZE_T WINAPI GlobalSize(HGLOBAL block);
// Null on success, else the handle.
HGLOBAL WINAPI GlobalFree(HGLOBAL block);

namespace sys {
// Whether the handle is a live global block.
bool is_global_block(HGLOBAL block);
}  // namespace sys
