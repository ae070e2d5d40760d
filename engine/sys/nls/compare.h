// String comparison.
//
// For now a comparison of code points with simple case folding (ASCII and Latin-1); locale
// collation arrives with the locale family, over ICU. The other comparison flags are accepted and
// have no effect yet.
#pragma once

#include "sys/wintypes.h"

inline constexpr LCID LOCALE_INVARIANT = 0x007F;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

inline constexpr DWORD NORM_IGNORECASE = 0x00000001;
inline constexpr DWORD NORM_IGNORENONSPACE = 0x00000002;
inline constexpr DWORD NORM_IGNORESYMBOLS = 0x00000004;
inline constexpr DWORD SORT_DIGITSASNUMBERS = 0x00000008;
inline constexpr DWORD LINGUISTIC_IGNORECASE = 0x00000010;
inline constexpr DWORD LINGUISTIC_IGNOREDIACRITIC = 0x00000020;
inline constexpr DWORD SORT_STRINGSORT = 0x00001000;
inline constexpr DWORD NORM_IGNOREKANATYPE = 0x00010000;
inline constexpr DWORD NORM_IGNOREWIDTH = 0x00020000;
inline constexpr DWORD NORM_LINGUISTIC_CASING = 0x08000000;

inline constexpr int CSTR_LESS_THAN = 1;
inline constexpr int CSTR_EQUAL = 2;
inline constexpr int CSTR_GREATER_THAN = 3;

// Lengths of -1 mean zero-terminated. Returns a CSTR_ value, or 0 with ERROR_INVALID_PARAMETER or
// ERROR_INVALID_FLAGS. The A form reads the ANSI code page (UTF-8).
int WINAPI CompareStringW(LCID locale, DWORD flags, LPCWSTR string1, int length1, LPCWSTR string2, int length2);
int WINAPI CompareStringA(LCID locale, DWORD flags, LPCSTR string1, int length1, LPCSTR string2, int length2);
