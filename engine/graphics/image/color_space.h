// Colour-space converters: video frames in decoders' pixel formats (planar and packed YUV in
// studio range, 16-, 24- and 32-bit RGB) into the bitmap's BGRA pixels, with integer arithmetic
// and lookup tables only. A converter is made per stream for a colour space code and a picture
// size; two uploads write a frame into a bitmap through one, whole or row by row with a stride.
//
// A converter never reads past the bytes it is given: the YUV, 24-bit and 16-bit formats refuse a
// frame shorter than the picture; 32-bit sources stop at their end. Odd sizes are allowed: 4:2:0
// chroma planes are ceil(width / 2) by ceil(height / 2), and a YUY2 row holds ceil(width / 2) groups.
#pragma once
#include <cstddef>
#include <cstdint>
#include "base/resource.h"

namespace gool {

class bitmap;

// The colour space codes hosts and the filter graph name a stream's format with.
enum color_space_code : int32_t {
  COLOR_SPACE_YV12 = 1,
  COLOR_SPACE_I420 = 2,
  COLOR_SPACE_NV12 = 3,
  COLOR_SPACE_YUY2 = 4,
  COLOR_SPACE_RGB24 = 5,
  COLOR_SPACE_RGB555 = 6,
  COLOR_SPACE_RGB565 = 7,
  COLOR_SPACE_RGB32 = 8,
  COLOR_SPACE_BGR32 = 9,
};

// The plain converter (codes without one of their own): 32-bit pixels copied as they are.
class color_space_converter : public tool::resource {
 public:
  color_space_converter(int32_t width, int32_t height) : width_(width < 0 ? 0 : width), height_(height < 0 ? 0 : height) {}
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // True when the source pixels carry alpha.
  virtual bool has_alpha() const { return false; }
  // Source bytes per pixel of one row; 0 for formats without a single row layout (planar).
  virtual int32_t bytes_per_pixel() const { return 0; }
  // The source bytes of a whole picture.
  virtual size_t frame_bytes() const { return size_t(width_) * size_t(height_) * 4; }
  // Writes the picture's width x height pixels; false (nothing written) when the source is too
  // short for a format that needs the whole picture.
  bool convert(const uint8_t* src, size_t count, uint32_t* dst) const { return convert(src, count, dst, width_, height_); }
  // The same for a picture of another size (one row of the row upload, a host's fragment).
  virtual bool convert(const uint8_t* src, size_t count, uint32_t* dst, int32_t width, int32_t height) const;

 protected:
  int32_t width_, height_;
};

// The five 16.16 tables and the clamp table of the YUV formats (ITU-R BT.601, studio range).
class yv_base_converter : public color_space_converter {
 public:
  yv_base_converter(int32_t width, int32_t height);
  // One pixel from its samples, opaque.
  uint32_t pixel(uint8_t y, uint8_t u, uint8_t v) const {
    int32_t l = luma_[y];
    uint32_t b = clamp_[384 + ((l + u_blue_[u]) >> 16)];
    uint32_t g = clamp_[384 + ((l - u_green_[u] - v_green_[v]) >> 16)];
    uint32_t r = clamp_[384 + ((l + v_red_[v]) >> 16)];
    return 0xFF000000u | r << 16 | g << 8 | b;
  }
  // 4:2:0 planes: ceil(width / 2) by ceil(height / 2) chroma samples.
  static size_t chroma_width(int32_t w) { return size_t(w + 1) / 2; }
  static size_t chroma_height(int32_t h) { return size_t(h + 1) / 2; }

 protected:
  // The 2 x 2 walk over a luma plane and two chroma planes (or one interleaved plane when the
  // chroma step is 2; `u` and `v` then point at the first U and V bytes).
  void walk_420(const uint8_t* y, const uint8_t* u, const uint8_t* v, size_t chroma_stride, size_t chroma_step,
                uint32_t* dst, int32_t width, int32_t height) const;

  int32_t luma_[256], v_red_[256], u_blue_[256], u_green_[256], v_green_[256];
  uint8_t clamp_[1024];
};

// Planar 4:2:0: Y, then V, then U.
class YV12_space_converter : public yv_base_converter {
 public:
  using yv_base_converter::yv_base_converter;
  using color_space_converter::convert;
  size_t frame_bytes() const override;
  bool convert(const uint8_t* src, size_t count, uint32_t* dst, int32_t width, int32_t height) const override;
};

// Planar 4:2:0: Y, then U, then V (I420, IYUV).
class YUV420_space_converter : public YV12_space_converter {
 public:
  using YV12_space_converter::YV12_space_converter;
  using color_space_converter::convert;
  bool convert(const uint8_t* src, size_t count, uint32_t* dst, int32_t width, int32_t height) const override;
};

// Y plane, then one plane of interleaved U, V pairs.
class NV12_space_converter : public YV12_space_converter {
 public:
  using YV12_space_converter::YV12_space_converter;
  using color_space_converter::convert;
  bool convert(const uint8_t* src, size_t count, uint32_t* dst, int32_t width, int32_t height) const override;
};

// Packed 4:2:2: Y0, U, Y1, V for every two pixels.
class YUY2_space_converter : public yv_base_converter {
 public:
  using yv_base_converter::yv_base_converter;
  using color_space_converter::convert;
  int32_t bytes_per_pixel() const override { return 2; }
  size_t frame_bytes() const override { return size_t(width_ + 1) / 2 * 4 * size_t(height_); }
  bool convert(const uint8_t* src, size_t count, uint32_t* dst, int32_t width, int32_t height) const override;
};

// Blue, green, red bytes.
class RGB24_space_converter : public color_space_converter {
 public:
  using color_space_converter::color_space_converter;
  using color_space_converter::convert;
  int32_t bytes_per_pixel() const override { return 3; }
  size_t frame_bytes() const override { return size_t(width_) * size_t(height_) * 3; }
  bool convert(const uint8_t* src, size_t count, uint32_t* dst, int32_t width, int32_t height) const override;
};

// 16-bit little-endian words: 5 bits each of blue, green and red.
class RGB555_space_converter : public color_space_converter {
 public:
  using color_space_converter::color_space_converter;
  using color_space_converter::convert;
  int32_t bytes_per_pixel() const override { return 2; }
  size_t frame_bytes() const override { return size_t(width_) * size_t(height_) * 2; }
  bool convert(const uint8_t* src, size_t count, uint32_t* dst, int32_t width, int32_t height) const override;
};

// 16-bit little-endian words: 5 bits of blue, 6 of green, 5 of red.
class RGB565_space_converter : public RGB555_space_converter {
 public:
  using RGB555_space_converter::RGB555_space_converter;
  using color_space_converter::convert;
  bool convert(const uint8_t* src, size_t count, uint32_t* dst, int32_t width, int32_t height) const override;
};

// Blue, green, red, alpha bytes, copied as they are.
class RGB32_space_converter : public color_space_converter {
 public:
  using color_space_converter::color_space_converter;
  bool has_alpha() const override { return true; }
  int32_t bytes_per_pixel() const override { return 4; }
};

// Red, green, blue, alpha bytes.
class BGR32_space_converter : public RGB32_space_converter {
 public:
  using RGB32_space_converter::RGB32_space_converter;
  using color_space_converter::convert;
  bool convert(const uint8_t* src, size_t count, uint32_t* dst, int32_t width, int32_t height) const override;
  // Colour values (red in the low byte, then green, blue, alpha) as pixels; answers `count`.
  size_t convert_colors(const uint32_t* colors, size_t count, uint32_t* dst) const;
};

// A converter for the code and picture size, with one reference.
tool::handle<color_space_converter> make_color_space_converter(int32_t code, int32_t width, int32_t height);

// Writes a whole frame into the bitmap (its pixels made first when missing) and moves its
// generation on; false, with nothing written, when the converter refused the frame.
bool upload_frame(bitmap* b, const uint8_t* src, size_t count, const color_space_converter* conv);
// Writes a frame row by row, each row starting `stride` bytes after the one before; false for
// planar formats, a stride shorter than a row, or a bitmap narrower than nothing.
bool upload_frame_rows(bitmap* b, const uint8_t* src, size_t count, size_t stride, const color_space_converter* conv);

}  // namespace gool
