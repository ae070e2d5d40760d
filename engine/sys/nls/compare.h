// String comparison in a locale's collation order (ICU's collators; the invariant locale uses the
// root collation).
//
// Flags: NORM_IGNORECASE and LINGUISTIC_IGNORECASE ignore case (and the other third-level
// differences ICU groups with it); NORM_IGNORENONSPACE and LINGUISTIC_IGNOREDIACRITIC ignore
// accents; NORM_IGNORESYMBOLS ignores punctuation, symbols and spaces; SORT_DIGITSASNUMBERS orders
// digit runs by value; NORM_IGNOREWIDTH folds full- and half-width forms; NORM_IGNOREKANATYPE folds
// katakana to hiragana. SORT_STRINGSORT and NORM_LINGUISTIC_CASING are accepted: ICU's order
// already treats hyphens and apostrophes as symbols.
#pragma once

#include "sys/nls/locale.h"
#include "sys/wintypes.h"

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

// Lengths of -1 mean zero-terminated. Returns a CSTR_ value, or 0 with ERROR_INVALID_PARAMETER
// (null text, bad length, unknown locale) or ERROR_INVALID_FLAGS. The A form reads the ANSI code
// page (UTF-8). The version, reserved and handle arguments of the Ex form must be null.
int WINAPI CompareStringEx(LPCWSTR locale_name, DWORD flags, LPCWSTR string1, int length1, LPCWSTR string2,
                           int length2, void* version, void* reserved, LONG_PTR handle);
int WINAPI CompareStringW(LCID locale, DWORD flags, LPCWSTR string1, int length1, LPCWSTR string2, int length2);
int WINAPI CompareStringA(LCID locale, DWORD flags, LPCSTR string1, int length1, LPCSTR string2, int length2);
