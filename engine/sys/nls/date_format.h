// Dates and times as text, by a locale's pictures or a caller's. Pictures are Windows': d dd ddd
// dddd, M MM MMM MMMM, y yy yyyy, g gg for dates; h hh H HH m mm s ss t tt for times; text in
// single quotes ('' for a quote) is copied, and so is every other character. A quote that is never
// closed runs to the end of the picture.
#pragma once

#include "sys/kernel/systime.h"
#include "sys/nls/locale_info.h"
#include "sys/wintypes.h"

inline constexpr DWORD DATE_SHORTDATE = 0x00000001;
inline constexpr DWORD DATE_LONGDATE = 0x00000002;
inline constexpr DWORD DATE_USE_ALT_CALENDAR = 0x00000004;
inline constexpr DWORD DATE_YEARMONTH = 0x00000008;
inline constexpr DWORD DATE_LTRREADING = 0x00000010;
inline constexpr DWORD DATE_RTLREADING = 0x00000020;
inline constexpr DWORD DATE_AUTOLAYOUT = 0x00000040;
inline constexpr DWORD DATE_MONTHDAY = 0x00000080;

inline constexpr DWORD TIME_NOMINUTESORSECONDS = 0x00000001;
inline constexpr DWORD TIME_NOSECONDS = 0x00000002;
inline constexpr DWORD TIME_NOTIMEMARKER = 0x00000004;
inline constexpr DWORD TIME_FORCE24HOURFORMAT = 0x00000008;

// A null time is the current local time. The date's weekday is computed, not read. Return the
// characters written with the terminator, or the size needed when `size` is 0. Fail with
// ERROR_INVALID_PARAMETER for an unknown locale or an invalid date or time (years 1601 to 30827),
// ERROR_INVALID_FLAGS for a picture together with a format flag or two format flags, and
// ERROR_INSUFFICIENT_BUFFER. `calendar` must be null.
int WINAPI GetDateFormatEx(LPCWSTR locale_name, DWORD flags, const SYSTEMTIME* date, LPCWSTR format,
                           LPWSTR out, int size, LPCWSTR calendar);
int WINAPI GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out,
                          int size);
int WINAPI GetTimeFormatEx(LPCWSTR locale_name, DWORD flags, const SYSTEMTIME* time, LPCWSTR format,
                           LPWSTR out, int size);
int WINAPI GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out,
                          int size);
