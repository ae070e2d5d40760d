#include "sys/nls/compare.h"

#include <cstring>
#include <string>

#include "sys/kernel/error.h"
#include "sys/nls/utf.h"

namespace {

constexpr DWORD k_known_flags = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | SORT_DIGITSASNUMBERS |
                                LINGUISTIC_IGNORECASE | LINGUISTIC_IGNOREDIACRITIC | SORT_STRINGSORT |
                                NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH | NORM_LINGUISTIC_CASING;

char32_t fold(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // Latin-1 capitals, not U+00D7
  if (c == 0x178) return 0xFF;                                  // Ÿ, the one Latin-1 capital outside it
  return c;
}

// The code point at `i`, advancing past it; a lone surrogate stands for itself.
char32_t next_code_point(const char16_t* s, size_t n, size_t& i) {
  char32_t c = s[i++];
  if (c >= 0xD800 && c <= 0xDBFF && i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
    c = 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
  return c;
}

int compare(const char16_t* a, size_t na, const char16_t* b, size_t nb, bool ignore_case) {
  size_t i = 0, j = 0;
  while (i < na && j < nb) {
    char32_t x = next_code_point(a, na, i);
    char32_t y = next_code_point(b, nb, j);
    if (ignore_case) {
      x = fold(x);
      y = fold(y);
    }
    if (x != y) return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  }
  if (i < na) return CSTR_GREATER_THAN;
  if (j < nb) return CSTR_LESS_THAN;
  return CSTR_EQUAL;
}

int fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

int WINAPI CompareStringW(LCID, DWORD flags, LPCWSTR string1, int length1, LPCWSTR string2, int length2) {
  if (!string1 || !string2 || length1 < -1 || length2 < -1) return fail(ERROR_INVALID_PARAMETER);
  if (flags & ~k_known_flags) return fail(ERROR_INVALID_FLAGS);
  size_t n1 = length1 == -1 ? std::char_traits<char16_t>::length(string1) : static_cast<size_t>(length1);
  size_t n2 = length2 == -1 ? std::char_traits<char16_t>::length(string2) : static_cast<size_t>(length2);
  return compare(string1, n1, string2, n2, (flags & (NORM_IGNORECASE | LINGUISTIC_IGNORECASE)) != 0);
}

int WINAPI CompareStringA(LCID locale, DWORD flags, LPCSTR string1, int length1, LPCSTR string2, int length2) {
  if (!string1 || !string2 || length1 < -1 || length2 < -1) return fail(ERROR_INVALID_PARAMETER);
  std::u16string a = sys::to_utf16({string1, length1 == -1 ? std::strlen(string1) : static_cast<size_t>(length1)});
  std::u16string b = sys::to_utf16({string2, length2 == -1 ? std::strlen(string2) : static_cast<size_t>(length2)});
  return CompareStringW(locale, flags, a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()));
}
