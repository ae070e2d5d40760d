/*
 * Checks how lengths become device pixels, dips and computed font sizes. A test usually parses a
 * text with len and converts it against test_provider, whose dpi and viewport decide the result;
 * the default provider, which follows the process-wide system resolution, is used where null is
 * passed. The fixture gives each test a fresh provider and resets the shared resolution
 * afterwards. Stored numbers are thousandths of their unit, so 12pt is 12000, while converted
 * results are plain pixels.
 */
#include "style/values/pixels.h"
#include <gtest/gtest.h>
#include "style/values/length_text.h"
#include "style/values/length_to_pixels.h"
#include "sys/user/dpi.h"
#include "sys/user/metrics.h"

namespace {

using html::length_triple;

// A window's provider with a resolution and viewport of the test's choosing; its keyword lengths are
// the system metrics at its resolution, as a window's are.
struct test_provider : gool::resolution_provider {
  int32_t dpi = 96;
  bool scales = false;
  gool::size viewport{800, 600};
  void set_resolution(gool::size d) override { dpi = d.x; }
  gool::size resolution() override { return {dpi, dpi}; }
  void refresh() override {}
  bool option_flag() const override { return scales; }
  int32_t keyword_length(int32_t code) override { return sys::length_keyword_metric(code, UINT(dpi)); }
  gool::size default_size() const override { return viewport; }
};

// No parse result is checked here, so a text that fails to parse shows up only as a wrong number
// in the calling test.
length_triple len(const char16_t* text) {
  length_triple l;
  html::parse_length(l, text, html::as_pixels);
  return l;
}

// The system resolution back to 96 after each test.
struct Pixels : ::testing::Test {
  test_provider provider;
  void TearDown() override {
    sys::set_system_dpi(96);
    gool::default_resolution_provider().set_resolution({0, 0});
  }
};

TEST_F(Pixels, AbsoluteUnitsAt96Dpi) {
  struct row {
    const char16_t* text;
    int32_t expect;
  };
  // Physical units go through the inch: 12pt is 12 x 96 / 72 = 16. Fractions round to the nearest
  // pixel with halves away from zero, hence 2 for 1.5px and -2 for -1.5px.
  const row rows[] = {{u"12pt", 16}, {u"1in", 96},  {u"2.54cm", 96}, {u"25.4mm", 96}, {u"1pc", 16},
                      {u"1.2px", 1}, {u"1.5px", 2}, {u"-1.5px", -2}, {u"96dip", 96},  {u"3.5ppx", 4}};
  for (const row& r : rows) EXPECT_EQ(html::length_to_pixels(len(r.text), {}, {}, &provider), r.expect);
  // px scaled at 144 dpi goes through points.
  provider.dpi = 144;
  provider.scales = true;
  // At 144 dpi the factor is 1.5, so 1.5px becomes 2.25 and rounds to 2.
  EXPECT_EQ(html::length_to_pixels(len(u"1.5px"), {}, {}, &provider), 2);
  EXPECT_EQ(html::length_to_pixels(len(u"10px"), {}, {}, &provider), 15);
}

TEST_F(Pixels, FontRelativeUnits) {
  // 12pt is 16 pixels at 96 dpi, so 1em is 16 and 1ex is half of that. The rem case gives 0
  // because no element is passed from which a root font could be found.
  length_triple font = length_triple::of(tool::pt, 12000);
  EXPECT_EQ(html::length_to_pixels(len(u"1em"), font, {}, &provider), 16);
  EXPECT_EQ(html::length_to_pixels(len(u"1ex"), font, {}, &provider), 8);
  EXPECT_EQ(html::length_to_pixels(len(u"2em"), len(u"10px"), {}, &provider), 20);
  EXPECT_EQ(html::length_to_pixels(len(u"1rem"), font, {}, &provider), 0);
}

TEST_F(Pixels, BorderKeywordsFollowTheResolution) {
  for (int dpi : {96, 192}) {
    provider.dpi = dpi;
    int k = dpi / 96;
    EXPECT_EQ(html::length_to_pixels(len(u"medium"), {}, {}, &provider), 2 * k);
    EXPECT_EQ(html::length_to_pixels(len(u"thick"), {}, {}, &provider), 3 * k);
    EXPECT_EQ(html::length_to_pixels(len(u"thin"), {}, {}, &provider), 1 * k);
  }
  // The loop leaves the provider at 192 dpi, and 34 is the width at that resolution.
  EXPECT_EQ(html::length_to_pixels(len(u"system-scrollbar-width"), {}, {}, &provider), 34);
  // The default provider follows the system resolution.
  sys::set_system_dpi(192);
  gool::default_resolution_provider().refresh();
  EXPECT_EQ(html::length_to_pixels(len(u"medium"), {}, {}, nullptr), 4);
}

TEST_F(Pixels, ViewportUnitsMarkTheDependency) {
  int32_t uses_viewport = 0;
  // The viewport is 800 x 600, so vmin measures against 600 and vmax against 800. With no provider
  // passed, the vw length comes out as 0.
  EXPECT_EQ(html::length_to_pixels(len(u"50vmin"), {}, {}, &provider, &uses_viewport), 300);
  EXPECT_EQ(uses_viewport, 1);
  EXPECT_EQ(html::length_to_pixels(len(u"50vmax"), {}, {}, &provider), 400);
  EXPECT_EQ(html::length_to_pixels(len(u"50vw"), {}, {}, nullptr), 0);

  uses_viewport = 0;
  html::element_context ctx(nullptr, nullptr, &provider);
  // The context carries the pointer here, so the flag must be set without being passed to the
  // conversion itself. It is zeroed before each path so that an earlier mark cannot hide a missing
  // one.
  ctx.uses_viewport_units = &uses_viewport;
  html::pixels px(ctx, len(u"50vmin"));
  EXPECT_FLOAT_EQ(px.height_px(), 300);
  EXPECT_EQ(uses_viewport, 1);
  length_triple font = len(u"10vh");
  uses_viewport = 0;
  // 10vh of 600 is 60 pixels, and 60 x 72 / 96 = 45pt, stored as 45000.
  html::compute_font_size(font, provider, 12000, &uses_viewport);
  EXPECT_EQ(font.number(), 45000);  // 60 device pixels at 96 dpi
  EXPECT_EQ(uses_viewport, 1);
}

TEST_F(Pixels, PercentagesAgainstBases) {
  EXPECT_EQ(html::length_to_pixels(len(u"50%"), {}, {200, 100}, &provider), 100);
  html::element_context ctx(nullptr, nullptr, &provider);
  html::pixels px(ctx, len(u"25%"), {400, 200});
  EXPECT_FLOAT_EQ(px.width_px(), 100);
  EXPECT_FLOAT_EQ(px.height_px(), 50);
  html::pixels view_base(ctx, len(u"50%"));  // no base, no element: the viewport
  EXPECT_FLOAT_EQ(view_base.width_px(), 400);
  // An image position takes its percentage of the free space, not of the box: half of 200 - 50 is
  // 75.
  html::image_position_pixels pos(ctx, len(u"50%"), {200, 200}, {50, 50});
  EXPECT_FLOAT_EQ(pos.width_px(), 75);
  html::dips d(ctx, len(u"1in"));
  // An inch stays 96 dips even though the resolution doubles between building the value and
  // reading it.
  provider.dpi = 192;
  EXPECT_FLOAT_EQ(d.width_px(), 96);
  // Without an element, font units have nothing to measure against.
  html::pixels em(ctx, len(u"2em"));
  EXPECT_FLOAT_EQ(em.width_px(), 0);
}

TEST_F(Pixels, ComputedFontSizes) {
  struct row {
    const char16_t* text;
    int32_t parent;
    int32_t expect;
  };
  // Parents and results are thousandths of a point. The relative keywords move between sizes, 12pt
  // to 14pt for larger, and a 40pt parent gives 36pt, so larger need not exceed its parent.
  // Percentages and em scale the parent: 150% of 10000 is 15000.
  const row rows[] = {
      {u"smaller", 12000, 10000}, {u"larger", 12000, 14000},  {u"larger", 40000, 36000},
      {u"150%", 10000, 15000},    {u"x-large", 12000, 24000}, {u"2em", 10000, 20000},
      {u"16px", 12000, 12000},    {u"1in", 0, 72000},
  };
  for (const row& r : rows) {
    length_triple l = len(r.text);
    html::compute_font_size(l, provider, r.parent);
    EXPECT_EQ(l.unit(), tool::pt) << r.expect;
    EXPECT_EQ(l.number(), r.expect);
  }
  length_triple inherit = length_triple::inherit_marker();
  html::compute_font_size(inherit, provider, 11000);
  EXPECT_EQ(inherit.number(), 11000);
  // A width percentage cannot be settled from the parent size, so it keeps its unit while the
  // inherit marker above turns into the parent's number.
  length_triple w = length_triple::of(tool::width_percent, 5000);
  html::compute_font_size(w, provider, 11000);
  EXPECT_EQ(w.unit(), tool::width_percent);
}

TEST_F(Pixels, FontSizePixelsUsesTheDefaultProvider) {
  EXPECT_EQ(html::font_size_pixels(len(u"12pt")), 16);
  EXPECT_EQ(html::font_size_pixels(len(u"thick")), 3);
  EXPECT_EQ(html::font_size_pixels(len(u"small")), 12000);
  EXPECT_EQ(html::font_size_pixels(len(u"1em")), 0);
}

TEST_F(Pixels, FlexAndInterpolation) {
  html::element_context ctx(nullptr, nullptr, &provider);
  // Starting at -1 shows that both outputs are written, including the one that ends as 0. A flex
  // length yields only a weight in thousandths, a percentage only pixels.
  int32_t px = -1, weight = -1;
  html::length_to_pixels_flex_h(ctx, len(u"2*"), 100, px, weight);
  EXPECT_EQ(px, 0);
  EXPECT_EQ(weight, 2000);
  html::length_to_pixels_flex_v(ctx, len(u"30%"), 100, px, weight);
  EXPECT_EQ(px, 30);
  EXPECT_EQ(weight, 0);

  length_triple out;
  EXPECT_TRUE(html::interpolate_length(out, ctx, len(u"10px"), len(u"20px"), 0.5));
  EXPECT_EQ(out.unit(), tool::px);
  EXPECT_EQ(out.number(), 15000);
  // The return value tells whether out changed, so repeating the same step gives false.
  EXPECT_FALSE(html::interpolate_length(out, ctx, len(u"10px"), len(u"20px"), 0.5));
  html::interpolate_length(out, ctx, len(u"50%"), len(u"10px"), 0.5);
  EXPECT_EQ(out.unit(), tool::percent);
  EXPECT_EQ(out.number(), 25000);
  // Different absolute units are blended in device pixels: 1in is 96 and 10px is 10, whose
  // midpoint 53 is stored as 53000 ppx.
  html::interpolate_length(out, ctx, len(u"1in"), len(u"10px"), 0.5);
  EXPECT_EQ(out.unit(), tool::ppx);
  EXPECT_EQ(out.number(), 53000);
}

}  // namespace
