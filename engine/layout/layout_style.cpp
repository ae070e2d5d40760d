#include "layout/layout_style.h"
#include <cmath>
#include "layout/text/text_fonts.h"
#include "style/values/length_to_pixels.h"
#include "style/values/pixels.h"

namespace html {

const style& style_of(view* v, element* el) {
  if (el)
    if (style* s = tool::type_cast<style>(el->used_style_for(v))) return *s;
  return *null_style_record();
}

namespace {

int32_t part_px(view* v, element* el, const length_triple& l, layout_size base, bool horizontal) {
  if (l.is_undefined() || is_flex(l)) return 0;
  if (l.unit() == tool::keyword) {
    int32_t k = l.number();
    if (k == LK_AUTO || k == LK_NONE || k == LK_INHERIT || k == LK_MIN_CONTENT || k == LK_MAX_CONTENT)
      return 0;
  }
  // A zero measures nothing in these units, whatever the resolution, zoom, font or base: most
  // margins, borders and paddings are such, and the conversion context costs far more than they.
  if (l.number() == 0) switch (l.unit()) {
      case tool::px:
      case tool::pt:
      case tool::pc:
      case tool::in:
      case tool::cm:
      case tool::mm:
      case tool::dip:
      case tool::percent:
      case tool::em:
      case tool::ex:
      case tool::rem:
        return 0;
      default:
        break;
    }
  // Pixels unscaled by the host option, and a percentage of a given width, as the conversion
  // context would give them.
  if (l.unit() == tool::px) {
    gool::resolution_provider* rp = v ? v->resolution_source() : nullptr;
    if (!(rp ? rp->option_flag() : gool::default_resolution_provider().option_flag())) {
      float f = float(l.number()) / 1000.0f;
      return std::isfinite(f) ? whole_device_pixels(f) : 0;
    }
  }
  if (l.unit() == tool::percent && horizontal && val(base.w) > 0) {
    float f = float(val(base.w)) * (float(l.number()) / 1000.0f) / 100.0f;
    return std::isfinite(f) ? whole_device_pixels(f) : 0;
  }
  element_context ctx(v, el);
  // Font-relative units measure the computed font sizes, which the cascade keeps in points; a
  // calc() may hold any of them.
  uint32_t unit = l.unit();
  bool expression = unit == tool::expression;
  if (el && (unit == tool::em || unit == tool::ex || unit == tool::rem || expression)) {
    auto points = [&](element* e) {
      length_triple fs = style_of(v, e).font_size;
      if (fs.unit() != tool::pt && !fs.is_undefined()) compute_font_size(fs, ctx.provider(), 0);
      return fs.unit() == tool::pt ? fs.number() : 0;
    };
    ctx.basis.font_size = points(el);
    if (unit == tool::rem || expression) {
      element* root = el;
      while (element* p = root->parent_element()) root = p;
      ctx.basis.root_font_size = points(root);
    }
  }
  // ch measures the digit zero of the element's font; the font's own size is never in ch once
  // computed, but a guard keeps a font request from asking for itself.
  static thread_local bool measuring_zero = false;
  if (el && (unit == tool::ch || expression) && !measuring_zero) {
    measuring_zero = true;
    ctx.basis.zero_advance = tflow::zero_digit_width(tflow::font_of(v, el, style_of(v, el)));
    measuring_zero = false;
  }
  base_size b{std::max(val(base.w), 0), std::max(val(base.h), 0)};
  pixels conv(ctx, l, b);
  float f = horizontal ? conv.width_px() : conv.height_px();
  if (!std::isfinite(f)) return 0;
  return whole_device_pixels(f);
}

}  // namespace

int32_t to_px(view* v, element* el, const length_triple& l, layout_size base, bool horizontal) {
  int32_t px = part_px(v, el, l, base, horizontal);
  if (l.min_part().unit)
    px = std::max(
        px, part_px(v, el, length_triple::of(l.min_part().unit, l.min_part().number()), base, horizontal));
  return px;
}

int32_t min_part_px(view* v, element* el, const length_triple& l, layout_size base, bool horizontal) {
  if (!l.min_part().unit) return 0;
  return part_px(v, el, length_triple::of(l.min_part().unit, l.min_part().number()), base, horizontal);
}

int32_t max_part_px(view* v, element* el, const length_triple& l, layout_size base, bool horizontal) {
  if (!l.max_part().unit) return UNDEF;
  return part_px(v, el, l.max_as_value(), base, horizontal);
}

void to_px_flex(view* v, element* el, const length_triple& l, layout_size base, bool horizontal, int32_t& px,
                int32_t& weight) {
  weight = flex_weight(l);
  px = weight || is_flex(l) ? 0 : to_px(v, el, l, base, horizontal);
}

int box_sizing(const style& s, bool horizontal) {
  if (is_set(s.box_sizing)) return std::clamp(s.box_sizing, 0, 2);
  int32_t o = horizontal ? overflow_x(s) : overflow_y(s);
  return o >= 2 && o <= 5 ? 1 : 0;
}

length_triple border_of(const style& s, int side) {
  int32_t bs = s.border_style[side];
  if (!is_set(bs) || bs == 0) return length_triple();
  if (s.border_width[side].is_undefined()) return length_triple::of(tool::keyword, LK_MEDIUM);
  return s.border_width[side];
}

int32_t axis_flex_weight(const style& s, bool horizontal) {
  int a = horizontal ? 0 : 1, b = horizontal ? 2 : 3;
  int64_t w = flex_weight(horizontal ? s.width : s.height);
  w += flex_weight(s.margin[a]) + flex_weight(s.margin[b]);
  w += flex_weight(border_of(s, a)) + flex_weight(border_of(s, b));
  if (box_sizing(s, horizontal) == 0) w += flex_weight(s.padding[a]) + flex_weight(s.padding[b]);
  return sat(w);
}

}  // namespace html
