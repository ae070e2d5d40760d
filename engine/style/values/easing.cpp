/*
 * Turns a timing function, given as a name, as style-sheet text or as a parsed value, into a curve
 * function with its parameters. The text and value readers check the shape of their input, then
 * hand over to easing_from_name or cubic_bezier_easing, so the name table and the range test exist
 * once. Failure gives a default easing, whose func is null. The curves compute b plus c times a
 * shape of t / d, so apart from jump they need a non-zero d.
 */
#include "style/values/easing.h"
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include "base/value.h"
#include "style/syntax/css_tokenizer.h"

namespace html::ease {

namespace {

// All arithmetic in 32-bit floats, with these 32-bit constants.
constexpr float half_pi = 1.5707964f;
constexpr float pi = 3.1415927f;
constexpr float two_pi = 6.2831855f;

float pow2(float x) { return std::pow(2.0f, x); }

// Gives the end value whatever the time. It stands behind "none" and "inherit", which therefore
// resolve to a non-null curve.
float jump(const ease_params&, float, float b, float c, float) { return b + c; }
float linear(const ease_params&, float t, float b, float c, float d) { return c * (t / d) + b; }

float quad_in(const ease_params&, float t, float b, float c, float d) {
  float u = t / d;
  return c * u * u + b;
}
float quad_out(const ease_params&, float t, float b, float c, float d) {
  float u = t / d;
  return b - c * u * (u - 2);
}
float quad_in_out(const ease_params&, float t, float b, float c, float d) {
  // v runs from 0 to 2 and h is half the change, so each branch covers h in half the time. They
  // meet at v = 1: there w = 0 and -h * (0 - 1) = h.
  float v = t / (d / 2), h = c / 2;
  if (v < 1) return h * v * v + b;
  float w = v - 1;
  return b - h * (w * (w - 2) - 1);
}

float cubic_in(const ease_params&, float t, float b, float c, float d) {
  float u = t / d;
  return c * u * u * u + b;
}
float cubic_out(const ease_params&, float t, float b, float c, float d) {
  // w runs from -1 to 0, which mirrors the cubic in time and value: t = 0 gives -1 + 1 = 0, and t
  // = d / 2 gives -0.125 + 1 = 0.875 of c.
  float w = t / d - 1;
  return c * (w * w * w + 1) + b;
}
float cubic_in_out(const ease_params&, float t, float b, float c, float d) {
  float v = t / (d / 2), h = c / 2;
  if (v < 1) return h * v * v * v + b;
  // w runs from -1 to 0 over the second half, and the + 2 includes the h already covered: v = 1
  // gives h * (-1 + 2) = h, v = 2 gives 2h = c.
  float w = v - 2;
  return h * (w * w * w + 2) + b;
}

float quart_in(const ease_params&, float t, float b, float c, float d) {
  float u = t / d;
  return c * u * u * u * u + b;
}
float quart_out(const ease_params&, float t, float b, float c, float d) {
  float w = t / d - 1;
  // An even power loses the sign of w, so unlike the cubic and quintic forms the bracket is
  // subtracted: w = -1 gives 0 and w = 0 gives -c * -1 = c.
  return b - c * (w * w * w * w - 1);
}
float quart_in_out(const ease_params&, float t, float b, float c, float d) {
  float v = t / (d / 2), h = c / 2;
  if (v < 1) return h * v * v * v * v + b;
  float w = v - 2;
  return b - h * (w * w * w * w - 2);
}

float quint_in(const ease_params&, float t, float b, float c, float d) {
  float u = t / d;
  return c * u * u * u * u * u + b;
}
float quint_out(const ease_params&, float t, float b, float c, float d) {
  float w = t / d - 1;
  return c * (w * w * w * w * w + 1) + b;
}
float quint_in_out(const ease_params&, float t, float b, float c, float d) {
  float v = t / (d / 2), h = c / 2;
  if (v < 1) return h * v * v * v * v * v + b;
  float w = v - 2;
  return h * (w * w * w * w * w + 2) + b;
}

float sine_in(const ease_params&, float t, float b, float c, float d) {
  return c - c * std::cos(t / d * half_pi) + b;
}
float sine_out(const ease_params&, float t, float b, float c, float d) {
  return c * std::sin(t / d * half_pi) + b;
}
float sine_in_out(const ease_params&, float t, float b, float c, float d) {
  // Half a turn takes the cosine from 1 to -1; less 1 and times -c / 2, that becomes 0 to c.
  return b - c / 2 * (std::cos(pi * t / d) - 1);
}

float expo_in(const ease_params&, float t, float b, float c, float d) {
  // The power does not reach zero: at t = 0 it would still add 2^-10, about 0.001 of c, so the
  // start is answered exactly.
  return t == 0 ? b : c * pow2(10 * (t / d - 1)) + b;
}
float expo_out(const ease_params&, float t, float b, float c, float d) {
  // Here the same gap of 2^-10 lies at the end, hence the exact answer for t == d.
  return t == d ? b + c : c * (1 - pow2(-10 * t / d)) + b;
}
float expo_in_out(const ease_params&, float t, float b, float c, float d) {
  if (t == 0) return b;
  if (t == d) return b + c;
  float v = t / (d / 2), h = c / 2;
  if (v < 1) return h * pow2(10 * (v - 1)) + b;
  return h * (2 - pow2(-10 * (v - 1))) + b;
}

float circ_in(const ease_params&, float t, float b, float c, float d) {
  // A quarter circle. With u above 1 the root's argument turns negative and the result is NaN, so
  // t must stay within 0..d.
  float u = t / d;
  return b - c * (std::sqrt(1 - u * u) - 1);
}
float circ_out(const ease_params&, float t, float b, float c, float d) {
  float w = t / d - 1;
  return c * std::sqrt(1 - w * w) + b;
}
float circ_in_out(const ease_params&, float t, float b, float c, float d) {
  float v = t / (d / 2), h = c / 2;
  if (v < 1) return b - h * (std::sqrt(1 - v * v) - 1);
  float w = v - 2;
  return h * (std::sqrt(1 - w * w) + 1) + b;
}

float elastic_in(const ease_params&, float t, float b, float c, float d) {
  if (t == 0) return b;
  float u = t / d;
  if (u == 1) return b + c;
  // p is the period of the wave and s a quarter of it. The shift puts the sine at -1 when w = 0,
  // which brings the curve to b + c at the end, while the power damps the swings near the start.
  float p = 0.3f * d, s = p / 4, w = u - 1;
  return b - c * pow2(10 * w) * std::sin((w * d - s) * two_pi / p);
}
float elastic_out(const ease_params&, float t, float b, float c, float d) {
  if (t == 0) return b;
  float u = t / d;
  if (u == 1) return b + c;
  float p = 0.3f * d, s = p / 4;
  // At u = 0 the shifted sine is -1 and cancels the + c. The swings around b + c then shrink to
  // 2^-10 of c, and the test above removes that last remainder.
  return c * pow2(-10 * u) * std::sin((u * d - s) * two_pi / p) + c + b;
}
float elastic_in_out(const ease_params&, float t, float b, float c, float d) {
  if (t == 0) return b;
  float v = t / (d / 2);
  if (v == 2) return b + c;
  // w is negative in the first half and positive in the second, so the swings grow towards the
  // middle and fade after it. At w = 0 the sine is -1 and both branches give b + c / 2.
  float p = 0.45f * d, s = p / 4, w = v - 1;
  float x = (w * d - s) * two_pi / p;
  if (v < 1) return b - 0.5f * c * pow2(10 * w) * std::sin(x);
  return 0.5f * c * pow2(-10 * w) * std::sin(x) + c + b;
}

// The constant comes by reference: clang 14 takes no floating-point template arguments.
template <const float& K>
float back_in(const ease_params&, float t, float b, float c, float d) {
  float u = t / d;
  // While u is below K / (K + 1) the bracket is negative and the value moves away from the target
  // first. With K = 1.70158 that lasts until u = 0.63, and the furthest point is about 0.1 of c
  // near u = 0.42.
  return c * u * u * ((K + 1) * u - K) + b;
}
template <const float& K>
float back_out(const ease_params&, float t, float b, float c, float d) {
  float w = t / d - 1;
  return c * (w * w * ((K + 1) * w + K) + 1) + b;
}
template <const float& K>
float back_in_out(const ease_params&, float t, float b, float c, float d) {
  float v = t / (d / 2), h = c / 2;
  if (v < 1) return h * v * v * ((K + 1) * v - K) + b;
  float w = v - 2;
  return h * (w * w * ((K + 1) * w + K) + 2) + b;
}

// Three decreasing bounces before settling at 1.
float bounce_shape(float u) {
  // 7.5625 is 2.75 squared, so the first parabola reaches 1 at u = 1 / 2.75. Each later piece is
  // centred on its own interval and raised so that its edges touch 1 again: at u = 0.3636 the
  // second gives 7.5625 * 0.0331 + 0.75 = 1.
  constexpr float r = 7.5625f;
  if (u < 0.36363637f) return r * u * u;
  if (u < 0.72727275f) {
    u -= 0.54545456f;
    return r * u * u + 0.75f;
  }
  if (double(u) < 2.5 / 2.75) {
    u -= 0.8181818f;
    return r * u * u + 0.9375f;
  }
  u -= 0.95454544f;
  return r * u * u + 0.984375f;
}
float bounce_in(const ease_params&, float t, float b, float c, float d) {
  return c * bounce_shape(t / d) + b;
}
float bounce_out(const ease_params& q, float t, float b, float c, float d) {
  // Time and value are both reversed. The inner call gets 0 as its start so that b is added just
  // once.
  return c - bounce_in(q, d - t, 0, c, d) + b;
}
float bounce_in_out(const ease_params& q, float t, float b, float c, float d) {
  // The first half plays bounce_out, the second bounce_in, each at double speed and half height;
  // at t = d / 2 both give b + c / 2.
  if (t < d / 2) return 0.5f * (c - bounce_in(q, d - 2 * t, 0, c, d)) + b;
  return 0.5f * bounce_in(q, 2 * t - d, 0, c, d) + 0.5f * c + b;
}

// Solves X(m) = u by Newton's method (at most four steps), then answers Y(m).
float cubic_bezier(const ease_params& q, float t, float b, float c, float d) {
  float u = t / d;
  // Control points on the diagonal make X and Y the same polynomial, so the curve is a straight
  // line and needs no solving.
  if (q.x1 == q.y1 && q.x2 == q.y2) return c * u + b;
  // Coefficients of X(m) = ax * m^3 + bx * m^2 + cx * m. They add up to 1, which fixes the end
  // point X(1) = 1.
  float ax = 1 - 3 * q.x2 + 3 * q.x1, bx = 3 * q.x2 - 6 * q.x1, cx = 3 * q.x1;
  float m = u;
  for (int step = 0; step < 4; ++step) {
    float slope = 3 * ax * m * m + 2 * bx * m + cx;
    // A flat tangent would divide by zero. With x1 = 0 and u = 0 the first slope is cx = 0, and
    // stopping keeps m = 0, the right answer there.
    if (slope == 0) break;
    float x = (ax * m + bx) * m * m + cx * m;
    m -= (x - u) / slope;
  }
  float ay = 1 - 3 * q.y2 + 3 * q.y1, by = 3 * q.y2 - 6 * q.y1, cy = 3 * q.y1;
  return c * ((ay * m + by) * m * m + cy * m) + b;
}

// K sets how far the back curves overshoot. The in-out value is the plain one times 1.525; the x-
// and xx- curves use two and three times these numbers.
constexpr float back_k = 1.70158f;
constexpr float back_k_in_out = 2.5949094f;
constexpr float x_back_k = 3.40316f;
constexpr float x_back_k_in_out = 5.189819f;
constexpr float xx_back_k = 5.10474f;
constexpr float xx_back_k_in_out = 7.7847285f;

struct named_curve {
  std::u16string_view name;
  ease_func func;
};

using curve_table = std::array<named_curve, 43>;

// Built once on first use (thread-safe static initialisation), read-only afterwards.
const curve_table& curves() {
  static const curve_table table = [] {
    // The array size must match the list: too few entries would leave some with an empty name and
    // a null function.
    curve_table t = {{
        {u"none", jump},
        {u"inherit", jump},
        {u"linear", linear},
        {u"ease", quad_in_out},
        {u"ease-in", cubic_in},
        {u"ease-out", cubic_out},
        {u"ease-in-out", cubic_in_out},
        {u"quad-in", quad_in},
        {u"quad-out", quad_out},
        {u"quad-in-out", quad_in_out},
        {u"cubic-in", cubic_in},
        {u"cubic-out", cubic_out},
        {u"cubic-in-out", cubic_in_out},
        {u"quart-in", quart_in},
        {u"quart-out", quart_out},
        {u"quart-in-out", quart_in_out},
        {u"quint-in", quint_in},
        {u"quint-out", quint_out},
        {u"quint-in-out", quint_in_out},
        {u"sine-in", sine_in},
        {u"sine-out", sine_out},
        {u"sine-in-out", sine_in_out},
        {u"expo-in", expo_in},
        {u"expo-out", expo_out},
        {u"expo-in-out", expo_in_out},
        {u"circ-in", circ_in},
        {u"circ-out", circ_out},
        {u"circ-in-out", circ_in_out},
        {u"elastic-in", elastic_in},
        {u"elastic-out", elastic_out},
        {u"elastic-in-out", elastic_in_out},
        {u"back-in", back_in<back_k>},
        {u"back-out", back_out<back_k>},
        {u"back-in-out", back_in_out<back_k_in_out>},
        {u"x-back-in", back_in<x_back_k>},
        {u"x-back-out", back_out<x_back_k>},
        {u"x-back-in-out", back_in_out<x_back_k_in_out>},
        {u"xx-back-in", back_in<xx_back_k>},
        {u"xx-back-out", back_out<xx_back_k>},
        {u"xx-back-in-out", back_in_out<xx_back_k_in_out>},
        {u"bounce-in", bounce_in},
        {u"bounce-out", bounce_out},
        {u"bounce-in-out", bounce_in_out},
    }};
    // easing_from_name does a binary search with the same comparison, so the entries above may
    // stand in any order.
    std::sort(t.begin(), t.end(), [](const named_curve& a, const named_curve& b) { return a.name < b.name; });
    return t;
  }();
  return table;
}

// A plain number token's text as a double; false for a lone sign.
bool number_of(tool::wchars text, double& out) {
  char buf[64];
  size_t n = 0;
  for (char16_t c : text) {
    // The fixed buffer caps the text at 64 characters; a longer one, or a character outside ASCII,
    // fails.
    if (n == sizeof buf || c > 127) return false;
    buf[n++] = char(c);
  }
  const char* first = buf;
  // std::from_chars accepts a minus sign but no plus, so "+0.5" is read from the 0 on.
  if (n && *first == '+') ++first;
  auto [end, ec] = std::from_chars(first, buf + n, out);
  // The whole text must be consumed: "12px" stops at the p and fails.
  return ec == std::errc() && end == buf + n;
}

}  // namespace

easing easing_from_name(tool::wchars name) {
  const curve_table& table = curves();
  std::u16string_view key(name.start, name.length);
  auto it = std::lower_bound(table.begin(), table.end(), key,
                             [](const named_curve& e, std::u16string_view k) { return e.name < k; });
  easing e;
  // lower_bound gives the first name not below the key, which may be another name or the end,
  // hence both tests.
  if (it != table.end() && it->name == key) e.func = it->func;
  return e;
}

easing cubic_bezier_easing(double x1, double y1, double x2, double y2) {
  easing e;
  // The range test is negated so that NaN, which fails both comparisons, is refused too.
  for (double p : {x1, y1, x2, y2})
    if (!(p >= 0 && p <= 1)) return e;
  e.func = cubic_bezier;
  e.params = {float(x1), float(y1), float(x2), float(y2)};
  return e;
}

easing easing_from_text(tool::wchars text) {
  css_tokenizer tz(text);
  int kind = tz.next_token();
  if (kind == css_tokenizer::tk_name) {
    easing e = easing_from_name(tz.token_text());
    // Trailing text undoes a good name: "linear 2s" is unresolved.
    return tz.next_token() == css_tokenizer::tk_end ? e : easing();
  }
  if (kind != css_tokenizer::tk_function || !(tz.token_text() == tool::wchars(u"cubic-bezier")))
    return easing();
  double p[4];
  for (int i = 0; i < 4; ++i) {
    // The first number follows the parenthesis directly; the later ones need a comma before them.
    if (i && tz.next_token() != ',') return easing();
    kind = tz.next_token();
    if (kind != css_tokenizer::tk_integer && kind != css_tokenizer::tk_number) return easing();
    if (!number_of(tz.token_text(), p[i])) return easing();
  }
  if (tz.next_token() != ')' || tz.next_token() != css_tokenizer::tk_end) return easing();
  return cubic_bezier_easing(p[0], p[1], p[2], p[3]);
}

easing easing_from_value(const tool::value& v) {
  if (v.is_string()) return easing_from_name(v.get_chars());
  if (!v.is_function()) return easing();
  const tool::function_value* f = v.get_function();
  if (!f || f->name() != tool::wchars(u"cubic-bezier") || f->args.size() != 4) return easing();
  double p[4];
  for (int i = 0; i < 4; ++i) {
    const tool::value& a = f->args.value(i);
    if (!a.is_int() && !a.is_float() && !a.is_big_int()) return easing();
    p[i] = a.is_big_int() ? double(a.big_int()) : a.get_double();
  }
  return cubic_bezier_easing(p[0], p[1], p[2], p[3]);
}

}  // namespace html::ease
