/*
 * Holds the pixels of a raster image and the bitmaps derived from them. Storage may be allocated
 * late: pixels() creates it, while view() only looks and gives a null view until the array matches
 * the size. Code that writes through a view calls touch() afterwards so that the generation
 * changes. Filtered, mirrored and transposed results are made from a deep copy, kept, and handed
 * out again on later calls, so callers share them and should not alter them.
 */
#include "graphics/image/bitmap.h"

#include <cstring>
#include "graphics/image/dib32.h"
#include "graphics/image/filter.h"
#include "graphics/image/pixels.h"
#include "graphics/image/png_writer.h"

namespace gool {

namespace {
// The atomic increment gives threads creating bitmaps at the same time different serials; the
// first one is 1.
std::atomic<int32_t> bitmap_serials{0};
}

// The product is formed in 64 bits and the limit is 536870911 pixels, so 23170 x 23170 fits and
// 23171 x 23171 does not. Once this passes, width * height is safe in 32 bits.
bool bitmap_size_fits(int32_t width, int32_t height) {
  return width > 0 && height > 0 && int64_t(width) * height <= int64_t(INT32_MAX) / int64_t(sizeof(uint32_t));
}

// Without an application the bitmap stays unlinked, which is why the destructor tests is_linked().
void bitmap::link() {
  if (application* app = get_application()) link_after(&app->bitmaps);
}

bitmap::bitmap(gool::size s, bool alpha, bool clear)
    : width_(s.x), height_(s.y), has_alpha_(alpha), serial_(++bitmap_serials) {
  if (clear) pixels();
  if (width_ > 0 && height_ > 0) link();
}

bitmap::bitmap(const bitmap& other)
    : image(),
      bitmap_links(),
      width_(other.width_),
      height_(other.height_),
      has_alpha_(other.has_alpha_),
      serial_(++bitmap_serials) {
  pixels_ = other.pixels_();  // a new array with the same pixels
  link();
}

bitmap::bitmap(const dib32& dib, bool alpha)
    : width_(dib.width()), height_(dib.height()), has_alpha_(alpha), serial_(++bitmap_serials) {
  if (dib.is_valid() && bitmap_size_fits(width_, height_) && pixels_.size(width_ * height_)) {
    for (int32_t i = 0; i < height_; ++i)
      std::memcpy(pixels_.head() + size_t(i) * size_t(width_), dib.bits() + size_t(i) * size_t(width_) * 4,
                  size_t(width_) * 4);
    premultiply(this);
  }
  link();
}

bitmap::bitmap(HBITMAP handle, bool alpha) : has_alpha_(alpha), serial_(++bitmap_serials) {
  BITMAP bm{};
  if (GetObjectW(handle, sizeof bm, &bm) && bitmap_size_fits(bm.bmWidth, bm.bmHeight)) {
    width_ = bm.bmWidth;
    height_ = bm.bmHeight;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_;
    // A negative height asks GDI for rows from the top, the order used here. At 32 bits a row
    // needs no padding, so GDI can write straight into the array.
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    if (pixels_.size(width_ * height_)) {
      HDC dc = CreateCompatibleDC(nullptr);
      int rows = GetDIBits(dc, handle, 0, UINT(height_), pixels_.head(), &info, DIB_RGB_COLORS);
      DeleteDC(dc);
      // A short read leaves no pixels at all rather than a partly filled image.
      if (rows != height_)
        pixels_ = tool::array<uint32_t>();
      else if (!alpha)
        premultiply(this);  // no alpha: every pixel opaque
    }
  }
  link();
}

bitmap::~bitmap() {
  bitmap::drop_device_resources();
  if (is_linked()) unlink();
}

tool::array<uint32_t>& bitmap::pixels() {
  // For a refused size the array comes back empty, so callers must check before indexing.
  if (pixels_.is_empty() && bitmap_size_fits(width_, height_)) {
    if (pixels_.size(width_ * height_) && !has_alpha_)
      for (uint32_t& p : pixels_) p = 0xFF000000u;
  }
  return pixels_;
}

void bitmap::set_pixels(tool::array<uint32_t>&& pixels, int32_t width, int32_t height) {
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  touch();
}

pixel_view bitmap::view() const {
  // Also covers storage not yet allocated, where the length is 0.
  if (!bitmap_size_fits(width_, height_) || int64_t(pixels_.length()) != int64_t(width_) * height_) return {};
  return {reinterpret_cast<argb*>(const_cast<uint32_t*>(pixels_.head())), width_, height_};
}

bool bitmap::is_valid() const { return view().pixels != nullptr; }

tool::handle<image> bitmap::create_compatible(gool::size s) { return new bitmap(s, has_alpha_, true); }

bool bitmap::solid_color(const rect& area, argb& out) const {
  rect r = area & rect(0, 0, width_, height_);
  pixel_view v = view();
  // An area outside the bitmap, or a bitmap without pixels, counts as solid transparent.
  if (r.empty() || !v.pixels) {
    out = argb::from_value(0);
    return true;
  }
  argb first = v.at(r.left, r.top);
  for (int32_t y = r.top; y < r.bottom; ++y) {
    const argb* row = v.row(y);
    for (int32_t x = r.left; x < r.right; ++x)
      if (!(row[x] == first)) return false;
  }
  out = first;
  return true;
}

void bitmap::clear_filter_cache() {
  for (filter_entry& e : ring_) e = filter_entry();
  ring_write_ = ring_oldest_ = ring_count_ = 0;
  ring_full_ = false;
}

void bitmap::drop_device_resources() {
  image::drop_device_resources();
  clear_filter_cache();
  gdiplus_bitmap.release();
}

void bitmap::fill(argb c) {
  pixel_view v = view();
  // Fills existing pixels only; storage is not allocated here.
  if (!v.pixels) return;
  argb p = argb_premultiply(c);
  for (size_t i = 0; i < v.count(); ++i) v.pixels[i] = p;
  touch();
}

tool::handle<image> bitmap::filtered(image_filter* chain) {
  // Newest to oldest.
  for (int k = 0; k < ring_count_; ++k) {
    // Adding the ring size keeps the index from going negative: with ring_write_ at 2, k = 0, 1, 2
    // visits slots 1, 0, 7.
    filter_entry& e = ring_[(ring_write_ - 1 - k + filter_ring_size) % filter_ring_size];
    if (image_filter_chains_equal(e.chain, chain)) return e.result.ptr();
  }
  tool::handle<bitmap> result = new bitmap(*this);
  // The filters run in order on the copy, each working on the previous one's result, so this
  // bitmap keeps its own pixels.
  for (image_filter* f = chain; f; f = f->next) f->apply(result);
  ring_[ring_write_] = filter_entry{chain, result};
  ring_write_ = (ring_write_ + 1) % filter_ring_size;
  // After eight results ring_write_ is back at 0, the oldest slot. The ninth replaces it and both
  // positions move to 1, while the count stays at 8.
  if (ring_full_) {
    ring_oldest_ = (ring_oldest_ + 1) % filter_ring_size;
  } else if (++ring_count_ == filter_ring_size) {
    ring_full_ = true;
  }
  return result.ptr();
}

tool::handle<image> bitmap::mirrored() {
  if (!mirrored_) {
    mirrored_ = new bitmap(*this);
    mirror_rows(mirrored_);
  }
  return mirrored_.ptr();
}

tool::handle<image> bitmap::transposed() {
  if (!transposed_) {
    transposed_ = new bitmap(*this);
    transpose_pixels(transposed_);
  }
  return transposed_.ptr();
}

tool::bytes bitmap::bytes() {
  if (!source.is_empty() && type != IMAGE_UNKNOWN) return source();
  tool::array<uint8_t> png;
  // On failure source and type are left alone, so a later call tries again.
  if (!encode_png(view(), has_alpha_, png)) return tool::bytes();
  source = std::move(png);
  type = IMAGE_PNG;
  return source();
}

}  // namespace gool
