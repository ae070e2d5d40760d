// Base64 with the standard alphabet, for data URLs, the clipboard and scripts.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/slice.h"

namespace tool {

// Four characters for every three bytes, '=' padding, a line feed between lines of 80 characters.
void base64_encode(bytes data, stream_o<char>& out);
// Every character outside the alphabet ('=', white space, line breaks, anything else) is skipped,
// and bits left over at the end are dropped: damaged input yields what can be read, never an
// error. Always answers true.
bool base64_decode(chars text, stream_o<uint8_t>& out);
// For data that must be whole (data URLs): white space is skipped and '=' padding is optional but
// ends the data; any other character outside the alphabet, or a lone trailing character, fails.
bool base64_decode_strict(chars text, stream_o<uint8_t>& out);

}  // namespace tool
