// Locale names and identifiers, and the user's and system's default locale.
//
// Names are BCP 47 tags as Windows writes them ("en-US", "zh-Hans-CN"); the empty name is the
// invariant locale. A name is known when ICU has data for it or maps it to a Windows identifier;
// identifiers come from ICU's table of Windows LCIDs. The default locale follows LC_ALL and LANG
// ("C" and "POSIX" give en-US) unless a driver or test sets it.
//
// LOCALE_NEUTRAL (0) is not accepted as an identifier: a name the layer does not know maps to 0,
// and the functions that take an LCID reject it, so callers see the failure.
#pragma once

#include "sys/wintypes.h"

inline constexpr int LOCALE_NAME_MAX_LENGTH = 85;
inline constexpr LCID LOCALE_NEUTRAL = 0x0000;
inline constexpr LCID LOCALE_INVARIANT = 0x007F;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_CUSTOM_UNSPECIFIED = 0x1000;
inline constexpr DWORD LOCALE_ALLOW_NEUTRAL_NAMES = 0x08000000;

#define LOCALE_NAME_INVARIANT u""
#define LOCALE_NAME_USER_DEFAULT nullptr

// Unknown names give 0 with ERROR_INVALID_PARAMETER. A neutral name ("en") gives its default
// specific locale's identifier unless LOCALE_ALLOW_NEUTRAL_NAMES is set. A known name without a
// Windows identifier gives LOCALE_CUSTOM_UNSPECIFIED.
LCID WINAPI LocaleNameToLCID(LPCWSTR name, DWORD flags);
// Writes the name with its terminator; returns its length with the terminator, or the length
// needed when `size` is 0. Unknown identifiers fail with ERROR_INVALID_PARAMETER, a short buffer
// with ERROR_INSUFFICIENT_BUFFER.
int WINAPI LCIDToLocaleName(LCID locale, LPWSTR name, int size, DWORD flags);

LCID WINAPI GetUserDefaultLCID();
LCID WINAPI GetSystemDefaultLCID();
int WINAPI GetUserDefaultLocaleName(LPWSTR name, int size);
int WINAPI GetSystemDefaultLocaleName(LPWSTR name, int size);

namespace sys {

// Sets the default locale of the user and the system (a known name); null or an unknown name
// returns to the environment's. Answers whether the name was taken.
bool set_default_locale(const char16_t* name);

namespace nls {

// The ICU locale id ("en_US", "" for invariant) of a locale name; null is the user default.
// False, with ERROR_INVALID_PARAMETER, for a name the layer does not know.
bool icu_id_of_name(const char16_t* name, char* id, size_t size);
// The same for an identifier, the default identifiers included.
bool icu_id_of_lcid(LCID lcid, char* id, size_t size);

inline constexpr size_t icu_id_size = 96;

// Either of the two, so one piece of code serves the name and the identifier forms of a call.
inline bool icu_id_of(const char16_t* name, char* id, size_t size) { return icu_id_of_name(name, id, size); }
inline bool icu_id_of(LCID lcid, char* id, size_t size) { return icu_id_of_lcid(lcid, id, size); }

// Copies `text` with its terminator into a caller's buffer by the Windows rules: with `size` 0 the
// length needed; ERROR_INSUFFICIENT_BUFFER (0) when it does not fit.
int copy_out(const char16_t* text, size_t length, LPWSTR buffer, int size);

}  // namespace nls
}  // namespace sys
