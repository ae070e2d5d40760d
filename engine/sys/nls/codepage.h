// Code pages and conversion between them and UTF-16.
//
// The ANSI, OEM and thread code pages are UTF-8, converted by the layer itself; other code pages
// convert through iconv, and one iconv does not know is rejected with ERROR_INVALID_PARAMETER.
// Not emulated: Windows' best-fit mappings (unmappable characters always take the default
// character) and the MB_PRECOMPOSED/MB_COMPOSITE normalisation (accepted, no effect).
#pragma once

#include "sys/wintypes.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_MACCP = 2;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_SYMBOL = 42;
inline constexpr UINT CP_UTF7 = 65000;
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr UINT MAX_LEADBYTES = 12;
inline constexpr UINT MAX_DEFAULTCHAR = 2;

struct CPINFO {
  UINT MaxCharSize;                   // longest character in bytes
  BYTE DefaultChar[MAX_DEFAULTCHAR];  // what unmappable characters become
  BYTE LeadByte[MAX_LEADBYTES];       // pairs of first and last lead byte, ended by a 0 pair
};
typedef CPINFO* LPCPINFO;

inline constexpr DWORD MB_PRECOMPOSED = 0x00000001;
inline constexpr DWORD MB_COMPOSITE = 0x00000002;
inline constexpr DWORD MB_USEGLYPHCHARS = 0x00000004;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;

inline constexpr DWORD WC_DISCARDNS = 0x00000010;
inline constexpr DWORD WC_SEPCHARS = 0x00000020;
inline constexpr DWORD WC_DEFAULTCHAR = 0x00000040;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
inline constexpr DWORD WC_COMPOSITECHECK = 0x00000200;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

UINT WINAPI GetACP();
UINT WINAPI GetOEMCP();
// True for code page numbers that convert here; CP_ACP and the other aliases are not numbers.
BOOL WINAPI IsValidCodePage(UINT code_page);
// Fails with ERROR_INVALID_PARAMETER for a code page that does not convert here.
BOOL WINAPI GetCPInfo(UINT code_page, LPCPINFO info);

// Length -1 means zero-terminated, and the terminator is converted and counted. A destination
// size of 0 asks for the needed size. Failures return 0 and set the last error:
// ERROR_INSUFFICIENT_BUFFER, ERROR_NO_UNICODE_TRANSLATION (with the *_ERR_INVALID_CHARS flag),
// ERROR_INVALID_FLAGS, ERROR_INVALID_PARAMETER.
int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR src, int src_length, LPWSTR dst,
                               int dst_length);
int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR src, int src_length, LPSTR dst,
                               int dst_length, LPCSTR default_char, LPBOOL used_default_char);
