/*
 * Turns colours into CSS text and argb values, taking system colours from Windows. A special
 * colour goes from color_to_argb through the replaceable system_color_resolver pointer, at first
 * default_system_color, which converts the COLORREF found by sys_color_ref. The lookup word is the
 * id with 0xFF in its top byte, and the switch compares the whole word, so a bare id matches no
 * case.
 */
#include "graphics/color.h"

#include <cstdio>

#include "base/utf.h"
#include "sys/user/syscolor.h"

namespace gool {

system_color_resolver_fn system_color_resolver = default_system_color;

tool::ustring argb_to_css_text(argb c) {
  char b[48];
  // Opaque colours omit the alpha. Otherwise the percentage is rounded down: 128 gives 50%, 254
  // gives 99% and 1 gives 0%, so the text does not carry the exact alpha.
  if (c.alpha == 255)
    std::snprintf(b, sizeof b, "rgb(%d,%d,%d)", c.red, c.green, c.blue);
  else
    std::snprintf(b, sizeof b, "rgba(%d,%d,%d,%d%%)", c.red, c.green, c.blue, c.alpha * 100 / 255);
  return tool::utf8_to_ustring(tool::chars(b));
}

argb color_to_argb(color c) {
  if (!c.is_special()) return argb(c.red(), c.green(), c.blue(), c.alpha());
  uint32_t id = c.id();
  // Id 0 needs no lookup: it is white with zero alpha.
  if (id == 0) return argb::from_value(0x00FFFFFF);
  if (id == 39) {  // text on the accent colour: white on dark, black on light
    argb accent = system_color_resolver(0xFF000000u | 38);
    // Green counts double, so the weight runs from 0 to 1020 and 512 is about the middle. An
    // accent of (0,120,215) gives 455, masked to 452, hence white text; (255,200,0) gives 652,
    // hence black.
    int weight = (accent.red + 2 * accent.green + accent.blue) & ~3;
    return argb::from_value(weight < 512 ? 0xFFFFFFFF : 0xFF000000);
  }
  return system_color_resolver(0xFF000000u | id);
}

argb default_system_color(uint32_t id_word) {
  COLORREF ref = sys_color_ref(id_word);
  // A COLORREF holds red in its low byte. The top byte is read as inverted alpha, so the 0 there
  // in GetSysColor's results becomes 255, opaque.
  return argb(uint8_t(ref), uint8_t(ref >> 8), uint8_t(ref >> 16), uint8_t(255 - (ref >> 24)));
}

COLORREF sys_color_ref(uint32_t id_word) {
  auto average = [](COLORREF a, COLORREF b) {
    COLORREF r = 0;
    // Masking each channel before adding keeps a carry out of its neighbour. Halves round down:
    // 0xF0 and 0xFF give 0xF7. The top byte stays 0, so the mix is opaque.
    for (int shift = 0; shift < 24; shift += 8) r |= ((a >> shift & 0xFF) + (b >> shift & 0xFF)) / 2 << shift;
    return r;
  };
  switch (id_word) {
    case 0xFF000000u | 1:
      return GetSysColor(COLOR_BACKGROUND);
    case 0xFF000000u | 2:
      return GetSysColor(COLOR_ACTIVECAPTION);
    case 0xFF000000u | 5:
      return GetSysColor(COLOR_WINDOW);
    case 0xFF000000u | 8:
      return GetSysColor(COLOR_WINDOWTEXT);
    case 0xFF000000u | 9:
      return GetSysColor(COLOR_CAPTIONTEXT);
    case 0xFF000000u | 12:
      return GetSysColor(COLOR_APPWORKSPACE);
    case 0xFF000000u | 13:
      return GetSysColor(COLOR_HIGHLIGHT);
    case 0xFF000000u | 14:
      return GetSysColor(COLOR_HIGHLIGHTTEXT);
    case 0xFF000000u | 15:
      return GetSysColor(COLOR_BTNFACE);
    case 0xFF000000u | 16:
      return GetSysColor(COLOR_BTNSHADOW);
    case 0xFF000000u | 17:
      return GetSysColor(COLOR_GRAYTEXT);
    case 0xFF000000u | 18:
      return GetSysColor(COLOR_BTNTEXT);
    case 0xFF000000u | 19:
      return GetSysColor(COLOR_INACTIVECAPTIONTEXT);
    case 0xFF000000u | 20:
      return GetSysColor(COLOR_BTNHIGHLIGHT);
    case 0xFF000000u | 21:
      return GetSysColor(COLOR_3DDKSHADOW);
    case 0xFF000000u | 22:
      return GetSysColor(COLOR_3DLIGHT);
    case 0xFF000000u | 23:
      return GetSysColor(COLOR_INFOTEXT);
    case 0xFF000000u | 24:
      return GetSysColor(COLOR_INFOBK);
    case 0xFF000000u | 28:
      return GetSysColor(COLOR_GRADIENTINACTIVECAPTION);
    case 0xFF000000u | 31:
      return average(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNHIGHLIGHT));
    case 0xFF000000u | 32:
      return average(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_3DLIGHT));
    case 0xFF000000u | 34:
      return GetSysColor(COLOR_BTNFACE);
    case 0xFF000000u | 35:
      return GetSysColor(COLOR_BTNTEXT);
    case 0xFF000000u | 36:
      return GetSysColor(COLOR_WINDOWFRAME);
    case 0xFF000000u | 37:
      return GetSysColor(COLOR_BTNSHADOW);
    // The accent that color_to_argb weighs to choose the text colour for id 39.
    case 0xFF000000u | 38:
      return GetSysColor(COLOR_HIGHLIGHT);
    default:
      // An id without a case returns its own word; the 0xFF on top then becomes alpha 0 in
      // default_system_color, so nothing visible is painted.
      return id_word;
  }
}

}  // namespace gool
