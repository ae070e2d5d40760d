/*
 * Answers extension lookups by a linear scan over a constant table; the file name overloads cut
 * out the extension and end in that same lookup, the wide one by way of UTF-8.
 */
#include <string_view>
#include "base/mime.h"
#include "base/utf.h"

namespace tool {
namespace {

struct mime_entry {
  std::string_view extension;
  const char* type;
};

// Searched in order; the first match wins.
constexpr mime_entry k_mime_types[] = {
#include "base/mime_type_table.inc"
};

}  // namespace

chars mime_type_of_extension(chars extension) {
  std::string_view key(extension.start, extension.length);
  for (const mime_entry& e : k_mime_types)
    if (key == e.extension) return chars(e.type);
  return chars();
}

string mime_type_of(chars file_name) {
  int dot = file_name.last_index_of('.');
  if (dot < 0) return string();
  // Directory separators play no part in the cut: "a.b/c" looks up "b/c".
  return string(mime_type_of_extension(file_name.sub(size_t(dot) + 1)));
}

string mime_type_of(wchars file_name) { return mime_type_of(u8::from_utf16(file_name)()); }

}  // namespace tool
