// The engine-wide cap on the size of one response's bytes: received bodies, decoded gzip and
// deflate output and everything unpacked from one ZIP archive stop there, so that a small hostile
// input (a "zip bomb") cannot make the engine allocate without bound. The host sets it in MiB.
#pragma once
#include <cstddef>
#include <cstdint>

namespace html {

constexpr uint32_t DEFAULT_MAX_RESPONSE_MIB = 128;

// Bytes allowed in one response.
size_t max_response_size();
// 0 restores the default.
void set_max_response_size_mib(uint32_t mib);
// For tests and callers that need a tighter cap than the engine's: bytes, 0 restores the default.
void set_max_response_size(size_t bytes);

}  // namespace html
