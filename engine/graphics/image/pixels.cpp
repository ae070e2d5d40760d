/*
 * Pixel work on 32-bit bitmaps: reshaping, clipped copies and blends, blur, recolouring and
 * conversion to Windows icon and bitmap handles. The view functions work on raw pixel_view memory,
 * and their bitmap counterparts wrap them and call touch afterwards. Pixels are normally held
 * premultiplied; copy, blend and blur use them in that form, while the colour functions
 * demultiply, compute and premultiply again.
 */
#include "graphics/image/pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>
#include "graphics/graphics.h"
#include "graphics/image/image.h"

namespace gool {

// Turns straight colours into premultiplied ones in place. It must run once per image, as a second
// run would scale the colours by alpha again. Without an alpha channel the colours stay and the
// alpha byte is set to 255.
void premultiply(bitmap* b) {
  pixel_view v = b->view();
  argb* p = v.pixels;
  size_t n = v.count();
  if (b->has_alpha()) {
    for (size_t i = 0; i < n; ++i) p[i] = argb_premultiply(p[i]);
  } else {
    for (size_t i = 0; i < n; ++i) p[i].alpha = 255;
  }
}

void mirror_rows(bitmap* b) {
  pixel_view v = b->view();
  for (int32_t y = 0; y < v.height; ++y) std::reverse(v.row(y), v.row(y) + v.width);
}

void transpose_pixels(bitmap* b) {
  pixel_view v = b->view();
  if (!v.pixels) return;
  tool::array<uint32_t> out;
  if (!out.size(int(v.count()))) return;
  // In a 3 x 2 bitmap, pixel (2, 1) goes to index 2 * 2 + 1 = 5, which is (1, 2) in the new 2 x 3
  // one.
  argb* t = reinterpret_cast<argb*>(out.head());
  // New pixel (x, y) is old pixel (y, x): the new bitmap is height wide.
  for (int32_t y = 0; y < v.height; ++y)
    for (int32_t x = 0; x < v.width; ++x) t[size_t(x) * size_t(v.height) + size_t(y)] = v.at(x, y);
  b->set_pixels(std::move(out), v.height, v.width);
}

void flip_vertical(bitmap* b) {
  static std::mutex lock;
  // One lock serves all bitmaps, so two flips never run at the same time.
  std::lock_guard<std::mutex> g(lock);
  pixel_view v = b->view();
  for (int32_t top = 0, bottom = v.height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(v.row(top), v.row(top) + v.width, v.row(bottom));
}

namespace {

// The part of src_rect that lands inside both bitmaps: source start, destination start, size.
bool clip_transfer(const pixel_view& dst, point at, const pixel_view& src, const rect& r, point& s, point& d,
                   gool::size& n) {
  if (!dst.pixels || !src.pixels) return false;
  // 64-bit arithmetic keeps the subtractions below from overflowing at extreme offsets.
  int64_t sl = std::max(r.left, 0), st = std::max(r.top, 0);
  int64_t sr = std::min(r.right, src.width), sb = std::min(r.bottom, src.height);
  int64_t dl = at.x, dt = at.y;
  if (dl < 0) {  // what falls left of the destination is dropped with its source pixels
    sl -= dl;
    dl = 0;
  }
  if (dt < 0) {
    st -= dt;
    dt = 0;
  }
  // With at.x = -3, a source span 0..10 and a destination 5 wide, sl is 3 and w = min(7, 5) = 5.
  int64_t w = std::min(sr - sl, int64_t(dst.width) - dl);
  int64_t h = std::min(sb - st, int64_t(dst.height) - dt);
  if (w <= 0 || h <= 0) return false;
  s = point(int32_t(sl), int32_t(st));
  d = point(int32_t(dl), int32_t(dt));
  n = gool::size(int32_t(w), int32_t(h));
  return true;
}

}  // namespace

void copy_view_rect(const pixel_view& dst, point at, const pixel_view& src, const rect& r) {
  point s, d;
  gool::size n;
  if (!clip_transfer(dst, at, src, r, s, d, n)) return;
  // memmove copes with source and destination overlapping within a row.
  for (int32_t y = 0; y < n.y; ++y)
    std::memmove(dst.row(d.y + y) + d.x, src.row(s.y + y) + s.x, size_t(n.x) * sizeof(argb));
}

void copy_pixels(bitmap* dst, point at, const bitmap* src, const rect& r) {
  copy_view_rect(dst->view(), at, src->view(), r);
  dst->touch();
}

namespace {
// x / 255 for 0 <= x <= 255 * 255, without a division.
inline uint32_t div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// One row of source-over, byte by byte and without branches so the compiler can vectorise it.
void blend_row(uint8_t* __restrict d, const uint8_t* __restrict s, int32_t n) {
  // __restrict promises that the two rows do not overlap, so callers must not blend a bitmap onto
  // an overlapping part of itself.
  for (size_t i = 0, end = size_t(n) * 4; i < end; i += 4) {
    uint32_t inv = 255u - s[i + 3];
    // A transparent source adds no colour (even one that is not premultiplied), so the destination
    // stays as it is: d * 255 / 255 is d.
    uint32_t mask = s[i + 3] ? 0xFFu : 0u;
    for (int c = 0; c < 3; ++c) {
      // Source 100 with alpha 128 over 200: inv is 127, 200 * 127 / 255 gives 99, and the sum is
      // 199. The cap below matters for a source colour larger than its alpha.
      uint32_t v = (s[i + c] & mask) + div255(d[i + c] * inv);
      d[i + c] = uint8_t(v > 255 ? 255 : v);
    }
    // Computed on the complement, so an opaque destination stays exactly 255.
    d[i + 3] = uint8_t(255 - div255((255u - d[i + 3]) * inv));
  }
}
}  // namespace

void blend_view_rect(const pixel_view& dst, point at, const pixel_view& src, const rect& r) {
  point s, d;
  gool::size n;
  if (!clip_transfer(dst, at, src, r, s, d, n)) return;
  for (int32_t y = 0; y < n.y; ++y)
    blend_row(reinterpret_cast<uint8_t*>(dst.row(d.y + y) + d.x),
              reinterpret_cast<const uint8_t*>(src.row(s.y + y) + s.x), n.x);
}

void blend_pixels(bitmap* dst, point at, const bitmap* src, const rect& r) {
  blend_view_rect(dst->view(), at, src->view(), r);
  dst->touch();
}

namespace {

// One line of n pixels `step` apart: the ring holds 2r + 1 pixels, the line's ends repeat outward,
// and the triangular weights 1 .. r + 1 .. 1 sum to (r + 1)^2.
void stack_blur_line(argb* line, int n, ptrdiff_t step, int r, std::vector<uint32_t>& ring,
                     std::vector<argb>& out) {
  const int ring_size = 2 * r + 1;
  const uint32_t divisor = uint32_t(r + 1) * uint32_t(r + 1);
  auto px = [&](int i) -> const argb& { return line[ptrdiff_t(std::clamp(i, 0, n - 1)) * step]; };
  // Per channel, sum is the weighted total, and out_sum and in_sum are the plain totals of the two
  // halves. Sliding these costs the same per pixel for every radius, as no window is summed again.
  uint64_t sum[4] = {0, 0, 0, 0}, in_sum[4] = {0, 0, 0, 0}, out_sum[4] = {0, 0, 0, 0};
  auto add = [](uint64_t* acc, uint32_t v, uint64_t k) {
    acc[0] += (v & 0xFF) * k;
    acc[1] += ((v >> 8) & 0xFF) * k;
    acc[2] += ((v >> 16) & 0xFF) * k;
    acc[3] += (v >> 24) * k;
  };
  auto sub = [](uint64_t* acc, uint32_t v) {
    acc[0] -= v & 0xFF;
    acc[1] -= (v >> 8) & 0xFF;
    acc[2] -= (v >> 16) & 0xFF;
    acc[3] -= v >> 24;
  };
  // Ring slot k holds pixel (i - r + k) for the output pixel i; the first r + 1 slots are the
  // outgoing half, the rest the incoming half.
  for (int k = 0; k < ring_size; ++k) {
    uint32_t v = px(k - r).value();
    ring[size_t(k)] = v;
    // For r = 2 the weights are 1, 2, 3, 2, 1, which add up to the divisor 9.
    int weight = k <= r ? k + 1 : ring_size - k;
    add(sum, v, uint64_t(weight));
    if (k <= r)
      add(out_sum, v, 1);
    else
      add(in_sum, v, 1);
  }
  int head = 0;  // slot of pixel i - r
  for (int i = 0; i < n; ++i) {
    out[size_t(i)] = argb::from_value(uint32_t(sum[0] / divisor) | uint32_t(sum[1] / divisor) << 8 |
                                      uint32_t(sum[2] / divisor) << 16 | uint32_t(sum[3] / divisor) << 24);
    // Slide: every weight on the outgoing half drops by one, the incoming half gains by one.
    for (int c = 0; c < 4; ++c) sum[c] -= out_sum[c];
    uint32_t leaving = ring[size_t(head)];
    sub(out_sum, leaving);
    uint32_t entering = px(i + r + 1).value();
    ring[size_t(head)] = entering;
    add(in_sum, entering, 1);
    for (int c = 0; c < 4; ++c) sum[c] += in_sum[c];
    // The centre pixel (i + 1) moves from the incoming half to the outgoing half.
    int centre = (head + r + 1) % ring_size;
    uint32_t mid = ring[size_t(centre)];
    sub(in_sum, mid);
    add(out_sum, mid, 1);
    head = (head + 1) % ring_size;
  }
  // Written back only after the whole line was read, so px sees the original pixels throughout.
  for (int i = 0; i < n; ++i) line[ptrdiff_t(i) * step] = out[size_t(i)];
}

}  // namespace

// Blurs the rows and then the columns of that result; a radius of 0 or less skips its pass. A
// column steps by v.width, so rows must follow one another without padding. ring and out are sized
// once per pass and reused by each line.
void stack_blur_view(const pixel_view& v, int rh, int rv) {
  if (!v.pixels || v.width <= 0 || v.height <= 0) return;
  std::vector<uint32_t> ring;
  std::vector<argb> out;
  if (rh > 0) {
    ring.resize(size_t(2 * rh + 1));
    out.resize(size_t(v.width));
    for (int32_t y = 0; y < v.height; ++y) stack_blur_line(v.row(y), v.width, 1, rh, ring, out);
  }
  if (rv > 0) {
    ring.resize(size_t(2 * rv + 1));
    out.resize(size_t(v.height));
    for (int32_t x = 0; x < v.width; ++x) stack_blur_line(v.pixels + x, v.height, v.width, rv, ring, out);
  }
}

void stack_blur(bitmap* b, int rh, int rv) {
  stack_blur_view(b->view(), std::max(rh, 0), std::max(rv, 0));
  b->touch();
}

void apply_color_schema(bitmap* b, argb c1, argb c2, argb c3, argb c4, argb c5) {
  // 256 entries: 0..51 from transparent black to c1, then c1..c2 over 52..102, and so on.
  argb palette[256];
  const argb stops[6] = {argb(0, 0, 0, 0), c1, c2, c3, c4, c5};
  const int starts[6] = {0, 51, 102, 153, 204, 255};
  for (int seg = 0; seg < 5; ++seg) {
    argb from = stops[seg], to = stops[seg + 1];
    // Inner stops are shared, so later segments start one past them. At k = 51 mix gives the end
    // stop itself; with c1.red = 102, entry 25 gets 102 * 25 / 51 = 50.
    for (int e = seg == 0 ? 0 : starts[seg] + 1; e <= starts[seg + 1]; ++e) {
      int k = e - starts[seg];
      auto mix = [k](uint8_t a, uint8_t z) { return uint8_t(a + (int(z) - int(a)) * k / 51); };
      palette[e] = argb(mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue),
                        mix(from.alpha, to.alpha));
    }
  }
  pixel_view v = b->view();
  for (size_t i = 0; i < v.count(); ++i) {
    argb s = argb_demultiply(v.pixels[i]);
    // The weights add up to 256, so L stays in 0..255 and can index the palette.
    int L = (77 * s.red + 151 * s.green + 28 * s.blue) >> 8;
    int q = (s.blue - s.red) * (s.blue - s.red) + (s.green - s.blue) * (s.green - s.blue) +
            (s.red - s.green) * (s.red - s.green);
    // q is 0 for grey and grows as the channels move apart. K = 0 takes the palette colour and 256
    // keeps the old one: q = 1536 gives 32, so old 200 and palette 100 mix to 100 + (3200 >> 8) =
    // 112. Just below 0x3300 the step already reaches 16 * 16 = 256.
    int K = q < 0x3300 ? (q / 768) * 16 : 256;
    const argb& P = palette[L];
    auto ch = [K](uint8_t old, uint8_t p) {
      return uint8_t(std::clamp(p + ((K * (int(old) - int(p))) >> 8), 0, 255));
    };
    // The pixel keeps its own alpha; that of the palette is not used.
    argb r(ch(s.red, P.red), ch(s.green, P.green), ch(s.blue, P.blue), s.alpha);
    v.pixels[i] = argb_premultiply(r);
  }
  b->touch();
}

void color_schema_from_color(bitmap* b, argb c) {
  float h, s, v;
  rgb_to_hsv(c.red, c.green, c.blue, h, s, v);
  argb five[5];
  for (int i = 0; i < 5; ++i) {
    // Hue and saturation stay, and each value averages v with a rising step: for v = 0.5 they run
    // from about 0.35 to 0.75.
    float value = (v + float(51 * (i + 1)) / 256.f) / 2;
    uint8_t r, g, bl;
    hsv_to_rgb(h, s, value, r, g, bl);
    five[i] = argb(r, g, bl, 255);
  }
  apply_color_schema(b, five[0], five[1], five[2], five[3], five[4]);
}

void adjust_contrast_brightness_gamma(bitmap* b, float contrast, float brightness, float gamma) {
  // Contrast 0.5 and brightness 0.5 are neutral, giving C = 128 and B = 0. Contrast 1 doubles the
  // distance from 128, so 100 becomes 72.
  int C = int(contrast * 256);
  int B = int(brightness * 256) - 128;
  bool use_gamma = gamma != 1.f;
  // Filled and read only when gamma is not 1; gamma 2 maps 128 to 64. The index is in range
  // because ch clamps c first.
  int table[256];
  if (use_gamma)
    for (int i = 0; i < 256; ++i) table[i] = std::clamp(int(std::pow(float(i) / 256.f, gamma) * 256), 0, 255);
  pixel_view v = b->view();
  for (size_t i = 0; i < v.count(); ++i) {
    argb s = argb_demultiply(v.pixels[i]);
    auto ch = [&](uint8_t c0) {
      int c = c0;
      if (C != 128) c = C * (c - 128) / 128 + 128;
      c += B;
      c = std::clamp(c, 0, 255);
      return uint8_t(use_gamma ? table[c] : c);
    };
    v.pixels[i] = argb_premultiply(argb(ch(s.red), ch(s.green), ch(s.blue), s.alpha));
  }
  b->touch();
}

namespace {
BITMAPV5HEADER v5_header(int32_t w, int32_t h) {
  BITMAPV5HEADER hdr{};
  hdr.bV5Size = sizeof(BITMAPV5HEADER);
  hdr.bV5Width = w;
  // A negative height makes the rows run top-down, the order in which the pixels are copied.
  hdr.bV5Height = -h;
  hdr.bV5Planes = 1;
  hdr.bV5BitCount = 32;
  hdr.bV5Compression = BI_BITFIELDS;
  hdr.bV5RedMask = 0x00FF0000;
  hdr.bV5GreenMask = 0x0000FF00;
  hdr.bV5BlueMask = 0x000000FF;
  hdr.bV5AlphaMask = 0xFF000000;
  return hdr;
}
}  // namespace

namespace {
// Builds a colour bitmap with straight colours and a mask. CreateIconIndirect copies both, so they
// are deleted here whether or not it succeeds. The handle made belongs to the caller.
HICON icon_handle(bitmap* b, bool is_icon, point hot_spot) {
  pixel_view v = b ? b->view() : pixel_view{};
  if (!v.pixels) return nullptr;
  BITMAPV5HEADER hdr = v5_header(v.width, v.height);
  HDC screen = GetDC(nullptr);
  void* bits = nullptr;
  HBITMAP color =
      CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&hdr), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!color) return nullptr;
  HBITMAP mask = CreateBitmap(v.width, v.height, 1, 1, nullptr);
  if (!mask) {
    DeleteObject(color);
    return nullptr;
  }
  argb* out = static_cast<argb*>(bits);
  for (size_t i = 0; i < v.count(); ++i) out[i] = argb_demultiply(v.pixels[i]);
  ICONINFO info{};
  info.fIcon = is_icon ? 1 : 0;
  info.xHotspot = DWORD(hot_spot.x);
  info.yHotspot = DWORD(hot_spot.y);
  info.hbmMask = mask;
  info.hbmColor = color;
  HICON made = CreateIconIndirect(&info);
  DeleteObject(mask);
  DeleteObject(color);
  return made;
}
}  // namespace

HICON bitmap_to_cursor_handle(bitmap* b, point hot_spot) { return icon_handle(b, false, hot_spot); }
HICON bitmap_to_icon_handle(bitmap* b) { return icon_handle(b, true, point{0, 0}); }

// The image must not be null. A bitmap with pixels is copied directly; anything else is first
// drawn into a temporary bitmap of its own size. The caller owns the handle returned.
HBITMAP image_to_hbitmap(image* img) {
  tool::handle<bitmap> b;
  if (img->is_bitmap() && static_cast<bitmap*>(img)->view().pixels) {
    b = static_cast<bitmap*>(img);
  } else {
    gool::size s = img->size();
    if (s.x <= 0 || s.y <= 0) return nullptr;
    b = new bitmap(s, true, true);
    if (!b->view().pixels) return nullptr;
    application* app = get_application();
    // The surface handle ends with this block, before the pixels are read below.
    tool::handle<graphics> surface = app ? app->surface_for(b, argb::from_value(0xFF000000), false) : nullptr;
    if (!surface) return nullptr;
    surface->draw_image(img, point(0, 0), 255);
  }
  pixel_view v = b->view();
  BITMAPV5HEADER hdr = v5_header(v.width, v.height);
  void* bits = nullptr;
  HBITMAP out =
      CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&hdr), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!out) return nullptr;
  // Copied as stored, without the demultiply step that icons get.
  std::memcpy(bits, v.pixels, v.count() * sizeof(argb));
  return out;
}

// GetIconInfo hands out bitmaps that its caller must delete. Clearing the fields makes a second
// call do nothing.
void delete_icon_info_bitmaps(ICONINFO& info) {
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  info.hbmColor = info.hbmMask = nullptr;
}

}  // namespace gool
