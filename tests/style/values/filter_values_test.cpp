/*
 * Checks how filter functions become filter objects, how those objects change bitmaps, and how
 * filter lists are accepted or refused. Text goes through the shared term helpers into a value,
 * make_image_filter turns it into a filter, and apply then edits a small bitmap in place. Filters
 * can be chained through next, and a refused function yields an empty handle plus a debug message.
 * The list parser works apart from this, replacing the caller's handle only on success. The last
 * test covers the text-to-value and number-to-text helpers.
 */
#include "style/values/filter_values.h"
#include <gtest/gtest.h>
#include <string>
#include "graphics/image/bitmap.h"
#include "style/values/length_text.h"
#include "style_fixtures.h"
#include "value_terms.h"

namespace {

using style_test::term;
using style_test::terms;

// Parses the text to a single value and builds the filter from it; an unknown name or bad argument
// gives an empty handle.
tool::handle<gool::image_filter> make(const char16_t* text) { return html::make_image_filter(term(text)); }

TEST(ImageFilters, DiagnosticsAreExact) {
  struct row {
    const char16_t* text;
    const char* message;
  } rows[] = {
      {u"color-schema(nonsense)", "image-transformation, color-schema() function: bad color value\n"},
      {u"color-schema(red, blue)",
       "image-transformation, color-schema() function: wrong number of arguments - either 1 or 5\n"},
      {u"contrast-brightness-gamma(1, 2)",
       "image-transformation, contrast-brightness-gamma() function: wrong number of arguments - 3\n"},
      {u"contrast(1, 2)", "image-transformation, contrast() function: wrong number of arguments - 1\n"},
      {u"brightness(1, 2)", "image-transformation, brightness() function: wrong number of arguments - 1\n"},
      {u"gamma(1, 2)", "image-transformation, gamma() function: wrong number of arguments - 1\n"},
      {u"colorize(nonsense)", "image-transformation, colorize() function: bad color value: nonsense\n"},
      {u"colorize(red, blue)", "image-transformation, colorize() function: wrong number of arguments - 1\n"},
      {u"hue(nonsense)", "image-transformation, hue() function: bad hue value: nonsense\n"},
      {u"hue(1, 2)", "image-transformation, hue() function: wrong number of arguments - 1\n"},
      {u"saturation(nonsense)", "image-transformation, saturation() function: bad color value: nonsense\n"},
      {u"saturation(1, 2)", "image-transformation, saturation() function: wrong number of arguments - 1\n"},
      {u"opacity(5px)", "image-transformation, opacity() function: bad opacity value\n"},
      {u"opacity(1, 2)", "image-transformation, opacity() function: wrong number of arguments - 1\n"},
      {u"sharpen(1)", "image-transformation, function 'sharpen' is not supported\n"},
  };
  // Messages are compared whole, newline included, so any change of wording has to be made in this
  // table too.
  for (const row& r : rows) {
    SCOPED_TRACE(tool::ustring_to_utf8(tool::wchars(r.text)).c_str());
    // The capture is created inside the loop and before the call, so each row sees its own message
    // and nothing from the row before.
    style_test::debug_capture out;
    EXPECT_FALSE(make(r.text));
    EXPECT_EQ(out.text, r.message);
  }
  // A value that is not a function is refused silently, unlike a function with a wrong name or bad
  // arguments.
  style_test::debug_capture quiet;
  EXPECT_FALSE(html::make_image_filter(tool::value(3))) << "not a function: no filter";
  EXPECT_EQ(quiet.text, "") << "and no message";
}

TEST(ImageFilters, ParametersAndClamping) {
  // Checks the kind before the static_cast, since the cast itself verifies nothing. The pointer
  // returned belongs to the handle: a temporary from make() lasts to the end of the full
  // expression, so a result used in later statements needs a named handle, as contrast has below.
  auto cbg = [](const tool::handle<gool::image_filter>& f) {
    EXPECT_TRUE(f);
    EXPECT_EQ(f ? f->kind() : -1, gool::FILTER_CONTRAST_BRIGHTNESS_GAMMA);
    return static_cast<const gool::image_filter_contrast_brightness_gamma*>(f.ptr());
  };
  EXPECT_FLOAT_EQ(cbg(make(u"gamma(3)"))->gamma, 1) << "gamma() clamps to 1";
  // The three-argument form lets gamma go beyond 1, so 3 is kept here although gamma(3) is cut to
  // 1.
  EXPECT_FLOAT_EQ(cbg(make(u"contrast-brightness-gamma(0.2, 0.7, 3)"))->gamma, 3);
  tool::function_value* f = new tool::function_value(tool::ustring(u"contrast-brightness-gamma"));
  // Out-of-range integers show the limits: -1 becomes contrast 0, 7 becomes brightness 1 and 9
  // becomes gamma 4.
  for (int n : {-1, 7, 9}) f->args.set(tool::value(n));
  tool::handle<gool::image_filter> wide = html::make_image_filter(tool::value::make_function(f));
  EXPECT_FLOAT_EQ(cbg(wide)->contrast, 0);
  EXPECT_FLOAT_EQ(cbg(wide)->brightness, 1);
  EXPECT_FLOAT_EQ(cbg(wide)->gamma, 4);
  tool::handle<gool::image_filter> contrast = make(u"contrast(0.8)");
  const auto* c = cbg(contrast);
  EXPECT_FLOAT_EQ(c->contrast, 0.8f);
  // contrast() leaves brightness at its neutral 0.5.
  EXPECT_FLOAT_EQ(c->brightness, 0.5f);
  // The text form has no spaces after the commas and writes a whole number with one decimal, as in
  // 3.0.
  EXPECT_EQ(gool::image_filter_text(*make(u"contrast-brightness-gamma(0.2, 0.7, 3)")),
            tool::ustring(u"contrast-brightness-gamma(0.2,0.7,3.0)"));

  // An integer opacity is on a 0..255 scale: 128 / 255 is about 0.502.
  tool::handle<gool::image_filter> o = make(u"opacity(128)");
  ASSERT_TRUE(o);
  EXPECT_NEAR(static_cast<gool::image_filter_opacity*>(o.ptr())->opacity, 0.502, 1e-3);
  tool::handle<gool::image_filter> h = make(u"hue(90deg)");
  EXPECT_NEAR(static_cast<gool::image_filter_hue*>(h.ptr())->hue, 90, 1e-3);
  EXPECT_EQ(gool::image_filter_text(*h), tool::ustring(u"hue(90)"));
  // hue() also takes a colour and keeps just its hue; pure green is 120 degrees.
  h = make(u"hue(#00ff00)");
  EXPECT_NEAR(static_cast<gool::image_filter_hue*>(h.ptr())->hue, 120, 1e-3);

  tool::handle<gool::image_filter> sys = make(u"color-schema(system)");
  ASSERT_TRUE(sys);
  EXPECT_EQ(sys->schema(), 5);
  tool::handle<gool::image_filter> one = make(u"color-schema(\"red\")");  // text spells a colour
  ASSERT_TRUE(one);
  EXPECT_EQ(one->schema(), 1);
  // none gives a real filter of its own kind, so an empty handle is left to mean failure.
  EXPECT_EQ(make(u"none")->kind(), gool::FILTER_NONE);
  // The flip filters do not look at their argument.
  EXPECT_EQ(make(u"flip-x(whatever)")->kind(), gool::FILTER_FLIP_X);
}

TEST(ImageFilters, TransformationChains) {
  html::image_layer layer;
  // The ~ sign separates the functions, and the filters are linked through next in the order
  // written.
  html::value_list t = terms(u"flip-x(1) ~ opacity(0.5)");
  html::parse_image_transformation(layer, t());
  ASSERT_TRUE(layer.transformation);
  EXPECT_EQ(layer.transformation->kind(), gool::FILTER_FLIP_X);
  ASSERT_TRUE(layer.transformation->next);
  EXPECT_EQ(layer.transformation->next->kind(), gool::FILTER_OPACITY);
  EXPECT_EQ(layer.transformation_append, 1u);

  style_test::debug_capture out;
  // The layer still holds the chain from above. The unknown flipx discards that chain and the
  // valid flip-y as well, and it clears the append flag.
  html::value_list bad = terms(u"flip-y(1) ~ flipx(1)");
  html::parse_image_transformation(layer, bad());
  EXPECT_FALSE(layer.transformation) << "one bad function empties the chain";
  EXPECT_EQ(layer.transformation_append, 0u);
}

// A 1 x 3 bitmap (or w x h) of straight colours, stored premultiplied.
tool::handle<gool::bitmap> pixels(std::initializer_list<gool::argb> colors, int w, int h) {
  // Colours are written one after another from index 0, so there must be no more than w * h of
  // them.
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::size{w, h}, true, true);
  gool::pixel_view v = b->view();
  size_t i = 0;
  for (gool::argb c : colors) {
    // Widening alpha to 32 bits keeps the product from overflowing; the division then cuts down,
    // so 200 at alpha 128 is stored as 100.
    uint32_t a = c.alpha;
    v.pixels[i++] =
        gool::argb(uint8_t(c.red * a / 255), uint8_t(c.green * a / 255), uint8_t(c.blue * a / 255), c.alpha);
  }
  return b;
}

TEST(ImageFilters, PixelWork) {
  // The input is straight and the output premultiplied, so opacity scales red together with alpha,
  // both to 126. For saturation(0) the largest channel sets the grey: 200 / 256 * 255 = 199.2, cut
  // to 199. The same scaling turns a full 255 into 254 in the hue and colorize rows, while none
  // does no conversion and returns its pixel exactly.
  struct row {
    const char16_t* filter;
    gool::argb in, out;  // premultiplied out
  } rows[] = {
      {u"opacity(0.5)", gool::argb(255, 0, 0), gool::argb(126, 0, 0, 126)},
      // value = max / 256 on the way in, x 255 on the way out
      {u"saturation(0)", gool::argb(200, 100, 50), gool::argb(199, 199, 199)},
      {u"hue(120)", gool::argb(255, 0, 0), gool::argb(0, 254, 0)},
      {u"colorize(#ff0000)", gool::argb(0, 0, 0), gool::argb(254, 0, 0)},
      {u"none", gool::argb(1, 2, 3), gool::argb(1, 2, 3)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(tool::ustring_to_utf8(tool::wchars(r.filter)).c_str());
    tool::handle<gool::bitmap> b = pixels({r.in}, 1, 1);
    make(r.filter)->apply(b);
    gool::argb got = b->view().pixels[0];
    // Comparing packed values checks all four channels at once, and hex output keeps them readable
    // on failure.
    EXPECT_EQ(got.value(), r.out.value()) << std::hex << got.value();
  }
}

TEST(ImageFilters, OpacityOneChangesNothing) {
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::size{2, 1}, false, true);
  // The generation shows whether the bitmap was marked as changed. Full opacity must leave both it
  // and the missing alpha alone; 0.5 then has to switch alpha on.
  uint32_t before = b->generation();
  make(u"opacity(1.0)")->apply(b);
  EXPECT_FALSE(b->has_alpha());
  EXPECT_EQ(b->generation(), before);
  make(u"opacity(0.5)")->apply(b);
  EXPECT_TRUE(b->has_alpha());
}

TEST(ImageFilters, Flips) {
  // Red serves as a label for each pixel. These colours are opaque, so premultiplying keeps the 1,
  // 2 and 3 as they are.
  gool::argb a(1, 0, 0), b(2, 0, 0), c(3, 0, 0);
  tool::handle<gool::bitmap> column = pixels({a, b, c}, 1, 3);
  make(u"flip-y(1)")->apply(column);
  gool::pixel_view v = column->view();
  EXPECT_EQ(v.at(0, 0).red, 3);
  EXPECT_EQ(v.at(0, 1).red, 2) << "the middle row of an odd height stays";
  EXPECT_EQ(v.at(0, 2).red, 1);
  tool::handle<gool::bitmap> row = pixels({a, b, c}, 3, 1);
  make(u"flip-x(1)")->apply(row);
  EXPECT_EQ(row->view().at(0, 0).red, 3);
  EXPECT_EQ(row->view().at(2, 0).red, 1);
}

TEST(FilterLists, AcceptAndReject) {
  // Units matter: blur wants a length and hue-rotate an angle, so bare numbers fail. drop-shadow
  // takes its parts with spaces or commas but needs at least two lengths, and invert puts up with
  // extra arguments. A leading none gives an empty list and the rest is not examined, so the bad
  // blur after it does no harm.
  struct row {
    const char16_t* text;
    bool ok;
    int items;
  } rows[] = {
      {u"blur(2px)", true, 1},
      {u"blur(2)", false, 0},
      {u"opacity(50%) brightness(0.5) grayscale(1)", true, 3},
      {u"opacity(5px)", false, 0},
      {u"hue-rotate(30deg)", true, 1},
      {u"hue-rotate(30)", false, 0},
      {u"invert(1, 2, 3)", true, 1},
      {u"drop-shadow(2px 2px 4px red)", true, 1},
      {u"drop-shadow(2px, 2px, 4px, red)", true, 1},
      {u"drop-shadow(2px)", false, 0},
      {u"drop-shadow(2px, 2px, red, blue)", false, 0},
      {u"sepia(1) bogus", false, 0},
      {u"none blur(nonsense)", true, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(tool::ustring_to_utf8(tool::wchars(r.text)).c_str());
    // The second handle keeps the old list alive, so a new list cannot reuse its address and the
    // pointer comparisons stay meaningful.
    tool::handle<html::filter_v::list_t> previous = new html::filter_v::list_t(), list = previous;
    html::value_list t = terms(r.text);
    EXPECT_EQ(html::parse_filter_list(list, t()), r.ok);
    if (r.ok) {
      ASSERT_TRUE(list);
      // Success must bring a new list object rather than fill the old one, which other holders may
      // share.
      EXPECT_NE(list.ptr(), previous.ptr());
      EXPECT_EQ(list->items.length(), r.items);
    } else {
      EXPECT_EQ(list.ptr(), previous.ptr()) << "a rejected list keeps the previous one";
    }
  }
}

TEST(FilterValues, ValueText) {
  // A word starting with two dashes gets the plain_narrow string kind.
  EXPECT_EQ(html::parse_value_text(u"--x").units(), uint32_t(tool::string_kind::plain_narrow));
  EXPECT_TRUE(html::value_is_none_marker(html::parse_value_text(u"none")));
  tool::value l = html::parse_value_text(u"12px");
  EXPECT_TRUE(l.is_int());
  EXPECT_EQ(l.units(), uint32_t(tool::px));
  // Lengths are held as integers in thousandths, so 12px is 12000 with px as its unit.
  EXPECT_EQ(l.get_int(), 12000);
  EXPECT_TRUE(html::parse_value_text(u"#ff0000").is_color());
  EXPECT_TRUE(html::parse_value_text(u"other").is_string());
  // 2.75 rounds to 2.8 at one digit, and zero digits also drop the decimal point.
  EXPECT_EQ(html::format_fixed_number(2.75, 1), tool::ustring(u"2.8"));
  EXPECT_EQ(html::format_fixed_number(3, 0), tool::ustring(u"3"));
}

}  // namespace
