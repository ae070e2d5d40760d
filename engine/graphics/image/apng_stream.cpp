/*
 * Takes an animated PNG apart in one pass over its chunks and rebuilds single frames as ordinary
 * PNG streams. split_apng records slices of the input rather than copies, so the input bytes must
 * outlive the apng_file and any call of apng_frame_stream on it. The rebuilt streams own their
 * bytes, with fresh CRCs wherever a chunk is written anew.
 */
#include "graphics/image/apng_stream.h"

#include <cstring>

namespace gool {

namespace {

uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
void put32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  out.insert(out.end(), b, b + 4);
}

// The CRC covers type and data but not the length, so its start is noted after the length is
// written. It is kept as an offset because the inserts may move the vector's storage.
void put_chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t n) {
  put32(out, uint32_t(n));
  size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  if (n) out.insert(out.end(), data, data + n);
  put32(out, png_crc(out.data() + at, n + 4));
}

const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

}  // namespace

uint32_t png_crc(const uint8_t* data, size_t length, uint32_t crc) {
  static const auto table = [] {
    struct t {
      uint32_t v[256];
    } r{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      r.v[n] = c;
    }
    return r;
  }();
  // The inversion on entry undoes the one on exit, so passing an earlier result as crc continues
  // the same checksum over further bytes.
  crc = ~crc;
  for (size_t i = 0; i < length; ++i) crc = table.v[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

bool split_apng(tool::bytes png, apng_file& out) {
  out = apng_file();
  if (png.length < 8 || std::memcmp(png.start, signature, 8) != 0) return false;
  const uint8_t* p = png.start + 8;
  const uint8_t* end = png.start + png.length;
  bool animated = false, seen_idat = false, seen_iend = false;
  apng_frame* current = nullptr;
  apng_frame pending;  // an fcTL waiting for its data
  bool have_pending = false;
  while (p < end && !seen_iend) {
    if (end - p < 12) return false;
    uint32_t n = be32(p);
    // Compared in 64 bits, so adding the 12 bytes of length, type and CRC cannot wrap.
    if (n > 0x7FFFFFFFu || uint64_t(end - p) < uint64_t(n) + 12) return false;
    const uint8_t* type = p + 4;
    const uint8_t* data = p + 8;
    tool::bytes whole(p, size_t(n) + 12);
    p += size_t(n) + 12;
    if (!std::memcmp(type, "IHDR", 4)) {
      if (n != 13 || out.ihdr.length) return false;
      out.ihdr = tool::bytes(data, 13);
    } else if (!std::memcmp(type, "acTL", 4)) {
      if (n != 8 || seen_idat) return false;
      animated = true;
      out.num_frames = be32(data);
      out.num_plays = be32(data + 4);
    } else if (!std::memcmp(type, "fcTL", 4)) {
      if (n != 26 || have_pending) return false;
      pending = apng_frame();
      pending.has_control = true;
      // The first 4 data bytes are the sequence number, which is skipped here as it is for fdAT.
      pending.width = be32(data + 4);
      pending.height = be32(data + 8);
      pending.x = be32(data + 12);
      pending.y = be32(data + 16);
      pending.delay_num = be16(data + 20);
      pending.delay_den = be16(data + 22);
      pending.dispose_op = data[24];
      pending.blend_op = data[25];
      have_pending = true;
      // Ends the frame being filled: the next data chunk must open a new one from pending.
      current = nullptr;
    } else if (!std::memcmp(type, "IDAT", 4)) {
      if (!animated) return false;
      if (!seen_idat) {
        seen_idat = true;
        out.default_in_animation = have_pending;
        // Without an fcTL the default image gets an empty control record, whose size of 0 makes
        // apng_frame_stream keep the size in IHDR.
        out.frames.push_back(have_pending ? pending : apng_frame());
        have_pending = false;
        current = &out.frames.back();
      } else if (!current || out.frames.size() != 1) {
        return false;  // IDAT chunks must be consecutive
      }
      current->data.push_back(tool::bytes(data, n));
    } else if (!std::memcmp(type, "fdAT", 4)) {
      if (!seen_idat || n < 4) return false;
      if (have_pending) {
        out.frames.push_back(pending);
        have_pending = false;
        // Taken again after the push, which may have moved the frames and left the old pointer
        // dangling.
        current = &out.frames.back();
      }
      // Refuses fdAT data that follows the default image without an fcTL of its own.
      if (!current || out.frames.size() < 2) return false;
      current->data.push_back(tool::bytes(data + 4, n - 4));
    } else if (!std::memcmp(type, "IEND", 4)) {
      seen_iend = true;
    } else if (!seen_idat) {
      // Chunks such as PLTE and tRNS are kept whole, CRC included, since every frame's stream
      // needs them to decode.
      out.header.push_back(whole);
    }
  }
  return animated && seen_idat && out.ihdr.length == 13;
}

// Needs a file that split_apng accepted, as 13 bytes are copied from ihdr unchecked. The frame's
// position, delay and blending have no place in the stream and stay with the caller.
std::vector<uint8_t> apng_frame_stream(const apng_file& file, const apng_frame& frame) {
  std::vector<uint8_t> out(signature, signature + 8);
  uint8_t ihdr[13];
  std::memcpy(ihdr, file.ihdr.start, 13);
  if (frame.width && frame.height) {
    uint8_t size[8] = {uint8_t(frame.width >> 24), uint8_t(frame.width >> 16),  uint8_t(frame.width >> 8),
                       uint8_t(frame.width),       uint8_t(frame.height >> 24), uint8_t(frame.height >> 16),
                       uint8_t(frame.height >> 8), uint8_t(frame.height)};
    // Overwrites just width and height, the first 8 bytes; bit depth, colour type and the rest are
    // shared by the frames.
    std::memcpy(ihdr, size, 8);
  }
  put_chunk(out, "IHDR", ihdr, 13);
  for (const tool::bytes& c : file.header) out.insert(out.end(), c.start, c.start + c.length);
  for (const tool::bytes& d : frame.data) put_chunk(out, "IDAT", d.start, d.length);
  put_chunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace gool
