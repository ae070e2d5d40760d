#include "base/lzf.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tool {
namespace {

constexpr unsigned k_hash_bits = 15;
constexpr size_t k_max_literals = 32;
constexpr size_t k_max_offset = 8191;
constexpr size_t k_max_match = 264;
// Where a match may run to at least this length, its bytes are compared by word and by vector, and
// the short-match paths of compress read whole words: all such loads stay inside the input.
constexpr size_t k_wide_room = 3 + 8 + 16;
// Added to the positions the table records (see compress).
constexpr size_t k_bias = 0x10000;

inline uint32_t hash_slot(uint32_t v) { return ((((v >> 4) ^ v) >> 5) + 3 * v) & ((1u << k_hash_bits) - 1); }

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// How far the bytes at ref go on matching those at ip, from 3 (already compared) up to max_length.
// Eight bytes at a time, the first differing byte being the lowest differing one; where the first
// eight match, sixteen in one comparison.
inline size_t match_length(const uint8_t* ref, const uint8_t* ip, size_t max_length) {
  size_t length = 3;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#if defined(__SSE2__)
  if (max_length >= k_wide_room) {
    uint64_t d = load64(ref + 3) ^ load64(ip + 3);
    if (d) return 3 + (size_t(__builtin_ctzll(d)) >> 3);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ref + 11));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ip + 11));
    unsigned differ = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))) ^ 0xFFFFu;
    if (differ) return 11 + size_t(__builtin_ctz(differ));
    length = 3 + 8 + 16;
  }
#endif
  for (; length + 8 <= max_length; length += 8) {
    uint64_t d = load64(ref + length) ^ load64(ip + length);
    if (d) return length + (size_t(__builtin_ctzll(d)) >> 3);
  }
#endif
  while (length < max_length && ref[length] == ip[length]) ++length;
  return length;
}

// Whether the three bytes at a and b are the same; four may be read at each.
inline bool same3(const uint8_t* a, const uint8_t* b) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return ((load32(a) ^ load32(b)) & 0x00FFFFFFu) == 0;
#else
  return ((load32(a) ^ load32(b)) & 0xFFFFFF00u) == 0;
#endif
}

// The three bytes at p as the hash reads them: the first one highest. The bits above the low 24
// may hold anything; the slot ignores them.
inline uint32_t key_at(const uint8_t* p) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return __builtin_bswap32(load32(p)) >> 8;
#else
  return load32(p) >> 8;
#endif
}

// The eight bytes after p, the first one highest: shifted right by 40, 32 and 24 they hold the keys
// of p + 1, p + 2 and p + 3 in their low 24 bits. Reads eight bytes at p + 1.
inline uint64_t keys_after(const uint8_t* p) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return __builtin_bswap64(load64(p + 1));
#else
  return load64(p + 1);
#endif
}

// The same key read from the four bytes ending at the key's last byte, for where no byte may be
// read after it.
inline uint32_t key_ending_at(const uint8_t* last) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return __builtin_bswap32(load32(last - 3));
#else
  return load32(last - 3);
#endif
}

// The positions seen, by hash slot, as offsets from the input's start. An empty slot reads as the
// input's first byte, which can never start a back reference (a match needs its reference after
// the first byte), so no test tells empty slots apart. Inputs of 4 GB and more keep 64-bit offsets.
// One slot more than the hash reaches takes the stores that must land nowhere.
// The table's block is kept per thread between calls: a block this large would otherwise be
// mapped fresh from the system, page by page, on every call.
constexpr size_t k_slots = size_t(1) << k_hash_bits;

template <typename Slot>
Slot* position_table() {
  constexpr size_t bytes = (k_slots + 1) * sizeof(Slot);
  struct block {
    Slot* slots = nullptr;
    ~block() { std::free(slots); }
  };
  static thread_local block kept;
  if (!kept.slots) kept.slots = static_cast<Slot*>(std::malloc(bytes));
  if (kept.slots) std::memset(static_cast<void*>(kept.slots), 0, bytes);
  return kept.slots;
}

#if defined(__SSE2__)
// The slots of the eight positions from p on, side by side; reads sixteen bytes at p. Only the low
// 15 bits of the hash count, and those depend on no more than the key's bytes taken as 16-bit pairs:
// high (first and second byte), low (second and third) and the third byte's top three bits. Lanes
// from `left` on (which may be below 0) get the spare slot.
inline __m128i slots_of_eight(const uint8_t* p, ptrdiff_t left) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i x1 = _mm_srli_si128(x, 1), x2 = _mm_srli_si128(x, 2);
  const __m128i high = _mm_unpacklo_epi8(x1, x), low = _mm_unpacklo_epi8(x2, x1);
  __m128i h = _mm_xor_si128(_mm_srli_epi16(high, 1), _mm_slli_epi16(high, 3));
  h = _mm_xor_si128(h, _mm_srli_epi16(_mm_slli_epi16(low, 8), 13));
  h = _mm_add_epi16(h, _mm_add_epi16(low, _mm_add_epi16(low, low)));
  h = _mm_and_si128(h, _mm_set1_epi16((1 << k_hash_bits) - 1));
  const __m128i inside = _mm_cmplt_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), _mm_set1_epi16(short(left)));
  return _mm_or_si128(_mm_and_si128(inside, h), _mm_andnot_si128(inside, _mm_set1_epi16(short(k_slots))));
}
#endif

// Enters the positions pos, pos + 1, ... of the bytes from p up to end into the table, in order, so
// that of two positions with one slot the later one stays. While the bytes can be read, positions go
// in blocks of eight, the last one whole too: those beyond end go to the spare slot.
template <typename Slot>
inline void record(Slot* table, const uint8_t* p, const uint8_t* end, const uint8_t* in_end, Slot pos) {
#if defined(__SSE2__)
  for (; p + 16 <= in_end; p += 8, pos += 8) {
    ptrdiff_t left = end - p;
    alignas(16) uint16_t slots[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(slots), slots_of_eight(p, left));
    for (size_t k = 0; k < 8; ++k) table[slots[k]] = Slot(pos + k);
    if (left <= 8) return;
  }
#endif
  for (; p < end; ++p, ++pos) table[hash_slot(key_ending_at(p + 2))] = pos;
}

// Writes a literal run of n (1 to 32) bytes ending at ip; false when the output cannot hold it
// with a byte to spare.
inline bool put_literals(uint8_t*& op, uint8_t* out_end, const uint8_t* ip, size_t n) {
  if (size_t(out_end - op) <= n + 1) return false;
  *op++ = uint8_t(n - 1);
  std::memcpy(op, ip - n, n);
  op += n;
  return true;
}

template <typename Slot>
size_t compress(const uint8_t* const in, size_t in_length, uint8_t* op, size_t out_capacity) {
  Slot* const table = position_table<Slot>();
  if (!table) return 0;

  const uint8_t* const in_end = in + in_length;
  uint8_t* const out_start = op;
  uint8_t* const out_end = op + out_capacity;
  const uint8_t* ip = in;
  size_t literals = 0;  // pending, ending at ip

  // A match may start where more than four bytes are left; the positions after the last such one
  // are never looked up again, so they are not recorded either. Slots hold positions plus a bias
  // larger than any offset, so that an empty slot (0) fails the offset test by itself. The first
  // position, which an empty table cannot match, stays unrecorded: a reference must lie after the
  // input's first byte.
  if (in_length > 4) {
    const uint8_t* const match_end = in_end - 4;
    ++ip;
    literals = 1;
    while (ip < match_end) {
      Slot& slot = table[hash_slot(key_at(ip))];
      Slot here = Slot(ip - in) + k_bias;
      size_t off = size_t(here - slot - 1);
      slot = here;
      // One branch for both tests: a reference out of reach compares the input's first bytes instead.
      bool near = off <= k_max_offset;
      const uint8_t* ref = in + (near ? size_t(ip - in) - off - 1 : 0);
      if (near & same3(ref, ip)) {
        // The pending literals: while the output has room for a whole run and the input holds 32
        // bytes from the run's start, 32 are copied whatever their count.
        const uint8_t* from = ip - literals;
        if (size_t(out_end - op) > k_max_literals + 4 && size_t(in_end - from) >= k_max_literals) {
          *op = uint8_t(literals - 1);
          std::memcpy(op + 1, from, k_max_literals);
          op += literals ? literals + 1 : 0;
        } else {
          if (size_t(out_end - op) <= literals + 4) return 0;
          if (literals) {
            *op++ = uint8_t(literals - 1);
            std::memcpy(op, from, literals);
            op += literals;
          }
        }
        literals = 0;

        // Every position inside the match is recorded too. Matches of three and four bytes, most of
        // those in binary data, take a branch each: their length is then predicted instead of
        // waited for, and their two or three positions are hashed one by one from a single load
        // rather than in a block of eight.
        size_t max_length = size_t(in_end - ip) - 2;
        if (max_length > k_max_match) max_length = k_max_match;
        const bool room = max_length >= k_wide_room;
        size_t length;
        if (room & (ip[3] != ref[3])) {
          length = 3;
          uint64_t keys = keys_after(ip);
          table[hash_slot(uint32_t(keys >> 40))] = Slot(here + 1);
          table[hash_slot(uint32_t(keys >> 32))] = Slot(here + 2);
        } else if (room & (ip[4] != ref[4])) {
          length = 4;
          uint64_t keys = keys_after(ip);
          table[hash_slot(uint32_t(keys >> 40))] = Slot(here + 1);
          table[hash_slot(uint32_t(keys >> 32))] = Slot(here + 2);
          table[hash_slot(uint32_t(keys >> 24))] = Slot(here + 3);
        } else {
          length = match_length(ref, ip, max_length);
          record(table, ip + 1, ip + length, in_end, Slot(here + 1));
        }

        // The length byte is written whether it counts or not, and then covered by the offset.
        size_t n = length - 2;
        bool long_match = n >= 7;
        op[0] = uint8_t(((long_match ? 7 : n) << 5) + (off >> 8));
        op[1] = uint8_t(n - 7);
        op[1 + long_match] = uint8_t(off);
        op += 2 + long_match;
        ip += length;
        continue;
      }
      ++ip;
      if (++literals == k_max_literals) {
        if (!put_literals(op, out_end, ip, literals)) return 0;
        literals = 0;
      }
    }
  }
  while (ip < in_end) {
    ++ip;
    if (++literals == k_max_literals) {
      if (!put_literals(op, out_end, ip, literals)) return 0;
      literals = 0;
    }
  }
  if (literals && !put_literals(op, out_end, ip, literals)) return 0;
  return size_t(op - out_start);
}

}  // namespace

size_t compress_lzf_block(const void* in_data, size_t in_length, void* out_data, size_t out_capacity) {
  if (in_length == 0) return 0;
  const auto* in = static_cast<const uint8_t*>(in_data);
  auto* out = static_cast<uint8_t*>(out_data);
  if (in_length < 0xFFFFFFFFu - k_bias) return compress<uint32_t>(in, in_length, out, out_capacity);
  return compress<uint64_t>(in, in_length, out, out_capacity);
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
