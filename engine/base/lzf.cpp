#include "base/lzf.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace tool {
namespace {

constexpr unsigned k_hash_bits = 15;
constexpr size_t k_max_literals = 32;
constexpr size_t k_max_offset = 8191;
constexpr size_t k_max_match = 264;

inline uint32_t hash_slot(uint32_t v) { return ((((v >> 4) ^ v) >> 5) + 3 * v) & ((1u << k_hash_bits) - 1); }

// How far the bytes at ref go on matching those at ip, from 3 (already compared) up to max_length.
inline size_t match_length(const uint8_t* ref, const uint8_t* ip, size_t max_length) {
  size_t length = 3;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Eight bytes at a time; the first differing byte is the lowest differing one.
  for (; length + 8 <= max_length; length += 8) {
    uint64_t a, b;
    std::memcpy(&a, ref + length, 8);
    std::memcpy(&b, ip + length, 8);
    if (a != b) return length + (size_t(__builtin_ctzll(a ^ b)) >> 3);
  }
#endif
  while (length < max_length && ref[length] == ip[length]) ++length;
  return length;
}

// The positions seen, by hash slot. Inputs under 4 GB keep 32-bit offsets from the input's start,
// half the table of pointers, so more of it stays in the cache; larger inputs keep pointers. An
// empty slot reads as the input's first byte, which can never start a back reference (a match
// needs its reference after the first byte), so no test tells empty slots apart.
// The table's block is kept per thread between calls: a block this large would otherwise be
// mapped fresh from the system, page by page, on every call.
template <typename Slot>
struct position_table {
  static constexpr size_t count = size_t(1) << k_hash_bits;
  struct block {
    Slot* slots = nullptr;
    ~block() { std::free(slots); }
  };
  Slot* slots;
  const uint8_t* in;
  explicit position_table(const uint8_t* in) : in(in) {
    static thread_local block kept;
    if (!kept.slots) kept.slots = static_cast<Slot*>(std::malloc(count * sizeof(Slot)));
    slots = kept.slots;
    if (!slots) return;
    if constexpr (std::is_pointer_v<Slot>)
      for (size_t i = 0; i < count; ++i) slots[i] = in;
    else
      std::memset(static_cast<void*>(slots), 0, count * sizeof(Slot));
  }
  bool ok() const { return slots != nullptr; }
  // The position recorded in the slot (the input's start when none), replaced by p.
  const uint8_t* swap(uint32_t slot, const uint8_t* p) {
    Slot& s = slots[slot];
    const uint8_t* old;
    if constexpr (std::is_pointer_v<Slot>) {
      old = s;
      s = p;
    } else {
      old = in + s;
      s = Slot(p - in);
    }
    return old;
  }
  void put(uint32_t slot, const uint8_t* p) {
    if constexpr (std::is_pointer_v<Slot>)
      slots[slot] = p;
    else
      slots[slot] = Slot(p - in);
  }
};

// The hash of the three bytes at p, read as one load of the byte before and those three, so that
// neighbouring positions hash independently of each other.
inline uint32_t slot_at(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p - 1, 4);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  w = __builtin_bswap32(w);
#endif
  return hash_slot(w);  // the byte before lands in the top bits, which the slot ignores
}

template <typename Slot>
size_t compress(const uint8_t* const in, size_t in_length, uint8_t* op, size_t out_capacity) {
  position_table<Slot> table(in);
  if (!table.ok()) return 0;

  const uint8_t* const in_end = in + in_length;
  uint8_t* const out_start = op;
  uint8_t* const out_end = op + out_capacity;
  const uint8_t* ip = in;
  size_t literals = 0;  // pending, ending at ip

  auto add_literal = [&]() {
    ++ip;
    if (++literals < k_max_literals) return true;
    if (size_t(out_end - op) <= k_max_literals + 1) return false;
    *op++ = uint8_t(k_max_literals - 1);
    std::memcpy(op, ip - k_max_literals, k_max_literals);
    op += k_max_literals;
    literals = 0;
    return true;
  };

  // Positions with three bytes ahead are hashed and may start a match; the last two never do.
  if (in_length > 2) {
    const uint8_t* const hashed_end = in_end - 2;
    uint32_t v = uint32_t(in[0]) << 8 | in[1];
    while (ip < hashed_end) {
      v = (v << 8) + ip[2];
      const uint8_t* ref = table.swap(hash_slot(v), ip);
      size_t off;
      if (ref > in && (off = size_t(ip - ref - 1)) <= k_max_offset && in_end - ip > 4 && ref[0] == ip[0] &&
          ref[1] == ip[1] && ref[2] == ip[2]) {
        size_t max_length = size_t(in_end - ip) - 2;
        if (max_length > k_max_match) max_length = k_max_match;
        size_t length = match_length(ref, ip, max_length);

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

        // Every position inside the match is recorded too. Five of them hash from one load of the
        // eight bytes before and after while those lie inside the input.
        const uint8_t* end = ip + length;
        for (++ip; ip + 5 <= end && ip + 7 <= in_end; ip += 5) {
          uint64_t w;
          std::memcpy(&w, ip - 1, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
          w = __builtin_bswap64(w);
#endif
          // the byte at p - 1 lands in bits the slot ignores, as in slot_at
          table.put(hash_slot(uint32_t(w >> 32)), ip);
          table.put(hash_slot(uint32_t(w >> 24)), ip + 1);
          table.put(hash_slot(uint32_t(w >> 16)), ip + 2);
          table.put(hash_slot(uint32_t(w >> 8)), ip + 3);
          table.put(hash_slot(uint32_t(w)), ip + 4);
        }
        for (; ip < end; ++ip) table.put(slot_at(ip), ip);
        v = uint32_t(ip[0]) << 8 | ip[1];
      } else if (!add_literal()) {
        return 0;
      }
    }
  }
  while (ip < in_end)
    if (!add_literal()) return 0;
  if (literals) {
    if (size_t(out_end - op) <= literals + 1) return 0;
    *op++ = uint8_t(literals - 1);
    std::memcpy(op, ip - literals, literals);
    op += literals;
  }
  return size_t(op - out_start);
}

}  // namespace

size_t compress_lzf_block(const void* in_data, size_t in_length, void* out_data, size_t out_capacity) {
  if (in_length == 0) return 0;
  const auto* in = static_cast<const uint8_t*>(in_data);
  auto* out = static_cast<uint8_t*>(out_data);
  if (in_length < 0xFFFFFFF0u) return compress<uint32_t>(in, in_length, out, out_capacity);
  return compress<const uint8_t*>(in, in_length, out, out_capacity);
}

size_t lzf_decompress(const void* in_data, size_t in_length, void* out_data, size_t out_capacity) {
  const uint8_t* ip = static_cast<const uint8_t*>(in_data);
  const uint8_t* const in_end = ip + in_length;
  uint8_t* const out = static_cast<uint8_t*>(out_data);
  uint8_t* op = out;
  uint8_t* const out_end = out + out_capacity;

  while (ip < in_end) {  // input left over once the output is full is E2BIG, as in liblzf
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
