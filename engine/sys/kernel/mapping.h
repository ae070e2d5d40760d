// Read-only file mappings over mmap. A mapping keeps its file open after the file handle is
// closed, as on Windows; views must start on a 64 KiB boundary.
#pragma once

#include "sys/kernel/file.h"
#include "sys/wintypes.h"

inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD FILE_MAP_READ = 0x0004;

// Only PAGE_READONLY is supported. A maximum size of 0 takes the file's size; an empty file then
// fails with ERROR_FILE_INVALID. Named mappings are not supported.
HANDLE WINAPI CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect,
                                 DWORD maximum_high, DWORD maximum_low, LPCWSTR name);
// A length of 0 maps from the offset to the end of the mapping.
LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low, SIZE_T length);
BOOL WINAPI UnmapViewOfFile(LPCVOID address);
