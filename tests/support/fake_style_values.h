// A stand-in for the style-value converters: writes a handful of properties into computed styles
// (colours, a few keywords and lengths, background colour) and resolves em and percent font sizes.
// Installed by the style tests' environment.
#pragma once
#include "style/cascade/style_values.h"

namespace style_test {

// Property ids the fake handles.
enum fake_property : int {
  P_DISPLAY = 1,
  P_VISIBILITY = 2,
  P_COLOR = 5,
  P_FONT_FAMILY = 7,
  P_FONT_SIZE = 8,
  P_LINE_HEIGHT = 16,
  P_TEXT_INDENT = 23,
  P_WHITE_SPACE = 27,
  P_WIDTH = 41,
  P_BACKGROUND_COLOR = 51,
  P_PADDING_LEFT = 98,
  P_POSITION = 119,
  P_LEFT = 120,
  P_HIT_MARGIN = 219,
};

class fake_style_values : public html::style_values {
 public:
  bool apply_style_property(html::element_context& ctx, html::style& target, int property,
                            tool::slice<tool::value> values, html::style_bag* declaring) override;
  html::length_triple compute_font_size(const html::length_triple& declared,
                                        const html::length_triple& parent, html::view* v) override;
  tool::value get_style_property(const html::style& s, int property) override;

  int applied = 0;                      // declarations written
  html::style_bag* last_bag = nullptr;  // the declaring bag of the last one
};

fake_style_values& installed_fake_values();

// Values as the value parser makes them.
tool::value px(double n);
tool::value em(double n);
tool::value number(double n);
tool::value keyword_auto();
tool::value inherit_value();
tool::value colour(uint32_t rgb);

}  // namespace style_test
