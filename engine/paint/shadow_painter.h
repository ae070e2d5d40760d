// Box shadows: each shadow of a style's box-shadow list rendered once into a blurred, colourised
// bitmap (kept in a small per-thread cache keyed by everything that shapes it) and drawn around or
// inside the border box, and the glow outline drawn the same way.
#pragma once
#include <cstdint>
#include "dom/element.h"
#include "graphics/graphics.h"
#include "graphics/image/bitmap.h"
#include "style/cascade/style.h"

namespace html {

// What shapes one shadow picture; box sizes, offsets, blur and spread in device pixels.
struct box_shadow_params {
  bool inset = false;
  int32_t x = 0, y = 0, blur = 0, spread = 0;
  gool::argb color;
  gool::sizef radii[4];  // top-left, top-right, bottom-right, bottom-left
  int32_t width = 0, height = 0;
  int32_t borders[4] = {0, 0, 0, 0};  // left, top, right, bottom; inset shadows only
  friend bool operator==(const box_shadow_params& a, const box_shadow_params& b);
};

// Blur, spread and offsets are bounded so that a shadow picture stays a reasonable size; a picture
// that would still be larger is not made.
constexpr int32_t shadow_reach_limit = 512;
constexpr int64_t shadow_pixel_limit = int64_t(16) << 20;

// The picture of one shadow; its placement is where its top-left corner lies from the box's.
// Null when the picture would be empty or too large.
tool::handle<gool::shadow_bitmap> render_box_shadow(const box_shadow_params& k, bool rounded);

// The border box grown by what the style's outer shadows cover beyond it.
gool::rect box_shadow_area(const style& s, view* v, element* el, const gool::rect& border_box);

// The style's box shadows around (or inside) the border box, first listed drawn first.
void paint_box_shadows(const style& s, view* v, gool::graphics* g, const gool::rect& border_box,
                       const int32_t borders[4], element* el);

// The glow outline: a soft shadow of the border box in the outline colour, blurred over the outline
// width and spread by the outline offset; nothing when width and offset together are below one pixel.
void paint_outline_glow(const style& s, view* v, gool::graphics* g, const gool::rect& border_box, element* el,
                        int32_t width, int32_t offset, gool::argb color);

}  // namespace html
