// Reserved and committed memory over anonymous mappings, for allocators that take large blocks
// straight from the system. Regions of 2 MiB and more start on a 2 MiB boundary and are advised
// to use transparent huge pages: the first touch of such a region then costs a page fault per
// 2 MiB rather than one per 4 KiB page, which counts in virtual machines where a fault is slow.
#pragma once

#include "sys/wintypes.h"

inline constexpr DWORD MEM_COMMIT = 0x00001000;
inline constexpr DWORD MEM_RESERVE = 0x00002000;
inline constexpr DWORD MEM_RELEASE = 0x00008000;
inline constexpr DWORD PAGE_READWRITE = 0x04;

// Only a new region (address null), reserved and committed at once (MEM_RESERVE | MEM_COMMIT),
// readable and writable (PAGE_READWRITE), is supported; other requests fail with
// ERROR_INVALID_PARAMETER. The memory reads as zeros.
LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocation_type, DWORD protect);
// Only MEM_RELEASE of a whole region, by its start and a size of 0, is supported; an address that
// starts no region fails with ERROR_INVALID_ADDRESS.
BOOL WINAPI VirtualFree(LPVOID address, SIZE_T size, DWORD free_type);
