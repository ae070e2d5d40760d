/*
 * Checks how colours become CSS text and 32-bit pixels. A pixel holds red, green, blue and alpha,
 * while a colour is first converted to one, with system colours going through a replaceable
 * resolver function. That function is global state, so the test that swaps it puts the old one
 * back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/utf.h"
#include "graphics/color.h"

namespace {

using gool::argb;
using gool::color;

std::string narrow(const tool::ustring& s) { return tool::ustring_to_utf8(s).c_str(); }

TEST(Color, WritesPixelsAsText) {
  EXPECT_EQ(narrow(gool::argb_to_css_text(argb(1, 2, 3))), "rgb(1,2,3)");
  // Alpha is written as a whole percentage, cut rather than rounded: 127 of 255 is 49.8%, so 49%.
  EXPECT_EQ(narrow(gool::argb_to_css_text(argb(1, 2, 3, 127))), "rgba(1,2,3,49%)");
}

TEST(Color, PixelsAreBgraInMemory) {
  argb px(0x11, 0x22, 0x33, 0x44);
  EXPECT_EQ(px.value(), 0x44112233u);
  unsigned char bytes[4];
  std::memcpy(bytes, &px, 4);
  EXPECT_EQ(bytes[0], 0x33);
  EXPECT_EQ(bytes[3], 0x44);
  EXPECT_EQ(argb().value(), 0xFF000000u);
  EXPECT_EQ(argb::from_value(0x44112233u), px);
}

TEST(Color, ConvertsToPixels) {
  // The fourth component of a colour is transparency, not alpha: 55 gives an alpha of 255 - 55 =
  // 200, or 0xC8.
  struct row {
    color c;
    uint32_t pixel;
  } rows[] = {
      {color::rgb(1, 2, 3, 55), 0xC8010203}, {color(), 0x00FFFFFF},
      {gool::system_color(13), 0xFF0078D7},  // highlight
      {gool::system_color(31), 0xFFF7F7F7},  // scroll bar: button face and highlight averaged
      {gool::system_color(32), 0xFFE9E9E9},  // rounded down
      {gool::system_color(3), 0x00030000},   // no system colour: the id, fully transparent
      {gool::system_color(39), 0xFFFFFFFF},  // white text on the default (dark) accent
  };
  for (const row& r : rows) EXPECT_EQ(gool::color_to_argb(r.c).value(), r.pixel) << std::hex << r.c.v;
}

TEST(Color, SystemColoursGoThroughTheResolver) {
  static uint32_t asked;
  auto light = [](uint32_t id_word) {
    asked = id_word;
    return argb(250, 250, 200);
  };
  auto saved = gool::system_color_resolver;
  gool::system_color_resolver = light;
  EXPECT_EQ(gool::color_to_argb(gool::system_color(39)).value(), 0xFF000000u);  // black on a light accent
  // Colour 39 is a text colour chosen from its background, so the resolver is asked for 38 (0x26).
  EXPECT_EQ(asked, 0xFF000026u);
  EXPECT_EQ(gool::color_to_argb(gool::system_color(5)), argb(250, 250, 200));
  EXPECT_EQ(asked, 0xFF000005u);
  gool::system_color_resolver = saved;
}

}  // namespace
