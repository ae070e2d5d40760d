// System time, file time and the local time zone. The wall clock supplies "now"; the C library's
// zone rules (TZ and the time-zone database) supply the local offsets, which may differ from date
// to date.
#pragma once

#include "sys/wintypes.h"

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;      // 1 to 12
  WORD wDayOfWeek;  // 0 Sunday to 6 Saturday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

// 100 ns ticks since 1 January 1601 UTC, split into two words.
typedef FILETIME* LPFILETIME;

// Biases are minutes to add to local time to get UTC. A zero wMonth in DaylightDate means the zone
// has no daylight-saving time. The transition dates here are absolute (wYear set): the current
// year's, in the local time in effect just before each change.
struct TIME_ZONE_INFORMATION {
  LONG Bias;
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
};
typedef TIME_ZONE_INFORMATION* LPTIME_ZONE_INFORMATION;

static_assert(sizeof(SYSTEMTIME) == 16);
static_assert(sizeof(FILETIME) == 8);
static_assert(sizeof(TIME_ZONE_INFORMATION) == 172);

inline constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;
inline constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
inline constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
inline constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFF;

void WINAPI GetSystemTime(LPSYSTEMTIME time);
void WINAPI GetLocalTime(LPSYSTEMTIME time);

// Years 1601 to 30827; any field out of range fails with ERROR_INVALID_PARAMETER. wDayOfWeek is
// ignored on input and computed on output.
BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* system_time, LPFILETIME file_time);
// Values of 0x8000000000000000 and more fail with ERROR_INVALID_PARAMETER.
BOOL WINAPI FileTimeToSystemTime(const FILETIME* file_time, LPSYSTEMTIME system_time);

// The current zone, with the state in effect now: TIME_ZONE_ID_UNKNOWN for a zone without
// daylight-saving time, else TIME_ZONE_ID_STANDARD or TIME_ZONE_ID_DAYLIGHT.
DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION zone);

// UTC to local time with the offset in effect at that date. Only the current zone is supported:
// `zone` must be null (any other fails with ERROR_INVALID_PARAMETER).
BOOL WINAPI SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* utc,
                                            LPSYSTEMTIME local);
