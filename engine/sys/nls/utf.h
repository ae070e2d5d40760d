// UTF-8 <-> UTF-16 for the layer itself (paths, debug text, the ANSI code page). Never touches the
// last error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sys {

struct utf_result {
  size_t length;  // units the whole input needs, even past `capacity`
  bool invalid;   // an ill-formed sequence was met
};

// Writes at most `capacity` units to `out` (null when capacity is 0). Each maximal ill-formed
// subpart (overlong forms, encoded surrogates, values past U+10FFFF, truncations) becomes one
// U+FFFD; with `stop_on_invalid` the conversion stops at the first instead.
utf_result utf8_to_utf16(const char* in, size_t size, char16_t* out, size_t capacity, bool stop_on_invalid);

// Lone surrogates become U+FFFD, or stop the conversion with `stop_on_invalid`.
utf_result utf16_to_utf8(const char16_t* in, size_t size, char* out, size_t capacity, bool stop_on_invalid);

// Whole-string forms, replacing what is ill-formed.
std::u16string to_utf16(std::string_view text);
std::string to_utf8(std::u16string_view text);

}  // namespace sys
