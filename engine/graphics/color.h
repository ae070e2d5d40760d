// Pixel colours: the 32-bit pixel that drawing uses, the colour value turned into pixels and the
// replaceable resolver of system colours. The colour value itself and its text forms live in
// base/color.h; their names are brought in here so drawing code reads gool:: throughout.
#pragma once
#include <cstdint>
#include "base/color.h"
#include "base/string.h"
#include "sys/wintypes.h"

namespace gool {

using tool::color;
using tool::color_to_text;
using tool::hsl_to_rgb;
using tool::hsv_to_rgb;
using tool::named_color;
using tool::parse_color;
using tool::rgb_to_hsl;
using tool::rgb_to_hsv;
using tool::system_color;

// A pixel: alpha<<24 | red<<16 | green<<8 | blue, so its bytes in memory are blue, green, red,
// alpha. Straight alpha in drawing calls, brushes and filters; premultiplied in bitmaps.
struct argb {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  uint8_t alpha = 255;

  constexpr argb() = default;
  constexpr argb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) : blue(b), green(g), red(r), alpha(a) {}
  static constexpr argb from_value(uint32_t v) {
    return argb(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 24));
  }
  constexpr uint32_t value() const {
    return uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
  }

  friend constexpr bool operator==(argb a, argb b) { return a.value() == b.value(); }
};
static_assert(sizeof(argb) == 4);

// "rgb(r,g,b)" when opaque, else "rgba(r,g,b,P%)".
tool::ustring argb_to_css_text(argb c);

argb color_to_argb(color c);

// System colours: a replaceable resolver from an id word 0xFF0000NN to a pixel. The platform layer
// sets it once at start-up, before any drawing.
typedef argb (*system_color_resolver_fn)(uint32_t id_word);
extern system_color_resolver_fn system_color_resolver;
argb default_system_color(uint32_t id_word);
// The Windows system colour behind an id word; ids without one come back unchanged.
COLORREF sys_color_ref(uint32_t id_word);

}  // namespace gool
