/*
 * Turns style lengths into whole device pixels, and font sizes into thousandths of a point.
 * Physical units are scaled to thousandths of a point first and then go through points_to_pixels,
 * so the resolution enters at the end. em and ex measure the font argument: a font in pt, the unit
 * compute_font_size writes, keeps its thousandths, while a font in another unit passes through
 * font_size_pixels and is already a whole number. Nothing is kept between calls; viewport units
 * report themselves through the caller's flag.
 */
#include "style/values/length_to_pixels.h"
#include <algorithm>
#include <cmath>
#include "sys/kernel/muldiv.h"

namespace html {

const int32_t font_size_table[7] = {75, 100, 120, 140, 180, 240, 360};

namespace {

int32_t muldiv(int64_t a, int32_t b, int32_t c) {
  // The stored numbers are 32-bit; a wider intermediate (in × 72) saturates before MulDiv.
  int32_t a32 = saturate_i32(double(a));
  return MulDiv(a32, b, c);
}

// value / 1000 rounded to a whole pixel with halves away from zero.
int32_t whole_pixels(int32_t v) { return int32_t(std::lround(double(v) / 1000.0)); }

int32_t keyword_pixels(int32_t code, gool::resolution_provider* provider) {
  gool::resolution_provider& p = provider ? *provider : gool::default_resolution_provider();
  int32_t dpi_x = p.resolution().x;
  // The product comes before the division, so the fraction is cut only once: at 144 dpi code 10
  // gives 432 / 96 = 4 and code 9 gives 1.
  switch (code) {
    case 5:
      return dpi_x * 2 / 96;
    case 9:
      return dpi_x / 96;
    case 10:
      return dpi_x * 3 / 96;
    case 0:
    case 16:
    case 11:
      return 0;
    default:
      return p.keyword_length(code);
  }
}

}  // namespace

int32_t viewport_side(gool::resolution_provider& p, uint32_t unit, int32_t* uses_viewport_units) {
  // The flag is only raised here, so one flag can collect the answer over many conversions;
  // clearing it is up to its owner.
  if (uses_viewport_units) *uses_viewport_units = 1;
  gool::size vp = p.default_size();
  switch (unit) {
    case tool::vw:
      return vp.x;
    case tool::vh:
      return vp.y;
    case tool::vmin:
      return std::min(vp.x, vp.y);
    default:
      return std::max(vp.x, vp.y);
  }
}

// 72000 is an inch in thousandths of a point: 12pt at 96 dpi is 12000 × 96 / 72000 = 16.
int32_t points_to_pixels(int64_t t, int32_t dpi) { return muldiv(t, dpi, 72000); }

int32_t length_to_pixels(const length_triple& l, const length_triple& font, base_size base,
                         gool::resolution_provider* provider, int32_t* uses_viewport_units) {
  int32_t v = l.number();
  int32_t dpi_y = provider ? provider->resolution().y : gool::default_resolution_provider().resolution().y;
  // With a 12pt font, 1.5em is 12000 × 1500 / 1000 = 18000, or 24 pixels at 96 dpi. With a font of
  // 15 pixels it is 15 × 1500 / 1000, cut to 22. The 64-bit product keeps large fonts from
  // overflowing.
  auto font_relative = [&](int64_t divisor) -> int32_t {
    if (font.unit() == tool::pt) return points_to_pixels(int64_t(font.number()) * v / divisor, dpi_y);
    return int32_t(int64_t(font_size_pixels(font)) * v / divisor);
  };
  switch (l.unit()) {
    case tool::em:
      return font_relative(1000);
    case tool::ex:
      return font_relative(2000);
    case tool::percent:
    case tool::width_percent:
      // 100000 is 100% in thousandths: 50% of 300 is 50000 × 300 / 100000 = 150. Fractions are
      // cut, and a base that is not given yields 0.
      return int32_t(int64_t(v) * base.width / 100000);
    case tool::height_percent:
      return int32_t(int64_t(v) * base.height / 100000);
    case tool::keyword:
      return keyword_pixels(v, provider);
    case tool::px:
      // With the option set, px follows the resolution as 1/96 inch: 1px is 750 thousandths of a
      // point, which makes 2 pixels at 192 dpi.
      if (provider && provider->option_flag()) return points_to_pixels(MulDiv(v, 72, 96), dpi_y);
      return whole_pixels(v);
    case tool::in:
      return points_to_pixels(int64_t(v) * 72, dpi_y);
    case tool::cm:
      // 7200 / 254 is 72 / 2.54 in integers: 2.54cm, stored as 2540, becomes 72000, exactly one
      // inch.
      return points_to_pixels(MulDiv(v, 7200, 254), dpi_y);
    case tool::mm:
      return points_to_pixels(MulDiv(v, 7200, 2540), dpi_y);
    case tool::pt:
      return points_to_pixels(v, dpi_y);
    case tool::pc:
      return points_to_pixels(int64_t(v) * 12, dpi_y);
    case tool::dip:
      return points_to_pixels(MulDiv(v, 72, 96), dpi_y);
    case tool::vw:
    case tool::vh:
    case tool::vmin:
    case tool::vmax: {
      if (!provider) return 0;
      return int32_t(int64_t(v) * viewport_side(*provider, l.unit(), uses_viewport_units) / 100000);
    }
    case tool::ppx:
      return whole_pixels(v);
    // Units that need more than a font and a base, such as rem, ch, flex and expression, end here
    // as 0.
    default:
      return 0;
  }
}

int32_t font_size_pixels(const length_triple& l) {
  gool::resolution_provider& p = gool::default_resolution_provider();
  int32_t dpi_y = p.resolution().y;
  int32_t v = l.number();
  switch (l.unit()) {
    case tool::pt:
      return points_to_pixels(v, dpi_y);
    case tool::pc:
      return points_to_pixels(int64_t(v) * 12, dpi_y);
    case tool::in:
      return points_to_pixels(int64_t(v) * 72, dpi_y);
    case tool::cm:
      return points_to_pixels(MulDiv(v, 7200, 254), dpi_y);
    case tool::mm:
      return points_to_pixels(MulDiv(v, 7200, 2540), dpi_y);
    case tool::dip:
      return points_to_pixels(MulDiv(v, 72, 96), dpi_y);
    case tool::px:
    case tool::ppx:
    case tool::number:
      return whole_pixels(v);
    case tool::keyword:
      // Code 5 also lies in the range 2 to 8 below, so this test has to come first.
      if (v == 5) return 2;
      if (v == 9) return 1;
      if (v == 10) return 3;
      if (v >= 2 && v <= 8) return font_size_table[v - 2] * 100;
      if (v >= 19 && v <= 28) return p.keyword_length(v);
      return 0;
    default:
      return 0;
  }
}

void compute_font_size(length_triple& size, gool::resolution_provider& provider, int32_t parent,
                       int32_t* uses_viewport_units) {
  int32_t v = size.number();
  int32_t dpi_y = provider.resolution().y;
  // The inverse of points_to_pixels at the same resolution: 16 pixels at 96 dpi are 16000 × 72 /
  // 96 = 12000.
  auto device = [&](int32_t thousandths_px) { return MulDiv(thousandths_px, 72, dpi_y); };
  int32_t pt;
  switch (size.unit()) {
    case tool::em:
    case tool::rem:
      pt = MulDiv(v, parent, 1000);
      break;
    case tool::ex:
      pt = MulDiv(v, parent, 2000);
      break;
    case tool::percent:
      pt = MulDiv(v, parent, 100000);
      break;
    // Finds the first table size not below the parent's, then moves v entries within the table. A
    // 12pt parent stops at index 2, so a step of 1 gives 14000 and a step of -1 gives 10000.
    case tool::font_step: {
      int i = 0;
      while (i < 7 && parent / 100 > font_size_table[i]) ++i;
      i += v;
      i = i < 0 ? 0 : i > 6 ? 6 : i;
      pt = font_size_table[i] * 100;
      break;
    }
    case tool::keyword:
      if (v >= 2 && v <= 8)
        pt = font_size_table[v - 2] * 100;
      else if (v == 12)
        pt = parent;
      else
        pt = device(saturate_i32(double(provider.keyword_length(v)) * 1000));
      break;
    case tool::px:
      if (provider.option_flag())
        pt = MulDiv(v, 72, 96);
      else
        pt = device(v);
      break;
    case tool::number:
    case tool::ppx:
      pt = device(v);
      break;
    case tool::in:
      pt = saturate_i32(double(v) * 72);
      break;
    case tool::cm:
      pt = MulDiv(v, 7200, 254);
      break;
    case tool::mm:
      pt = MulDiv(v, 7200, 2540);
      break;
    case tool::pt:
      pt = v;
      break;
    case tool::pc:
      pt = saturate_i32(double(v) * 12);
      break;
    case tool::dip:
      pt = MulDiv(v, 72, 96);
      break;
    case tool::vw:
    case tool::vh:
    case tool::vmin:
    case tool::vmax: {
      // Dividing by 100 instead of 100000 leaves thousandths of a pixel, as device expects: 5vw of
      // 800 is 5000 × 800 / 100 = 40000.
      pt = device(MulDiv(v, viewport_side(provider, size.unit(), uses_viewport_units), 100));
      break;
    }
    case tool::expression:
    case tool::width_percent:
    case tool::height_percent:
      // Leaves before the assignment at the end, because pt has no value on this path.
      return;
    default:
      pt = parent;
      break;
  }
  // The new slot has no bounds, so min and max of the declared size are dropped. Computing the
  // result again changes nothing, since pt passes through.
  size = length_triple::of(tool::pt, pt);
}

}  // namespace html
