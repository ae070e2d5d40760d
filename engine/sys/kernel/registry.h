// The registry as far as the engine reads user settings from it: keys opened by path under the
// predefined roots and DWORD values read from them. The store lives in the process; the host (or a
// test) writes the values it wants the engine to see.
#pragma once

#include <cstdint>

#include "sys/wintypes.h"

struct HKEY__;
typedef HKEY__* HKEY;
typedef DWORD REGSAM;

inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t(0x80000002u));
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_READ = 0x00020019;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr DWORD REG_DWORD = 4;

// Paths and value names compare without case; '\\' separates the parts of a path. Answers
// ERROR_SUCCESS or the failure's code (ERROR_FILE_NOT_FOUND for a missing key or value).
LONG WINAPI RegOpenKeyExW(HKEY root, const WCHAR* sub_key, DWORD options, REGSAM access, HKEY* result);
// `data` null asks only for the type and size; a short buffer answers ERROR_MORE_DATA with the size.
LONG WINAPI RegQueryValueExW(HKEY key, const WCHAR* name, DWORD* reserved, DWORD* type, BYTE* data,
                             DWORD* size);
LONG WINAPI RegCloseKey(HKEY key);

namespace sys {
namespace registry {
// Writes a DWORD value, making its key; values read through keys opened earlier change too.
void set_dword(HKEY root, const char16_t* path, const char16_t* name, DWORD value);
// Removes a value; the key stays.
void remove_value(HKEY root, const char16_t* path, const char16_t* name);
}  // namespace registry
}  // namespace sys
