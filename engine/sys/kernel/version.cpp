/*
 * Reports one process-wide Windows version and checks callers' requirements against it. The
 * version lives in a single atomic word: set_os_version packs it, current unpacks it or falls back
 * to k_default, and both the queries and the comparison read it through current. Callers of
 * VerifyVersionInfoW first build a condition mask with VerSetConditionMask, three bits per type
 * bit, which condition_of reads back and holds applies to a difference.
 */
#include "sys/kernel/version.h"

#include <atomic>

#include "sys/kernel/error.h"

namespace {

struct version {
  DWORD major, minor, build;
  WORD service_pack;
};

constexpr version k_default{10, 0, 19045, 0};

// Packed into one word so readers on other threads see a whole version.
std::atomic<uint64_t> g_version{0};

// Major and minor keep their low eight bits. Version 6.1, build 7601, service pack 1 packs to
// 0x0601000100001DB1.
uint64_t pack(version v) {
  return (uint64_t(v.major & 0xFF) << 56) | (uint64_t(v.minor & 0xFF) << 48) |
         (uint64_t(v.service_pack) << 32) | v.build;
}

version current() {
  uint64_t packed = g_version.load(std::memory_order_acquire);
  // Zero means no override, so setting version 0.0, build 0, without a service pack also reports
  // the default.
  if (!packed) return k_default;
  return version{DWORD(packed >> 56), DWORD((packed >> 48) & 0xFF), DWORD(packed & 0xFFFFFFFF),
                 WORD((packed >> 32) & 0xFFFF)};
}

void fill(OSVERSIONINFOW* info) {
  version v = current();
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  const char16_t* pack_name = v.service_pack ? u"Service Pack " : u"";
  size_t n = 0;
  for (; pack_name[n]; ++n) info->szCSDVersion[n] = pack_name[n];
  if (v.service_pack) info->szCSDVersion[n++] = char16_t(u'0' + v.service_pack % 10);
  info->szCSDVersion[n] = 0;
}

// type_bit must have a bit set, since __builtin_ctz(0) is undefined. VER_MAJORVERSION is 2, so its
// index is 1 and its condition sits in bits 3 to 5.
BYTE condition_of(DWORDLONG mask, DWORD type_bit) {
  int index = __builtin_ctz(type_bit);
  return BYTE((mask >> (index * 3)) & 7);
}

bool holds(BYTE condition, long long compared) {
  switch (condition) {
    case VER_EQUAL:
      return compared == 0;
    case VER_GREATER:
      return compared > 0;
    case VER_GREATER_EQUAL:
      return compared >= 0;
    case VER_LESS:
      return compared < 0;
    case VER_LESS_EQUAL:
      return compared <= 0;
    default:
      return false;
  }
}

}  // namespace

namespace sys {

void set_os_version(DWORD major, DWORD minor, DWORD build, WORD service_pack_major) {
  g_version.store(pack(version{major, minor, build, service_pack_major}), std::memory_order_release);
}

void reset_os_version() { g_version.store(0, std::memory_order_release); }

}  // namespace sys

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
  // The size field tells which structure the caller passed, so it must be set before the call;
  // fill leaves it alone and it is tested again below.
  if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  fill(info);
  if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW)) {
    auto* ex = reinterpret_cast<OSVERSIONINFOEXW*>(info);
    ex->wServicePackMajor = current().service_pack;
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = 0;
    ex->wProductType = VER_NT_WORKSTATION;
    ex->wReserved = 0;
  }
  return TRUE;
}

NTSTATUS WINAPI RtlGetVersion(PRTL_OSVERSIONINFOW info) {
  if (!GetVersionExW(info)) return NTSTATUS(0xC000000D);  // STATUS_INVALID_PARAMETER
  return 0;
}

ULONGLONG WINAPI VerSetConditionMask(ULONGLONG condition_mask, DWORD type_mask, BYTE condition) {
  for (int index = 0; index < 8; ++index)
    if (type_mask & (1u << index)) {
      // The old condition is cleared first; OR-ing VER_GREATER over VER_EQUAL would otherwise read
      // as VER_GREATER_EQUAL.
      condition_mask &= ~(ULONGLONG(7) << (index * 3));
      condition_mask |= ULONGLONG(condition & 7) << (index * 3);
    }
  return condition_mask;
}

BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD type_mask, DWORDLONG condition_mask) {
  if (!info || !type_mask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A tested type without a condition is a bad call. Left to holds, it would come out as a failed
  // match with ERROR_OLD_WIN_VERSION.
  for (int index = 0; index < 8; ++index)
    if ((type_mask & (1u << index)) && condition_of(condition_mask, 1u << index) == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  version v = current();
  bool ok = true;

  // Major, minor, service pack major and minor: one lexicographic comparison.
  struct part {
    DWORD bit;
    long long actual, wanted;
  } parts[] = {
      {VER_MAJORVERSION, v.major, info->dwMajorVersion},
      {VER_MINORVERSION, v.minor, info->dwMinorVersion},
      {VER_SERVICEPACKMAJOR, v.service_pack, info->wServicePackMajor},
      {VER_SERVICEPACKMINOR, 0, info->wServicePackMinor},
  };
  BYTE version_condition = 0;
  long long compared = 0;
  for (const part& p : parts) {
    if (!(type_mask & p.bit)) continue;
    if (!version_condition) version_condition = condition_of(condition_mask, p.bit);
    // The first difference decides and later parts are ignored: 10.0 against a wanted 6.1 gives 4,
    // so VER_GREATER_EQUAL holds although minor 0 is below 1. long long keeps differences of
    // unsigned fields signed.
    if (compared == 0) compared = p.actual - p.wanted;
  }
  if (version_condition) ok = holds(version_condition, compared);

  if (ok && (type_mask & VER_BUILDNUMBER))
    ok = holds(condition_of(condition_mask, VER_BUILDNUMBER), (long long)v.build - info->dwBuildNumber);
  if (ok && (type_mask & VER_PLATFORMID))
    ok = holds(condition_of(condition_mask, VER_PLATFORMID),
               (long long)VER_PLATFORM_WIN32_NT - info->dwPlatformId);
  if (ok && (type_mask & VER_PRODUCT_TYPE))
    ok = holds(condition_of(condition_mask, VER_PRODUCT_TYPE),
               (long long)VER_NT_WORKSTATION - info->wProductType);
  if (ok && (type_mask & VER_SUITENAME)) {
    // No suites are installed.
    BYTE c = condition_of(condition_mask, VER_SUITENAME);
    // With no suites, both conditions pass for an empty wanted mask alone.
    ok = c == VER_AND ? info->wSuiteMask == 0 : c == VER_OR ? info->wSuiteMask == 0 : false;
  }
  if (!ok) {
    SetLastError(ERROR_OLD_WIN_VERSION);
    return FALSE;
  }
  return TRUE;
}
