#include "graphics/image/filter.h"

#include "graphics/brush.h"
#include "graphics/image/bitmap.h"
#include "graphics/image/pixels.h"

namespace gool {

bool image_filter_chains_equal(const image_filter* a, const image_filter* b) {
  for (; a && b; a = a->next, b = b->next)
    if (a->kind() != b->kind() || a->schema() != b->schema() || !a->equals(*b)) return false;
  return !a && !b;
}

uint32_t image_filter_color_t::hash() const {
  uint32_t w = color_word(color);
  w ^= w >> 16;
  w *= 0x7FEB352Du;
  w ^= w >> 15;
  return w;
}

tool::handle<image_filter> image_filter_colorize::clone() const {
  auto* f = new image_filter_colorize(color);
  f->next = next;
  return f;
}

void image_filter_colorize::apply(bitmap* target) const {
  pixel_view v = target->view();
  for (size_t i = 0; i < v.count(); ++i) {
    argb s = argb_demultiply(v.pixels[i]);
    uint32_t c = (uint32_t(s.green) * 151 + uint32_t(s.red) * 77 + uint32_t(s.blue) * 28) >> 8;
    uint32_t d = 255 - c;
    auto ch = [c, d](uint8_t tint) { return uint8_t(c + ((uint32_t(tint) * d) >> 8)); };
    v.pixels[i] = argb_premultiply(argb(ch(color.red), ch(color.green), ch(color.blue), s.alpha));
  }
  target->touch();
}

void image_filter_colorize::write(tool::stream_o<char16_t>& out) const {
  out.write(u"colorize(", 9);
  out.write(argb_to_css_text(color)());
  out.put(u')');
}

float value_to_angle(const tool::value& v, float def) {
  switch (v.type()) {
    case tool::t_angle:
      return float(v.get_double());
    case tool::t_int:
    case tool::t_float:
      return float(v.get_double() * 0.0174533);
    case tool::t_big_int:
      return 0;
    default:
      return def;
  }
}

float value_to_fraction(const tool::value& v, float def) {
  if (v.is_length() && v.units() == uint32_t(tool::length_unit::percent))
    return float(v.thousandths()) / 1000.f / 100.f;
  if (v.is_float()) return float(v.get_double());
  return def;
}

}  // namespace gool
