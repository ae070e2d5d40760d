// Values between two style values at a progress: lengths in their unit or in device pixels when the
// units differ, flex lengths towards zero flex, keywords switching at the end, colours per channel or
// premultiplied, the enumerations that pick one end, strings and numbers; and a context's progress
// through its delay and duration with the easing mirrored.
#include <gtest/gtest.h>

#include <string>

#include "base/color.h"
#include "base/value_text.h"
#include "dom/css_property.h"
#include "dom/document.h"
#include "paint/value_interpolation.h"
#include "paint_test_support.h"
#include "style/values/easing.h"

namespace {

using tool::value;
using namespace html::css_property;

// Both sides of a comparison go through this form, so a mismatch prints as readable values. A
// difference that the text does not show would go unnoticed.
std::string text(const value& v) { return std::string(tool::to_string(v).c_str()); }

// Takes whole units, while the expected values are built from thousandths: 15000 thousandths of a
// pixel is the 15 midway between 10 and 20.
value len(double n, tool::length_unit u) { return value::make_length(n, u); }

TEST(value_interpolation, values_between_two_ends) {
  // A box of 200 px inside which percentages of the width resolve.
  auto root = paint_test::lay_out("<div id=a style='width:200px'><div id=b></div></div>");
  // The inner element is the one being animated. Its percentages need the 200-pixel parent: 25% is
  // 50 pixels, and halfway to 100 that makes 75.
  html::element* b = root->find_by_id(u"b", true, false);
  ASSERT_TRUE(b);

  // The enumerated rows use a small progress to show that the choice does not depend on it: at 0.1
  // visibility already has its end value 0, the smaller code, and display its end value 3, the
  // larger. Image frames drop the fraction: 1 + 0.6 * 4 = 3.4 gives frame 3. An alpha going from
  // 255 to 0 is 127.5 halfway and rounds up to 128.
  struct row {
    const char* what;
    uint32_t property;
    value from, to;
    float f;
    value expected;
  } rows[] = {
      {"lengths of one unit", PROP_WIDTH, len(10, tool::px), len(20, tool::px), 0.5f,
       value::make_thousandths(15000, tool::px)},
      {"a percentage and pixels meet in device pixels", PROP_WIDTH, len(25, tool::percent), len(100, tool::px), 0.5f,
       value::make_thousandths(75000, tool::ppx)},
      {"one flex towards pixels goes to zero flex", PROP_WIDTH, len(1, tool::flex), len(100, tool::px), 0.5f,
       value::make_thousandths(500, tool::flex)},
      {"a keyword stays until the very end", PROP_WIDTH, value::make_keyword(tool::length_keyword(11)),
       len(10, tool::px), 0.9f, value::make_keyword(tool::length_keyword(11))},
      {"a keyword switches at the end", PROP_WIDTH, value::make_keyword(tool::length_keyword(11)),
       len(10, tool::px), 1.0f, len(10, tool::px)},
      {"colours of one alpha mix per channel", PROP_COLOR, value::make_color(tool::color::rgb(0, 100, 200).v),
       value::make_color(tool::color::rgb(200, 0, 100).v), 0.5f,
       value::make_color(tool::color::rgb(100, 50, 150).v)},
      {"the same colour fades its alpha alone", PROP_COLOR, value::make_color(tool::color::rgb(10, 20, 30, 255).v),
       value::make_color(tool::color::rgb(10, 20, 30, 0).v), 0.5f,
       value::make_color(tool::color::rgb(10, 20, 30, 128).v)},
      {"different colours and alphas mix premultiplied", PROP_COLOR,
       value::make_color(tool::color::rgb(255, 0, 0, 255).v), value::make_color(tool::color::rgb(0, 0, 255, 0).v),
       0.5f, value::make_color(tool::color::rgb(0, 0, 255, 128).v)},
      {"visibility keeps the smaller code throughout", PROP_VISIBILITY, value::make_int(2), value::make_int(0), 0.1f,
       value::make_int(0)},
      {"display keeps the larger code", PROP_DISPLAY, value::make_int(1), value::make_int(3), 0.1f,
       value::make_int(3)},
      {"image frames count in whole frames", PROP_BACKGROUND_IMAGE_FRAME, value::make_int(1), value::make_int(5),
       0.6f, value::make_int(3)},
      {"integers take the end after the first step", PROP_Z_INDEX, value::make_int(1), value::make_int(5), 0.1f,
       value::make_int(5)},
      {"integers keep the start before it", PROP_Z_INDEX, value::make_int(1), value::make_int(5), 0.0f,
       value::make_int(1)},
      {"strings switch at the first step", PROP_FONT_FAMILY, value(tool::ustring(u"a")), value(tool::ustring(u"b")),
       0.01f, value(tool::ustring(u"b"))},
      {"numbers interpolate", PROP_OPACITY, value::make_float(0.0), value::make_float(1.0), 0.25f,
       value::make_float(0.25)},
  };
  for (const row& r : rows) {
    // The element is passed along because lengths in different units can be compared only after
    // being resolved against it.
    value got = html::interpolate_values(nullptr, b, r.property, r.from, r.to, r.f);
    EXPECT_EQ(text(got), text(r.expected)) << r.what;
  }
}

TEST(value_interpolation, progress_through_delay_duration_and_mirrored_easing) {
  html::property_ctx c;
  c.property = PROP_OPACITY;
  c.from = value::make_float(0);
  c.to = value::make_float(1);
  c.duration = 1000;
  c.delay = 100;
  c.easing = html::ease::easing_from_text(tool::wchars(u"ease-in"));
  ASSERT_TRUE(c.easing);
  // The last argument is the total time since the start, not a step. The result tells whether the
  // animation is still running, which includes the delay.
  EXPECT_TRUE(html::advance(c, nullptr, nullptr, 50));  // in the delay: the start value
  EXPECT_EQ(c.current.get_double(), 0.0);
  // The delay is taken off first: (600 - 100) / 1000 is a progress of 0.5 before easing.
  html::advance(c, nullptr, nullptr, 600);
  double forward = c.current.get_double();
  EXPECT_LT(forward, 0.5);  // ease-in is slow at first
  c.easing.mirror = 1;
  // The same moment again. Mirroring turns the curve round both ways, and at the midpoint 1 - 0.5
  // is 0.5 again, so the result must be one minus the forward value.
  html::advance(c, nullptr, nullptr, 600);
  EXPECT_NEAR(c.current.get_double(), 1.0 - forward, 1e-4);  // mirrored: fast at first
  // Far past the end, the elapsed time is held at delay plus duration, 1100, and the value lands
  // exactly on the end.
  EXPECT_FALSE(html::advance(c, nullptr, nullptr, 5000));
  EXPECT_TRUE(c.done);
  EXPECT_EQ(c.elapsed, 1100);
  EXPECT_EQ(c.current.get_double(), 1.0);
}

// Progress is clamped to 0 and 1, as the rows with -3 and 7 show. The two parts need not add up to
// the whole opacity: 100 at one half splits into 50 and 49.
TEST(value_interpolation, morphing_images_split_the_opacity) {
  struct row {
    float progress;
    uint8_t opacity, old_part, new_part;
  } rows[] = {
      {0.5f, 255, 128, 127}, {0.0f, 255, 255, 0}, {1.0f, 255, 0, 255},
      {-3.0f, 255, 255, 0},  {7.0f, 200, 0, 200}, {0.5f, 100, 50, 49},
  };
  for (const row& r : rows) {
    uint8_t a = 0, b = 0;
    gool::morphing_image::split_opacity(r.progress, r.opacity, a, b);
    // Widened to int because a uint8_t would be printed as a character in a failure message.
    EXPECT_EQ(int(a), int(r.old_part)) << r.progress;
    EXPECT_EQ(int(b), int(r.new_part)) << r.progress;
  }
}

TEST(value_interpolation, shadow_lists_fade_and_interpolate) {
  tool::handle<html::shadow_def> a(new html::shadow_def()), b(new html::shadow_def());
  a->x = html::length_triple::of(tool::px, 2000);
  a->color = tool::color::rgb(0, 0, 0).v;
  a->next = new html::shadow_def();
  a->next->inset = 1;
  // The copy keeps offsets and the inset flag along the entire chain and clears only the colours.
  // The source must stay as it was, since the interpolation below starts from it.
  tool::handle<html::shadow_def> clear = html::transparent_shadows(a);
  ASSERT_TRUE(clear && clear->next);
  EXPECT_EQ(clear->x.number(), 2000);
  EXPECT_EQ(clear->next->inset, 1);
  EXPECT_TRUE(tool::color(clear->color).is_transparent());
  EXPECT_TRUE(tool::color(clear->next->color).is_transparent());
  b->x = html::length_triple::of(tool::px, 6000);
  b->color = tool::color::rgb(200, 100, 0).v;
  tool::handle<html::shadow_def> now = html::clone_shadows(a);
  // Cut back to one shadow, like the start list on the next line, so that all three lists have the
  // same length as b.
  now->next = nullptr;
  a->next = nullptr;
  // The result is written into the first argument, which is why a clone is passed: halfway from
  // 2000 to 6000 is 4000, and black to (200,100,0) gives (100,50,0).
  html::interpolate_shadows(now, nullptr, nullptr, a, b, 0.5f);
  EXPECT_EQ(now->x.number(), 4000);
  EXPECT_EQ(now->color, tool::color::rgb(100, 50, 0).v);
}

}  // namespace
