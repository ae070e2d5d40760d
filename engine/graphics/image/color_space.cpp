/*
 * Turns video frames in several YUV and RGB layouts into 32-bit pixels with blue in the low byte,
 * and writes them into a bitmap. A stream gets its converter from `make_color_space_converter`;
 * `upload_frame` or `upload_frame_rows` then passes the frame through its `convert`. The YUV
 * classes differ in where they find their samples and share the lookup tables built in the base
 * constructor, which `pixel` reads. Converting changes nothing in the converter, so one object
 * serves frame after frame. Both uploads finish by calling `touch` on the bitmap.
 */
#include "graphics/image/color_space.h"
#include <algorithm>
#include <cstring>
#include "graphics/image/bitmap.h"

namespace gool {

namespace {

// A zero or negative side gives 0, which the converters take as an empty picture. The sides are
// widened before the multiplication, so the product is not formed in 32 bits.
size_t picture_pixels(int32_t w, int32_t h) { return w > 0 && h > 0 ? size_t(w) * size_t(h) : 0; }

}  // namespace

bool color_space_converter::convert(const uint8_t* src, size_t count, uint32_t* dst, int32_t width,
                                    int32_t height) const {
  // 32-bit pixels as they are, as far as the source goes.
  size_t n = std::min(count, picture_pixels(width, height) * 4);
  // A short source leaves the rest of `dst` as it was and still counts as success, unlike the YUV,
  // 24-bit and 16-bit formats.
  if (n && src) std::memcpy(dst, src, n);
  return true;
}

yv_base_converter::yv_base_converter(int32_t width, int32_t height) : color_space_converter(width, height) {
  // The coefficients are 16.16 fixed point; each table adds its coefficient per step. Luma carries
  // the rounding half, so the shift rounds to nearest: studio white (235) is 255, not 254.
  int32_t l = 76309 * -16 + 0x8000, vr = 104597 * -128, ub = 132201 * -128, ug = 25675 * -128, vg = 53279 * -128;
  // Luma 16 lands on the bare rounding half, so it shifts down to 0; luma 235 gives 219 * 76309 +
  // 32768 = 16744439, which shifts down to 255. The chroma tables cross zero at 128, the neutral
  // sample.
  for (int i = 0; i < 256; ++i) {
    luma_[i] = l, v_red_[i] = vr, u_blue_[i] = ub, u_green_[i] = ug, v_green_[i] = vg;
    l += 76309, vr += 104597, ub += 132201, ug += 25675, vg += 53279;
  }
  // Sums of extreme samples leave the byte range: blue runs from -277 (y 0, u 0) to 534 (y 255, u
  // 255), and red and green stay within that. The table covers -384 to 639, so `pixel` can index
  // it without a check; larger coefficients would need a new look at these bounds.
  for (int i = -384; i < 640; ++i) clamp_[i + 384] = uint8_t(i < 0 ? 0 : i > 255 ? 255 : i);
}

void yv_base_converter::walk_420(const uint8_t* y, const uint8_t* u, const uint8_t* v, size_t chroma_stride,
                                 size_t chroma_step, uint32_t* dst, int32_t width, int32_t height) const {
  size_t w = size_t(width);
  // Each step covers a 2 x 2 block that shares one U and one V sample. With an odd height the last
  // step has no second row, so `y1` and `d1` are null; with an odd width the last column has no
  // `pair`. A 5 x 3 picture thus reads 3 x 2 chroma samples.
  for (int32_t row = 0; row < height; row += 2) {
    const uint8_t* y0 = y + size_t(row) * w;
    const uint8_t* y1 = row + 1 < height ? y0 + w : nullptr;
    uint32_t* d0 = dst + size_t(row) * w;
    uint32_t* d1 = y1 ? d0 + w : nullptr;
    const uint8_t* ur = u + size_t(row / 2) * chroma_stride;
    const uint8_t* vr = v + size_t(row / 2) * chroma_stride;
    for (size_t col = 0; col < w; col += 2) {
      uint8_t cu = ur[col / 2 * chroma_step], cv = vr[col / 2 * chroma_step];
      bool pair = col + 1 < w;
      d0[col] = pixel(y0[col], cu, cv);
      if (pair) d0[col + 1] = pixel(y0[col + 1], cu, cv);
      if (d1) {
        d1[col] = pixel(y1[col], cu, cv);
        if (pair) d1[col + 1] = pixel(y1[col + 1], cu, cv);
      }
    }
  }
}

size_t YV12_space_converter::frame_bytes() const {
  return picture_pixels(width_, height_) + 2 * chroma_width(width_) * chroma_height(height_);
}

bool YV12_space_converter::convert(const uint8_t* src, size_t count, uint32_t* dst, int32_t width,
                                   int32_t height) const {
  size_t luma = picture_pixels(width, height), chroma = chroma_width(width) * chroma_height(height);
  if (!luma) return true;
  // The whole frame is checked before the walk, which does no bounds checks of its own. A 4 x 2
  // picture needs 8 + 2 * 2 = 12 bytes.
  if (!src || count < luma + 2 * chroma) return false;
  // V comes first in memory: for 4 x 2 it starts at byte 8 and U at byte 10, so the U argument
  // points at the later plane.
  walk_420(src, src + luma + chroma, src + luma, chroma_width(width), 1, dst, width, height);
  return true;
}

bool YUV420_space_converter::convert(const uint8_t* src, size_t count, uint32_t* dst, int32_t width,
                                     int32_t height) const {
  size_t luma = picture_pixels(width, height), chroma = chroma_width(width) * chroma_height(height);
  if (!luma) return true;
  if (!src || count < luma + 2 * chroma) return false;
  walk_420(src, src + luma, src + luma + chroma, chroma_width(width), 1, dst, width, height);
  return true;
}

bool NV12_space_converter::convert(const uint8_t* src, size_t count, uint32_t* dst, int32_t width,
                                   int32_t height) const {
  size_t luma = picture_pixels(width, height), chroma = chroma_width(width) * chroma_height(height);
  if (!luma) return true;
  if (!src || count < luma + 2 * chroma) return false;
  // U and V alternate in one plane, so both pointers advance by 2 and V starts one byte after U. A
  // chroma row holds whole pairs: 6 bytes for a width of 5.
  walk_420(src, src + luma, src + luma + 1, chroma_width(width) * 2, 2, dst, width, height);
  return true;
}

bool YUY2_space_converter::convert(const uint8_t* src, size_t count, uint32_t* dst, int32_t width,
                                   int32_t height) const {
  size_t pixels = picture_pixels(width, height);
  if (!pixels) return true;
  // An odd width still takes a full 4-byte group for its last pixel, so a row of 5 pixels is 12
  // bytes. The second luma sample of that group is ignored.
  size_t w = size_t(width), row_bytes = (w + 1) / 2 * 4;
  if (!src || count < row_bytes * size_t(height)) return false;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* s = src + size_t(row) * row_bytes;
    uint32_t* d = dst + size_t(row) * w;
    for (size_t col = 0; col < w; col += 2, s += 4) {
      d[col] = pixel(s[0], s[1], s[3]);
      if (col + 1 < w) d[col + 1] = pixel(s[2], s[1], s[3]);
    }
  }
  return true;
}

bool RGB24_space_converter::convert(const uint8_t* src, size_t count, uint32_t* dst, int32_t width,
                                    int32_t height) const {
  size_t n = picture_pixels(width, height);
  if (n && (!src || count < n * 3)) return false;
  // Pixels are read back to back with no padding between rows; frames with padded rows go through
  // `upload_frame_rows`.
  for (size_t i = 0; i < n; ++i, src += 3) dst[i] = 0xFF000000u | uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0];
  return true;
}

bool RGB555_space_converter::convert(const uint8_t* src, size_t count, uint32_t* dst, int32_t width,
                                     int32_t height) const {
  size_t n = picture_pixels(width, height);
  if (n && (!src || count < n * 2)) return false;
  for (size_t i = 0; i < n; ++i, src += 2) {
    uint32_t p = uint32_t(src[0]) | uint32_t(src[1]) << 8;
    // Each shift puts a 5-bit field in the top of its byte and leaves the low three bits 0, so
    // full intensity is 248: 0x7FFF becomes 0xFFF8F8F8. The top bit of the word is ignored.
    dst[i] = 0xFF000000u | ((p >> 7) & 0xF8) << 16 | ((p >> 2) & 0xF8) << 8 | (p & 0x1F) << 3;
  }
  return true;
}

bool RGB565_space_converter::convert(const uint8_t* src, size_t count, uint32_t* dst, int32_t width,
                                     int32_t height) const {
  size_t n = picture_pixels(width, height);
  if (n && (!src || count < n * 2)) return false;
  for (size_t i = 0; i < n; ++i, src += 2) {
    uint32_t p = uint32_t(src[0]) | uint32_t(src[1]) << 8;
    // Green keeps six bits, hence the wider mask: 0xFFFF becomes 0xFFF8FCF8.
    dst[i] = 0xFF000000u | ((p >> 8) & 0xF8) << 16 | ((p >> 3) & 0xFC) << 8 | (p & 0x1F) << 3;
  }
  return true;
}

bool BGR32_space_converter::convert(const uint8_t* src, size_t count, uint32_t* dst, int32_t width,
                                    int32_t height) const {
  // Rounding up counts a trailing partial pixel: 6 bytes give 2 pixels, the second with its blue
  // and alpha bytes 0.
  size_t n = std::min(picture_pixels(width, height), (count + 3) / 4);
  for (size_t i = 0; i < n; ++i) {
    // A source that ends inside a pixel reads the missing bytes as 0.
    uint8_t px[4] = {0, 0, 0, 0};
    std::memcpy(px, src + i * 4, std::min<size_t>(4, count - i * 4));
    dst[i] = uint32_t(px[3]) << 24 | uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
  }
  return true;
}

size_t BGR32_space_converter::convert_colors(const uint32_t* colors, size_t count, uint32_t* dst) const {
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = colors[i];
    // Green and alpha stay in place while red and blue trade ends: 0x80332211 becomes 0x80112233.
    // The value is read before the write, so `dst` may be the same array as `colors`.
    dst[i] = (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF);
  }
  return count;
}

tool::handle<color_space_converter> make_color_space_converter(int32_t code, int32_t width, int32_t height) {
  switch (code) {
    case COLOR_SPACE_YV12: return tool::handle<color_space_converter>(new YV12_space_converter(width, height));
    case COLOR_SPACE_I420: return tool::handle<color_space_converter>(new YUV420_space_converter(width, height));
    case COLOR_SPACE_NV12: return tool::handle<color_space_converter>(new NV12_space_converter(width, height));
    case COLOR_SPACE_YUY2: return tool::handle<color_space_converter>(new YUY2_space_converter(width, height));
    case COLOR_SPACE_RGB24: return tool::handle<color_space_converter>(new RGB24_space_converter(width, height));
    case COLOR_SPACE_RGB555: return tool::handle<color_space_converter>(new RGB555_space_converter(width, height));
    case COLOR_SPACE_RGB565: return tool::handle<color_space_converter>(new RGB565_space_converter(width, height));
    case COLOR_SPACE_RGB32: return tool::handle<color_space_converter>(new RGB32_space_converter(width, height));
    case COLOR_SPACE_BGR32: return tool::handle<color_space_converter>(new BGR32_space_converter(width, height));
    // An unknown code gives a working converter, not null. It copies 32-bit pixels in
    // `upload_frame`, but its `bytes_per_pixel` is 0, so `upload_frame_rows` refuses it.
    default: return tool::handle<color_space_converter>(new color_space_converter(width, height));
  }
}

namespace {

// The bitmap's pixels, made when missing; null when the bitmap cannot hold them.
uint32_t* frame_pixels_of(bitmap* b) {
  if (!b) return nullptr;
  tool::array<uint32_t>& px = b->pixels();
  size_t n = picture_pixels(b->width(), b->height());
  // An empty bitmap also gives null, so both uploads answer false for it.
  return n && size_t(px.length()) == n ? px.begin() : nullptr;
}

}  // namespace

bool upload_frame(bitmap* b, const uint8_t* src, size_t count, const color_space_converter* conv) {
  uint32_t* dst = frame_pixels_of(b);
  if (!dst || !conv) return false;
  // The converter writes its own picture size: never more than the bitmap holds.
  if (conv->width() != b->width() || conv->height() != b->height()) return false;
  // A refused frame returns before `touch`, so the bitmap does not count as changed.
  if (!conv->convert(src, count, dst)) return false;
  b->touch();
  return true;
}

bool upload_frame_rows(bitmap* b, const uint8_t* src, size_t count, size_t stride, const color_space_converter* conv) {
  uint32_t* dst = frame_pixels_of(b);
  if (!dst || !conv) return false;
  // The width comes from the bitmap; the converter's own picture size plays no part here.
  size_t row_bytes = size_t(conv->bytes_per_pixel()) * size_t(b->width());
  if (row_bytes == 0 || stride < row_bytes) return false;
  for (int32_t row = 0; row < b->height(); ++row) {
    // Only the pixel bytes of the row are passed on, not the padding up to `stride`. With 3 bytes
    // per pixel and 8 bytes left, two pixels are written.
    size_t n = std::min(count, row_bytes);
    if (n == 0) break;
    // A row cut short converts the pixels it holds in full.
    int32_t pixels = int32_t(n / size_t(conv->bytes_per_pixel()));
    if (pixels == 0) break;
    conv->convert(src, n, dst + size_t(row) * size_t(b->width()), pixels, 1);
    // The last row may come without its padding. Stepping by no more than what is left keeps
    // `count` from wrapping below zero and `src` from passing the end.
    size_t step = std::min(stride, count);
    src += step;
    count -= step;
  }
  // Data that ends early still reaches this point: rows after the end keep their former pixels and
  // the answer is true.
  b->touch();
  return true;
}

}  // namespace gool
