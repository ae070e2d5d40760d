// The MD5 message digest (RFC 1321).
#pragma once
#include <cstdint>
#include "base/slice.h"
#include "base/string.h"

namespace tool {

// Writes the 16-byte digest of the bytes and returns `digest`.
uint8_t* md5_digest(bytes data, uint8_t* digest);

// 32 lower-case hexadecimal digits, high then low half of each byte.
string digest_to_hex(const uint8_t* digest);

}  // namespace tool
