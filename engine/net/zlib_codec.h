// Whole-buffer zlib helpers: the gzip decoder for HTTP bodies and the compressor/decompressor with
// zlib or gzip framing that scripts use. Output never grows past the engine's response limit.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/slice.h"

namespace tool {

// Decodes one gzip stream. Empty input gives empty output. Fails on input that is not gzip, on a
// damaged or cut stream and when the output would pass the response limit (`out` then holds what
// was decoded).
bool gunzip_buffer(bytes in, array<uint8_t>& out);

// Compresses (`compress`) or decompresses a whole buffer, with zlib framing when `zlib_framing` is
// set, else gzip framing. True exactly when the stream ended properly within the response limit.
bool zlib_transform(bool compress, bytes in, array<uint8_t>& out, bool zlib_framing);

}  // namespace tool
