// The colour value every part of the engine passes around (the variant value holds it too), its
// text forms, the named and system colour ids, and HSV/HSL conversions. Pixels and the resolution
// of system colours to pixels belong to the graphics core.
#pragma once
#include <cstdint>
#include "base/slice.h"
#include "base/string.h"

namespace tool {

// Plain (bit 63 clear): bits 0-7 red, 8-15 green, 16-23 blue, 24-31 transparency (0 opaque, 255
// fully transparent). Special (bit 63 set): an id in the low 32 bits; 0 is the null colour ("no
// colour given"), 1 is inherit in style values and also the desktop background, 1 to 48 are system
// colours.
struct color {
  static constexpr uint64_t null_value = 0x8000000000000000ull;
  static constexpr uint64_t inherit_value = 0x8000000000000001ull;

  uint64_t v = null_value;

  constexpr color() = default;
  constexpr explicit color(uint64_t word) : v(word) {}
  static constexpr color rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t transparency = 0) {
    return color(uint64_t(r) | uint64_t(g) << 8 | uint64_t(b) << 16 | uint64_t(transparency) << 24);
  }

  constexpr bool is_special() const { return (v >> 63) != 0; }
  constexpr bool is_null() const { return v == null_value; }
  constexpr uint32_t id() const { return uint32_t(v); }  // of a special value
  constexpr uint8_t red() const { return uint8_t(v); }
  constexpr uint8_t green() const { return uint8_t(v >> 8); }
  constexpr uint8_t blue() const { return uint8_t(v >> 16); }
  constexpr uint8_t transparency() const { return uint8_t(v >> 24); }
  constexpr uint8_t alpha() const { return uint8_t(255 - transparency()); }
  constexpr bool is_transparent() const { return !is_special() && transparency() == 255; }

  friend constexpr bool operator==(color a, color b) { return a.v == b.v; }
};

// "" for the null colour, "transparent", "rgb(r,g,b)" or "rgba(r,g,b,P%)" for plain colours;
// "inherit" for id 1 and the name (or "syscolor(N)") for other system colours.
ustring color_to_text(color c);

// Colour text (lower case): "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", "rgb(...)", "rgba(...)",
// "hsl(...)", "hsv(...)" or a name. Anything else, including digits that are not hexadecimal,
// gives the null colour.
color parse_color(chars text);
// Case-sensitive lookup in the table of 174 names; system names give their special value.
bool named_color(chars name, color& out);

// The special value of system colour `id`.
color system_color(uint32_t id);

// Hue in degrees; saturation, value and lightness 0 to 1. HSV works in single precision, HSL in
// double, and the HSL pair takes and gives the channels in pixel order: blue, green, red.
void hsv_to_rgb(float hue, float saturation, float value, uint8_t& red, uint8_t& green, uint8_t& blue);
void rgb_to_hsv(uint8_t red, uint8_t green, uint8_t blue, float& hue, float& saturation, float& value);
void hsl_to_rgb(double hue, double saturation, double lightness, uint8_t& blue, uint8_t& green, uint8_t& red);
void rgb_to_hsl(uint8_t blue, uint8_t green, uint8_t red, double& hue, double& saturation, double& lightness);

}  // namespace tool
