/*
 * Converts colours between text, the packed colour value and the HSV and HSL spaces. parse_color
 * picks the form from the first character or a pattern and passes the text to the hex, rgb or hue
 * parser, or else to the name table; text that does not parse gives the null colour. color_to_text
 * goes the other way and searches the same table for system colour names. The HSL pair passes its
 * channels blue first and the HSV pair red first, so the argument order matters at each call.
 */
#include "base/color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "base/decimal.h"
#include "base/utf.h"

namespace tool {
namespace {
struct named {
  const char* name;
  uint32_t value;  // a plain colour's low word, or 0xFF0000NN for system colour NN
};

// Sorted by name (byte order) for binary search.
constexpr named k_named[] = {
    {"activecaption", 0xFF000002},
    {"activecaptiontext", 0xFF000009},
    {"aliceblue", 0x00FFF8F0},
    {"antiquewhite", 0x00D7EBFA},
    {"appworkspace", 0xFF00000C},
    {"aqua", 0x00FFFF00},
    {"aquamarine", 0x00D4FF7F},
    {"azure", 0x00FFFFF0},
    {"beige", 0x00DCF5F5},
    {"bisque", 0x00C4E4FF},
    {"black", 0x00000000},
    {"blanchedalmond", 0x00CDEBFF},
    {"blue", 0x00FF0000},
    {"blueviolet", 0x00E22B8A},
    {"brown", 0x002A2AA5},
    {"burlywood", 0x0087B8DE},
    {"cadetblue", 0x00A09E5F},
    {"chartreuse", 0x0000FF7F},
    {"chocolate", 0x001E69D2},
    {"coral", 0x00507FFF},
    {"cornflowerblue", 0x00ED9564},
    {"cornsilk", 0x00DCF8FF},
    {"crimson", 0x003C14DC},
    {"currentcolor", 0xFF000003},
    {"cyan", 0x00FFFF00},
    {"darkblue", 0x008B0000},
    {"darkcyan", 0x008B8B00},
    {"darkgoldenrod", 0x000B86B8},
    {"darkgray", 0x00A9A9A9},
    {"darkgreen", 0x00006400},
    {"darkkhaki", 0x006BB7BD},
    {"darkmagenta", 0x008B008B},
    {"darkolivegreen", 0x002F6B55},
    {"darkorange", 0x00008CFF},
    {"darkorchid", 0x00CC3299},
    {"darkred", 0x0000008B},
    {"darksalmon", 0x007A96E9},
    {"darkseagreen", 0x008FBC8F},
    {"darkslateblue", 0x008B3D48},
    {"darkslategray", 0x004F4F2F},
    {"darkturquoise", 0x00D1CE00},
    {"darkviolet", 0x00D30094},
    {"deeppink", 0x009314FF},
    {"deepskyblue", 0x00FFBF00},
    {"desktopbackground", 0xFF000001},
    {"dimgray", 0x00696969},
    {"dodgerblue", 0x00FF901E},
    {"feldspar", 0x007592D1},
    {"firebrick", 0x002222B2},
    {"floralwhite", 0x00F0FAFF},
    {"forestgreen", 0x00228B22},
    {"fuchsia", 0x00FF00FF},
    {"gainsboro", 0x00DCDCDC},
    {"ghostwhite", 0x00FFF8F8},
    {"gold", 0x0000D7FF},
    {"goldenrod", 0x0020A5DA},
    {"gray", 0x00808080},
    {"graytext", 0xFF000011},
    {"green", 0x00008000},
    {"greenyellow", 0x002FFFAD},
    {"grey", 0x00808080},
    {"gridcolor", 0xFF000025},
    {"highlight", 0xFF00000D},
    {"highlighttext", 0xFF00000E},
    {"honeydew", 0x00F0FFF0},
    {"hotpink", 0x00B469FF},
    {"inactivecaption", 0xFF00001C},
    {"inactivecaptiontext", 0xFF000013},
    {"indianred", 0x005C5CCD},
    {"indigo", 0x0082004B},
    {"infobackground", 0xFF000018},
    {"infotext", 0xFF000017},
    {"invert", 0xFF000021},
    {"ivory", 0x00F0FFFF},
    {"khaki", 0x008CE6F0},
    {"lavender", 0x00FAE6E6},
    {"lavenderblush", 0x00F5F0FF},
    {"lawngreen", 0x0000FC7C},
    {"lemonchiffon", 0x00CDFAFF},
    {"lightblue", 0x00E6D8AD},
    {"lightcoral", 0x008080F0},
    {"lightcyan", 0x00FFFFE0},
    {"lightgoldenrodyellow", 0x00D2FAFA},
    {"lightgreen", 0x0090EE90},
    {"lightgrey", 0x00D3D3D3},
    {"lightpink", 0x00C1B6FF},
    {"lightsalmon", 0x007AA0FF},
    {"lightseagreen", 0x00AAB220},
    {"lightskyblue", 0x00FACE87},
    {"lightslateblue", 0x00FF7084},
    {"lightslategray", 0x00998877},
    {"lightsteelblue", 0x00DEC4B0},
    {"lightyellow", 0x00E0FFFF},
    {"lime", 0x0000FF00},
    {"limegreen", 0x0032CD32},
    {"linen", 0x00E6F0FA},
    {"magenta", 0x00FF00FF},
    {"maroon", 0x00000080},
    {"mediumaquamarine", 0x00AACD66},
    {"mediumblue", 0x00CD0000},
    {"mediumorchid", 0x00D355BA},
    {"mediumpurple", 0x00D87093},
    {"mediumseagreen", 0x0071B33C},
    {"mediumslateblue", 0x00EE687B},
    {"mediumspringgreen", 0x009AFA00},
    {"mediumturquoise", 0x00CCD148},
    {"mediumvioletred", 0x008515C7},
    {"menuhighlight", 0xFF000022},
    {"menuhighlighttext", 0xFF000023},
    {"midnightblue", 0x00701919},
    {"mintcream", 0x00FAFFF5},
    {"mistyrose", 0x00E1E4FF},
    {"moccasin", 0x00B5E4FF},
    {"navajowhite", 0x00ADDEFF},
    {"navy", 0x00800000},
    {"oldlace", 0x00E6F5FD},
    {"olive", 0x00008080},
    {"olivedrab", 0x00238E6B},
    {"orange", 0x0000A5FF},
    {"orangered", 0x000045FF},
    {"orchid", 0x00D670DA},
    {"palegoldenrod", 0x00AAE8EE},
    {"palegreen", 0x0098FB98},
    {"paleturquoise", 0x00EEEEAF},
    {"palevioletred", 0x009370D8},
    {"papayawhip", 0x00D5EFFF},
    {"peachpuff", 0x00B9DAFF},
    {"peru", 0x003F85CD},
    {"pink", 0x00CBC0FF},
    {"plum", 0x00DDA0DD},
    {"powderblue", 0x00E6E0B0},
    {"purple", 0x00800080},
    {"red", 0x000000FF},
    {"rosybrown", 0x008F8FBC},
    {"royalblue", 0x00E16941},
    {"saddlebrown", 0x0013458B},
    {"salmon", 0x007280FA},
    {"sandybrown", 0x0060A4F4},
    {"scrollbar", 0xFF00001F},
    {"seagreen", 0x00578B2E},
    {"seashell", 0x00EEF5FF},
    {"sienna", 0x002D52A0},
    {"silver", 0x00C0C0C0},
    {"skyblue", 0x00EBCE87},
    {"slateblue", 0x00CD5A6A},
    {"slategray", 0x00908070},
    {"snow", 0x00FAFAFF},
    {"springgreen", 0x007FFF00},
    {"steelblue", 0x00B48246},
    {"tan", 0x008CB4D2},
    {"teal", 0x00808000},
    {"thistle", 0x00D8BFD8},
    {"threeddarkshadow", 0xFF000015},
    {"threedface", 0xFF00000F},
    {"threedhighlight", 0xFF000014},
    {"threedlight", 0xFF000016},
    {"threedlightshadow", 0xFF000020},
    {"threedshadow", 0xFF000010},
    {"threedtext", 0xFF000012},
    {"tomato", 0x004763FF},
    {"transparent", 0xFFFFFFFF},
    {"turquoise", 0x00D0E040},
    {"violet", 0x00EE82EE},
    {"violetred", 0x009020D0},
    {"wheat", 0x00B3DEF5},
    {"white", 0x00FFFFFF},
    {"whitesmoke", 0x00F5F5F5},
    {"window", 0xFF000005},
    {"window-accent-color", 0xFF000026},
    {"window-accent-text-color", 0xFF000027},
    {"windowborder", 0xFF000024},
    {"windowtext", 0xFF000008},
    {"yellow", 0x0000FFFF},
    {"yellowgreen", 0x0032CD9A},
};
static_assert(sizeof k_named / sizeof k_named[0] == 174);

// The test is strict, so a duplicate name fails the build as well as a misplaced one. The binary
// search in named_color depends on this order.
constexpr bool names_sorted() {
  for (size_t i = 1; i < sizeof k_named / sizeof k_named[0]; ++i)
    if (std::string_view(k_named[i - 1].name) >= std::string_view(k_named[i].name)) return false;
  return true;
}
static_assert(names_sorted());

// Tells system entries from plain ones in the name table. "transparent" is 0xFFFFFFFF, whose
// middle bytes are not zero, so it stays a plain colour with transparency 255.
bool system_word(uint32_t value) { return (value & 0xFFFFFF00u) == 0xFF000000u && (value & 0xFF) <= 48; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#" and 3, 4, 6 or 8 hexadecimal digits; the optional last one or pair is alpha.
color parse_hex(chars digits) {
  // The number of digits per channel: 1 for the short forms, 2 for the long ones, and 0 for a
  // length that is refused.
  size_t width = digits.length == 3 || digits.length == 4   ? 1
                 : digits.length == 6 || digits.length == 8 ? 2
                                                            : 0;
  if (!width) return color();
  // Alpha starts at 255, so the forms with three channels come out opaque.
  int channels[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < digits.length / width; ++i) {
    int v = 0;
    for (size_t k = 0; k < width; ++k) {
      int d = hex_digit(digits.start[i * width + k]);
      if (d < 0) return color();
      v = v * 16 + d;
    }
    // Times 17 repeats a single hex digit: "8" gives 8 * 17 = 136, the same as "88", and "f" gives
    // 255.
    channels[i] = width == 1 ? v * 17 : v;
  }
  // Text carries alpha but the colour word carries transparency, hence the flip: "#ff000080" has
  // alpha 128 and is stored with transparency 127.
  return color::rgb(uint8_t(channels[0]), uint8_t(channels[1]), uint8_t(channels[2]),
                    uint8_t(255 - channels[3]));
}

uint8_t clamp_byte(uint64_t v) { return v > 255 ? 255 : uint8_t(v); }

// Truncates toward zero into 0..255; NaN gives 0.
uint8_t to_byte(double v) { return !(v > 0) ? 0 : v >= 255 ? 255 : uint8_t(v); }

// An unsigned integer after white space (0 when the item starts otherwise), and whether '%' follows.
uint64_t read_integer(chars item, bool& percent) {
  uint64_t n = 0;
  percent = false;
  // scan_digits moves the slice past the digits, so the first character left is the one to test.
  // The slice is this function's own copy, and the caller's item does not move.
  if (scan_digits(item, n)) percent = item.length && item.start[0] == '%';
  return n;
}

// The first `count` items of "name(a,b,...)"; false when there are fewer.
bool function_items(chars text, size_t prefix, chars* items, size_t count) {
  // The prefix counts the function name with its opening bracket, 4 for "rgb(" and 5 for "rgba(",
  // and the 1 drops the closing bracket. Items beyond the count are left unread.
  atokens tokens(text.prune(prefix, 1), chars(","));
  size_t n = 0;
  for (chars item; n < count && tokens.next(item);) items[n++] = item;
  return n == count;
}

// One channel as a number or a percentage, held to 0..255: "300" gives 255, and "50%" gives 50 *
// 255 / 100 = 127.
uint8_t rgb_channel(chars item) {
  bool percent;
  // The cap keeps the multiplication by 255 from overflowing; a value that large ends at 255
  // either way.
  uint64_t n = std::min<uint64_t>(read_integer(item, percent), 1'000'000);
  return clamp_byte(percent ? n * 255 / 100 : n);
}

color parse_rgb(chars text, bool with_alpha) {
  chars items[4];
  if (!function_items(text, with_alpha ? 5 : 4, items, with_alpha ? 4 : 3)) return color();
  uint8_t alpha = 255;
  if (with_alpha) {
    chars item = items[3];
    decimal d;
    // An alpha item that is not a number leaves this 1.0, so the colour is opaque.
    double a = 1.0;
    bool percent = false;
    if (scan_decimal(item, d)) {
      a = d.to_double();
      percent = item.length && item.start[0] == '%';
    }
    // Alpha is a fraction of 1, or a percentage. "0.5" and "50%" both reach 127.5, which is cut to
    // 127 and stored as transparency 128.
    a *= 255;
    if (percent) a /= 100;
    alpha = to_byte(std::trunc(a));
  }
  return color::rgb(rgb_channel(items[0]), rgb_channel(items[1]), rgb_channel(items[2]), uint8_t(255 - alpha));
}

// hsl(h,s,l) and hsv(h,s,v): integers, hue 0..360, the others 0..100; a '%' is ignored.
color parse_hue_function(chars text, bool hsl) {
  chars items[3];
  if (!function_items(text, 4, items, 3)) return color();
  bool percent;
  // A hue above 360 is held at 360 rather than wrapped. The conversions then read 360 as 0, so a
  // hue of 400 gives red and not the colour at 40.
  double hue = double(std::min<uint64_t>(read_integer(items[0], percent), 360));
  double a = double(std::min<uint64_t>(read_integer(items[1], percent), 100)) / 100;
  double b = double(std::min<uint64_t>(read_integer(items[2], percent), 100)) / 100;
  uint8_t r, g, bl;
  if (hsl)
    hsl_to_rgb(hue, a, b, bl, g, r);
  else
    hsv_to_rgb(float(hue), float(a), float(b), r, g, bl);
  return color::rgb(r, g, bl);
}

ustring ascii_text(const char* s) { return utf8_to_ustring(chars(s)); }

// The hue of a colour in degrees, with the channel that is largest (green is tested over red
// first, then blue over that) and d = max - min.
template <typename F>
F hue_of(uint8_t r, uint8_t g, uint8_t b, F d) {
  // The comparisons are strict, so a tie keeps the earlier channel: yellow (255, 255, 0) counts as
  // red-largest and gives (255 - 0) / 255 * 60 = 60 degrees. d must not be 0; both callers return
  // early for greys.
  int max = r, which = 0;
  if (g > max) max = g, which = 1;
  if (b > max) max = b, which = 2;
  F h = which == 0   ? F(int(g) - int(b)) / d
        : which == 1 ? F(int(b) - int(r)) / d + 2
                     : F(int(r) - int(g)) / d + 4;
  h *= 60;
  // The hue is negative when red is largest and blue exceeds green: (255, 0, 128) gives about
  // -30.1, which becomes 329.9.
  return h < 0 ? h + 360 : h;
}

}  // namespace

// Leaves out untouched when the name is missing. A system entry is turned into a special value
// with bit 63 set, while a plain entry's word is used as it is.
bool named_color(chars name, color& out) {
  std::string_view key(name.start ? name.start : "", name.length);
  const named* end = k_named + sizeof k_named / sizeof k_named[0];
  const named* it = std::lower_bound(
      k_named, end, key, [](const named& n, std::string_view k) { return std::string_view(n.name) < k; });
  if (it == end || std::string_view(it->name) != key) return false;
  out = system_word(it->value) ? system_color(it->value & 0xFF) : color(it->value);
  return true;
}

color parse_color(chars text) {
  if (text.empty()) return color();
  if (text.start[0] == '#') return parse_hex(text.sub(1));
  if (like(text, chars("rgba(*,*,*,*)")) == 0) return parse_rgb(text, true);
  if (like(text, chars("rgb(*,*,*)")) == 0) return parse_rgb(text, false);
  if (like(text, chars("hsl(*,*,*)")) == 0) return parse_hue_function(text, true);
  if (like(text, chars("hsv(*,*,*)")) == 0) return parse_hue_function(text, false);
  // Function text that fits none of the patterns also arrives here, finds no such name and gives
  // the null colour.
  color c;
  return named_color(text, c) ? c : color();
}

ustring color_to_text(color c) {
  char b[48];
  if (c.is_special()) {
    if (c.id() == 0) return ustring();
    if (c.id() == 1) return ascii_text("inherit");  // how style values read this word
    // Id 1 has returned by now, so "desktopbackground" can be parsed but is not written by this
    // loop.
    for (const named& n : k_named)
      if (system_word(n.value) && (n.value & 0xFF) == c.id()) return ascii_text(n.name);
    std::snprintf(b, sizeof b, "syscolor(%u)", c.id());
    return ascii_text(b);
  }
  // The channels are dropped here: a fully transparent red is written the same as any other fully
  // transparent colour.
  if (c.transparency() == 255) return ascii_text("transparent");
  // The percentage is a whole number rounded down, so alpha 127 is written as 127 * 100 / 255 =
  // 49%.
  if (c.transparency() == 0)
    std::snprintf(b, sizeof b, "rgb(%d,%d,%d)", c.red(), c.green(), c.blue());
  else
    std::snprintf(b, sizeof b, "rgba(%d,%d,%d,%d%%)", c.red(), c.green(), c.blue(), c.alpha() * 100 / 255);
  return ascii_text(b);
}

// Keeps the low byte of the id. Id 0 therefore gives the null colour and id 1 the inherit value.
color system_color(uint32_t id) { return color(color::null_value | (id & 0xFF)); }

void hsv_to_rgb(float h, float s, float v, uint8_t& red, uint8_t& green, uint8_t& blue) {
  float V = v * 255;
  // Without saturation the colour is a grey, and the hue plays no part.
  if (s == 0) {
    red = green = blue = to_byte(V);
    return;
  }
  // Wraps the hue into one turn and scales it to sixths: -60 becomes 300 and then 5. Flooring,
  // unlike truncation, handles negative hues.
  h = (h - std::floor(h / 360) * 360) / 60;
  int i = int(std::floor(h));
  float f = h - float(i);
  float p = (1 - s) * v * 255, q = (1 - s * f) * v * 255, t = (1 - (1 - f) * s) * v * 255;
  // One row per sixth of the turn, in the order red, green, blue. Hue 210 with s and v at 1 gives
  // i = 3, f = 0.5, p = 0 and q = 127.5, so row 3 yields (0, 127, 255).
  float rgb[6][3] = {{V, t, p}, {q, V, p}, {p, V, t}, {p, q, V}, {t, p, V}, {V, p, q}};
  const float* c = rgb[i >= 0 && i < 6 ? i : 0];  // rounding can land a hue just below 0 on 360
  red = to_byte(c[0]);
  green = to_byte(c[1]);
  blue = to_byte(c[2]);
}

void rgb_to_hsv(uint8_t r, uint8_t g, uint8_t b, float& hue, float& saturation, float& value) {
  int max = std::max({r, g, b}), min = std::min({r, g, b});
  value = float(max) / 256;
  hue = saturation = 0;
  // Black leaves here with hue and saturation 0, before the division by max.
  if (max == 0) return;
  saturation = float(max - min) / float(max);
  // Greys leave here, because hue_of would divide by max - min, which is 0.
  if (saturation == 0) return;
  hue = hue_of<float>(r, g, b, float(max - min));
}

void hsl_to_rgb(double h, double s, double l, uint8_t& blue, uint8_t& green, uint8_t& red) {
  // m2 is the level of the largest channel and m1, below, that of the smallest. With l = 0.5 and s
  // = 1 they are 1 and 0.
  double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  // With s and l in 0..1 this happens for l = 0, which is black whatever the hue.
  if (m2 <= 0) {
    red = green = blue = 0;
    return;
  }
  h -= std::floor(h / 360) * 360;
  double h6 = h / 360 * 6;
  int i = int(h6);
  double f = h6 - i;
  double m1 = 2 * l - m2, span = m2 - m1;
  double up = m1 + span * f, down = m2 - span * f;
  // In each sixth one channel stays at m2, one at m1, and the third climbs in even rows and falls
  // in odd ones. Hue 30 with s = 1 and l = 0.5 gives row 0 and f = 0.5, so (1, 0.5, 0) becomes
  // (255, 127, 0).
  double rgb[6][3] = {{m2, up, m1},   {down, m2, m1}, {m1, m2, up},
                      {m1, down, m2}, {up, m1, m2},   {m2, m1, down}};
  const double* c = rgb[i >= 0 && i < 6 ? i : 0];
  red = to_byte(c[0] * 255);
  green = to_byte(c[1] * 255);
  blue = to_byte(c[2] * 255);
}

void rgb_to_hsl(uint8_t b, uint8_t g, uint8_t r, double& hue, double& saturation, double& lightness) {
  int max = std::max({r, g, b}), min = std::min({r, g, b});
  // The lightness is cut to a whole step of 1/255 first: pure red gives 127, so 127 / 255 = 0.498.
  int L = int((max + min) * 0.5);
  lightness = L / 255.0;
  hue = saturation = 0;
  // Greys keep hue and saturation 0 and avoid the division by max - min in hue_of.
  if (max == min) return;
  saturation = L < 128 ? double(max - min) / (max + min) : double(max - min) / (512 - max - min);
  hue = hue_of<double>(r, g, b, double(max - min));
}

}  // namespace tool
