// Locale facts: separators, grouping, currency, date and time pictures, names of months and days,
// ISO language and country codes. Read from ICU's data; where Windows' own data differs for the
// locales the engine is checked against (en-US, de-DE, fr-FR, ja-JP), the Windows value is given.
#pragma once

#include "sys/nls/locale.h"
#include "sys/wintypes.h"

typedef DWORD LCTYPE;

inline constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;
inline constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;

inline constexpr LCTYPE LOCALE_SLIST = 0x0000000C;
inline constexpr LCTYPE LOCALE_SDECIMAL = 0x0000000E;
inline constexpr LCTYPE LOCALE_STHOUSAND = 0x0000000F;
inline constexpr LCTYPE LOCALE_SGROUPING = 0x00000010;
inline constexpr LCTYPE LOCALE_IDIGITS = 0x00000011;
inline constexpr LCTYPE LOCALE_ILZERO = 0x00000012;
inline constexpr LCTYPE LOCALE_SNATIVEDIGITS = 0x00000013;
inline constexpr LCTYPE LOCALE_SCURRENCY = 0x00000014;
inline constexpr LCTYPE LOCALE_SMONDECIMALSEP = 0x00000016;
inline constexpr LCTYPE LOCALE_SMONTHOUSANDSEP = 0x00000017;
inline constexpr LCTYPE LOCALE_SMONGROUPING = 0x00000018;
inline constexpr LCTYPE LOCALE_ICURRDIGITS = 0x00000019;
inline constexpr LCTYPE LOCALE_ICURRENCY = 0x0000001B;
inline constexpr LCTYPE LOCALE_INEGCURR = 0x0000001C;
inline constexpr LCTYPE LOCALE_SDATE = 0x0000001D;
inline constexpr LCTYPE LOCALE_STIME = 0x0000001E;
inline constexpr LCTYPE LOCALE_SSHORTDATE = 0x0000001F;
inline constexpr LCTYPE LOCALE_SLONGDATE = 0x00000020;
inline constexpr LCTYPE LOCALE_IDATE = 0x00000021;
inline constexpr LCTYPE LOCALE_ILDATE = 0x00000022;
inline constexpr LCTYPE LOCALE_ITIME = 0x00000023;
inline constexpr LCTYPE LOCALE_S1159 = 0x00000028;
inline constexpr LCTYPE LOCALE_S2359 = 0x00000029;
inline constexpr LCTYPE LOCALE_SDAYNAME1 = 0x0000002A;          // Monday; to SDAYNAME7 (Sunday), 0x30
inline constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x00000031;    // to 0x37
inline constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x00000038;        // to SMONTHNAME12, 0x43
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x00000044;  // to 0x4F
inline constexpr LCTYPE LOCALE_SPOSITIVESIGN = 0x00000050;
inline constexpr LCTYPE LOCALE_SNEGATIVESIGN = 0x00000051;
inline constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x00000059;
inline constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x0000005A;
inline constexpr LCTYPE LOCALE_SNAME = 0x0000005C;
inline constexpr LCTYPE LOCALE_SMONTHDAY = 0x00000078;
inline constexpr LCTYPE LOCALE_SSHORTTIME = 0x00000079;
inline constexpr LCTYPE LOCALE_STIMEFORMAT = 0x00001003;
inline constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x00001004;
inline constexpr LCTYPE LOCALE_ITIMEMARKPOSN = 0x00001005;
inline constexpr LCTYPE LOCALE_SYEARMONTH = 0x00001006;
inline constexpr LCTYPE LOCALE_IFIRSTDAYOFWEEK = 0x0000100C;
inline constexpr LCTYPE LOCALE_INEGNUMBER = 0x00001010;

// Returns the characters written with the terminator (with LOCALE_RETURN_NUMBER, a DWORD and the
// value 2), or the size needed when `size` is 0. Unknown locales and types fail with
// ERROR_INVALID_PARAMETER or ERROR_INVALID_FLAGS, short buffers with ERROR_INSUFFICIENT_BUFFER.
int WINAPI GetLocaleInfoEx(LPCWSTR locale_name, LCTYPE type, LPWSTR data, int size);
int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size);
