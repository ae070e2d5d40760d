// The stand-in's codecs: recognition of JPEG, BMP, ICO and TIFF by their first bytes, the frame
// headers (size and pixel format, read without decoding) and the decoding of one frame into
// 4-byte BGRA pixels. JPEG goes through libjpeg-turbo and TIFF through libtiff; BMP and ICO are
// read here. Every size is checked before pixels are allocated, and a damaged file fails its
// frame without ending the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sys/wic/wincodec.h"

namespace sys::wic {

// Little-endian fields of the bitmap and icon headers.
inline uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The largest frame the codecs accept, whatever the caller's own limits are.
inline constexpr uint32_t max_frame_side = 65535;
inline constexpr uint64_t max_frame_pixels = uint64_t(1) << 28;
bool frame_size_fits(uint64_t width, uint64_t height);

struct frame_info {
  UINT width = 0;
  UINT height = 0;
  // GUID_WICPixelFormat32bppBGR, 32bppBGRA (straight) or 32bppPBGRA.
  GUID format = GUID_WICPixelFormat32bppBGR;
  // The frame's bytes inside the file (an ICO entry's image); the whole file otherwise.
  size_t offset = 0;
  size_t length = 0;
};

struct codec {
  GUID container;
  // Headers of the frames in file order; false when the file is not of this kind or is damaged.
  bool (*frames)(const uint8_t* data, size_t size, std::vector<frame_info>& out);
  // width x height x 4 bytes, rows from the top; false on damaged data.
  bool (*decode)(const uint8_t* data, size_t size, const frame_info& info, std::vector<uint8_t>& out);
};

// The codec whose signature starts the bytes, or null.
const codec* codec_for(const uint8_t* data, size_t size);

bool jpeg_frames(const uint8_t* data, size_t size, std::vector<frame_info>& out);
bool jpeg_decode(const uint8_t* data, size_t size, const frame_info& info, std::vector<uint8_t>& out);
bool bmp_frames(const uint8_t* data, size_t size, std::vector<frame_info>& out);
bool bmp_decode(const uint8_t* data, size_t size, const frame_info& info, std::vector<uint8_t>& out);
bool ico_frames(const uint8_t* data, size_t size, std::vector<frame_info>& out);
bool ico_decode(const uint8_t* data, size_t size, const frame_info& info, std::vector<uint8_t>& out);
bool tiff_frames(const uint8_t* data, size_t size, std::vector<frame_info>& out);
bool tiff_decode(const uint8_t* data, size_t size, const frame_info& info, std::vector<uint8_t>& out);

// A device-independent bitmap (an info header and what follows it, as in BMP files and ICO
// entries). `pixels_at` is where the pixel rows start, counted from `data`; 0 means right after
// the colour table. An icon's DIB holds twice its height: the colour rows, then the AND mask.
bool dib_header(const uint8_t* data, size_t size, bool icon, frame_info& info);
bool dib_decode(const uint8_t* data, size_t size, size_t pixels_at, bool icon, std::vector<uint8_t>& out);

}  // namespace sys::wic
