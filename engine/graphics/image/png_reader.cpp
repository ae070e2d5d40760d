/*
 * Turns PNG bytes into a bitmap, or into an animated image when split_apng accepts them as an
 * animation. The reader checks the signature, then passes the data to decode_png directly or to
 * decode_apng, which rebuilds each frame as a stream of its own and sends it through the same
 * decode_png. A libpng error leaves its message in the png_job and jumps back into decode_png,
 * which returns null; the callers report the message. Within decode_png the order matters: limits
 * before the header is read, conversions before png_read_update_info, pixels last.
 */
#include "graphics/image/png_reader.h"

#include <png.h>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "graphics/image/animated_image.h"
#include "graphics/image/apng_stream.h"
#include "graphics/image/image_limits.h"
#include "graphics/image/pixels.h"

namespace gool {

namespace {

// Everything a decode holds lives here, allocated before setjmp, so a library error that jumps
// back skips no destructor and leaves nothing behind.
struct png_job {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const uint8_t* at = nullptr;
  size_t left = 0;
  std::string error;  // a copy: libpng may format its message in a buffer of its own stack frame
  tool::handle<bitmap> result;
  std::vector<png_byte> buffer;
  std::vector<png_bytep> rows;
  ~png_job() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

// The source memory must outlive the decode, as nothing is copied up front. png_error does not
// return, so a truncated file ends the decode before memcpy can read past the end.
void read_bytes(png_structp png, png_bytep out, png_size_t n) {
  auto* job = static_cast<png_job*>(png_get_io_ptr(png));
  if (n > job->left) png_error(png, "PNG read error");
  std::memcpy(out, job->at, n);
  job->at += n;
  job->left -= n;
}

// libpng requires that an error handler does not return; this jump lands at the setjmp in
// decode_png.
[[noreturn]] void on_error(png_structp png, png_const_charp message) {
  static_cast<png_job*>(png_get_error_ptr(png))->error = message ? message : "library error";
  png_longjmp(png, 1);
}
void on_warning(png_structp, png_const_charp) {}

// libpng allocates an ancillary chunk's buffer at the length the chunk claims (and clears it)
// before reading its bytes; no allocation of the library's own may be larger than this.
constexpr png_alloc_size_t max_library_allocation = 16 << 20;
png_voidp bounded_malloc(png_structp, png_alloc_size_t size) {
  return size <= max_library_allocation ? std::malloc(size) : nullptr;
}
void library_free(png_structp, png_voidp p) { std::free(p); }

void store_rgb(const png_byte* src, argb* dst, int32_t width) {
  for (int32_t x = 0; x < width; ++x, src += 3) dst[x] = argb(src[2], src[1], src[0], 255);
}

// A whole PNG stream (a still image or one frame of an animation) into a bitmap; null on failure,
// with the library's message in `error`.
tool::handle<bitmap> decode_png(const uint8_t* data, size_t size, std::string& error) {
  auto job = std::make_unique<png_job>();
  job->at = data;
  job->left = size;
  job->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, job.get(), on_error, on_warning, nullptr,
                                      bounded_malloc, library_free);
  if (!job->png) return nullptr;
  job->info = png_create_info_struct(job->png);
  if (!job->info) return nullptr;
  // Control arrives here a second time, with a nonzero value, when the library fails further down.
  // job is set before this point and not reassigned, so it is still valid then. Anything below
  // that owns memory must be kept in the job, not in a local, or the jump would skip its
  // destructor.
  if (setjmp(png_jmpbuf(job->png))) {
    error = job->error.empty() ? std::string("library error") : job->error;
    return nullptr;
  }
  png_structp png = job->png;
  png_infop info = job->info;
  png_set_read_fn(png, job.get(), read_bytes);
  const image_limits& limits = get_image_limits();
  png_set_user_limits(png, png_uint_32(limits.max_side), png_uint_32(limits.max_side));
  png_set_chunk_malloc_max(png, max_library_allocation);  // what compressed text may inflate to
  // Text, time and palette suggestions are not used: skipped unread.
  static const png_byte unused[] = "tEXt\0zTXt\0iTXt\0tIME\0sPLT\0eXIf\0";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, unused, 6);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  if (!image_size_allowed(width, height, "PNG")) {
    error = "size beyond the limits";
    return nullptr;
  }
  // These requests bring the colour types to 8-bit BGR or BGRA, the two layouts that the branches
  // below can store.
  png_set_bgr(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (depth < 8) png_set_packing(png);
  // 0.45455 is about 1 / 2.2, so for a file without gAMA the product with the 2.2 screen is near 1
  // and its values stay as they are.
  double file_gamma = 0.45455;
  if (!png_get_gAMA(png, info, &file_gamma)) file_gamma = 0.45455;
  png_set_gamma(png, 2.2, file_gamma);
  png_set_interlace_handling(png);
  // Must follow the requests above, so that the row size includes their effect: a palette row of
  // 10 pixels then takes 30 bytes, and 30 / 10 gives 3 channels.
  png_read_update_info(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  const size_t channels = row_bytes / width;
  const int32_t w = int32_t(width), h = int32_t(height);
  if (channels == 3) {
    job->result = new bitmap(gool::size(w, h), false, true);
    pixel_view v = job->result->view();
    if (!v.pixels) return nullptr;
    // Interlaced rows are completed over several passes, so the three-byte image is gathered whole
    // before it is widened to argb. Otherwise a single row of buffer is enough.
    if (interlace != PNG_INTERLACE_NONE) {
      job->buffer.resize(row_bytes * height);
      job->rows.resize(height);
      for (png_uint_32 y = 0; y < height; ++y) job->rows[y] = job->buffer.data() + y * row_bytes;
      png_read_image(png, job->rows.data());
      for (int32_t y = 0; y < h; ++y) store_rgb(job->rows[size_t(y)], v.row(y), w);
    } else {
      job->buffer.resize(row_bytes);
      for (int32_t y = 0; y < h; ++y) {
        png_read_row(png, job->buffer.data(), nullptr);
        store_rgb(job->buffer.data(), v.row(y), w);
      }
    }
  } else if (channels == 4) {
    job->result = new bitmap(gool::size(w, h), true, true);
    pixel_view v = job->result->view();
    if (!v.pixels) return nullptr;
    job->rows.resize(height);
    // Four-byte rows need no repacking: libpng writes into the bitmap itself, with straight alpha
    // until premultiply runs.
    for (int32_t y = 0; y < h; ++y) job->rows[size_t(y)] = reinterpret_cast<png_bytep>(v.row(y));
    png_read_image(png, job->rows.data());
    premultiply(job->result);
  } else {
    error = "unexpected channel count";
    return nullptr;
  }
  png_read_end(png, nullptr);
  job->result->touch();
  return job->result;
}

// Milliseconds from a fraction of a second, at least 1. 1/30 gives 1000 / 30 = 33; 1/2000 gives 0
// and becomes 1; a zero denominator counts as 100, so 5/0 gives 50. The largest product, 65535 x
// 1000, fits in 32 bits.
uint32_t frame_delay(uint16_t num, uint16_t den) {
  if (num == 0) return 1;
  uint32_t d = den == 0 ? uint32_t(num) * 10 : uint32_t(num) * 1000 / den;
  return d ? d : 1;
}

tool::handle<image> decode_apng(const apng_file& file, const tool::string& url) {
  const uint32_t width = uint32_t(file.ihdr.start[0]) << 24 | uint32_t(file.ihdr.start[1]) << 16 |
                         uint32_t(file.ihdr.start[2]) << 8 | file.ihdr.start[3];
  const uint32_t height = uint32_t(file.ihdr.start[4]) << 24 | uint32_t(file.ihdr.start[5]) << 16 |
                          uint32_t(file.ihdr.start[6]) << 8 | file.ihdr.start[7];
  if (!image_size_allowed(width, height, "PNG")) return nullptr;
  // Without an fcTL before it the default image is not part of the animation.
  const size_t first = file.default_in_animation ? 0 : 1;
  if (file.num_frames == 0 || file.frames.size() - first < file.num_frames) {
    image_failure("PNG", url, "fewer animation frames than acTL announces");
    return nullptr;
  }
  tool::handle<animated_image> anim =
      new animated_image(int32_t(width), int32_t(height), int32_t(file.num_plays));
  // Each frame is added with the disposal of the frame before it; the first one gets 0.
  int32_t disposal = 0;
  for (size_t i = first; i < first + file.num_frames; ++i) {
    const apng_frame& f = file.frames[i];
    // A frame with either side zero takes both sides from the canvas.
    uint32_t fw = f.width >= 1 && f.height >= 1 ? f.width : width;
    uint32_t fh = f.width >= 1 && f.height >= 1 ? f.height : height;
    if (!image_size_allowed(fw, fh, "PNG") || !anim->frame_fits(fw, fh, "PNG") || f.x > 0x7FFFFFFFu ||
        f.y > 0x7FFFFFFFu)
      return nullptr;
    std::vector<uint8_t> stream = apng_frame_stream(file, f);
    std::string error;
    tool::handle<bitmap> b = decode_png(stream.data(), stream.size(), error);
    if (!b) {
      image_failure("PNG", url, error.empty() ? "damaged frame" : error.c_str());
      return nullptr;
    }
    anim->add_frame(b, int32_t(frame_delay(f.delay_num, f.delay_den)), disposal,
                    point(int32_t(f.x), int32_t(f.y)), f.blend_op != 1 ? 1 : 0);
    disposal = f.dispose_op == 0 ? 1 : f.dispose_op == 1 ? 2 : 3;
  }
  return anim.ptr();
}

}  // namespace

// Data without the signature gives null with no report, unlike a PNG that fails to decode. An
// animation that fails is not tried again as a still image.
tool::handle<image> png_reader::read() {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (left <= 8 || std::memcmp(at, signature, 8) != 0) return nullptr;
  apng_file file;
  if (split_apng(tool::bytes(at, left), file)) return decode_apng(file, url);
  std::string error;
  tool::handle<bitmap> b = decode_png(at, left, error);
  if (!b) image_failure("PNG", url, error.empty() ? "damaged data" : error.c_str());
  return b.ptr();
}

}  // namespace gool
