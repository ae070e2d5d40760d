/*
 * Resolves charset names to Windows code pages and decodes bytes into UTF-16 text. The decoder
 * looks the name up first, in a sorted generated table, so an unknown charset fails before the
 * output is touched. UTF-8 and both UTF-16 byte orders are decoded without the system converter,
 * which handles the remaining code pages.
 */
#include "base/charset.h"
#include <algorithm>
#include <string_view>
#include "base/string.h"
#include "base/utf.h"
#include "sys/windows.h"

namespace tool {
namespace {

struct charset_entry {
  const char* name;
  UINT code_page;
};

// Sorted by name by the generator, for binary search.
constexpr charset_entry k_charsets[] = {
#include "base/charset_table.inc"
};

constexpr size_t k_longest_charset_name = 33;

}  // namespace

UINT charset_code_page(chars name) {
  // Bounds the copy into the stack buffer below, so this test has to stay ahead of the loop.
  if (name.length < 3 || name.length > k_longest_charset_name) return 0;
  char lower[k_longest_charset_name];
  for (size_t i = 0; i < name.length; ++i) {
    char c = name[i];
    lower[i] = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
  }
  std::string_view key(lower, name.length);
  auto it = std::lower_bound(
      std::begin(k_charsets), std::end(k_charsets), key,
      [](const charset_entry& e, std::string_view k) { return std::string_view(e.name) < k; });
  // The search gives the first name not less than the key, so equality still has to be tested.
  return it != std::end(k_charsets) && it->name == key ? it->code_page : 0;
}

template <>
bool ustring::from_charset(tool::bytes data, tool::chars charset, ustring& out) {
  // 0 doubles as "unknown", so a name whose code page is 0, such as "system", is refused here too.
  UINT code_page = charset_code_page(charset);
  if (code_page == 0) return false;
  out.clear();
  if (data.empty()) return true;
  if (code_page == CP_UTF8) {
    out = u8::to_ustring(tool::chars(reinterpret_cast<const char*>(data.start), data.length));
    return true;
  }
  if (code_page == 1200 || code_page == 1201) {
    // An odd last byte is dropped from little-endian text and taken as a high byte in big-endian.
    size_t units = code_page == 1200 ? data.length / 2 : (data.length + 1) / 2;
    // Three bytes 00 41 42 make two big-endian units, 0x0041 and 0x4200, but one little-endian
    // unit, 0x4100.
    if (!out.set_length(units, false)) return false;
    for (size_t i = 0; i < units; ++i) {
      uint8_t first = data[2 * i], second = 2 * i + 1 < data.length ? data[2 * i + 1] : 0;
      out.buffer()[i] = code_page == 1200 ? char16_t(first | (second << 8)) : char16_t((first << 8) | second);
    }
    return true;
  }
  if (data.length > 0x7FFFFFFF) return false;
  auto source = reinterpret_cast<LPCSTR>(data.start);
  // The first call just measures; the second must then write exactly that many units, or the
  // output is cleared.
  int length = MultiByteToWideChar(code_page, 0, source, int(data.length), nullptr, 0);
  if (length <= 0 || !out.set_length(size_t(length), false)) return false;
  if (MultiByteToWideChar(code_page, 0, source, int(data.length), out.buffer(), length) != length) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace tool
