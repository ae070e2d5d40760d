// The raster image: premultiplied BGRA pixels (blue, green, red, alpha in memory) in a
// reference-counted array, rows from the top without gaps. Each bitmap has a process-unique serial,
// a generation that tells backends their device copy is stale, and small caches of derived bitmaps
// (mirrored, transposed, and a ring of the last eight filter-chain results). Bitmaps with a real
// size are linked into the application's list so all device copies can be dropped at once.
#pragma once
#include <atomic>
#include <cstdint>
#include "graphics/image/image.h"
#include "graphics/ports/application.h"
#include "sys/gdi/gdi.h"

namespace gool {

class dib32;
class image_filter;

// Rows of `width` pixels from the top; null and 0 x 0 when the bitmap has no valid pixels.
struct pixel_view {
  argb* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  argb* row(int32_t y) const { return pixels + size_t(y) * size_t(width); }
  argb& at(int32_t x, int32_t y) const { return row(y)[x]; }
  size_t count() const { return size_t(width) * size_t(height); }
};

// Pixel counts beyond what one array can index are refused: the bitmap then has no pixels.
bool bitmap_size_fits(int32_t width, int32_t height);

class bitmap : public image, public bitmap_links {
 public:
  HALVIR_TYPE_TOKEN(bitmap, image)
  tool::chars class_name() const override { return tool::chars("bitmap", 6); }

  // `clear` allocates the pixels at once: 0 with alpha, else opaque black.
  bitmap(gool::size s, bool alpha, bool clear);
  // A deep copy with a new serial and empty caches.
  explicit bitmap(const bitmap& other);
  // The DIB's rows, then normalised as decoders do: premultiplied with alpha, opaque without.
  bitmap(const dib32& dib, bool alpha);
  // The handle's pixels through GetDIBits; with alpha they are taken as premultiplied.
  bitmap(HBITMAP handle, bool alpha);
  ~bitmap() override;

  tool::handle<image> create_compatible(gool::size s) override;
  bool is_valid() const override;
  bool has_alpha() const override { return has_alpha_; }
  tool::handle<bitmap> get_bitmap(const html::element*, gool::size) override { return this; }
  bool solid_color(const rect& area, argb& out) const override;
  gool::size size() const override { return {width_, height_}; }
  void drop_device_resources() override;
  // Stores the premultiplied colour into every pixel.
  void fill(argb straight) override;
  bool is_bitmap() const override { return true; }
  tool::handle<image> filtered(image_filter* chain) override;
  tool::handle<image> mirrored() override;
  tool::handle<image> transposed() override;
  uint32_t generation() const override { return uint32_t(generation_.load(std::memory_order_relaxed)); }
  // Kept source bytes, or a PNG encoding of the pixels made once and kept.
  tool::bytes bytes() override;

  pixel_view view() const;
  // The pixels, allocated on first use (0 with alpha, else opaque black).
  tool::array<uint32_t>& pixels();
  // Replaces the pixels and the size (decoders and transposition); the count must match.
  void set_pixels(tool::array<uint32_t>&& pixels, int32_t width, int32_t height);
  void set_has_alpha(bool a) { has_alpha_ = a; }
  void touch() { generation_.fetch_add(1, std::memory_order_relaxed); }
  int32_t serial() const { return serial_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

  // The GDI+ backend's bitmap over these pixels, released with the device resources.
  tool::handle<tool::resource> gdiplus_bitmap;

  static constexpr int filter_ring_size = 8;
  int filter_cache_count() const { return ring_count_; }

 private:
  void link();
  void clear_filter_cache();

  struct filter_entry {
    tool::handle<image_filter> chain;
    tool::handle<bitmap> result;
  };

  tool::array<uint32_t> pixels_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool has_alpha_ = false;
  int32_t serial_ = 0;
  std::atomic<int32_t> generation_{0};
  filter_entry ring_[filter_ring_size];
  int ring_write_ = 0;
  int ring_oldest_ = 0;
  int ring_count_ = 0;
  bool ring_full_ = false;
  tool::handle<bitmap> mirrored_;
  tool::handle<bitmap> transposed_;
};

// The bitmap the box-shadow painter makes, with the stretch metrics of the pre-rendered shadow.
class expandable_bitmap {
 public:
  virtual ~expandable_bitmap() = default;
};

class shadow_bitmap : public expandable_bitmap, public bitmap {
 public:
  explicit shadow_bitmap(gool::size s) : bitmap(s, true, true) {}
  int32_t inset_left = 0, inset_top = 0;
  int32_t inset_right = 0, inset_bottom = 0;
  int32_t side_flags[4] = {0, 0, 0, 0};
  int32_t word = 0;
  point placement;
  gool::size adjustment;
};

}  // namespace gool
