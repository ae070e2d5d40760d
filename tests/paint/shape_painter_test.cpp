// The stroke and fill vector images take from an element's style.
#include <gtest/gtest.h>
#include "paint/shape_painter.h"
#include "style/cascade/style.h"
#include "support/recording_graphics.h"

namespace {

// One styling case: the colours put into a style, the arguments for apply_shape_style, and the
// stroke width and colour calls that must come out. In these rows a filled shape gives width 0 and
// sets no stroke colour, even where the style has a stroke.
struct shape_row {
  const char* what;
  uint64_t color, fill, stroke;
  bool filled;
  uint8_t opacity;
  float expected_width;
  // Matching log lines in call order, each ended by a newline, so a missing, extra or swapped
  // colour call fails.
  const char* expected;
};

class shape_styling : public ::testing::TestWithParam<shape_row> {};

TEST_P(shape_styling, sets_stroke_and_fill) {
  const shape_row& r = GetParam();
  tool::handle<html::style> s = html::new_private_style(nullptr);
  s->color = r.color, s->fill = r.fill, s->stroke = r.stroke;
  tool::handle<test_support::recording_graphics> g(new test_support::recording_graphics());
  html::shape_painter p;
  EXPECT_EQ(p.apply_shape_style(g, s, gool::sizef(16, 16), r.filled, r.opacity, 1), r.expected_width) << r.what;
  std::string log;
  // A find that succeeds at position 0 is a prefix test. Other recorded calls are dropped, so they
  // can change without breaking these rows.
  for (const std::string& line : g->log)
    if (line.rfind("set_stroke_color", 0) == 0 || line.rfind("set_fill_color", 0) == 0) log += line + "\n";
  EXPECT_EQ(log, r.expected) << r.what;
}

constexpr uint64_t none = html::COLOR_UNDEFINED;
// The log prints alpha, red, green, blue, so 0x0000FF here appears there as ffff0000.
constexpr uint64_t red = 0x0000FFull, blue = 0xFF0000ull;  // plain colours: red in the low byte

INSTANTIATE_TEST_SUITE_P(
    rows, shape_styling,
    ::testing::Values(shape_row{"a filled icon without fill or stroke is filled in the text colour, not stroked",
                          red, none, none, true, 255, 0, "set_fill_color(ffff0000)\n"},
                      shape_row{"an outlined icon is stroked 1 pixel wide in the text colour, not filled", red,
                          none, none, false, 255, 1, "set_stroke_color(ffff0000)\n"},
                      shape_row{"stroke before colour; fill replaces the stroke colour", red, blue, 0x00FF00ull,
                          true, 255, 0, "set_fill_color(ff0000ff)\n"},
                      shape_row{"opacity 128 scales both alphas (255 becomes 128)", red, blue, none, false, 128, 1,
                          "set_stroke_color(80ff0000)\nset_fill_color(800000ff)\n"}));

}  // namespace
