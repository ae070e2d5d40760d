// Reserved and committed memory over anonymous mappings, for allocators that take large blocks
// straight from the system or carve their own out of a reserved range. Regions of 2 MiB and more
// start on a 2 MiB boundary. Those committed at once are advised to use transparent huge pages:
// their first touch then costs a page fault per 2 MiB rather than one per 4 KiB page, which counts
// in virtual machines where a fault is slow.
#pragma once

#include "sys/wintypes.h"

inline constexpr DWORD MEM_COMMIT = 0x00001000;
inline constexpr DWORD MEM_RESERVE = 0x00002000;
inline constexpr DWORD MEM_RELEASE = 0x00008000;
inline constexpr DWORD MEM_RESET = 0x00080000;
inline constexpr DWORD PAGE_NOACCESS = 0x01;
inline constexpr DWORD PAGE_READWRITE = 0x04;

// Supported requests, others failing with ERROR_INVALID_PARAMETER:
// - a new region (address null) reserved and committed at once (MEM_RESERVE | MEM_COMMIT),
//   readable and writable (PAGE_READWRITE); it reads as zeros;
// - a new region only reserved (MEM_RESERVE, PAGE_NOACCESS): address space, no memory, until
//   pages of it are committed;
// - pages of a region committed (MEM_COMMIT, PAGE_READWRITE, the address inside the region): they
//   read as zeros the first time; the start of their first page is returned;
// - pages of a region whose contents are no longer needed (MEM_RESET, PAGE_READWRITE): their memory
//   goes back to the system and they stay usable, with undefined contents (zeros here).
// Pages asked of no region fail with ERROR_INVALID_ADDRESS.
LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocation_type, DWORD protect);
// Only MEM_RELEASE of a whole region, by its start and a size of 0, is supported; an address that
// starts no region fails with ERROR_INVALID_ADDRESS.
BOOL WINAPI VirtualFree(LPVOID address, SIZE_T size, DWORD free_type);
