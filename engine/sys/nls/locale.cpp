/*
 * Translates between locale names, Windows identifiers and ICU ids, with the ICU id as the common
 * form. parse_tag and icu_id_of_lcid lead into it, tag_of and lcid_of_id lead out, and copy_out
 * hands text to the caller's buffer. One process-wide default, shared by user and system, is read
 * from the environment on first use and can be replaced by set_default_locale; a mutex guards it,
 * and readers get a copy.
 */
#include "sys/nls/locale.h"

#include <unicode/locid.h>
#include <unicode/uloc.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "sys/kernel/error.h"
#include "sys/nls/utf.h"

namespace {

std::mutex g_default_mutex;
std::string g_default_id;  // set by set_default_locale; empty: from the environment
// Kept apart from the id so that the environment is read once: later changes to LC_ALL or LANG are
// not seen until set_default_locale falls back to the environment.
bool g_default_set = false;

// ICU ids of every locale ICU has data for.
const std::set<std::string>& available_ids() {
  // Built on first use, thread-safe by the language's rule for local statics, and constant
  // afterwards, so lookups need no lock.
  static const std::set<std::string> ids = [] {
    std::set<std::string> s;
    int32_t n = uloc_countAvailable();
    for (int32_t i = 0; i < n; ++i) s.insert(uloc_getAvailable(i));
    return s;
  }();
  return ids;
}

bool is_tag_char(char16_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// ICU's id of a BCP 47 tag, or false when the tag is malformed or has no data.
bool parse_tag(std::u16string_view name, std::string& id) {
  if (name.empty()) {
    id.clear();
    return true;
  }
  if (name.size() >= size_t(LOCALE_NAME_MAX_LENGTH)) return false;
  std::string tag;
  for (char16_t c : name) {
    // This leaves ASCII alone, so the narrowing cast below loses nothing.
    if (!is_tag_char(c)) return false;
    tag += c == '_' ? '-' : char(c);
  }
  char buf[sys::nls::icu_id_size];
  int32_t parsed = 0;
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = uloc_forLanguageTag(tag.c_str(), buf, sizeof buf, &parsed, &status);
  // ICU may stop at a bad subtag and still report success, so the parsed length must cover the
  // whole tag. The missing-terminator warning does not count as a failure for U_FAILURE and needs
  // its own test.
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || parsed != int32_t(tag.size()) || n <= 0)
    return false;
  id.assign(buf, size_t(n));
  if (id.find('@') != std::string::npos) return false;  // extensions: not a Windows name
  if (available_ids().count(id)) return true;
  // ICU's identifier lookup falls back to the language ("de_XX" gives de's): only an exact mapping
  // makes a name known.
  uint32_t lcid = uloc_getLCID(id.c_str());
  if (!lcid) return false;
  char back[sys::nls::icu_id_size];
  status = U_ZERO_ERROR;
  int32_t m = uloc_getLocaleForLCID(lcid, back, sizeof back, &status);
  return U_SUCCESS(status) && m > 0 && id == std::string(back, size_t(m));
}

// The tag Windows writes for an ICU id: "en_US" gives "en-US".
std::u16string tag_of(const std::string& id) {
  // ICU would write the empty id as "und", while the invariant locale's name is empty.
  if (id.empty()) return std::u16string();
  char buf[sys::nls::icu_id_size];
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = uloc_toLanguageTag(id.c_str(), buf, sizeof buf, true, &status);
  if (U_FAILURE(status) || n <= 0) return sys::to_utf16(id);
  return sys::to_utf16(std::string_view(buf, size_t(n)));
}

// The id of a locale like "de_DE.UTF-8@euro" from the environment; en_US for C and POSIX.
std::string environment_id() {
  const char* vars[] = {"LC_ALL", "LANG"};
  for (const char* v : vars) {
    const char* value = std::getenv(v);
    if (!value || !*value) continue;
    std::string s(value);
    s = s.substr(0, s.find_first_of(".@"));
    // break, not continue: LC_ALL=C settles the matter even if LANG names a locale. An unset,
    // empty or unknown value lets the next variable decide.
    if (s == "C" || s == "POSIX") break;
    std::string id;
    if (parse_tag(sys::to_utf16(s), id) && !id.empty()) return id;
  }
  return "en_US";
}

std::string default_id() {
  std::lock_guard<std::mutex> lock(g_default_mutex);
  if (!g_default_set) {
    g_default_id = environment_id();
    g_default_set = true;
  }
  return g_default_id;
}

bool copy_id(const std::string& id, char* out, size_t size) {
  if (id.size() + 1 > size) return false;
  std::memcpy(out, id.c_str(), id.size() + 1);
  return true;
}

// The specific locale a neutral id stands for: "en" gives "en_US".
std::string specific_of(const std::string& id) {
  char buf[sys::nls::icu_id_size];
  UErrorCode status = U_ZERO_ERROR;
  uloc_addLikelySubtags(id.c_str(), buf, sizeof buf, &status);
  if (U_FAILURE(status)) return id;
  icu::Locale likely(buf);
  // Likely subtags turn "en" into "en_Latn_US"; leaving out the script gives "en_US". If ICU has
  // no identifier for the short form, the full one is kept.
  std::string lang_region = std::string(likely.getLanguage()) + "_" + likely.getCountry();
  if (uloc_getLCID(lang_region.c_str())) return lang_region;
  return buf;
}

LCID lcid_of_id(const std::string& id) {
  if (id.empty()) return LOCALE_INVARIANT;
  uint32_t lcid = uloc_getLCID(id.c_str());
  // ICU's 0 means no identifier; it is replaced so that a known name is not mistaken for the
  // failure value.
  return lcid ? lcid : LOCALE_CUSTOM_UNSPECIFIED;
}

}  // namespace

namespace sys {

bool set_default_locale(const char16_t* name) {
  std::string id;
  // The empty name parses, but the invariant locale is not taken as a default. The name is parsed
  // before the lock is held.
  bool known = name && parse_tag(name, id) && !id.empty();
  std::lock_guard<std::mutex> lock(g_default_mutex);
  g_default_id = known ? id : environment_id();
  g_default_set = true;
  return known;
}

namespace nls {

bool icu_id_of_name(const char16_t* name, char* out, size_t size) {
  std::string id;
  if (!name)
    id = default_id();
  else if (!parse_tag(name, id)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return copy_id(id, out, size);
}

bool icu_id_of_lcid(LCID lcid, char* out, size_t size) {
  if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT) return copy_id(default_id(), out, size);
  if (lcid == LOCALE_INVARIANT) return copy_id("", out, size);
  char buf[icu_id_size];
  UErrorCode status = U_ZERO_ERROR;
  // Both values skip the lookup and are refused through n = 0. LOCALE_CUSTOM_UNSPECIFIED can stand
  // for many names, so it has no way back to one.
  int32_t n = lcid == LOCALE_NEUTRAL || lcid == LOCALE_CUSTOM_UNSPECIFIED
                  ? 0
                  : uloc_getLocaleForLCID(lcid, buf, sizeof buf, &status);
  if (U_FAILURE(status) || n <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return copy_id(std::string(buf, size_t(n)), out, size);
}

int copy_out(const char16_t* text, size_t length, LPWSTR buffer, int size) {
  if (size < 0 || (size > 0 && !buffer)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // "en-US" needs 6, and an empty text, such as the invariant locale's name, still needs 1 for its
  // terminator.
  int needed = int(length + 1);
  if (size == 0) return needed;
  if (needed > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text, length * sizeof(char16_t));
  buffer[length] = 0;
  return needed;
}

}  // namespace nls
}  // namespace sys

LCID WINAPI LocaleNameToLCID(LPCWSTR name, DWORD flags) {
  if (flags & ~LOCALE_ALLOW_NEUTRAL_NAMES) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  std::string id;
  if (!name)
    id = default_id();
  else if (!parse_tag(name, id)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // An id without a country is neutral; the invariant one has none either and is excluded. "en"
  // becomes en_US and gives 0x0409, or stays en and gives 0x0009 with the flag.
  if (!id.empty() && !(flags & LOCALE_ALLOW_NEUTRAL_NAMES) && icu::Locale(id.c_str()).getCountry()[0] == 0)
    id = specific_of(id);
  return lcid_of_id(id);
}

int WINAPI LCIDToLocaleName(LCID locale, LPWSTR name, int size, DWORD flags) {
  if (flags & ~LOCALE_ALLOW_NEUTRAL_NAMES) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  char id[sys::nls::icu_id_size];
  if (!sys::nls::icu_id_of_lcid(locale, id, sizeof id)) return 0;
  std::u16string tag = tag_of(id);
  return sys::nls::copy_out(tag.c_str(), tag.size(), name, size);
}

LCID WINAPI GetUserDefaultLCID() { return lcid_of_id(default_id()); }
LCID WINAPI GetSystemDefaultLCID() { return lcid_of_id(default_id()); }

int WINAPI GetUserDefaultLocaleName(LPWSTR name, int size) {
  std::u16string tag = tag_of(default_id());
  return sys::nls::copy_out(tag.c_str(), tag.size(), name, size);
}

int WINAPI GetSystemDefaultLocaleName(LPWSTR name, int size) { return GetUserDefaultLocaleName(name, size); }
