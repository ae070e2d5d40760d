// Engine bitmaps as GDI+ bitmaps, image drawing, image fills and layers of gdi::graphics.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "backends/gdiplus/graphics.h"
#include "backends/gdiplus/path.h"

namespace gdi {

namespace {

// The GDI+ bitmap kept with an engine bitmap: it shares the bitmap's pixel memory.
class gdiplus_bitmap_holder : public tool::resource {
 public:
  // Disposing the GDI+ bitmap leaves the pixels alone: GDI+ does not own memory that was passed in
  // as scan0.
  ~gdiplus_bitmap_holder() override {
    if (bitmap) GdipDisposeImage(bitmap);
  }
  GpBitmap* bitmap = nullptr;
  // Address and size the GDI+ bitmap was built over. A mismatch with the engine bitmap makes
  // gdiplus_bitmap_of build a new holder, since the old one points at the former memory.
  const void* memory = nullptr;
  gool::size size;
  // The engine bitmap's generation when GDI+ was last told about its pixels.
  uint32_t generation = 0;
};

// Colour matrix attributes that scale alpha by opacity / 255; null at full opacity.
GpImageAttributes* opacity_attributes(uint8_t opacity) {
  // A null result means drawing without attributes, so callers pass it straight on and dispose
  // only a non-null one.
  if (opacity == 255) return nullptr;
  GpImageAttributes* a = nullptr;
  if (GdipCreateImageAttributes(&a) != Ok) return nullptr;
  ColorMatrix m{};
  // Identity matrix first, so colours pass unchanged; the alpha entry is then replaced, for
  // example by 0.502 for opacity 128.
  for (int i = 0; i < 5; ++i) m.m[i][i] = 1;
  m.m[3][3] = opacity / 255.0f;
  GdipSetImageAttributesColorMatrix(a, ColorAdjustTypeBitmap, TRUE, &m, nullptr, ColorMatrixFlagsDefault);
  return a;
}

// Scales a premultiplied pixel's alpha by keep / 256: out of and back into premultiplied form.
// A pixel of alpha 0 has no colour to recover and stays transparent.
uint32_t scale_layer_pixel(uint32_t p, uint32_t keep) {
  // Worked example: 0x80404040 with keep 128 has a = 128 and na = 64. Channel 64 becomes 128 in
  // straight form, then 128 * 64 / 255 = 32, giving 0x40202020.
  uint32_t a = p >> 24;
  if (a == 0) return 0;
  uint32_t na = (a * keep) >> 8;
  auto channel = [&](int shift) {
    uint32_t c = (p >> shift) & 0xFF;
    // A channel equal to alpha would come out as 256. The cap at 255 keeps the result no larger
    // than the new alpha, as premultiplied pixels require.
    uint32_t straight = std::min<uint32_t>(255, c * 256 / a);
    return (straight * na / 255) << shift;
  };
  return na << 24 | channel(16) | channel(8) | channel(0);
}

}  // namespace

// The result belongs to the holder stored in the engine bitmap, so callers must not dispose it and
// must keep the engine bitmap alive while using it.
GpBitmap* gdiplus_bitmap_of(gool::bitmap* b) {
  if (!b || !b->is_valid()) return nullptr;
  auto* holder = static_cast<gdiplus_bitmap_holder*>(b->gdiplus_bitmap.ptr());
  tool::array<uint32_t>& px = b->pixels();
  const void* memory = px.length() ? &px[0] : nullptr;
  gool::size s = b->size();
  // GDI+ will read s.x * s.y pixels from this address without knowing the array's length, so a
  // shorter array is refused.
  if (!memory || size_t(px.length()) < size_t(s.x) * size_t(s.y)) return nullptr;
  if (holder && (holder->memory != memory || !(holder->size == s))) holder = nullptr;
  if (!holder) {
    tool::handle<gdiplus_bitmap_holder> h(new gdiplus_bitmap_holder());
    // Rows are tightly packed, four bytes a pixel. A bitmap without alpha is declared as RGB,
    // which makes GDI+ ignore the top byte of its pixels.
    if (GdipCreateBitmapFromScan0(s.x, s.y, s.x * 4, b->has_alpha() ? PixelFormat32bppPARGB : PixelFormat32bppRGB,
                                  reinterpret_cast<BYTE*>(const_cast<void*>(memory)), &h->bitmap) != Ok)
      return nullptr;
    h->memory = memory;
    h->size = s;
    h->generation = b->generation();
    b->gdiplus_bitmap = h.ptr();
    return h->bitmap;
  }
  if (holder->generation != b->generation()) {
    // The memory is shared: locking and unlocking tells GDI+ that the pixels changed underneath.
    holder->generation = b->generation();
    BitmapData data;
    if (GdipBitmapLockBits(holder->bitmap, nullptr, ImageLockModeWrite, PixelFormat32bppRGB, &data) == Ok)
      GdipBitmapUnlockBits(holder->bitmap, &data);
  }
  return holder->bitmap;
}

void graphics::draw_bitmap_part(gool::image* img, const gool::rectf& dst, const gool::rect& src, uint8_t opacity) {
  if (!img || dst.empty() || src.empty()) return;
  // The size is converted to int32_t below, which is undefined for NaN or infinity.
  if (!std::isfinite(dst.left) || !std::isfinite(dst.top) || !std::isfinite(dst.right) || !std::isfinite(dst.bottom))
    return;
  // The image is asked for a bitmap at the destination size with fractions dropped: a destination
  // 10.7 wide asks for 10.
  tool::handle<gool::bitmap> bmp =
      img->get_bitmap(nullptr, gool::size(int32_t(dst.width()), int32_t(dst.height())));
  GpBitmap* image = bmp ? gdiplus_bitmap_of(bmp) : nullptr;
  if (!image) return;
  gool::rect s(std::max(0, src.left), std::max(0, src.top), std::min(src.right, bmp->width()),
               std::min(src.bottom, bmp->height()));
  if (s.empty()) return;
  GpImageAttributes* a = opacity_attributes(opacity);
  note(GdipDrawImageRectRect(g_, image, dst.left, dst.top, dst.width(), dst.height(), float(s.left), float(s.top),
                             float(s.width()), float(s.height()), UnitPixel, a, nullptr, nullptr));
  if (a) GdipDisposeImageAttributes(a);
}

gool::image_part_painter_fn graphics::image_part_painter(gool::image* img, const gool::rect& src) {
  tool::handle<gool::bitmap> bmp = img ? img->get_bitmap(nullptr, img->size()) : nullptr;
  GpBitmap* image = bmp ? gdiplus_bitmap_of(bmp) : nullptr;
  if (!image) return gool::graphics::image_part_painter(img, src);
  // The painter keeps the GDI+ graphics current at this moment. Pushing or popping a bitmap layer
  // changes g_ but not this copy, so a painter must be used within the layer it was made in, while
  // that graphics exists.
  GpGraphics* g = g_;
  // The bitmap is held by the function, so its GDI+ copy lives as long.
  return [g, image, bmp](const gool::rect& d, const gool::rect& s) {
    // Each axis is treated separately: a source part 10 wide and 10 high drawn 30 wide and 10 high
    // samples 9 by 10.
    float w = float(s.width()), h = float(s.height());
    // Stretching never samples past the source part.
    if (d.width() > s.width()) w -= 1;
    if (d.height() > s.height()) h -= 1;
    GdipDrawImageRectRect(g, image, float(d.left), float(d.top), float(d.width()), float(d.height()),
                          float(s.left), float(s.top), w, h, UnitPixel, nullptr, nullptr, nullptr);
  };
}

void graphics::set_fill_image(gool::image* img) {
  tool::handle<gool::bitmap> bmp = img ? img->get_bitmap(nullptr, img->size()) : nullptr;
  GpBitmap* image = bmp ? gdiplus_bitmap_of(bmp) : nullptr;
  // Without a usable bitmap the previous fill stays in force.
  if (!image) return;
  GpTexture* t = nullptr;
  note(GdipCreateTexture(image, WrapModeTile, &t));
  if (!t) return;
  // Saved states copy this reference, so the brush is deleted when the last state using it lets
  // go.
  state_.fill_brush = brush_ref(t, [](GpBrush* p) { GdipDeleteBrush(p); });
  // Replaced after the brush, so the former pixels are still held while the former brush is
  // released.
  state_.fill_image = bmp;
}

// Layers.

bool graphics::open_layer_bitmap(layer_record& rec, gool::size s, gool::point origin) {
  // On a false return neither rec nor g_ has changed, so the caller can open a plain container on
  // the current surface instead.
  if (s.x <= 0 || s.y <= 0 || s.x > 32767 || s.y > 32767) return false;
  GpBitmap* b = nullptr;
  if (GdipCreateBitmapFromScan0(s.x, s.y, 0, PixelFormat32bppPARGB, nullptr, &b) != Ok) return false;
  GpGraphics* lg = nullptr;
  if (GdipGetImageGraphicsContext(b, &lg) != Ok) {
    GdipDisposeImage(b);
    return false;
  }
  // The record now owns the bitmap and remembers the outer graphics; pop_layer disposes the one
  // and returns to the other.
  rec.bitmap = b;
  rec.saved = g_;
  rec.origin = origin;
  g_ = lg;
  note(GdipGraphicsClear(g_, 0x00FFFFFF));
  note(GdipBeginContainer2(g_, &rec.container));
  // Drawing keeps its outer coordinates: with origin (30, 20), a point at (35, 22) lands on layer
  // pixel (5, 2).
  note(GdipTranslateWorldTransform(g_, float(-origin.x), float(-origin.y), MatrixOrderPrepend));
  return true;
}

void graphics::finish_layer_push(layer_record&& rec) {
  layers_.push_back(std::move(rec));
  // The state is copied, not moved, so drawing in the layer starts with the current pen and fill.
  // pop_layer takes back the top entry of saved_, so entries added inside the layer must be gone
  // by then.
  saved_.push_back(state_);
  // g_ may be a new GDI+ graphics that still has default rendering settings.
  apply_settings();
}

void graphics::push_layer_image(gool::bitmap* mask, bool coverage, int32_t opacity) {
  layer_record rec;
  // Clamped before narrowing: 300 becomes 255 and -5 becomes 0 instead of wrapping round.
  rec.opacity = uint8_t(std::max(0, std::min(255, opacity)));
  gool::size s = mask ? mask->size() : gool::size();
  if (mask && open_layer_bitmap(rec, s, gool::point(0, 0))) {
    // 1 keeps the layer where the mask is opaque, 0 where it is transparent.
    rec.mask_mode = coverage ? 1 : 0;
    rec.mask = mask;
    note(GdipSetClipRectI(g_, 0, 0, s.x, s.y, CombineModeReplace));
  } else {
    // Nothing to mask with: a plain container keeps the pops paired.
    note(GdipBeginContainer2(g_, &rec.container));
  }
  finish_layer_push(std::move(rec));
}

void graphics::push_layer_path(gool::path* gp, uint8_t opacity) {
  layer_record rec;
  rec.opacity = opacity;
  tool::handle<gool::path> keep;
  path* p = own_path(gp, keep);
  GpRectF b{};
  if (p) {
    // The path is finished before its bounds are measured and its geometry cloned.
    p->finish();
    note(GdipGetPathWorldBounds(p->handle(), &b, nullptr, nullptr));
  }
  bool sane = std::isfinite(b.X) && std::isfinite(b.Y) && std::fabs(b.X) < 1e7f && std::fabs(b.Y) < 1e7f;
  int left = sane ? int(std::floor(b.X)) : 0, top = sane ? int(std::floor(b.Y)) : 0;
  gool::size s(sane ? int(std::ceil(b.Width)) : 0, sane ? int(std::ceil(b.Height)) : 0);
  if (p && sane && open_layer_bitmap(rec, s, gool::point(left, top))) {
    // The layer needs the outline when it is popped, by which time the caller's path or the
    // temporary copy may be gone.
    note(GdipClonePath(p->handle(), &rec.clip_path));
    note(GdipSetClipRect(g_, b.X, b.Y, b.Width, b.Height, CombineModeReplace));
    // The surrounding rectangle is one pixel larger on each side, keeping its antialiased edges
    // off the bitmap. A layer covering 10 to 16 gets a rectangle from 9 to 17.
    if (rec.clip_path) GdipAddPathRectangleI(rec.clip_path, left - 1, top - 1, s.x + 2, s.y + 2);
  } else {
    // An empty or unusable path shows nothing of the layer.
    rec.opacity = 0;
    note(GdipBeginContainer2(g_, &rec.container));
    // The empty clip hides drawing until pop_layer ends the container, which brings the outer clip
    // back.
    note(GdipSetClipRectI(g_, 0, 0, 0, 0, CombineModeReplace));
  }
  finish_layer_push(std::move(rec));
}

void graphics::push_layer_rect(const gool::rect& r, uint8_t opacity, gool::layer_filter_fn filter) {
  filter = nullptr;  // no filter is applied by this surface
  layer_record rec;
  rec.opacity = opacity;
  // At full opacity no compositing is needed, so the test comes first and no bitmap is allocated.
  if (opacity == 255 || !open_layer_bitmap(rec, r.dimension(), r.origin())) {
    note(GdipBeginContainer2(g_, &rec.container));
  } else {
    note(GdipSetClipRectI(g_, r.left, r.top, r.width(), r.height(), CombineModeReplace));
  }
  finish_layer_push(std::move(rec));
}

void graphics::pop_layer() {
  if (layers_.empty()) return;
  if (!saved_.empty()) {
    state_ = std::move(saved_.back());
    saved_.pop_back();
  }
  layer_record rec = std::move(layers_.back());
  layers_.pop_back();
  // Without a bitmap the content was drawn straight onto the surface, so there is nothing to
  // compose and the record's opacity is not used.
  if (!rec.bitmap) {
    note(GdipEndContainer(g_, rec.container));
    apply_settings();
    return;
  }
  UINT w = 0, h = 0;
  GdipGetImageWidth(rec.bitmap, &w);
  GdipGetImageHeight(rec.bitmap, &h);
  note(GdipEndContainer(g_, rec.container));
  if (rec.mask) {
    BitmapData data;
    if (GdipBitmapLockBits(rec.bitmap, nullptr, ImageLockModeWrite, PixelFormat32bppPARGB, &data) == Ok) {
      gool::pixel_view mv = rec.mask->view();
      bool coverage = rec.mask_mode != 0 && rec.mask_mode != 255;
      // Both limits are checked because the mask may have changed size since the push; layer
      // pixels beyond it are left as drawn.
      for (UINT y = 0; y < h && int32_t(y) < mv.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data.Scan0) + size_t(y) * size_t(data.Stride));
        for (UINT x = 0; x < w && int32_t(x) < mv.width; ++x) {
          uint32_t m = mv.at(int32_t(x), int32_t(y)).alpha;
          // For an inverted mask, alpha 64 gives m = 191, so about three quarters of the layer
          // pixel remains.
          if (!coverage) m = 255 - m;
          if (m == 0)
            row[x] = 0;
          else if (m != 255)
            row[x] = scale_layer_pixel(row[x], m);
        }
      }
      GdipBitmapUnlockBits(rec.bitmap, &data);
    }
  }
  if (rec.clip_path) {
    // White marks what lies outside the path: the path with a rectangle around it, filled by its
    // own rule, covers the outside.
    GpBitmap* mask = nullptr;
    GpGraphics* mg = nullptr;
    if (GdipCreateBitmapFromScan0(int(w), int(h), 0, PixelFormat32bppRGB, nullptr, &mask) == Ok &&
        GdipGetImageGraphicsContext(mask, &mg) == Ok) {
      GdipSetSmoothingMode(mg, SmoothingModeAntiAlias);
      GdipSetPixelOffsetMode(mg, PixelOffsetModeHalf);
      // The same shift as the layer's own, so a pixel at (x, y) in the mask describes the one at
      // (x, y) in the layer.
      GdipTranslateWorldTransform(mg, float(-rec.origin.x), float(-rec.origin.y), MatrixOrderPrepend);
      GpSolidFill* white = nullptr;
      GdipCreateSolidFill(0xFFFFFFFF, &white);
      GdipFillPath(mg, white, rec.clip_path);
      GdipDeleteBrush(white);
      GdipDeleteGraphics(mg);
      BitmapData md, ld;
      if (GdipBitmapLockBits(mask, nullptr, ImageLockModeRead, PixelFormat32bppRGB, &md) == Ok) {
        if (GdipBitmapLockBits(rec.bitmap, nullptr, ImageLockModeWrite, PixelFormat32bppPARGB, &ld) == Ok) {
          for (UINT y = 0; y < h; ++y) {
            auto* lrow = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(ld.Scan0) + size_t(y) * size_t(ld.Stride));
            auto* mrow = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(md.Scan0) + size_t(y) * size_t(md.Stride));
            for (UINT x = 0; x < w; ++x) {
              // White painted on black is grey, so one channel tells how much of the pixel lies
              // outside. With v = 64 the pixel is scaled by 191 / 256; with 0 it is untouched.
              uint32_t v = (mrow[x] >> 16) & 0xFF;
              if (v == 255)
                lrow[x] = 0;
              else if (v != 0)
                lrow[x] = scale_layer_pixel(lrow[x], 255 - v);
            }
          }
          GdipBitmapUnlockBits(rec.bitmap, &ld);
        }
        GdipBitmapUnlockBits(mask, &md);
      }
    }
    if (mask) GdipDisposeImage(mask);
    GdipDeletePath(rec.clip_path);
  }
  // The layer's graphics goes before the bitmap it draws on, and g_ must be the outer surface
  // again before the layer is drawn there.
  GdipDeleteGraphics(g_);
  g_ = rec.saved;
  GpImageAttributes* a = opacity_attributes(rec.opacity);
  // The origin is in the outer surface's world coordinates, so that surface's transform and clip
  // apply to the composed layer.
  note(GdipDrawImageRectRect(g_, rec.bitmap, float(rec.origin.x), float(rec.origin.y), float(w), float(h), 0, 0,
                             float(w), float(h), UnitPixel, a, nullptr, nullptr));
  if (a) GdipDisposeImageAttributes(a);
  GdipDisposeImage(rec.bitmap);
  apply_settings();
}

}  // namespace gdi
