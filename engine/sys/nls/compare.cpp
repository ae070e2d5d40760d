/*
 * Compares two strings in a locale's collation order. The exported calls turn a locale name or
 * identifier into an ICU id and meet in compare, which checks text and flags, fetches a collator,
 * folds the text if asked and maps ICU's result to a CSTR_ value. The A form first widens its text
 * to UTF-16 and goes through the W form. Failures give 0 with the last error set.
 */
#include "sys/nls/compare.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "sys/kernel/error.h"
#include "sys/nls/utf.h"

namespace {

constexpr DWORD k_known_flags = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS |
                                SORT_DIGITSASNUMBERS | LINGUISTIC_IGNORECASE | LINGUISTIC_IGNOREDIACRITIC |
                                SORT_STRINGSORT | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH |
                                NORM_LINGUISTIC_CASING;
// The flags that change the collator (the folds are done on the text).
constexpr DWORD k_collator_flags = NORM_IGNORECASE | LINGUISTIC_IGNORECASE | NORM_IGNORENONSPACE |
                                   LINGUISTIC_IGNOREDIACRITIC | NORM_IGNORESYMBOLS | SORT_DIGITSASNUMBERS;

// A collator set up for the flags. Collators are not shared between threads: each thread keeps
// its own, made once per locale and flag set.
icu::Collator* collator_for(const char* icu_id, DWORD flags) {
  // Entries are not removed while the thread runs, so the raw pointers handed out stay valid for
  // its lifetime; they must not be passed to another thread.
  thread_local std::map<std::pair<std::string, DWORD>, std::unique_ptr<icu::Collator>> cache;
  // Masking lets flag sets that need the same collator share an entry: NORM_IGNOREWIDTH alone
  // masks to 0 and finds the one made for no flags.
  auto key = std::make_pair(std::string(icu_id), flags & k_collator_flags);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale loc = *icu_id ? icu::Locale(icu_id) : icu::Locale::getRoot();
  std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(loc, status));
  if (U_FAILURE(status) || !c) return nullptr;
  bool ignore_case = flags & (NORM_IGNORECASE | LINGUISTIC_IGNORECASE);
  bool ignore_accents = flags & (NORM_IGNORENONSPACE | LINGUISTIC_IGNOREDIACRITIC);
  if (ignore_accents) {
    // Primary strength compares base letters and drops accents and case together; the case level
    // then brings case back. With accents alone ignored, "é" equals "e" but "E" does not.
    c->setStrength(icu::Collator::PRIMARY);
    // Case still counts unless it is ignored too.
    if (!ignore_case) c->setAttribute(UCOL_CASE_LEVEL, UCOL_ON, status);
  } else if (ignore_case) {
    c->setStrength(icu::Collator::SECONDARY);
  } else if (!(flags & NORM_IGNORESYMBOLS)) {
    // Texts that differ only in code points no level tells apart are still unequal.
    c->setStrength(icu::Collator::IDENTICAL);
  }
  // Shifted handling takes spaces and punctuation out of the first three levels. A stronger
  // strength would count them again, which is why identical strength is not set above with this
  // flag.
  if (flags & NORM_IGNORESYMBOLS) c->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, status);
  if (flags & SORT_DIGITSASNUMBERS) c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
  // ICU's setters do nothing once status holds a failure, so one check covers them. A collator
  // that failed is not cached, and the next call tries again.
  if (U_FAILURE(status)) return nullptr;
  return (cache[key] = std::move(c)).get();
}

// Full-width forms to their ordinary forms and katakana to hiragana, as the flags ask.
std::u16string fold(const char16_t* s, size_t n, DWORD flags) {
  std::u16string out(s, n);
  if (flags & NORM_IGNOREWIDTH) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_SUCCESS(status)) {
      // The false argument makes a read-only alias of the buffer, not a copy, so out must stay
      // unchanged until normalize returns. If ICU fails, the text goes on without the width fold.
      icu::UnicodeString folded =
          nfkc->normalize(icu::UnicodeString(false, out.data(), int32_t(out.size())), status);
      if (U_SUCCESS(status)) out.assign(folded.getBuffer(), size_t(folded.length()));
    }
  }
  // This comes after the width fold so that half-width katakana is caught too: U+FF76 becomes
  // U+30AB there, and less 0x60 that is hiragana U+304B.
  if (flags & NORM_IGNOREKANATYPE)
    for (char16_t& c : out)
      if (c >= 0x30A1 && c <= 0x30F6) c = char16_t(c - 0x60);
  return out;
}

int compare(const char* icu_id, DWORD flags, LPCWSTR string1, int length1, LPCWSTR string2, int length2) {
  if (!string1 || !string2 || length1 < -1 || length2 < -1) return fail_with_error(ERROR_INVALID_PARAMETER);
  if (flags & ~k_known_flags) return fail_with_error(ERROR_INVALID_FLAGS);
  size_t n1 = length1 == -1 ? std::char_traits<char16_t>::length(string1) : size_t(length1);
  size_t n2 = length2 == -1 ? std::char_traits<char16_t>::length(string2) : size_t(length2);
  if (n1 > size_t(INT32_MAX) || n2 > size_t(INT32_MAX)) return fail_with_error(ERROR_INVALID_PARAMETER);
  icu::Collator* c = collator_for(icu_id, flags);
  if (!c) return fail_with_error(ERROR_INVALID_PARAMETER);
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r;
  if (flags & (NORM_IGNOREWIDTH | NORM_IGNOREKANATYPE)) {
    std::u16string a = fold(string1, n1, flags), b = fold(string2, n2, flags);
    r = c->compare(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), status);
  } else {
    r = c->compare(string1, int32_t(n1), string2, int32_t(n2), status);
  }
  if (U_FAILURE(status)) return fail_with_error(ERROR_INVALID_PARAMETER);
  // ICU's -1, 0 and 1 become 1, 2 and 3, which keeps 0 free to mean failure.
  return r == UCOL_LESS ? CSTR_LESS_THAN : r == UCOL_EQUAL ? CSTR_EQUAL : CSTR_GREATER_THAN;
}

}  // namespace

int WINAPI CompareStringEx(LPCWSTR locale_name, DWORD flags, LPCWSTR string1, int length1, LPCWSTR string2,
                           int length2, void* version, void* reserved, LONG_PTR handle) {
  if (version || reserved || handle) return fail_with_error(ERROR_INVALID_PARAMETER);
  char id[sys::nls::icu_id_size];
  if (!sys::nls::icu_id_of_name(locale_name, id, sizeof id)) return 0;
  return compare(id, flags, string1, length1, string2, length2);
}

int WINAPI CompareStringW(LCID locale, DWORD flags, LPCWSTR string1, int length1, LPCWSTR string2, int length2) {
  char id[sys::nls::icu_id_size];
  if (!sys::nls::icu_id_of_lcid(locale, id, sizeof id)) return 0;
  return compare(id, flags, string1, length1, string2, length2);
}

int WINAPI CompareStringA(LCID locale, DWORD flags, LPCSTR string1, int length1, LPCSTR string2, int length2) {
  // Checked before the conversion, because strlen cannot take null and a length below -1 would
  // become a huge size_t.
  if (!string1 || !string2 || length1 < -1 || length2 < -1) return fail_with_error(ERROR_INVALID_PARAMETER);
  std::u16string a =
      sys::to_utf16({string1, length1 == -1 ? std::strlen(string1) : static_cast<size_t>(length1)});
  std::u16string b =
      sys::to_utf16({string2, length2 == -1 ? std::strlen(string2) : static_cast<size_t>(length2)});
  // The converted sizes are passed because they can differ from the byte counts: "é" is two bytes
  // in UTF-8 but one UTF-16 unit.
  return CompareStringW(locale, flags, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                        static_cast<int>(b.size()));
}
