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

}  // namespace tool
