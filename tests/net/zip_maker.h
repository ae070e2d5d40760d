// Builds ZIP archives in memory for the tests: stored or deflated entries, optionally with sizes
// that lie, written with zlib only so that the reader under test is checked against other code.
#pragma once
#include <zlib.h>
#include <cstdint>
#include <string>
#include <vector>

namespace test_zip {

// One file of the archive. A claimed size of 0 means the true size, so a false claim of zero
// cannot be made.
struct entry {
  std::string name;
  std::string content;
  bool deflate = false;
  // When set, the archive claims this uncompressed size (a lying header).
  uint32_t claimed_size = 0;
  bool bad_crc = false;
};

// ZIP numbers are little-endian: 0x1234 is written as 34 12. Bits above the sixteenth are dropped.
inline void put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
inline void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// Window bits of -15 give a bare deflate stream without zlib's header and checksum, as ZIP method
// 8 wants. The buffer is sized by deflateBound, so a single Z_FINISH call can complete the stream.
inline std::string raw_deflate(const std::string& in) {
  z_stream zs{};
  deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, uLong(in.size())) + 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = uInt(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = uInt(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

inline std::string make(const std::vector<entry>& entries) {
  std::string out, central;
  for (const entry& e : entries) {
    std::string data = e.deflate ? raw_deflate(e.content) : e.content;
    uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.content.data()), uInt(e.content.size())));
    // Flipping the low 16 bits makes the checksum differ from the true one whatever the content.
    if (e.bad_crc) crc ^= 0xFFFF;
    uint32_t size = e.claimed_size ? e.claimed_size : uint32_t(e.content.size());
    // Taken before the local header is appended, since the central directory must point at that
    // header.
    uint32_t offset = uint32_t(out.size());
    // Writes both kinds of header from the same values, so they agree even when the size or
    // checksum is false. The compressed size stays true.
    auto header = [&](std::string& s, bool central_entry) {
      put32(s, central_entry ? 0x02014b50 : 0x04034b50);
      if (central_entry) put16(s, 20);
      put16(s, 20);
      put16(s, 0);
      put16(s, e.deflate ? 8 : 0);
      put16(s, 0);
      put16(s, 0);
      put32(s, crc);
      put32(s, uint32_t(data.size()));
      put32(s, size);
      put16(s, uint32_t(e.name.size()));
      put16(s, 0);
      if (central_entry) {
        put16(s, 0);
        put16(s, 0);
        put16(s, 0);
        put32(s, 0);
        put32(s, offset);
      }
      s += e.name;
    };
    header(out, false);
    out += data;
    header(central, true);
  }
  // The directory's start is noted before it is appended, for the end record.
  uint32_t central_at = uint32_t(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, uint32_t(entries.size()));
  put16(out, uint32_t(entries.size()));
  put32(out, uint32_t(central.size()));
  put32(out, central_at);
  put16(out, 0);
  return out;
}

}  // namespace test_zip
