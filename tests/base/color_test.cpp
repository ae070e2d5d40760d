/*
 * Checks colours in three ways: text read into a packed value, that value written back as text,
 * and the conversions between RGB and the HSV and HSL models. Parsing and writing are compared on
 * exact values, which also separates a null colour from black. The fourth component of a colour
 * runs opposite to CSS alpha: 0 is opaque and 255 fully transparent.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/color.h"
#include "base/utf.h"

namespace {

using tool::color;

std::string narrow(const tool::ustring& s) { return tool::ustring_to_utf8(s).c_str(); }

TEST(Color, ParsesText) {
  const color null;
  // Alpha is inverted on the way in: the final d of "#abcd" widens to 0xDD and is stored as 0xFF -
  // 0xDD = 0x22. Components outside their range are clamped, so rgb(300,-4,x) gives 255, 0 and,
  // for the unreadable x, 0. Too few components give the null colour.
  struct row {
    const char* text;
    color expected;
  } rows[] = {
      {"#abc", color::rgb(0xAA, 0xBB, 0xCC)},
      {"#abcd", color::rgb(0xAA, 0xBB, 0xCC, 0x22)},
      {"#AaBbCc", color::rgb(0xAA, 0xBB, 0xCC)},
      {"#aabbcc80", color::rgb(0xAA, 0xBB, 0xCC, 0x7F)},
      {"#abcde", null},
      {"#", null},
      {"#ggg", null},  // digits that fail to scan give no colour
      {"#12g", null},
      {"#+1+1+1", null},
      {"# 1 2 3", null},
      {"rgb(100%,0,50%)", color::rgb(255, 0, 127)},
      {"rgb( 1 , 2 , 3 )", color::rgb(1, 2, 3)},
      {"rgb(300,-4,x)", color::rgb(255, 0, 0)},
      {"rgb(99999999999999999999999%,0,0)", color::rgb(255, 0, 0)},
      {"rgb(1,2)", null},
      {"rgba(0,0,0,0.5)", color::rgb(0, 0, 0, 128)},
      {"rgba(0,0,0,50%)", color::rgb(0, 0, 0, 128)},
      {"rgba(1,2,3, x)", color::rgb(1, 2, 3)},  // no number: opaque
      {"rgba(1,2,3,-1)", color::rgb(1, 2, 3, 255)},
      {"rgba(1,2,3,1e999)", color::rgb(1, 2, 3)},
      {"rgba(1,2,3)", null},
      {"hsl(120,100,50)", color::rgb(0, 255, 0)},
      {"hsl(360,100,50)", color::rgb(255, 0, 0)},
      {"hsl(0,100%,50%)", color::rgb(255, 0, 0)},
      {"hsl(999,999,999)", color::rgb(255, 255, 255)},
      {"hsl(1,2)", null},
      {"hsv(240,100,100)", color::rgb(0, 0, 255)},
      {"transparent", color(0x00000000FFFFFFFFull)},
      {"red", color::rgb(255, 0, 0)},
      {"yellowgreen", color::rgb(0x9A, 0xCD, 0x32)},
      {"desktopbackground", color(color::inherit_value)},
      {"highlight", tool::system_color(13)},
      {"window-accent-text-color", tool::system_color(39)},
      {"Red", null},
      {"", null},
      {"rgb", null},
      {"notacolor", null},
  };
  for (const row& r : rows) EXPECT_EQ(tool::parse_color(tool::chars(r.text)).v, r.expected.v) << r.text;
}

TEST(Color, WritesText) {
  // Opacity is written as a percentage cut to a whole number: a stored 128 leaves 127 of 255, or
  // 49.8%, written as 49%. Full transparency drops the red, green and blue values.
  struct row {
    color c;
    const char* text;
  } rows[] = {
      {color(), ""},
      {color(0x00000000FFFFFFFFull), "transparent"},
      {color::rgb(1, 2, 3, 255), "transparent"},
      {color::rgb(1, 2, 3), "rgb(1,2,3)"},
      {color::rgb(1, 2, 3, 128), "rgba(1,2,3,49%)"},
      {color(color::inherit_value), "inherit"},
      {tool::system_color(13), "highlight"},
      {tool::system_color(4), "syscolor(4)"},
  };
  for (const row& r : rows) EXPECT_EQ(narrow(tool::color_to_text(r.c)), r.text) << std::hex << r.c.v;
  // Only texts already in the form the writer produces can survive the round trip unchanged.
  for (const char* text : {"transparent", "rgb(10,20,30)", "highlight", "window-accent-color"})
    EXPECT_EQ(narrow(tool::color_to_text(tool::parse_color(tool::chars(text)))), text);
}

TEST(Color, HsvConversions) {
  // Hues outside 0 to 360 wrap: -60 acts as 300 and 750 as 30. The tiny negative hue becomes
  // exactly 360 when 360 is added in single precision, so it must still come out as red.
  struct row {
    float h, s, v;
    uint8_t r, g, b;
  } rows[] = {
      {0, 1, 1, 255, 0, 0},        {120, 1, 1, 0, 255, 0},    {240, 1, 0.5f, 0, 0, 127},
      {0, 0, 0.5f, 127, 127, 127}, {-60, 1, 1, 255, 0, 255},  {750, 1, 1, 255, 127, 0},
      {360, 1, 1, 255, 0, 0},      {-1e-6f, 1, 1, 255, 0, 0},
  };
  for (const row& r : rows) {
    uint8_t red, green, blue;
    tool::hsv_to_rgb(r.h, r.s, r.v, red, green, blue);
    EXPECT_EQ(red, r.r) << r.h;
    EXPECT_EQ(green, r.g) << r.h;
    EXPECT_EQ(blue, r.b) << r.h;
  }
  struct back {
    // Value is the largest component divided by 256, not 255, so full red gives 255 / 256. Greys
    // have no hue, and both hue and saturation are 0.
    uint8_t r, g, b;
    float h, s, v;
  } backs[] = {
      {255, 0, 0, 0, 1, 255 / 256.f},
      {0, 255, 0, 120, 1, 255 / 256.f},
      {0, 0, 255, 240, 1, 255 / 256.f},
      {255, 0, 255, 300, 1, 255 / 256.f},
      {0, 0, 0, 0, 0, 0},
      {128, 128, 128, 0, 0, 0.5f},
  };
  for (const back& r : backs) {
    float h, s, v;
    tool::rgb_to_hsv(r.r, r.g, r.b, h, s, v);
    EXPECT_FLOAT_EQ(h, r.h);
    EXPECT_FLOAT_EQ(s, r.s);
    EXPECT_FLOAT_EQ(v, r.v);
  }
}

TEST(Color, HslConversions) {
  struct row {
    double h, s, l;
    uint8_t r, g, b;
  } rows[] = {
      {0, 1, 0.5, 255, 0, 0},   {120, 1, 0.5, 0, 255, 0},  {360, 1, 0.5, 255, 0, 0},     {0, 0, 0, 0, 0, 0},
      {0, 0, 1, 255, 255, 255}, {240, 1, 0.25, 0, 0, 127}, {-1e-300, 1, 0.5, 255, 0, 0},
  };
  for (const row& r : rows) {
    uint8_t red, green, blue;
    // The outputs go blue, green, red here, the reverse of hsv_to_rgb; swapping them would still
    // compile because all three have the same type.
    tool::hsl_to_rgb(r.h, r.s, r.l, blue, green, red);
    EXPECT_EQ(red, r.r) << r.h;
    EXPECT_EQ(green, r.g) << r.h;
    EXPECT_EQ(blue, r.b) << r.h;
  }
  // Lightness is halved as an integer: for pure red (255 + 0) / 2 is 127, then divided by 255. In
  // the last row the sum is 300, so lightness is 150 / 255 and saturation 100 / (512 - 300).
  struct back {
    uint8_t r, g, b;
    double h, s, l;
  } backs[] = {
      {255, 0, 0, 0, 1, 127 / 255.0},
      {255, 255, 0, 60, 1, 127 / 255.0},
      {255, 255, 255, 0, 0, 1},
      {200, 100, 100, 0, 100 / 212.0, 150 / 255.0},  // light: divided by 512 - max - min
  };
  for (const back& r : backs) {
    double h, s, l;
    // The inputs are in blue, green, red order too, matching hsl_to_rgb.
    tool::rgb_to_hsl(r.b, r.g, r.r, h, s, l);
    EXPECT_DOUBLE_EQ(h, r.h);
    EXPECT_DOUBLE_EQ(s, r.s);
    EXPECT_DOUBLE_EQ(l, r.l);
  }
}

}  // namespace
