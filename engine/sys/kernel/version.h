// The Windows version the layer reports: Windows 10 (10.0, build 19045) unless a test sets
// another, so the Windows 10 branches of version checks run.
#pragma once

#include "sys/wintypes.h"

typedef LONG NTSTATUS;
typedef ULONGLONG DWORDLONG;

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
typedef OSVERSIONINFOW* LPOSVERSIONINFOW;
typedef OSVERSIONINFOW RTL_OSVERSIONINFOW;
typedef RTL_OSVERSIONINFOW* PRTL_OSVERSIONINFOW;

struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
typedef OSVERSIONINFOEXW* LPOSVERSIONINFOEXW;

inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
inline constexpr BYTE VER_NT_WORKSTATION = 1;

// Type bits of VerifyVersionInfoW.
inline constexpr DWORD VER_MINORVERSION = 0x0000001;
inline constexpr DWORD VER_MAJORVERSION = 0x0000002;
inline constexpr DWORD VER_BUILDNUMBER = 0x0000004;
inline constexpr DWORD VER_PLATFORMID = 0x0000008;
inline constexpr DWORD VER_SERVICEPACKMINOR = 0x0000010;
inline constexpr DWORD VER_SERVICEPACKMAJOR = 0x0000020;
inline constexpr DWORD VER_SUITENAME = 0x0000040;
inline constexpr DWORD VER_PRODUCT_TYPE = 0x0000080;

// Conditions.
inline constexpr BYTE VER_EQUAL = 1;
inline constexpr BYTE VER_GREATER = 2;
inline constexpr BYTE VER_GREATER_EQUAL = 3;
inline constexpr BYTE VER_LESS = 4;
inline constexpr BYTE VER_LESS_EQUAL = 5;
inline constexpr BYTE VER_AND = 6;
inline constexpr BYTE VER_OR = 7;

// The structure's size field must be set (either form is accepted).
BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info);
NTSTATUS WINAPI RtlGetVersion(PRTL_OSVERSIONINFOW info);
ULONGLONG WINAPI VerSetConditionMask(ULONGLONG condition_mask, DWORD type_mask, BYTE condition);
// Major, minor and service-pack numbers compare as one version (the first one tested gives the
// condition); the build number, platform and product type compare on their own. A version that
// does not satisfy the conditions fails with ERROR_OLD_WIN_VERSION.
BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD type_mask, DWORDLONG condition_mask);

namespace sys {

// Test hooks: the version reported from now on, and the default back.
void set_os_version(DWORD major, DWORD minor, DWORD build, WORD service_pack_major = 0);
void reset_os_version();

}  // namespace sys
