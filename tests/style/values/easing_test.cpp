/*
 * Checks easing curves by value and checks the routes that produce them: exact name, control
 * points, style text and style value. Each route yields an easing that converts to bool and is
 * false when the input was refused. An accepted one is evaluated with at(t) over 0..1, or through
 * func with an explicit start, change and duration. Name lookup is the strictest route, and the
 * text and value routes add cubic-bezier() on top of it.
 */
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <string>
#include "base/utf.h"
#include "base/value.h"
#include "style/values/easing.h"

using namespace html::ease;

namespace {

const char16_t* const all_names[] = {
    u"none",           u"inherit",    u"linear",      u"ease",           u"ease-in",    u"ease-out",
    u"ease-in-out",    u"quad-in",    u"quad-out",    u"quad-in-out",    u"cubic-in",   u"cubic-out",
    u"cubic-in-out",   u"quart-in",   u"quart-out",   u"quart-in-out",   u"quint-in",   u"quint-out",
    u"quint-in-out",   u"sine-in",    u"sine-out",    u"sine-in-out",    u"expo-in",    u"expo-out",
    u"expo-in-out",    u"circ-in",    u"circ-out",    u"circ-in-out",    u"elastic-in", u"elastic-out",
    u"elastic-in-out", u"back-in",    u"back-out",    u"back-in-out",    u"x-back-in",  u"x-back-out",
    u"x-back-in-out",  u"xx-back-in", u"xx-back-out", u"xx-back-in-out", u"bounce-in",  u"bounce-out",
    u"bounce-in-out",
};
// Ties the table to its expected size, so a name dropped from the list stops the build rather than
// quietly shrinking the test below.
static_assert(sizeof(all_names) / sizeof(all_names[0]) == 43);

std::string utf8(const char16_t* s) { return tool::u8::from_utf16(tool::wchars(s)).c_str(); }

// EXPECT_TRUE does not stop the test, so after a failed lookup the call goes on; an unresolved
// easing simply returns t.
float at(const char16_t* name, float t) {
  easing e = easing_from_name(tool::wchars(name));
  EXPECT_TRUE(e) << utf8(name);
  return e.at(t);
}

TEST(Easing, EveryCurveRunsFromStartToEnd) {
  for (const char16_t* name : all_names) {
    easing e = easing_from_name(tool::wchars(name));
    ASSERT_TRUE(e) << utf8(name);
    // A looked-up curve starts unmirrored; reflection is something the caller switches on.
    EXPECT_EQ(e.mirror, 0u);
    // These two names have no travel: they already stand at 1 when t is 0, so they need a separate
    // check for the start.
    if (tool::wchars(name) == tool::wchars(u"none") || tool::wchars(name) == tool::wchars(u"inherit"))
      EXPECT_EQ(e.at(0), 1.0f) << "jumps to the end at once";
    else
      EXPECT_NEAR(e.at(0), 0.0f, 1e-5) << utf8(name);
    EXPECT_NEAR(e.at(1), 1.0f, 1e-5) << utf8(name);
  }
}

TEST(Easing, ValuesOnTheWay) {
  // Points are picked where the formulas give short numbers. At 0.75, quad-in-out is 1 - 2 *
  // 0.25^2 = 0.875; at 0.5, expo-in is 2^-5 = 0.03125.
  struct point {
    const char16_t* name;
    float t;
    float expected;
  };
  // The elastic and back rows leave 0..1 on purpose, as the overshoot must not be clamped: at 0.5
  // back-in, x-back-in and xx-back-in dip to about -0.09, -0.30 and -0.51. bounce-in settles at
  // its end, and its four rows hit the four arcs: 0.2 gives 7.5625 * 0.04 = 0.3025 on the first.
  // bounce-out is the reflection, so 0.5 gives 1 - 0.765625 = 0.234375.
  const point points[] = {
      {u"linear", 0.3f, 0.3f},
      {u"ease", 0.25f, 0.125f},  // the quadratic in-out curve, not a Bezier curve
      {u"ease", 0.5f, 0.5f},
      {u"ease-in", 0.5f, 0.125f},  // cubic
      {u"ease-out", 0.5f, 0.875f},
      {u"quad-in", 0.5f, 0.25f},
      {u"quad-out", 0.5f, 0.75f},
      {u"quad-in-out", 0.75f, 0.875f},
      {u"cubic-in-out", 0.25f, 0.0625f},
      {u"cubic-in-out", 0.75f, 0.9375f},
      {u"quart-in", 0.5f, 0.0625f},
      {u"quart-out", 0.5f, 0.9375f},
      {u"quart-in-out", 0.75f, 0.96875f},
      {u"quint-in", 0.5f, 0.03125f},
      {u"quint-out", 0.5f, 0.96875f},
      {u"quint-in-out", 0.25f, 0.015625f},
      {u"sine-in", 0.5f, 0.29289322f},
      {u"sine-out", 0.5f, 0.70710678f},
      {u"sine-in-out", 0.25f, 0.14644661f},
      {u"expo-in", 0.5f, 0.03125f},
      {u"expo-out", 0.5f, 0.96875f},
      {u"expo-in-out", 0.25f, 0.015625f},
      {u"expo-in-out", 0.75f, 0.984375f},
      {u"circ-in", 0.5f, 0.13397460f},
      {u"circ-out", 0.5f, 0.86602540f},
      {u"circ-in-out", 0.25f, 0.0669873f},
      {u"circ-in-out", 0.75f, 0.9330127f},
      {u"elastic-in", 0.5f, -0.015625f},
      {u"elastic-out", 0.5f, 1.015625f},
      {u"elastic-in-out", 0.25f, 0.0119694f},
      {u"back-in", 0.5f, -0.0876975f},
      {u"back-out", 0.5f, 1.0876975f},
      {u"back-in-out", 0.25f, -0.0996818f},
      {u"x-back-in", 0.5f, -0.300395f},
      {u"x-back-in-out", 0.25f, -0.2618637f},
      {u"xx-back-in", 0.5f, -0.5130925f},
      {u"xx-back-out", 0.5f, 1.5130925f},
      {u"bounce-in", 0.5f, 0.765625f},
      {u"bounce-in", 0.2f, 0.3025f},
      {u"bounce-in", 0.85f, 0.9451563f},
      {u"bounce-in", 0.95f, 0.9845313f},
      {u"bounce-out", 0.5f, 0.234375f},
      {u"bounce-in-out", 0.25f, 0.1171875f},
      {u"bounce-in-out", 0.75f, 0.8828125f},
  };
  // The tolerance leaves room for float rounding but not for a neighbouring curve.
  for (const point& p : points)
    EXPECT_NEAR(at(p.name, p.t), p.expected, 2e-6) << utf8(p.name) << " at " << p.t;
}

TEST(Easing, ExactEndsAndGeneralRanges) {
  ease_params none;
  // func takes the parameters, elapsed time, start b, change c and duration d. The raw exponential
  // at time 0 would give 3 + 5 / 1024, about 3.005, so the exact 3 needs a special case at the end
  // point.
  EXPECT_EQ(easing_from_name(u"expo-in").func(none, 0, 3, 5, 2), 3.0f);
  // The same holds at the finish, where the result must be b + c = 3 + 5 = 8 with no remainder.
  EXPECT_EQ(easing_from_name(u"expo-out").func(none, 2, 3, 5, 2), 8.0f);
  EXPECT_EQ(easing_from_name(u"elastic-in").func(none, 2, 3, 5, 2), 8.0f);
  EXPECT_EQ(easing_from_name(u"elastic-in-out").func(none, 2, 3, 5, 2), 8.0f);
  EXPECT_EQ(easing_from_name(u"bounce-out").func(none, 0, 3, 5, 2), 3.0f);
  // From b to b + c over d: the quadratic in-out at a quarter of d = 4 is b + c/8.
  EXPECT_FLOAT_EQ(easing_from_name(u"ease").func(none, 1, 10, 20, 4), 12.5f);
  // A negative change runs downwards: 10 - 20 * 3 / 4 = -5.
  EXPECT_FLOAT_EQ(easing_from_name(u"linear").func(none, 3, 10, -20, 4), -5.0f);
}

TEST(Easing, MirrorWordEvaluatesTheReflectedCurve) {
  easing in = easing_from_name(u"quad-in"), out = easing_from_name(u"quad-out");
  // With mirror set, at(t) gives 1 - f(1 - t). For quad-in at 0.1 that is 1 - 0.81 = 0.19, the
  // same as quad-out.
  in.mirror = 1;
  for (float t : {0.0f, 0.1f, 0.5f, 0.8f, 1.0f}) EXPECT_FLOAT_EQ(in.at(t), out.at(t)) << t;
}

TEST(Easing, NamesMatchExactly) {
  // Lookup by name neither folds case nor trims, and a family name without its in or out suffix is
  // unknown.
  for (const char16_t* name : {u"Linear", u"ease-In", u"", u"ease ", u"bounce", u"xxx-back-in"})
    EXPECT_FALSE(easing_from_name(tool::wchars(name))) << utf8(name);
  // A default easing is false as a bool but can still be evaluated, and then acts as linear.
  easing unresolved;
  EXPECT_EQ(unresolved.at(0.3f), 0.3f);
}

TEST(Easing, CubicBezier) {
  easing line = cubic_bezier_easing(0.25, 0.25, 0.75, 0.75);
  ASSERT_TRUE(line);
  EXPECT_EQ(line.at(0.3f), 0.3f);  // equal coordinates: the straight line, no iteration

  easing css_ease = cubic_bezier_easing(0.25, 0.1, 0.25, 1);
  ASSERT_TRUE(css_ease);
  // These are the control points of the CSS ease curve, so x has to be solved for its parameter
  // first; hence the wider tolerance.
  EXPECT_NEAR(css_ease.at(0.5f), 0.8024, 1e-3);
  EXPECT_NEAR(css_ease.at(0), 0, 1e-6);
  EXPECT_NEAR(css_ease.at(1), 1, 1e-6);
  EXPECT_FLOAT_EQ(css_ease.params.y1, 0.1f);

  EXPECT_NEAR(cubic_bezier_easing(0, 0, 1, 1).at(0.5f), 0.5f, 1e-6);
  // At parameter 0.5, x is 0.375 + 0.125 = 0.5 while its slope is 0.75 - 1.5 + 0.75 = 0, so a
  // Newton step there would divide by zero.
  EXPECT_NEAR(cubic_bezier_easing(1, 0, 0, 1).at(0.5f), 0.5f, 1e-6);  // flat slope at the middle start

  // All four coordinates must lie in 0..1, y included. NaN needs care because it compares false
  // with both bounds, so testing only for too small or too large would let it through.
  for (auto p :
       {std::array<double, 4>{0.5, 1.5, 0.5, 1}, {-0.1, 0, 1, 1}, {0, 0, 1, 1.0001}, {std::nan(""), 0, 1, 1}})
    EXPECT_FALSE(cubic_bezier_easing(p[0], p[1], p[2], p[3]));
}

TEST(Easing, FromStyleText) {
  struct text_case {
    const char16_t* text;
    bool resolved;
  };
  // Outer spaces are trimmed here, unlike in name lookup. The function form wants exactly four
  // plain numbers with commas between them and nothing after the bracket; signs, a leading dot and
  // exponents are allowed.
  const text_case cases[] = {
      {u"ease-out", true},
      {u" bounce-in ", true},
      {u"cubic-bezier(0.2, 0, 0.6, 1)", true},
      {u"cubic-bezier(+.5,0,1,1e0)", true},
      {u"cubic-bezier(10%,0,1,1)", false},  // a length, not a number
      {u"cubic-bezier(0.5, 1.5, 0.5, 1)", false},
      {u"cubic-bezier(0, 0, 1)", false},
      {u"cubic-bezier(0, 0, 1, 1, 1)", false},
      {u"cubic-bezier(0 0 1 1)", false},
      {u"cubic-bezier(0,0,1,1) x", false},
      {u"cubic-bezier(+,0,1,1)", false},
      {u"steps(4)", false},
      {u"ease-out linear", false},
      {u"Linear", false},
      {u"", false},
  };
  for (const text_case& c : cases)
    EXPECT_EQ(bool(easing_from_text(tool::wchars(c.text))), c.resolved) << utf8(c.text);

  easing e = easing_from_text(u"cubic-bezier(0.2, 0, 0.6, 1)");
  EXPECT_FLOAT_EQ(e.params.x1, 0.2f);
  EXPECT_FLOAT_EQ(e.params.x2, 0.6f);
  // ease-out is another name for cubic-out, down to the same function pointer.
  EXPECT_EQ(easing_from_text(u"ease-out").func, easing_from_name(u"cubic-out").func);
}

TEST(Easing, FromStyleValue) {
  // Arguments are added in call order with no key, and the name can be replaced to test a function
  // that is not cubic-bezier.
  auto bezier = [](std::initializer_list<tool::value> args, const char16_t* name = u"cubic-bezier") {
    tool::handle<tool::function_value> f(new tool::function_value(tool::ustring(name)));
    for (const tool::value& a : args) f->args.set(a);
    return tool::value::make_function(f);
  };
  // Integer, big integer and floating-point arguments are mixed to show that each is read as a
  // number.
  easing e = easing_from_value(
      bezier({tool::value(0.25), tool::value(0), tool::value::make_big_int(1), tool::value(1.0)}));
  ASSERT_TRUE(e);
  // 0.25 and 1.0 are exact in binary, so plain equality holds after the change to float.
  EXPECT_EQ(e.params.x1, 0.25f);
  EXPECT_EQ(e.params.y2, 1.0f);
  EXPECT_EQ(easing_from_value(tool::value(u"ease-out")).func, easing_from_name(u"ease-out").func);

  // Refused are wrong case, three arguments, a coordinate of 1.5, a percentage, another function
  // name, a bare number, undefined and null.
  const tool::value refused[] = {
      tool::value(u"Ease-out"),
      bezier({tool::value(0.1), tool::value(0.2), tool::value(0.3)}),
      bezier({tool::value(0.1), tool::value(0.2), tool::value(0.3), tool::value(1.5)}),
      bezier({tool::value(0.1), tool::value(0.2), tool::value(0.3),
              tool::value::make_length(0.5, tool::length_unit::percent)}),
      bezier({tool::value(0.1), tool::value(0.2), tool::value(0.3), tool::value(0.4)}, u"bezier"),
      tool::value(0.5),
      tool::value(),
      tool::value::make_null(),
  };
  for (const tool::value& v : refused) EXPECT_FALSE(easing_from_value(v));
}

}  // namespace
