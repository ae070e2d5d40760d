/*
 * Finds the orientation tag in a JPEG's EXIF block and turns a decoded bitmap to match.
 * `scan_jpeg_segments` steps over the segments by their lengths and hands an EXIF payload to
 * `walk_exif_ifd`, which searches the directory and the ones nested in it. The resulting number
 * goes to `apply_exif_orientation`, which builds each turn from mirror, flip and transpose steps.
 */
#include "graphics/image/exif_orientation.h"

#include <cstring>
#include "graphics/image/pixels.h"

namespace gool {

namespace {

struct tiff_data {
  const uint8_t* base;
  size_t length;
  bool little;
  // Reads here are not range-checked; the caller bounds the offset first.
  uint16_t u16(size_t at) const {
    const uint8_t* p = base + at;
    return little ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[0] << 8 | p[1]);
  }
  uint32_t u32(size_t at) const {
    const uint8_t* p = base + at;
    return little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                  : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  }
};

const uint8_t type_sizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

double read_value(const tiff_data& t, size_t at, uint16_t type) {
  switch (type) {
    case 1:
      return t.base[at];
    case 3:
      return t.u16(at);
    case 4:
      return t.u32(at);
    case 5:
    case 10: {
      uint32_t n = t.u32(at), d = t.u32(at + 4);
      if (d == 0) return 0;
      return type == 5 ? double(n) / double(d) : double(int32_t(n)) / double(int32_t(d));
    }
    case 6:
      return int8_t(t.base[at]);
    case 8:
      return int16_t(t.u16(at));
    case 9:
      return int32_t(t.u32(at));
    case 11: {
      uint32_t bits = t.u32(at);
      float f;
      std::memcpy(&f, &bits, 4);
      return f;
    }
    case 12: {
      uint64_t bits = uint64_t(t.u32(at)) << 32 | t.u32(at + 4);
      if (t.little) bits = uint64_t(t.u32(at + 4)) << 32 | t.u32(at);
      double d;
      std::memcpy(&d, &bits, 8);
      return d;
    }
    default:
      // Types with no numeric reading give 100, which lies outside the accepted range and so ends
      // up as orientation 0.
      return 100;
  }
}

void walk_exif_ifd(const tiff_data& t, size_t ifd, int depth, bool& found, int& orientation) {
  // The depth limit ends the recursion when directories point back at themselves or each other.
  if (depth > 4 || ifd + 2 > t.length) return;
  const uint32_t count = t.u16(ifd);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t e = ifd + 2 + size_t(i) * 12;
    if (e + 12 > t.length) return;
    const uint16_t tag = t.u16(e), type = t.u16(e + 2);
    const uint32_t n = t.u32(e + 4), value = t.u32(e + 8);
    if (type >= 13 || n > 65536) continue;
    const uint64_t size = uint64_t(n) * type_sizes[type];
    size_t at = e + 8;
    // Up to 4 bytes of data sit in the entry itself; more lie at the offset in `value`. Two 16-bit
    // numbers fit, three do not. The sum is done in 64 bits so that a huge offset cannot wrap past
    // the check.
    if (size > 4) {
      if (uint64_t(value) + size > t.length) continue;
      at = value;
    }
    if (tag == 0x0112 && !found) {
      // `found` is shared by the nested walks, so the first tag met wins even if its value is
      // unusable.
      found = true;
      double v = read_value(t, at, type);
      // NaN and values far outside the range must not reach the integer conversion.
      orientation = v >= 0 && v < 9 ? int(v) : 0;
    } else if ((tag == 0x8769 || tag == 0xA005) && value < t.length) {
      walk_exif_ifd(t, value, depth + 1, found, orientation);
    }
  }
}

}  // namespace

// `orientation` may already be set when a later segment makes this return false, so use it only
// with a true result.
bool scan_jpeg_segments(tool::bytes data, int& orientation) {
  orientation = 0;
  const uint8_t* p = data.start;
  const uint8_t* end = data.start + data.length;
  if (data.length < 2 || p[0] != 0xFF || p[1] != 0xD8) return false;
  p += 2;
  bool found = false;
  for (;;) {
    while (p < end && *p != 0xFF) ++p;
    while (p < end && *p == 0xFF) ++p;
    if (p >= end) return false;
    const uint8_t marker = *p++;
    if (end - p < 2) return false;
    const size_t length = size_t(p[0] << 8 | p[1]);
    if (length < 2) return false;
    p += 2;
    if (size_t(end - p) < length - 2) return false;
    const uint8_t* payload = p;
    p += length - 2;
    if (marker == 0xD9) return false;
    if (marker == 0xDA) return true;
    // 14 bytes are the 6-byte EXIF prefix and the 8-byte TIFF header, enough for the directory
    // offset read below. `length` counts its own two bytes, so the TIFF data is `length - 8`
    // bytes.
    if (marker == 0xE1 && length - 2 >= 14 && std::memcmp(payload, "Exif", 4) == 0) {
      tiff_data t{payload + 6, length - 8, payload[6] == 'I' && payload[7] == 'I'};
      const uint32_t ifd = t.u32(4);
      if ((ifd >= 8 && ifd <= 16) || (ifd >= 16 && ifd + 16 <= length))
        walk_exif_ifd(t, ifd, 0, found, orientation);
    }
  }
}

void apply_exif_orientation(bitmap* b, int orientation) {
  switch (orientation) {
    case 2:
      mirror_rows(b);
      break;
    case 3:
      flip_vertical(b);
      mirror_rows(b);
      break;
    case 4:
      flip_vertical(b);
      break;
    case 5:
      transpose_pixels(b);
      break;
    case 6:
      // The order matters: mirroring after the transpose gives a clockwise quarter turn, while
      // mirroring before it would turn the other way.
      transpose_pixels(b);
      mirror_rows(b);
      break;
    case 7:
      transpose_pixels(b);
      mirror_rows(b);
      flip_vertical(b);
      break;
    case 8:
      transpose_pixels(b);
      flip_vertical(b);
      break;
    default:
      return;
  }
  b->touch();
}

}  // namespace gool
