/*
 * Evaluates colour functions for an element, reads colour channels and text, and blends colours.
 * eval_color_function chooses the evaluator by name. rgb, hsl and hsv work directly on their
 * arguments, while tint and morph first resolve their source through source_color, so colour
 * functions can be nested there. Inside, colours are argb with alpha 255 as opaque; color_value
 * converts them to a script value at the end. An undefined result means that the call could not be
 * evaluated.
 */
#include "style/values/color_functions.h"
#include <algorithm>
#include <cmath>
#include "base/utf.h"
#include "style/values/length_text.h"
#include "style/values/length_triple.h"
#include "style/values/value_eval.h"

namespace html {

namespace {

using gool::argb;

bool named(tool::wchars name, const char16_t* z) { return name == tool::wchars(z); }

// The colour is built with 255 - alpha, that is, with transparency: an opaque alpha of 255 is
// passed as 0.
tool::value color_value(argb c) {
  return tool::value::make_color(gool::color::rgb(c.red, c.green, c.blue, uint8_t(255 - c.alpha)).v);
}

bool is_percent(const tool::value& v) { return v.is_length() && v.units() == tool::percent; }
// Percentages are held in thousandths: 12500 gives 12.5.
float percent_of(const tool::value& v) { return float(v.thousandths()) / 1000.0f; }

// Truncated to an integer, then its low byte: out-of-range inputs wrap rather than overflow.
uint8_t low_byte(double x) { return uint8_t(uint32_t(saturate_i32(std::trunc(x)))); }

// A fraction: a percentage p gives p / 100, a float itself, anything else 1.
float amount(const tool::value& v) {
  if (is_percent(v)) return percent_of(v) / 100.0f;
  if (v.is_float()) return float(v.get_double());
  return 1.0f;
}

// T is deduced from all three arguments, so the bounds must have the type of x: 0.0f beside a
// float, 0.0 beside a double.
template <typename T>
T clamp(T x, T lo, T hi) {
  return x < lo ? lo : x > hi ? hi : x;
}

// The first argument of tint() and morph(): evaluated, and a colour.
bool source_color(const element_context& ctx, const tool::value& v, argb& out) {
  if (!v.is_color() && !is_color_function(v)) return false;
  tool::value c = eval_style_value(ctx, v);
  // Evaluation may still give something else, such as the unchanged function or a variable that
  // holds no colour.
  if (!c.is_color()) return false;
  gool::color col(c.color());
  // Special colours are refused, which makes the calling tint() or morph() undefined.
  if (col.is_special()) return false;
  out = gool::color_to_argb(col);
  return true;
}

// Hue in degrees, saturation and lightness as fractions from 0 to 1. Alpha has no place here, so
// from_hsl takes it separately.
struct hsl {
  double h, s, l;
};

// The channels are passed in the same order as in from_hsl; change both together, or a round trip
// would exchange red and blue.
hsl to_hsl(argb c) {
  hsl r{};
  gool::rgb_to_hsl(c.blue, c.green, c.red, r.h, r.s, r.l);
  return r;
}

argb from_hsl(const hsl& x, uint8_t alpha) {
  argb c;
  gool::hsl_to_rgb(x.h, x.s, x.l, c.blue, c.green, c.red);
  c.alpha = alpha;
  return c;
}

// An angle is taken as radians, a percentage or a float as a share of a full turn: 25% gives 90
// degrees. Other values start as 360, which the remainder turns into 0.
double hue_angle(const tool::value& v) {
  double deg;
  if (v.is_angle())
    deg = v.get_double() * 360.0 / 6.2831855;
  else if (is_percent(v))
    deg = percent_of(v) / 100.0 * 360.0;
  else if (v.is_float())
    deg = v.get_double() * 360.0;
  else
    deg = 360;
  deg = std::fmod(deg, 360.0);
  // fmod keeps the sign of its input: -0.25 gives -90 and needs this step to become 270.
  if (deg < 0) deg += 360;
  return deg;
}

tool::value eval_rgb(const tool::value& f) {
  const auto& args = f.get_function()->args;
  if (args.size() < 3) return f;
  argb c;
  // Unreadable components give back the function value itself, not undefined.
  if (!color_component(args.value(0), c.red) || !color_component(args.value(1), c.green) ||
      !color_component(args.value(2), c.blue))
    return f;
  if (args.size() == 4) {
    const tool::value& a = args.value(3);
    // The negated integer is cut to a byte: 0 stays 0, fully transparent, and 1 wraps to 255,
    // opaque.
    if (a.is_int() && a.units() == 0)
      c.alpha = uint8_t(-a.get_int());
    else if (is_percent(a))
      c.alpha = low_byte(percent_of(a) / 100.0f * 255.0f);
    else if (a.is_float())
      c.alpha = low_byte(a.get_double() * 255);
    else
      return f;
  }
  return color_value(c);
}

tool::value eval_hsl_hsv(const tool::value& f, bool lightness) {
  const auto& args = f.get_function()->args;
  if (args.size() != 3) return tool::value();
  // Out-of-range input is limited, not wrapped: a hue of 400 becomes 360. Saturation and the third
  // component are whole percents, so 50 becomes 0.5.
  double h = clamp(args.value(0).get_int(), 0, 360);
  double s = clamp(args.value(1).get_int(), 0, 100) / 100.0;
  double l = clamp(args.value(2).get_int(), 0, 100) / 100.0;
  argb c;
  if (lightness)
    gool::hsl_to_rgb(h, s, l, c.blue, c.green, c.red);
  else
    gool::hsv_to_rgb(float(h), float(s), float(l), c.red, c.green, c.blue);
  return color_value(c);
}

tool::value eval_tint(const element_context& ctx, const tool::value& f) {
  const auto& args = f.get_function()->args;
  argb c;
  if (args.size() < 2 || !source_color(ctx, args.value(0), c)) return tool::value();
  float dl = clamp(amount(args.value(1)), -1.0f, 1.0f);
  float ds = 0;
  if (args.size() >= 3) {
    const tool::value& v = args.value(2);
    // amount() would read other kinds as 1, a full move to the maximum, so they count as 0 here.
    ds = (is_percent(v) || v.is_float()) ? clamp(amount(v), -1.0f, 1.0f) : 0.0f;
  }
  hsl x = to_hsl(c);
  // A positive amount covers that share of the distance to 1, a negative one takes that share
  // away: 0.4 moves to 0.7 by 0.5 and to 0.2 by -0.5. The result therefore stays within 0 to 1.
  auto move = [](double a, float by) { return by > 0 ? a + (1 - a) * by : a + a * by; };
  x.s = move(x.s, ds);
  x.l = move(x.l, dl);
  return color_value(from_hsl(x, 255));
}

// One morph() adjustment; false for a name the table does not know or a mix without its colour.
bool adjust(const element_context& ctx, const tool::function_value& fn, tool::wchars name,
            const tool::value& v, argb& c) {
  // Takes the current colour to hsl, lets the callback change it and converts back with the alpha
  // kept.
  auto change_hsl = [&](auto&& fn_) {
    hsl x = to_hsl(c);
    fn_(x);
    c = from_hsl(x, c.alpha);
  };
  float a = amount(v);
  if (named(name, u"hue"))
    change_hsl([&](hsl& x) { x.h = hue_angle(v); });
  else if (named(name, u"rotate"))
    change_hsl([&](hsl& x) {
      // Both hues lie within 0 to 360, so one correction is enough: 300 + 90 = 390 becomes 30.
      x.h += hue_angle(v);
      if (x.h < 0) x.h += 360;
      if (x.h > 360) x.h -= 360;
    });
  else if (named(name, u"lightness"))
    change_hsl([&](hsl& x) { x.l = clamp(a, 0.0f, 1.0f); });
  else if (named(name, u"lighten"))
    change_hsl([&](hsl& x) { x.l = clamp(x.l + a, 0.0, 1.0); });
  else if (named(name, u"darken"))
    change_hsl([&](hsl& x) { x.l = clamp(x.l - a, 0.0, 1.0); });
  else if (named(name, u"saturation"))
    change_hsl([&](hsl& x) { x.s = clamp(a, 0.0f, 1.0f); });
  else if (named(name, u"saturate"))
    change_hsl([&](hsl& x) { x.s = clamp(x.s + a, 0.0, 1.0); });
  else if (named(name, u"desaturate"))
    change_hsl([&](hsl& x) { x.s = clamp(x.s - a, 0.0, 1.0); });
  else if (named(name, u"opacity"))
    c.alpha = uint8_t(clamp(saturate_i32(std::trunc(a * 255.0f)), 0, 255));
  else if (named(name, u"opacify")) {
    // The sum is formed as int and limited before the cast: alpha 200 with amount 0.5 is 200 + 127
    // = 327 and ends as 255 instead of wrapping.
    int d = clamp(saturate_i32(std::trunc(a * 255.0f)), -255, 255);
    c.alpha = uint8_t(clamp(int(c.alpha) + d, 0, 255));
  } else if (named(name, u"mix")) {
    // The second colour comes from the argument at index 1, while the share is the value named
    // "mix"; hence at least three arguments.
    argb other;
    if (fn.args.size() < 3 || !source_color(ctx, fn.args.value(1), other)) return false;
    c = blend_argb(c, other, clamp(a, 0.0f, 1.0f));
  } else if (named(name, u"grayscale")) {
    // The weights add up to 256, so the shift divides by their sum and white stays 255.
    uint8_t g = uint8_t((c.red * 77 + c.green * 151 + c.blue * 28) >> 8);
    c = blend_argb(c, argb(g, g, g, c.alpha), clamp(a, 0.0f, 1.0f));
  } else if (named(name, u"sepia")) {
    // The sums can pass 255, for white red reaches about 344, so they are limited before the cast
    // to a byte.
    auto ch = [](float x) { return uint8_t(clamp(x, 0.0f, 255.0f)); };
    float r = c.red, g = c.green, b = c.blue;
    argb s(ch(r * 0.393f + g * 0.769f + b * 0.189f), ch(r * 0.349f + g * 0.686f + b * 0.168f),
           ch(r * 0.272f + g * 0.534f + b * 0.131f), c.alpha);
    c = blend_argb(c, s, clamp(a, 0.0f, 1.0f));
  } else {
    return false;
  }
  return true;
}

tool::value eval_morph(const element_context& ctx, const tool::value& f) {
  const tool::function_value& fn = *f.get_function();
  argb c;
  if (fn.args.size() < 2 || !source_color(ctx, fn.args.value(0), c)) return tool::value();
  // Adjustments apply in argument order, each to the result of the one before, so their order
  // matters. Arguments without a name or value are skipped, but one failed adjustment makes the
  // whole call undefined.
  for (int i = 1; i < fn.args.size(); ++i) {
    const tool::value& key = fn.args.key(i);
    const tool::value& v = fn.args.value(i);
    if (!key.is_string() || key.get_chars().empty() || v.is_undefined()) continue;
    if (!adjust(ctx, fn, key.get_chars(), v, c)) return tool::value();
  }
  return color_value(c);
}

}  // namespace

// Keep the names in step with the branches of eval_color_function: source_color refuses a function
// that is not listed here.
bool is_color_function(const tool::value& v) {
  if (!v.is_function()) return false;
  tool::wchars n = v.get_function()->name();
  for (const char16_t* z : {u"rgb", u"rgba", u"color", u"hsl", u"hsv", u"tint", u"morph", u"currentcolor"})
    if (n == tool::wchars(z)) return true;
  return false;
}

// An integer of 300 gives 44, since only the low byte counts; 50% gives 127, as 127.5 is
// truncated. out is untouched on failure.
bool color_component(const tool::value& v, uint8_t& out) {
  if (v.is_int() && v.units() == 0)
    out = uint8_t(v.get_int());
  else if (value_is_percent_length(v) && v.is_length())
    out = low_byte(percent_of(v) / 100.0f * 255.0f);
  else if (v.is_float())
    out = low_byte(v.get_double() * 255);
  else
    return false;
  return true;
}

tool::value eval_color_function(const element_context& ctx, const tool::value& f) {
  if (!f.is_function()) return f;
  const tool::function_value& fn = *f.get_function();
  tool::wchars name = fn.name();
  if (named(name, u"rgb") || named(name, u"rgba")) return eval_rgb(f);
  if (named(name, u"color")) {
    if (fn.args.size() < 1 || !fn.args.value(0).is_string()) return tool::value();
    tool::value found;
    // The variable's value is returned as found and need not be a colour; the second argument is
    // the fallback and is not evaluated here.
    if (ctx.lookup_variable(tool::ustring_to_utf8(fn.args.value(0).get_chars()), found)) return found;
    return fn.args.size() > 1 ? fn.args.value(1) : tool::value();
  }
  if (named(name, u"currentcolor")) {
    if (!ctx.basis.has_style) return f;
    gool::color c(ctx.basis.color);
    return c.is_null() ? tool::value() : tool::value::make_color(c.v);
  }
  if (named(name, u"hsl")) return eval_hsl_hsv(f, true);
  if (named(name, u"hsv")) return eval_hsl_hsv(f, false);
  if (named(name, u"tint")) return eval_tint(ctx, f);
  if (named(name, u"morph")) return eval_morph(ctx, f);
  return f;
}

gool::color parse_color_text(tool::wchars text) {
  if (text.empty()) return gool::color();
  if (text == tool::wchars(u"inherit")) return gool::color(gool::color::inherit_value);
  if (text == tool::wchars(u"none")) return gool::color(0x00000000FFFFFFFFull);
  tool::string narrow = tool::ustring_to_ansi(text);
  narrow.to_lower();
  return gool::parse_color(narrow());
}

argb argb_demultiply(argb p) {
  // Also keeps the division below from dividing by zero.
  if (p.alpha == 0) return argb(0, 0, 0, 0);
  // The factor 256 can overshoot, hence the limit: 255 at alpha 255 gives 256.
  auto ch = [&](uint8_t x) { return uint8_t(std::min(255, int(x) * 256 / p.alpha)); };
  return argb(ch(p.red), ch(p.green), ch(p.blue), p.alpha);
}

argb blend_argb(argb a, argb b, double t) {
  auto mix = [t](int x, int y) { return uint8_t(clamp(int(std::trunc((y - x) * t + x)), 0, 255)); };
  if (a.alpha == b.alpha) return argb(mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue), a.alpha);
  uint8_t alpha = mix(a.alpha, b.alpha);
  // Skips the premultiplied path, whose rounding would shift the channels: 100 at alpha 50 becomes
  // 19 and comes back as 97.
  if (a.red == b.red && a.green == b.green && a.blue == b.blue) return argb(a.red, a.green, a.blue, alpha);
  auto pre = [](argb c) {
    return argb(uint8_t(c.red * c.alpha / 255), uint8_t(c.green * c.alpha / 255),
                uint8_t(c.blue * c.alpha / 255), c.alpha);
  };
  // Weighting by alpha keeps a transparent colour from tinting the result: opaque red halfway to
  // transparent green gives pure red at alpha 127.
  argb pa = pre(a), pb = pre(b);
  return argb_demultiply(argb(mix(pa.red, pb.red), mix(pa.green, pb.green), mix(pa.blue, pb.blue), alpha));
}

// There is no branch for the none marker; color_or_none_from_value is the reader that knows it.
gool::color color_from_value(const tool::value& v) {
  if (is_marker(v, INHERIT_MARKER)) return gool::color(gool::color::inherit_value);
  if (v.is_color()) return gool::color(v.color());
  return gool::color();
}

}  // namespace html
