/*
 * Computes a 16-byte MD5 digest in one call and can spell it as hexadecimal text. A context on the
 * stack carries the byte count, the four chaining words and the bytes of an unfinished 64-byte
 * block. The data, then the padding, then the bit length all pass through the same update step,
 * which hands each full block to the transform. The length has to be captured before the padding
 * goes in, because padding is counted like data.
 */
#include "base/md5.h"

#include <string.h>

#include <cstring>

namespace tool {
namespace {

// Lives on the caller's stack and is wiped once the digest is out.
struct md5_context {
  uint32_t count[2];  // bytes: the low 29 bits, then the carry above them (so bits = low << 3)
  uint32_t state[4];
  // Holds the first count & 63 bytes of the unfinished block; what lies beyond them is stale.
  uint8_t block[64];
};

// The distance s must be 1 to 31, since a shift by 32 is undefined; the steps below use 4 to 23.
inline uint32_t rotl(uint32_t x, int s) { return x << s | x >> (32 - s); }

// Copying through memcpy lets p have any alignment, as transform may read straight from the
// caller's data.
inline uint32_t load_le(const uint8_t* p) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
#else
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
#endif
}

inline void store_le(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// The four auxiliary functions, in forms with fewer operations than the RFC's.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Expands to two statements, so it cannot be the unbraced body of an if or loop. Callers rotate
// the four variables' roles instead of moving their values.
#define MD5_STEP(f, a, b, c, d, x, t, s) \
  a += f(b, c, d) + (x) + (t);           \
  a = rotl(a, s) + (b)

// Mixes the 64 bytes at p into the state in four rounds of sixteen steps.
void transform(uint32_t state[4], const uint8_t* p) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = load_le(p + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

  MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7);
  MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12);
  MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17);
  MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22);
  MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7);
  MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12);
  MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17);
  MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22);
  MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7);
  MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12);
  MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17);
  MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22);
  MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7);
  MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12);
  MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17);
  MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22);

  // From here the word index advances by 5 modulo 16: 1, 6, 11, 0.
  MD5_STEP(MD5_G, a, b, c, d, x[1], 0xf61e2562, 5);
  MD5_STEP(MD5_G, d, a, b, c, x[6], 0xc040b340, 9);
  MD5_STEP(MD5_G, c, d, a, b, x[11], 0x265e5a51, 14);
  MD5_STEP(MD5_G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
  MD5_STEP(MD5_G, a, b, c, d, x[5], 0xd62f105d, 5);
  MD5_STEP(MD5_G, d, a, b, c, x[10], 0x02441453, 9);
  MD5_STEP(MD5_G, c, d, a, b, x[15], 0xd8a1e681, 14);
  MD5_STEP(MD5_G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
  MD5_STEP(MD5_G, a, b, c, d, x[9], 0x21e1cde6, 5);
  MD5_STEP(MD5_G, d, a, b, c, x[14], 0xc33707d6, 9);
  MD5_STEP(MD5_G, c, d, a, b, x[3], 0xf4d50d87, 14);
  MD5_STEP(MD5_G, b, c, d, a, x[8], 0x455a14ed, 20);
  MD5_STEP(MD5_G, a, b, c, d, x[13], 0xa9e3e905, 5);
  MD5_STEP(MD5_G, d, a, b, c, x[2], 0xfcefa3f8, 9);
  MD5_STEP(MD5_G, c, d, a, b, x[7], 0x676f02d9, 14);
  MD5_STEP(MD5_G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

  // Here the index advances by 3, starting at 5.
  MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4);
  MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11);
  MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16);
  MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23);
  MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4);
  MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11);
  MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16);
  MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23);
  MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4);
  MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11);
  MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16);
  MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23);
  MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4);
  MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11);
  MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16);
  MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23);

  // Here the index advances by 7, starting at 0.
  MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6);
  MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10);
  MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15);
  MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21);
  MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6);
  MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10);
  MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15);
  MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21);
  MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6);
  MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
  MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15);
  MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21);
  MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6);
  MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10);
  MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
  MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21);

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I
#undef MD5_STEP

void update(md5_context& ctx, const uint8_t* p, size_t n) {
  if (n == 0) return;  // p may be null then
  // Must be read before the count changes. The low part alone is enough, as 64 divides 2^29.
  size_t used = ctx.count[0] & 63;
  // The count is kept modulo 2^64 bits, as the padding records it.
  uint64_t total = (uint64_t(ctx.count[1]) << 29 | ctx.count[0]) + n;
  // For example, a total of 2^29 bytes gives low 0 and high 1, which is 2^32 bits.
  ctx.count[0] = uint32_t(total & 0x1FFFFFFF);
  ctx.count[1] = uint32_t(total >> 29);
  if (used) {
    size_t room = 64 - used;
    if (n < room) {
      std::memcpy(ctx.block + used, p, n);
      return;
    }
    // A block that becomes full is transformed at once, so fewer than 64 bytes ever wait between
    // calls.
    std::memcpy(ctx.block + used, p, room);
    transform(ctx.state, ctx.block);
    p += room;
    n -= room;
  }
  for (; n >= 64; p += 64, n -= 64) transform(ctx.state, p);
  std::memcpy(ctx.block, p, n);
}

}  // namespace

uint8_t* md5_digest(bytes data, uint8_t* digest) {
  md5_context ctx = {{0, 0}, {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, {}};
  update(ctx, data.start, data.length);

  uint8_t bits[8];
  // Three bytes of data give 24 here. The low count is below 2^29, so the shift loses nothing.
  store_le(bits, ctx.count[0] << 3);
  store_le(bits + 4, ctx.count[1]);
  static constexpr uint8_t padding[64] = {0x80};
  size_t used = ctx.count[0] & 63;
  // Pads to 56 bytes modulo 64, leaving room for the length: 3 used bytes take 53, while 56 take
  // 64, the whole array. At least one byte, the 0x80, is added.
  update(ctx, padding, used < 56 ? 56 - used : 120 - used);
  // These eight bytes complete the block, so the last transform runs here and the state is final.
  update(ctx, bits, 8);
  for (int i = 0; i < 4; ++i) store_le(digest + 4 * i, ctx.state[i]);
  // Unlike a plain memset of a dying object, this call is not optimized away.
  explicit_bzero(&ctx, sizeof ctx);
  return digest;
}

string digest_to_hex(const uint8_t* digest) {
  static constexpr char hex[] = "0123456789abcdef";
  char text[32];
  for (int i = 0; i < 16; ++i) {
    text[2 * i] = hex[digest[i] >> 4];
    text[2 * i + 1] = hex[digest[i] & 15];
  }
  // The array has no terminating zero, so the length is passed explicitly.
  return string(text, 32);
}

}  // namespace tool
