// Operations on the premultiplied BGRA pixels of bitmaps: normalising decoded pixels, mirroring and
// transposing, copying and blending one bitmap onto another, StackBlur, recolouring by luminance,
// and the conversions to Windows bitmaps and cursors.
#pragma once
#include <cstdint>
#include "graphics/color.h"
#include "graphics/geom.h"
#include "graphics/image/bitmap.h"
#include "sys/gdi/gdi.h"

namespace gool {

class image;

// Straight colour of a premultiplied pixel: each channel x 256 / alpha, capped at 255; alpha 0
// gives all zero.
inline argb argb_demultiply(argb p) {
  if (p.alpha == 0) return argb(0, 0, 0, 0);
  auto ch = [a = uint32_t(p.alpha)](uint8_t c) {
    uint32_t v = uint32_t(c) * 256 / a;
    return uint8_t(v > 255 ? 255 : v);
  };
  return argb(ch(p.red), ch(p.green), ch(p.blue), p.alpha);
}
// Each colour channel x alpha / 255 (integer division).
inline argb argb_premultiply(argb p) {
  uint32_t a = p.alpha;
  return argb(uint8_t(p.red * a / 255), uint8_t(p.green * a / 255), uint8_t(p.blue * a / 255), p.alpha);
}

// With the alpha flag: premultiplies every pixel; without: makes every pixel opaque.
void premultiply(bitmap* b);
void mirror_rows(bitmap* b);
void transpose_pixels(bitmap* b);
void flip_vertical(bitmap* b);

// The source rectangle clipped to the source, placed at `at` and clipped to the destination.
void copy_view_rect(const pixel_view& dst, point at, const pixel_view& src, const rect& src_rect);
void copy_pixels(bitmap* dst, point at, const bitmap* src, const rect& src_rect);
// Source-over composition of premultiplied pixels.
void blend_view_rect(const pixel_view& dst, point at, const pixel_view& src, const rect& src_rect);
void blend_pixels(bitmap* dst, point at, const bitmap* src, const rect& src_rect);

// StackBlur of all four channels; a radius of 0 skips its pass.
void stack_blur(bitmap* b, int horizontal_radius, int vertical_radius);
void stack_blur_view(const pixel_view& v, int horizontal_radius, int vertical_radius);

// Grey pixels take the palette of five colours by luminance; coloured pixels keep their own.
void apply_color_schema(bitmap* b, argb c1, argb c2, argb c3, argb c4, argb c5);
void color_schema_from_color(bitmap* b, argb c);
// Contrast and brightness 0.5 and gamma 1 change nothing.
void adjust_contrast_brightness_gamma(bitmap* b, float contrast, float brightness, float gamma);

// A cursor with the bitmap's straight pixels and the hot spot; null on failure.
HICON bitmap_to_cursor_handle(bitmap* b, point hot_spot);
// An icon of the bitmap's size (the caller destroys it); null for a bitmap without pixels.
HICON bitmap_to_icon_handle(bitmap* b);
// A 32-bit top-down DIB section with the image's premultiplied pixels; the caller owns it.
HBITMAP image_to_hbitmap(image* img);
void delete_icon_info_bitmaps(ICONINFO& info);

}  // namespace gool
