/*
 * Encodes premultiplied pixels as an 8-bit, non-interlaced PNG in memory. encode_png converts one
 * row at a time in a scratch buffer, and libpng passes the compressed bytes to write_bytes, which
 * appends them to the caller's array. A failure in the library or in that append jumps back to the
 * setjmp, where the structures are freed and the array is emptied.
 */
#include "graphics/image/png_writer.h"

#include <png.h>
#include <csetjmp>
#include <vector>
#include "graphics/image/image_writer.h"
#include "graphics/image/pixels.h"

namespace gool {

namespace {
void write_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<tool::array<uint8_t>*>(png_get_io_ptr(png));
  if (!out->push(data, int(length))) png_error(png, "out of memory");
}
void flush_nothing(png_structp) {}
[[noreturn]] void fail_jump(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void no_warning(png_structp, png_const_charp) {}
}  // namespace

bool encode_png(const pixel_view& v, bool alpha, tool::array<uint8_t>& out) {
  out = tool::array<uint8_t>();
  if (!v.pixels || v.width <= 0 || v.height <= 0) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail_jump, no_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  const int channels = alpha ? 4 : 3;
  // Created before setjmp, so that a jump back does not skip its destructor.
  std::vector<png_byte> row(size_t(v.width) * size_t(channels));
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    out = tool::array<uint8_t>();
    return false;
  }
  png_set_write_fn(png, &out, write_bytes, flush_nothing);
  png_set_IHDR(png, info, png_uint_32(v.width), png_uint_32(v.height), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < v.height; ++y) {
    const argb* src = v.row(y);
    png_byte* dst = row.data();
    for (int32_t x = 0; x < v.width; ++x) {
      // PNG stores straight alpha: a channel of 64 at alpha 128 is written as 64 x 256 / 128 =
      // 128. Without alpha the channels go out as they are.
      argb s = alpha ? argb_demultiply(src[x]) : src[x];
      *dst++ = s.red;
      *dst++ = s.green;
      *dst++ = s.blue;
      if (alpha) *dst++ = s.alpha;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Always RGBA, so the alpha of the bitmap survives whatever its flag says.
int32_t png_writer::write(image* img, int32_t) {
  tool::handle<bitmap> b = bitmap_to_encode(img);
  if (!b) return 0;
  tool::array<uint8_t> png;
  // Encoding goes to a separate array first, so a failed one adds nothing to output.
  if (!encode_png(b->view(), true, png) || !output->push(png())) return 0;
  return output->length();
}

}  // namespace gool
