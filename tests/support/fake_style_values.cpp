#include "support/fake_style_values.h"
#include <gtest/gtest.h>
#include "style/cascade/style.h"

namespace style_test {

namespace {

html::length_triple length_of(const tool::value& v) {
  if (!v.is_length()) return html::length_triple();
  html::length_part part;
  part.unit = v.units();
  part.payload = uint32_t(v.thousandths());
  html::length_triple l;
  l.set_value(part);
  return l;
}

int32_t keyword_of(const tool::value& v) {
  if (v.is_null() && v.units() == 0xFFFF) return html::INHERIT_VALUE;
  return v.is_int() || v.is_enum() ? v.get_int() : html::UNDEFINED_VALUE;
}

}  // namespace

bool fake_style_values::apply_style_property(html::element_context&, html::style& s, int property,
                                             tool::slice<tool::value> values, html::style_bag* declaring) {
  if (values.length == 0) return false;
  const tool::value& v = values[0];
  ++applied;
  last_bag = declaring;
  switch (property) {
    case P_DISPLAY:
      s.rect_style::display = keyword_of(v);
      return true;
    case P_VISIBILITY:
      s.rect_style::visibility = keyword_of(v);
      return true;
    case P_POSITION:
      s.rect_style::position = keyword_of(v);
      return true;
    case P_WHITE_SPACE:
      s.white_space = keyword_of(v);
      return true;
    case P_COLOR:
      s.color = v.is_null() && v.units() == 0xFFFF ? html::COLOR_INHERIT : v.is_color() ? v.color() : s.color;
      return true;
    case P_BACKGROUND_COLOR:
      s.background_color = v.is_null() && v.units() == 0xFFFF ? html::COLOR_INHERIT
                           : v.is_color()                     ? v.color()
                                                              : s.background_color;
      return true;
    case P_FONT_FAMILY:
      if (v.is_string()) s.font_family = v.get_string();
      return true;
    case P_FONT_SIZE:
      s.font_size = length_of(v);
      return true;
    case P_LINE_HEIGHT:
      s.line_height = length_of(v);
      return true;
    case P_TEXT_INDENT:
      s.text_indent = length_of(v);
      return true;
    case P_WIDTH:
      s.width = length_of(v);
      return true;
    case P_PADDING_LEFT:
      s.padding[0] = length_of(v);
      return true;
    case P_LEFT:
      s.left = length_of(v);
      return true;
    case P_HIT_MARGIN:
      s.hit_margin[0] = length_of(v);
      return true;
    default:
      --applied;
      return false;
  }
}

html::length_triple fake_style_values::compute_font_size(const html::length_triple& declared,
                                                         const html::length_triple& parent, html::view*) {
  int64_t n = declared.number();
  switch (declared.unit()) {
    case tool::em:
      return html::length_triple::make(double(parent.number()) * n / 1e6, parent.unit());
    case tool::percent:
      return html::length_triple::make(double(parent.number()) * n / 1e8, parent.unit());
    default:
      return declared;
  }
}

tool::value fake_style_values::get_style_property(const html::style& s, int property) {
  switch (property) {
    case P_DISPLAY:
      return html::is_set(s.rect_style::display) ? tool::value(int(s.rect_style::display)) : tool::value();
    case P_COLOR:
      return html::color_is_defined(s.color) ? tool::value::make_color(s.color) : tool::value();
    default:
      return tool::value();
  }
}

fake_style_values& installed_fake_values() {
  static fake_style_values values;
  return values;
}

namespace {
class values_environment : public ::testing::Environment {
 public:
  void SetUp() override { html::install_style_values(&installed_fake_values()); }
};
[[maybe_unused]] ::testing::Environment* const values_env =
    ::testing::AddGlobalTestEnvironment(new values_environment);
}  // namespace

tool::value px(double n) { return tool::value::make_length(n, tool::length_unit::px); }
tool::value em(double n) { return tool::value::make_length(n, tool::length_unit::em); }
tool::value number(double n) { return tool::value::make_length(n, tool::length_unit::number); }
tool::value keyword_auto() { return tool::value::make_keyword(tool::length_keyword::automatic); }
tool::value inherit_value() { return tool::value::make_null(0xFFFF); }
tool::value colour(uint32_t rgb) { return tool::value::make_color(rgb); }

}  // namespace style_test
