#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/lzf.h"

#if HALVIR_HAVE_LIBLZF
#include <lzf.h>
#endif

namespace {

using bytes = std::vector<uint8_t>;

bytes distinct(size_t n) {
  bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 1);
  return b;
}

// A mix of text-like repeats, long runs, far repeats and noise.
bytes sample(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  bytes b;
  static const char words[] = "the quick brown fox jumps over the lazy dog ";
  while (b.size() < n) {
    switch (rng() % 4) {
      case 0:
        b.insert(b.end(), words, words + rng() % (sizeof words - 1));
        break;
      case 1:
        b.insert(b.end(), rng() % 600, uint8_t(rng()));
        break;
      case 2:
        if (b.size() > 10'000) {
          size_t from = b.size() - 9'000 + rng() % 2'000;  // around the offset limit
          for (size_t i = 0; i < 300; ++i) b.push_back(b[from + i]);
        }
        break;
      default:
        for (int i = rng() % 100; i > 0; --i) b.push_back(uint8_t(rng()));
        break;
    }
  }
  b.resize(n);
  return b;
}

bytes compress(const bytes& in) {
  bytes out(in.size() + in.size() / 2 + 4);
  size_t n = tool::compress_lzf_block(in.data(), in.size(), out.data(), out.size());
  out.resize(n);
  return out;
}

// Decompresses into a heap block of exactly `capacity` bytes, so any overrun is caught.
size_t decompress(const bytes& in, size_t capacity, bytes* out = nullptr) {
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[capacity ? capacity : 1]);
  errno = 0;
  size_t n = tool::lzf_decompress(in.data(), in.size(), buffer.get(), capacity);
  if (out) out->assign(buffer.get(), buffer.get() + n);
  return n;
}

std::vector<bytes> inputs() {
  std::vector<bytes> all = {bytes{},          bytes{42},          bytes{1, 2},      bytes{1, 1, 1},
                            bytes(5, 9),      distinct(32),       distinct(33),     bytes(100, 'a'),
                            bytes(10'000, 0), sample(300'000, 1), sample(70'000, 2)};
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i % 17) + ": some repeated words\n";
  all.emplace_back(text.begin(), text.end());
  return all;
}

// The compressor written plainly, one position at a time with the rolling three-byte value, as the
// block's producer is defined: the fast compressor must give the same bytes.
bytes plain_compress(const bytes& in) {
  const size_t n = in.size();
  std::vector<size_t> table(size_t(1) << 15, 0);  // 0 doubles as "empty": position 0 is never referenced
  bytes out;
  size_t literals = 0;
  size_t ip = 0;
  auto flush = [&] {
    if (!literals) return;
    out.push_back(uint8_t(literals - 1));
    out.insert(out.end(), in.begin() + std::ptrdiff_t(ip - literals), in.begin() + std::ptrdiff_t(ip));
    literals = 0;
  };
  uint32_t v = n > 1 ? uint32_t(in[0]) << 8 | in[1] : 0;
  auto next_slot = [&](size_t p) {
    v = (v << 8) + in[p + 2];
    return ((((v >> 4) ^ v) >> 5) + 3 * v) & 0x7FFF;
  };
  while (ip < n) {
    if (ip + 2 < n) {
      uint32_t slot = next_slot(ip);
      size_t ref = table[slot];
      table[slot] = ip;
      size_t off = ip - ref - 1;
      if (ref > 0 && off < 8192 && ip + 4 < n && in[ref] == in[ip] && in[ref + 1] == in[ip + 1] &&
          in[ref + 2] == in[ip + 2]) {
        size_t max_length = std::min<size_t>(n - ip - 2, 264);
        size_t length = 3;
        while (length < max_length && in[ref + length] == in[ip + length]) ++length;
        flush();
        size_t code = length - 2;
        if (code < 7) {
          out.push_back(uint8_t((code << 5) + (off >> 8)));
        } else {
          out.push_back(uint8_t((7 << 5) + (off >> 8)));
          out.push_back(uint8_t(code - 7));
        }
        out.push_back(uint8_t(off));
        for (size_t p = ip + 1; p < ip + length; ++p) table[next_slot(p)] = p;
        ip += length;
        continue;
      }
    }
    ++ip;
    if (++literals == 32) flush();
  }
  flush();
  return out;
}

TEST(Lzf, RoundTrips) {
  for (const bytes& in : inputs()) {
    bytes packed = compress(in);
    if (in.empty()) {
      EXPECT_TRUE(packed.empty());
      continue;
    }
    ASSERT_FALSE(packed.empty()) << in.size();
    bytes out;
    EXPECT_EQ(decompress(packed, in.size(), &out), in.size());
    EXPECT_EQ(out, in) << in.size();
  }
}

// Random bytes drawn from `alphabet` symbols, repeated every `period` bytes when period is not 0.
bytes drawn(size_t n, unsigned alphabet, size_t period, unsigned seed) {
  std::mt19937 rng(seed);
  bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = period && i >= period ? b[i - period] : uint8_t(rng() % alphabet);
  return b;
}

// Rows of four-byte pixels whose first two channels drift by one step: mostly three- and four-byte
// matches, between literals, at short and long offsets.
bytes pixels(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  bytes b;
  while (b.size() < n) {
    uint8_t r = uint8_t(rng()), g = uint8_t(rng()), blue = uint8_t(rng());
    for (int i = 0; i < 64; ++i) {
      r = uint8_t(r + rng() % 3 - 1);
      g = uint8_t(g + rng() % 3 - 1);
      b.insert(b.end(), {r, g, blue, 255});
    }
  }
  b.resize(n);
  return b;
}

TEST(Lzf, SameBytesAsThePlainCompressor) {
  struct row {
    const char* what;
    bytes in;
  } rows[] = {
      {"noise", drawn(100'000, 256, 0, 6)},
      {"three symbols: short matches, colliding slots", drawn(200'000, 3, 0, 7)},
      {"sixteen symbols", drawn(200'000, 16, 0, 8)},
      {"repeats at the largest offset", drawn(60'000, 256, 8192, 9)},
      {"repeats just beyond it", drawn(60'000, 256, 8193, 10)},
      {"repeats with long matches", drawn(100'000, 256, 1000, 11)},
      {"runs longer than a reference", bytes(5'000, 'x')},
      {"mixed", sample(3'000'000, 12)},
      {"pixels: three- and four-byte matches", pixels(300'000, 13)},
  };
  for (const row& r : rows) EXPECT_EQ(compress(r.in), plain_compress(r.in)) << r.what;
  // Every short length, where the last positions are never matched.
  for (size_t n = 1; n <= 80; ++n) {
    for (const bytes& in : {bytes(n, 'a'), drawn(n, 2, 0, unsigned(n)), drawn(n, 256, 5, unsigned(n))})
      EXPECT_EQ(compress(in), plain_compress(in)) << n;
  }
  for (const bytes& in : inputs()) EXPECT_EQ(compress(in), plain_compress(in)) << in.size();
}

TEST(Lzf, BlockLayout) {
  EXPECT_EQ(compress(distinct(32)).size(), 33u);
  EXPECT_EQ(compress(distinct(33)).size(), 35u);
  // A literal run, a reference to the byte just before (offset 0) with length code 7 + 87, and the
  // two last bytes, which are never matched.
  EXPECT_EQ(compress(bytes(100, 'a')), (bytes{1, 'a', 'a', 0xE0, 87, 0, 1, 'a', 'a'}));
}

TEST(Lzf, CompressorNeedsRoomBeyondItsLastByte) {
  for (const bytes& in : {distinct(32), distinct(40), bytes(100, 'a'), sample(5'000, 3)}) {
    bytes packed = compress(in);
    for (size_t capacity : {packed.size() - 1, packed.size(), packed.size() + 1}) {
      std::unique_ptr<uint8_t[]> out(new uint8_t[capacity]);
      size_t n = tool::compress_lzf_block(in.data(), in.size(), out.get(), capacity);
      EXPECT_EQ(n, capacity > packed.size() ? packed.size() : 0) << in.size() << " into " << capacity;
    }
  }
}

TEST(Lzf, DecompressorReportsErrors) {
  struct row {
    bytes block;
    size_t capacity;
    int error;
  } rows[] = {
      {{5, 'a', 'b'}, 16, EINVAL},           // literals past the input
      {{0x20, 0}, 16, EINVAL},               // reference before the output start
      {{1, 'a', 'b', 0x20, 2}, 16, EINVAL},  // offset 2 reaches one byte too far back
      {{0, 'a', 0xE0}, 300, EINVAL},         // length byte missing
      {{0, 'a', 0x20}, 16, EINVAL},          // offset byte missing
      {{3, 'a', 'b', 'c', 'd'}, 3, E2BIG},   // literals beyond the output
      {{0, 'a', 0xE0, 255, 0}, 100, E2BIG},  // reference beyond the output
      {{0, 'a', 0x20, 0}, 3, E2BIG},
  };
  for (const row& r : rows) {
    EXPECT_EQ(decompress(r.block, r.capacity), 0u);
    EXPECT_EQ(errno, r.error);
  }
  // Input left over when the output is full, or no output at all, is too big for it (as liblzf says).
  const struct {
    bytes block;
    size_t capacity;
  } full[] = {{{0, 'a', 0, 'b'}, 1}, {{0, 'a', 0x20, 0}, 1}, {{0, 'a'}, 0}};
  for (const auto& f : full) {
    errno = 0;
    EXPECT_EQ(decompress(f.block, f.capacity), 0u);
    EXPECT_EQ(errno, E2BIG);
  }
}

TEST(Lzf, CorruptBlocksStayInBounds) {
  bytes in = sample(4'000, 4);
  bytes packed = compress(in);
  std::mt19937 rng(5);
  for (int i = 0; i < 3'000; ++i) {
    bytes bad = packed;
    for (int k = 1 + int(rng() % 4); k > 0; --k) bad[rng() % bad.size()] = uint8_t(rng());
    if (rng() % 3 == 0) bad.resize(rng() % bad.size());
    size_t capacity = rng() % 2 ? in.size() : rng() % in.size();
    size_t n = decompress(bad, capacity);
    EXPECT_LE(n, capacity);
    if (n == 0 && !bad.empty() && capacity) {
      EXPECT_TRUE(errno == EINVAL || errno == E2BIG);
    }
  }
}

#if HALVIR_HAVE_LIBLZF
TEST(Lzf, InteroperatesWithLiblzf) {
  for (const bytes& in : inputs()) {
    if (in.empty()) continue;
    bytes ours = compress(in);
    bytes out(in.size());
    EXPECT_EQ(::lzf_decompress(ours.data(), unsigned(ours.size()), out.data(), unsigned(out.size())),
              in.size());
    EXPECT_EQ(out, in);

    bytes theirs(in.size() + in.size() / 2 + 16);
    unsigned n = ::lzf_compress(in.data(), unsigned(in.size()), theirs.data(), unsigned(theirs.size()));
    ASSERT_GT(n, 0u);
    theirs.resize(n);
    bytes back;
    EXPECT_EQ(decompress(theirs, in.size(), &back), in.size());
    EXPECT_EQ(back, in);
  }
}
#else
TEST(Lzf, InteroperatesWithLiblzf) { GTEST_SKIP() << "liblzf was not found when the build was configured"; }
#endif

}  // namespace
