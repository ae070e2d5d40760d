/*
 * Does the pixel work of the filters, and copies, compares, hashes and prints their settings. An
 * apply, hash or write call covers one filter and leaves `next` alone; image_filter_chains_equal
 * is what walks a whole chain here. The filters that compute pixel by pixel turn premultiplied
 * pixels into straight alpha, change them and premultiply again, because the stored channels are
 * already scaled by alpha. Code that changes pixels calls touch() on the bitmap afterwards. The
 * two readers at the end turn script values into filter arguments.
 */
#include "graphics/image/filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include "base/format.h"

#include "graphics/brush.h"
#include "graphics/image/bitmap.h"
#include "graphics/image/pixels.h"

namespace gool {

// Kind and schema are compared before equals(), whose casts rely on both objects being of one
// class; the two colour-schema classes share a kind and differ only in schema. Two null chains are
// equal, but a chain that is merely the beginning of the other is not.
bool image_filter_chains_equal(const image_filter* a, const image_filter* b) {
  for (; a && b; a = a->next, b = b->next)
    if (a->kind() != b->kind() || a->schema() != b->schema() || !a->equals(*b)) return false;
  return !a && !b;
}

// Only the colour goes in, so a colorize and a one-colour schema of the same colour hash alike;
// kind and schema have to be compared as well.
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
    // The weights add up to 256, so the shift by 8 brings the luminance back to 0-255: white gives
    // 255 * 256 >> 8 = 255.
    uint32_t c = (uint32_t(s.green) * 151 + uint32_t(s.red) * 77 + uint32_t(s.blue) * 28) >> 8;
    uint32_t d = 255 - c;
    // The tint fills what the luminance leaves, so the sum cannot pass 255. With a tint of 200,
    // black (c 0, d 255) gives 199 and mid grey (c 128, d 127) gives 128 + 99 = 227.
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

namespace {

// The result depends on the order of the calls, so swapping two settings normally changes the
// hash.
uint32_t mix(uint32_t h, uint32_t x) { return (h >> 2) + (h << 6) + x + 0x9E3779B9u; }
uint32_t float_word(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}
template <typename F>
tool::handle<image_filter> copy_of(const F& f) {
  F* c = new F(f);
  c->next = f.next;
  return c;
}
void write_text(tool::stream_o<char16_t>& out, const char16_t* fmt, double n) {
  char16_t buf[64];
  size_t len = tool::format_fixed(buf, 64, fmt, n);
  // The length is capped at 63, so the write stays within buf whatever length format_fixed
  // reports.
  out.write(buf, std::min<size_t>(len, 63));
}
// Each pixel in straight alpha through f, then premultiplied again with its own alpha.
template <typename F>
void recolor(bitmap* target, F f) {
  pixel_view v = target->view();
  for (size_t i = 0; i < v.count(); ++i) v.pixels[i] = argb_premultiply(f(argb_demultiply(v.pixels[i])));
  target->touch();
}
// Every pixel takes the given hue and/or saturation (NaN keeps the pixel's own).
void replace_hsv(bitmap* target, float hue, float saturation) {
  recolor(target, [hue, saturation](argb p) {
    float h, s, v;
    rgb_to_hsv(p.red, p.green, p.blue, h, s, v);
    // NaN marks a value to keep because 0 is a real hue and a real saturation; it needs isnan, as
    // NaN compares equal to nothing.
    hsv_to_rgb(std::isnan(hue) ? h : hue, std::isnan(saturation) ? s : saturation, v, p.red, p.green, p.blue);
    return p;
  });
}
float clamp01(float x) { return x < 0 ? 0 : x > 1 ? 1 : x; }

}  // namespace

tool::handle<image_filter> image_filter_none::clone() const { return copy_of(*this); }
void image_filter_none::write(tool::stream_o<char16_t>& out) const { out.write(u"none", 4); }

tool::handle<image_filter> image_filter_color_schema_1::clone() const { return copy_of(*this); }
void image_filter_color_schema_1::apply(bitmap* target) const {
  color_schema_from_color(target, color);
  target->touch();
}
void image_filter_color_schema_1::write(tool::stream_o<char16_t>& out) const {
  out.write(u"color-schema(", 13);
  out.write(argb_to_css_text(color)());
  out.put(u')');
}

tool::handle<image_filter> image_filter_color_schema_5::clone() const { return copy_of(*this); }
// The cast holds only once the caller has matched the schema too, since a one-colour schema has
// the same kind.
bool image_filter_color_schema_5::equals(const image_filter& other) const {
  const auto& o = static_cast<const image_filter_color_schema_5&>(other);
  return std::equal(colors, colors + 5, o.colors);
}
uint32_t image_filter_color_schema_5::hash() const {
  uint32_t h = 5;
  for (argb c : colors) h = mix(h, c.value());
  return h;
}
void image_filter_color_schema_5::apply(bitmap* target) const {
  apply_color_schema(target, colors[0], colors[1], colors[2], colors[3], colors[4]);
  target->touch();
}
void image_filter_color_schema_5::write(tool::stream_o<char16_t>& out) const {
  out.write(u"color-schema(", 13);
  for (int i = 0; i < 5; ++i) {
    if (i) out.put(u',');
    out.write(argb_to_css_text(colors[i])());
  }
  out.put(u')');
}

tool::handle<image_filter> image_filter_contrast_brightness_gamma::clone() const { return copy_of(*this); }
bool image_filter_contrast_brightness_gamma::equals(const image_filter& other) const {
  const auto& o = static_cast<const image_filter_contrast_brightness_gamma&>(other);
  return contrast == o.contrast && brightness == o.brightness && gamma == o.gamma;
}
uint32_t image_filter_contrast_brightness_gamma::hash() const {
  return mix(mix(mix(2, float_word(contrast)), float_word(brightness)), float_word(gamma));
}
void image_filter_contrast_brightness_gamma::apply(bitmap* target) const {
  adjust_contrast_brightness_gamma(target, contrast, brightness, gamma);
  target->touch();
}
void image_filter_contrast_brightness_gamma::write(tool::stream_o<char16_t>& out) const {
  out.write(u"contrast-brightness-gamma(", 26);
  const float n[3] = {contrast, brightness, gamma};
  for (int i = 0; i < 3; ++i) {
    if (i) out.put(u',');
    // The text keeps one decimal, so 0.54 and 0.5 print alike, while equals() and hash() use the
    // full values.
    write_text(out, u"%.1f", double(n[i]));
  }
  out.put(u')');
}

tool::handle<image_filter> image_filter_opacity::clone() const { return copy_of(*this); }
bool image_filter_opacity::equals(const image_filter& other) const {
  return static_cast<const image_filter_opacity&>(other).opacity == opacity;
}
uint32_t image_filter_opacity::hash() const { return mix(4, float_word(opacity)); }
void image_filter_opacity::apply(bitmap* target) const {
  uint32_t a = uint32_t(clamp01(opacity) * 255);
  // Full opacity must leave here: the scaling below divides by 256, so a factor of 255 would turn
  // alpha 255 into 254. An opacity of 0.5 gives a = 127 and takes alpha 255 to 126.
  if (a == 255) return;
  recolor(target, [a](argb p) {
    p.alpha = uint8_t((uint32_t(p.alpha) * a) >> 8);
    return p;
  });
  // A bitmap that was opaque until now has translucent pixels after the scaling, so its flag has
  // to say so.
  target->set_has_alpha(true);
}
void image_filter_opacity::write(tool::stream_o<char16_t>& out) const {
  write_text(out, u"opacity(%f)", double(opacity));
}

tool::handle<image_filter> image_filter_hue::clone() const { return copy_of(*this); }
bool image_filter_hue::equals(const image_filter& other) const {
  return static_cast<const image_filter_hue&>(other).hue == hue;
}
uint32_t image_filter_hue::hash() const { return mix(5, float_word(hue)); }
void image_filter_hue::apply(bitmap* target) const { replace_hsv(target, hue, NAN); }
void image_filter_hue::write(tool::stream_o<char16_t>& out) const {
  // The fraction is dropped: a hue of 59.9 is written as hue(59).
  out.write(tool::ustring::format(u"hue(%d)", int(hue))());
}

tool::handle<image_filter> image_filter_saturation::clone() const { return copy_of(*this); }
bool image_filter_saturation::equals(const image_filter& other) const {
  return static_cast<const image_filter_saturation&>(other).saturation == saturation;
}
uint32_t image_filter_saturation::hash() const { return mix(6, float_word(saturation)); }
void image_filter_saturation::apply(bitmap* target) const { replace_hsv(target, NAN, saturation); }
void image_filter_saturation::write(tool::stream_o<char16_t>& out) const {
  write_text(out, u"saturation(%f)", double(saturation));
}

tool::handle<image_filter> image_filter_flip_x::clone() const { return copy_of(*this); }
void image_filter_flip_x::apply(bitmap* target) const {
  mirror_rows(target);
  target->touch();
}
void image_filter_flip_x::write(tool::stream_o<char16_t>& out) const { out.write(u"flip-x()", 8); }

tool::handle<image_filter> image_filter_flip_y::clone() const { return copy_of(*this); }
void image_filter_flip_y::apply(bitmap* target) const {
  flip_vertical(target);
  target->touch();
}
void image_filter_flip_y::write(tool::stream_o<char16_t>& out) const { out.write(u"flip-y()", 8); }

tool::ustring image_filter_text(const image_filter& f) {
  tool::array<char16_t> buf;
  tool::mem_stream_o<char16_t> out(buf);
  f.write(out);
  return tool::ustring(buf());
}

float value_to_angle(const tool::value& v, float def) {
  switch (v.type()) {
    case tool::t_angle:
      return float(v.get_double());
    case tool::t_int:
    case tool::t_float:
      // Degrees to radians by pi / 180, so 90 gives about 1.5708.
      return float(v.get_double() * 0.0174533);
    case tool::t_big_int:
      return 0;
    default:
      return def;
  }
}

float value_to_fraction(const tool::value& v, float def) {
  // The length is held in thousandths of a percent: 50% is 50000, which gives 50 and then 0.5.
  if (v.is_length() && v.units() == uint32_t(tool::length_unit::percent))
    return float(v.thousandths()) / 1000.f / 100.f;
  if (v.is_float()) return float(v.get_double());
  return def;
}

}  // namespace gool
