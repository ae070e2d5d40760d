// BMP files and the DIBs inside them and inside ICO entries: 1, 4 and 8 bits through a colour
// table, 16 and 32 bits through channel masks (5-5-5 and BGRX by default), 24 bits BGR, and 4 and
// 8 bits run-length compressed (bottom-up files only; pixels the runs skip stay transparent).
#include <bit>
#include <cstring>

#include "sys/wic/frame_codec.h"

namespace sys::wic {

namespace {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_ALPHABITFIELDS = 6;

struct dib_layout {
  uint32_t header_size = 0;
  int64_t width = 0;
  int64_t height = 0;  // of the colour rows
  bool bottom_up = true;
  uint32_t bits = 0;
  uint32_t compression = BI_RGB;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  uint32_t colours = 0;
  uint32_t colour_size = 4;
  size_t table_at = 0;  // where the colour table starts
  uint64_t stride = 0;
};

bool read_layout(const uint8_t* data, size_t size, bool icon, dib_layout& d) {
  if (size < 12) return false;
  d.header_size = u32(data);
  if (d.header_size == 12) {
    d.width = u16(data + 4);
    d.height = u16(data + 6);
    d.bits = u16(data + 10);
    d.colour_size = 3;
  } else {
    if (d.header_size < 40 || d.header_size > size) return false;
    d.width = int32_t(u32(data + 4));
    d.height = int32_t(u32(data + 8));
    d.bits = u16(data + 14);
    d.compression = u32(data + 16);
    d.colours = u32(data + 32);
  }
  if (d.height < 0) {
    if (icon) return false;
    d.bottom_up = false;
    d.height = -d.height;
  }
  if (icon) d.height /= 2;
  if (d.width <= 0 || d.height <= 0 || !frame_size_fits(uint64_t(d.width), uint64_t(d.height))) return false;
  d.table_at = d.header_size;
  switch (d.bits) {
    case 1:
    case 4:
    case 8:
      // Runs are laid down from the bottom row up: icons and top-down bitmaps have none.
      if (d.compression != BI_RGB && (icon || !d.bottom_up ||
                                      d.compression != (d.bits == 8   ? BI_RLE8
                                                        : d.bits == 4 ? BI_RLE4
                                                                      : ~0u)))
        return false;
      if (d.colours == 0 || d.colours > (1u << d.bits)) d.colours = 1u << d.bits;
      break;
    case 16:
    case 32:
      if (d.compression == BI_BITFIELDS || d.compression == BI_ALPHABITFIELDS) {
        // The masks follow a 40-byte header; larger headers hold them at the same place.
        size_t n = d.compression == BI_ALPHABITFIELDS || d.header_size >= 56 ? 4 : 3;
        const size_t at = 40;
        if (at + n * 4 > size) return false;
        for (size_t i = 0; i < n; ++i) d.masks[i] = u32(data + at + i * 4);
        if (d.header_size == 40) d.table_at += n * 4;
      } else if (d.compression == BI_RGB) {
        if (d.bits == 16) {
          d.masks[0] = 0x7C00, d.masks[1] = 0x03E0, d.masks[2] = 0x001F;
        } else {
          d.masks[0] = 0xFF0000, d.masks[1] = 0xFF00, d.masks[2] = 0xFF;
          if (icon) d.masks[3] = 0xFF000000u;
        }
      } else {
        return false;
      }
      d.colours = 0;
      break;
    case 24:
      if (d.compression != BI_RGB) return false;
      d.colours = 0;
      break;
    default:
      return false;
  }
  d.stride = (uint64_t(d.width) * d.bits + 31) / 32 * 4;
  return true;
}

uint8_t channel(uint32_t px, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = std::countr_zero(mask);
  uint32_t top = mask >> shift;
  uint32_t v = (px & mask) >> shift;
  return uint8_t(uint64_t(v) * 255 / top);
}

bool run_length(const dib_layout& d) { return d.compression == BI_RLE8 || d.compression == BI_RLE4; }

// Run-length pixels from `src` into rows of 4-byte BGRA, top row first. Runs and literal pieces
// that cross the right edge are cut. False when the data ends before the end-of-bitmap code and
// before the last row: a cut file.
bool decode_runs(const dib_layout& d, const uint8_t* table, const uint8_t* src, size_t n,
                 std::vector<uint8_t>& out) {
  const uint64_t w = uint64_t(d.width), h = uint64_t(d.height);
  const bool four = d.compression == BI_RLE4;
  uint64_t x = 0, y = 0;  // y counts rows from the bottom
  auto put = [&](uint32_t index) {
    if (x < w && y < h) {
      if (index >= d.colours) index = 0;
      const uint8_t* c = table + size_t(index) * d.colour_size;
      uint8_t* dst = out.data() + ((h - 1 - y) * w + x) * 4;
      dst[0] = c[0], dst[1] = c[1], dst[2] = c[2], dst[3] = 255;
    }
    ++x;
  };
  size_t i = 0;
  while (y < h) {
    if (i + 1 >= n) return false;
    uint8_t count = src[i], value = src[i + 1];
    i += 2;
    if (count > 0) {  // a run of one index, or of two alternating nibbles
      for (uint32_t k = 0; k < count && x < w; ++k) put(four ? (k % 2 ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0, ++y;
    } else if (value == 1) {  // end of bitmap
      return true;
    } else if (value == 2) {  // move right and up
      if (i + 1 >= n) return false;
      x += src[i], y += src[i + 1];
      i += 2;
    } else {  // `value` indices as they are, padded to a 16-bit boundary
      size_t bytes = four ? (size_t(value) + 1) / 2 : value;
      if (i + bytes > n) return false;
      for (uint32_t k = 0; k < value; ++k)
        put(four ? (k % 2 ? src[i + k / 2] & 15 : src[i + k / 2] >> 4) : src[i + k]);
      i += (bytes + 1) & ~size_t(1);
    }
  }
  return true;
}

}  // namespace

bool frame_size_fits(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= max_frame_side && height <= max_frame_side &&
         width * height <= max_frame_pixels;
}

bool dib_header(const uint8_t* data, size_t size, bool icon, frame_info& info) {
  dib_layout d;
  if (!read_layout(data, size, icon, d)) return false;
  info.width = UINT(d.width);
  info.height = UINT(d.height);
  info.format =
      icon || d.masks[3] || run_length(d) ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat32bppBGR;
  return true;
}

bool dib_decode(const uint8_t* data, size_t size, size_t pixels_at, bool icon, std::vector<uint8_t>& out) {
  dib_layout d;
  if (!read_layout(data, size, icon, d)) return false;
  uint64_t table_end = uint64_t(d.table_at) + uint64_t(d.colours) * d.colour_size;
  if (table_end > size) return false;
  if (pixels_at == 0) pixels_at = size_t(table_end);
  const uint64_t w = uint64_t(d.width), h = uint64_t(d.height);
  if (run_length(d)) {
    if (pixels_at >= size) return false;
    out.assign(size_t(w * h * 4), 0);
    return decode_runs(d, data + d.table_at, data + pixels_at, size - pixels_at, out);
  }
  uint64_t colour_bytes = d.stride * h;
  uint64_t mask_stride = (w + 31) / 32 * 4;
  uint64_t need = pixels_at + colour_bytes + (icon ? mask_stride * h : 0);
  if (pixels_at > size || need > size) return false;

  out.assign(size_t(w * h * 4), 0);
  const uint8_t* table = data + d.table_at;
  const uint8_t* rows = data + pixels_at;
  bool any_alpha = false;
  for (uint64_t y = 0; y < h; ++y) {
    const uint8_t* src = rows + (d.bottom_up ? h - 1 - y : y) * d.stride;
    uint8_t* dst = out.data() + y * w * 4;
    for (uint64_t x = 0; x < w; ++x, dst += 4) {
      switch (d.bits) {
        case 1:
        case 4:
        case 8: {
          uint64_t bit = x * d.bits;
          uint32_t index = (src[bit / 8] >> (8 - d.bits - bit % 8)) & ((1u << d.bits) - 1);
          if (index >= d.colours) index = 0;
          const uint8_t* c = table + size_t(index) * d.colour_size;
          dst[0] = c[0], dst[1] = c[1], dst[2] = c[2], dst[3] = 255;
          break;
        }
        case 24:
          dst[0] = src[x * 3], dst[1] = src[x * 3 + 1], dst[2] = src[x * 3 + 2], dst[3] = 255;
          break;
        default: {
          uint32_t px = d.bits == 16 ? u16(src + x * 2) : u32(src + x * 4);
          dst[0] = channel(px, d.masks[2]);
          dst[1] = channel(px, d.masks[1]);
          dst[2] = channel(px, d.masks[0]);
          dst[3] = d.masks[3] ? channel(px, d.masks[3]) : 255;
          any_alpha |= d.masks[3] && dst[3] != 0;
        }
      }
    }
  }
  if (icon && !any_alpha) {
    // No alpha of its own: the AND mask says which pixels are transparent.
    const uint8_t* mask = rows + colour_bytes;
    for (uint64_t y = 0; y < h; ++y) {
      const uint8_t* m = mask + (h - 1 - y) * mask_stride;
      uint8_t* dst = out.data() + y * w * 4;
      for (uint64_t x = 0; x < w; ++x) dst[x * 4 + 3] = (m[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
    }
  }
  return true;
}

bool bmp_frames(const uint8_t* data, size_t size, std::vector<frame_info>& out) {
  if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return false;
  frame_info info;
  if (!dib_header(data + 14, size - 14, false, info)) return false;
  info.offset = 0;
  info.length = size;
  out.push_back(info);
  return true;
}

bool bmp_decode(const uint8_t* data, size_t size, const frame_info&, std::vector<uint8_t>& out) {
  if (size < 14 + 12) return false;
  uint32_t bits_at = u32(data + 10);
  if (bits_at != 0 && (bits_at < 14 + 12 || bits_at > size)) return false;
  return dib_decode(data + 14, size - 14, bits_at ? bits_at - 14 : 0, false, out);
}

}  // namespace sys::wic
