// LZF blocks (liblzf's format): literal runs and back references, no header, no checksum.
#pragma once
#include <cstddef>

namespace tool {

// The compressed length, or 0 when the output does not fit (the output must reach at least one
// byte beyond the last one written) or the input is empty.
size_t compress_lzf_block(const void* in, size_t in_length, void* out, size_t out_capacity);

// The decompressed length, or 0 with errno set: E2BIG when the output is too small, EINVAL when the
// block is corrupt. Input left once the output is full (or an output of no bytes) is E2BIG too.
size_t lzf_decompress(const void* in, size_t in_length, void* out, size_t out_capacity);

}  // namespace tool
