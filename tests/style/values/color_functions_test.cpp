/*
 * Builds style function values by hand, evaluates them against an element context and compares the
 * resulting colours or lengths. The fixture connects the context to a map of variables, so a test
 * fills that map, or the context's style basis, before it evaluates. Results are read two ways:
 * the fixture's eval gives final channels, while a direct call to eval_color_function shows
 * whether the function came back unchanged or as undefined. The last two tests skip function
 * values and call the blending and text helpers directly.
 */
#include "style/values/color_functions.h"
#include <gtest/gtest.h>
#include <map>
#include "base/utf.h"
#include "style/values/length_text.h"
#include "style/values/value_eval.h"

namespace {

using gool::argb;

// Variables an element would see from its ancestors.
struct map_scope : html::variable_scope {
  std::map<std::string, tool::value> vars;
  // A miss returns false and leaves out untouched; color() and length() then move on to their
  // fallback argument.
  bool lookup_variable(const tool::string& name, tool::value& out) override {
    auto it = vars.find(std::string(name.c_str()));
    if (it == vars.end()) return false;
    out = it->second;
    return true;
  }
};

// Colours that went through hue, saturation and lightness may lose one step per channel.
::testing::AssertionResult near(argb a, argb b) {
  // The channels arrive as int, so taking the smaller from the larger gives a plain distance with
  // no unsigned wrap.
  auto d = [](int x, int y) { return x > y ? x - y : y - x; };
  if (d(a.red, b.red) <= 1 && d(a.green, b.green) <= 1 && d(a.blue, b.blue) <= 1 && a.alpha == b.alpha)
    return ::testing::AssertionSuccess();
  // The message prints the first argument alone, so tests pass the computed colour first and the
  // expected one second.
  return ::testing::AssertionFailure()
         << int(a.red) << "," << int(a.green) << "," << int(a.blue) << "," << int(a.alpha);
}

struct ColorFunctions : ::testing::Test {
  map_scope scope;
  html::element_context ctx{nullptr, nullptr};
  // The context points at the fixture's own scope. gtest builds a new fixture for each test, so
  // variables set in one test do not reach the next.
  void SetUp() override { ctx.variables = &scope; }

  // A null name marks a positional argument, stored under an undefined key. Such entries stay
  // separate and in order, so {nullptr, a}, {nullptr, b} reads as f(a, b).
  static tool::value fn(const char16_t* name,
                        std::initializer_list<std::pair<const char16_t*, tool::value>> args) {
    tool::value f = tool::value::make_function(new tool::function_value(tool::ustring(name)));
    for (auto& [k, v] : args) f.set_entry(k ? tool::value(k) : tool::value(), v);
    return f;
  }
  // Units are stored in thousandths: pct(50) holds 50000 percent-thousandths.
  static tool::value pct(int p) { return tool::value::make_thousandths(p * 1000, tool::percent); }
  static tool::value rgb(uint8_t r, uint8_t g, uint8_t b) {
    return tool::value::make_color(gool::color::rgb(r, g, b).v);
  }
  argb eval(const tool::value& f) { return html::eval_color_value(ctx, f); }
};

TEST_F(ColorFunctions, RgbAndRgba) {
  tool::value i255(255), i0(0);
  // Alpha runs from 0 to 1 even when it is an integer: 1 becomes 255, while 0.5 gives 127.5 and is
  // cut to 127.
  EXPECT_EQ(eval(fn(u"rgba", {{nullptr, i255}, {nullptr, i0}, {nullptr, i0}, {nullptr, tool::value(1)}})),
            argb(255, 0, 0, 255));
  EXPECT_EQ(eval(fn(u"rgba", {{nullptr, i255}, {nullptr, i0}, {nullptr, i0}, {nullptr, i0}})).alpha, 0);
  EXPECT_EQ(
      eval(fn(u"rgba", {{nullptr, i255}, {nullptr, i0}, {nullptr, i0}, {nullptr, tool::value(0.5)}})).alpha,
      127);
  EXPECT_EQ(eval(fn(u"rgb", {{nullptr, pct(50)}, {nullptr, i0}, {nullptr, i0}})).red, 127);
  // An integer channel keeps its low eight bits: 300 - 256 = 44.
  EXPECT_EQ(eval(fn(u"rgb", {{nullptr, tool::value(300)}, {nullptr, i0}, {nullptr, i0}})).red, 44);
  // With too few arguments, or a word as a channel, rgb hands back the function value itself; hsl
  // in the next test gives undefined instead.
  tool::value short_rgb = fn(u"rgb", {{nullptr, i255}, {nullptr, i0}});
  EXPECT_TRUE(html::eval_color_function(ctx, short_rgb) == short_rgb);
  tool::value word_rgb = fn(u"rgb", {{nullptr, tool::value(u"x")}, {nullptr, i0}, {nullptr, i0}});
  EXPECT_TRUE(html::eval_color_function(ctx, word_rgb).is_function());
}

TEST_F(ColorFunctions, HslClampsItsArguments) {
  // Each argument is pulled into its range, 400 to 360, 150 to 100 and -5 to 0, which turns this
  // call into the tame one.
  tool::value wild =
      fn(u"hsl", {{nullptr, tool::value(400)}, {nullptr, tool::value(150)}, {nullptr, tool::value(-5)}});
  tool::value tame =
      fn(u"hsl", {{nullptr, tool::value(360)}, {nullptr, tool::value(100)}, {nullptr, tool::value(0)}});
  EXPECT_EQ(eval(wild), eval(tame));
  EXPECT_EQ(
      eval(fn(u"hsl", {{nullptr, tool::value(120)}, {nullptr, tool::value(100)}, {nullptr, tool::value(50)}})),
      argb(0, 255, 0));
  // Full saturation and full value make pure red in hsv; the same three numbers in hsl would be
  // white, so this row tells the two models apart.
  EXPECT_EQ(
      eval(fn(u"hsv", {{nullptr, tool::value(0)}, {nullptr, tool::value(100)}, {nullptr, tool::value(100)}})),
      argb(255, 0, 0));
  EXPECT_TRUE(html::eval_color_function(ctx, fn(u"hsl", {{nullptr, tool::value(1)}})).is_undefined());
}

TEST_F(ColorFunctions, VariablesAndCurrentColor) {
  scope.vars["accent"] = rgb(1, 2, 3);
  EXPECT_EQ(eval(fn(u"color", {{nullptr, tool::value(u"accent")}})), argb(1, 2, 3));
  // The second argument is used when the name is not found.
  EXPECT_EQ(eval(fn(u"color", {{nullptr, tool::value(u"missing")}, {nullptr, rgb(9, 9, 9)}})), argb(9, 9, 9));
  EXPECT_TRUE(html::eval_color_function(ctx, fn(u"color", {{nullptr, tool::value(12)}})).is_undefined());

  tool::value cc = fn(u"currentcolor", {});
  EXPECT_TRUE(html::eval_color_function(ctx, cc).is_function());  // no style: unchanged
  // From here currentcolor has a style to read, so it resolves to the basis colour; a null colour
  // there gives undefined rather than the unchanged function.
  ctx.basis.has_style = true;
  ctx.basis.color = gool::color::rgb(10, 20, 30).v;
  EXPECT_EQ(eval(cc), argb(10, 20, 30));
  ctx.basis.color = gool::color::null_value;
  EXPECT_TRUE(html::eval_color_function(ctx, cc).is_undefined());

  scope.vars["w"] = tool::value::make_thousandths(20000, tool::px);
  html::length_triple l = html::eval_length_value(
      ctx, fn(u"length",
              {{nullptr, tool::value(u"w")}, {nullptr, tool::value::make_thousandths(10000, tool::px)}}));
  // Lengths compare in thousandths: 20000 is the variable's 20px, so the 10px fallback was not
  // taken.
  EXPECT_EQ(l.number(), 20000);
  l = html::eval_length_value(ctx, fn(u"length", {{nullptr, tool::value(u"nobody")},
                                                  {nullptr, tool::value::make_thousandths(10000, tool::px)}}));
  EXPECT_EQ(l.number(), 10000);
  EXPECT_TRUE(html::eval_length_value(ctx, fn(u"length", {{nullptr, tool::value(u"nobody")}})).is_undefined());
  EXPECT_TRUE(html::eval_length_value(ctx, fn(u"length", {{nullptr, tool::value(12)}})).is_undefined());
}

TEST_F(ColorFunctions, TintAndMorph) {
  tool::value red = rgb(255, 0, 0), blue = rgb(0, 0, 255);
  argb lighter = eval(fn(u"morph", {{nullptr, red}, {u"lighten", pct(20)}}));
  // Red has lightness 50%. Adding 20 points gives 70%, where the lowest channel is (2 * 0.7 - 1) *
  // 255 = 102.
  EXPECT_TRUE(near(lighter, argb(255, 102, 102)));
  // Adjustments run in argument order: darken takes 50% to 40%, then lightness sets 50% again and
  // restores red. The other order would end at 204, 0, 0.
  argb half = eval(fn(u"morph", {{nullptr, red}, {u"darken", pct(10)}, {u"lightness", pct(50)}}));
  EXPECT_TRUE(near(half, argb(255, 0, 0)));
  EXPECT_EQ(eval(fn(u"morph", {{nullptr, red}, {nullptr, blue}, {u"mix", pct(50)}})), argb(127, 0, 127));
  // mix needs a second positional colour, and an unknown adjustment name such as foo also makes
  // the whole call undefined.
  EXPECT_TRUE(html::eval_color_function(ctx, fn(u"morph", {{nullptr, red}, {u"mix", pct(50)}})).is_undefined());
  EXPECT_TRUE(
      html::eval_color_function(ctx, fn(u"morph", {{nullptr, red}, {u"foo", tool::value(1)}})).is_undefined());
  // An angle is given in radians: pi / 1.5 is 120 degrees, which is green.
  EXPECT_TRUE(near(eval(fn(u"morph", {{nullptr, red}, {u"hue", tool::value::make_angle(3.14159265 / 1.5)}})),
                   argb(0, 255, 0)));
  EXPECT_TRUE(near(eval(fn(u"morph", {{nullptr, red}, {u"hue", tool::value(30)}})), argb(255, 0, 0)));  // 360: hue 0
  EXPECT_EQ(eval(fn(u"morph", {{nullptr, red}, {u"opacity", pct(50)}})).alpha, 127);
  // Nested colour functions resolve before the adjustment.
  tool::value nested =
      fn(u"rgb", {{nullptr, tool::value(0)}, {nullptr, tool::value(0)}, {nullptr, tool::value(255)}});
  EXPECT_EQ(eval(fn(u"morph", {{nullptr, nested}, {u"grayscale", pct(100)}})), argb(27, 27, 27));

  tool::value grey = rgb(128, 128, 128);
  // The amount moves lightness that share of the way to white: 128 + 0.5 * 127 is about 192.
  argb t = eval(fn(u"tint", {{nullptr, grey}, {nullptr, tool::value(0.5)}}));
  EXPECT_TRUE(near(t, argb(192, 192, 192)));
  // Negative amounts go the other way: lightness 50% halves to 25%, and -1 removes all saturation,
  // leaving grey at 0.25 * 255, about 64.
  argb d = eval(
      fn(u"tint", {{nullptr, rgb(255, 0, 0)}, {nullptr, tool::value(-0.5)}, {nullptr, tool::value(-1.0)}}));
  EXPECT_TRUE(near(d, argb(64, 64, 64)));
  EXPECT_TRUE(
      html::eval_color_function(ctx, fn(u"tint", {{nullptr, tool::value(3)}, {nullptr, tool::value(0.5)}}))
          .is_undefined());
}

TEST_F(ColorFunctions, BlendingAndDemultiplying) {
  // Dividing by alpha gives 64 * 255 / 128 = 127.5, rounded up to 128.
  EXPECT_EQ(html::argb_demultiply(argb(64, 64, 64, 128)), argb(128, 128, 128, 128));
  EXPECT_EQ(html::argb_demultiply(argb(5, 6, 7, 0)), argb(0, 0, 0, 0));
  // 200 * 255 / 100 is 510, so a channel larger than its alpha is held at 255.
  EXPECT_EQ(html::argb_demultiply(argb(200, 0, 0, 100)), argb(255, 0, 0, 100));
  EXPECT_EQ(html::blend_argb(argb(0, 0, 0), argb(255, 255, 255), 0.5), argb(127, 127, 127));
  // Colour is weighted by alpha, so equal colours stay as they are and alpha alone moves to the
  // middle.
  EXPECT_EQ(html::blend_argb(argb(10, 20, 30, 0), argb(10, 20, 30, 255), 0.5), argb(10, 20, 30, 127));
  argb mixed = html::blend_argb(argb(255, 0, 0, 255), argb(0, 0, 255, 0), 0.5);
  EXPECT_EQ(mixed.alpha, 127);
  EXPECT_EQ(mixed.blue, 0);  // a transparent colour adds no colour
}

TEST_F(ColorFunctions, ColorText) {
  EXPECT_TRUE(html::parse_color_text(u"").is_null());
  EXPECT_EQ(html::parse_color_text(u"inherit").v, gool::color::inherit_value);
  // none has its own value, distinct from the null colour that empty or unknown text gives.
  EXPECT_EQ(html::parse_color_text(u"none").v, 0x00000000FFFFFFFFull);
  EXPECT_EQ(html::parse_color_text(u"RED"), gool::color::rgb(255, 0, 0));
  EXPECT_EQ(html::parse_color_text(u"#0F0"), gool::color::rgb(0, 255, 0));
  EXPECT_TRUE(html::parse_color_text(u"nonsense").is_null());
}

}  // namespace
