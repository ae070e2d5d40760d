#include "base/lzf.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/array.h"

namespace tool {
namespace {

constexpr unsigned k_hash_bits = 15;
constexpr size_t k_max_literals = 32;
constexpr size_t k_max_offset = 8191;
constexpr size_t k_max_match = 264;

inline uint32_t hash_slot(uint32_t v) { return ((((v >> 4) ^ v) >> 5) + 3 * v) & ((1u << k_hash_bits) - 1); }

}  // namespace

size_t compress_lzf_block(const void* in_data, size_t in_length, void* out_data, size_t out_capacity) {
  if (in_length == 0) return 0;
  array<const uint8_t*> table(1 << k_hash_bits);  // zeroed: no position seen yet
  if (table.length() == 0) return 0;
  const uint8_t** slots = table.head();

  const uint8_t* const in = static_cast<const uint8_t*>(in_data);
  const uint8_t* const in_end = in + in_length;
  uint8_t* op = static_cast<uint8_t*>(out_data);
  uint8_t* const out_end = op + out_capacity;
  const uint8_t* ip = in;
  size_t literals = 0;  // pending, ending at ip
  uint32_t v = in_length >= 2 ? uint32_t(in[0]) << 8 | in[1] : 0;

  while (ip < in_end) {
    if (in_end - ip > 2) {
      v = (v << 8) + ip[2];
      uint32_t slot = hash_slot(v);
      const uint8_t* ref = slots[slot];
      slots[slot] = ip;
      size_t off;
      if (ref > in && (off = size_t(ip - ref - 1)) <= k_max_offset && in_end - ip > 4 && ref[0] == ip[0] &&
          ref[1] == ip[1] && ref[2] == ip[2]) {
        size_t max_length = size_t(in_end - ip) - 2;
        if (max_length > k_max_match) max_length = k_max_match;
        size_t length = 3;
        while (length < max_length && ref[length] == ip[length]) ++length;

        if (size_t(out_end - op) <= literals + 4) return 0;
        if (literals) {
          *op++ = uint8_t(literals - 1);
          std::memcpy(op, ip - literals, literals);
          op += literals;
          literals = 0;
        }
        size_t n = length - 2;
        if (n < 7) {
          *op++ = uint8_t((n << 5) + (off >> 8));
        } else {
          *op++ = uint8_t((7 << 5) + (off >> 8));
          *op++ = uint8_t(n - 7);
        }
        *op++ = uint8_t(off);

        const uint8_t* end = ip + length;
        for (++ip; ip < end; ++ip) {
          v = (v << 8) + ip[2];
          slots[hash_slot(v)] = ip;
        }
        continue;
      }
    }
    ++ip;
    if (++literals == k_max_literals) {
      if (size_t(out_end - op) <= k_max_literals + 1) return 0;
      *op++ = uint8_t(k_max_literals - 1);
      std::memcpy(op, ip - k_max_literals, k_max_literals);
      op += k_max_literals;
      literals = 0;
    }
  }
  if (literals) {
    if (size_t(out_end - op) <= literals + 1) return 0;
    *op++ = uint8_t(literals - 1);
    std::memcpy(op, ip - literals, literals);
    op += literals;
  }
  return size_t(op - static_cast<uint8_t*>(out_data));
}

size_t lzf_decompress(const void* in_data, size_t in_length, void* out_data, size_t out_capacity) {
  const uint8_t* ip = static_cast<const uint8_t*>(in_data);
  const uint8_t* const in_end = ip + in_length;
  uint8_t* const out = static_cast<uint8_t*>(out_data);
  uint8_t* op = out;
  uint8_t* const out_end = out + out_capacity;

  while (ip < in_end && op < out_end) {
    size_t c = *ip++;
    if (c < 32) {
      size_t length = c + 1;
      if (length > size_t(in_end - ip)) {
        errno = EINVAL;
        return 0;
      }
      if (length > size_t(out_end - op)) {
        errno = E2BIG;
        return 0;
      }
      std::memcpy(op, ip, length);
      ip += length;
      op += length;
      continue;
    }
    size_t length = c >> 5;
    if (length == 7) {
      if (ip == in_end) {
        errno = EINVAL;
        return 0;
      }
      length += *ip++;
    }
    if (ip == in_end) {
      errno = EINVAL;
      return 0;
    }
    size_t back = ((c & 0x1F) << 8) + *ip++ + 1;
    length += 2;
    if (length > size_t(out_end - op)) {
      errno = E2BIG;
      return 0;
    }
    if (back > size_t(op - out)) {
      errno = EINVAL;
      return 0;
    }
    const uint8_t* ref = op - back;
    if (back >= length) {
      std::memcpy(op, ref, length);
    } else if (back == 1) {
      std::memset(op, *ref, length);
    } else {
      for (size_t i = 0; i < length; ++i) op[i] = ref[i];  // overlapping: each byte may be one just made
    }
    op += length;
  }
  return size_t(op - out);
}

}  // namespace tool
