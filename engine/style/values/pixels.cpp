/*
 * Converts lengths to fractional device pixels in the context of an element, where fonts, zoom,
 * the parent's box, the view and expressions are all available. width_px and height_px both run
 * convert, which picks the resolution and the percentage base by axis; percentages go on to
 * percent_of, which may convert the parent's height with a further pixels object. Expressions are
 * handed to an evaluator that has to be installed beforehand through set_expression_evaluator, and
 * the installed pair is shared by the whole process. The flex helpers and interpolate_length build
 * on these conversions and return whole or stored numbers.
 */
#include "style/values/pixels.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include "style/cascade/style.h"
#include "style/values/length_to_pixels.h"
#include "sys/kernel/muldiv.h"

namespace html {

namespace {

constexpr uint32_t ELEMENT_NO_VIEWPORT = 0x8;  // conversions of this element ignore viewport-relative sizes
constexpr int32_t UNDEFINED_SIZE_I = int32_t(0x80000000);

std::atomic<float (*)(pixels&, const length_triple&, bool)> installed_evaluate{nullptr};
std::atomic<bool (*)(const element_context&, const tool::value&)> installed_evaluable{nullptr};

bool no_viewport(const element* el) { return el && (el->flags & ELEMENT_NO_VIEWPORT); }

// The smallest int32 marks a size that is not set; used as a number it would become a huge
// negative length.
int32_t defined_or_zero(int32_t v) { return v == UNDEFINED_SIZE_I ? 0 : v; }

// Lengths in absolute units: they measure nothing of the layout.
bool fixed_length(const length_triple& l) {
  switch (l.unit()) {
    case tool::px:
    case tool::pt:
    case tool::pc:
    case tool::in:
    case tool::cm:
    case tool::mm:
    case tool::dip:
      return true;
    default:
      return false;
  }
}

}  // namespace

pixels::pixels(const element_context& c, const length_triple& l, base_size b) : ctx(c), length(l), base(b) {}

void pixels::set_expression_evaluator(const expression_evaluator& e) {
  // The check is stored before the evaluator, so a thread that sees the new evaluator also sees
  // the new check.
  installed_evaluable.store(e.evaluable);
  installed_evaluate.store(e.evaluate);
}

bool pixels::expression_evaluable(const element_context& ctx, const tool::value& expression) {
  auto check = installed_evaluable.load();
  // Without an installed check every expression counts as evaluable, although convert gives 0 for
  // it as long as no evaluator is installed.
  return !check || check(ctx, expression);
}

float pixels::width_px() { return convert(true); }
float pixels::height_px() { return convert(false); }

// The given base; without one, the view's area for a top element, else the parent's box.
float pixels::percent_of(float p, bool horizontal) {
  // A base of 0 means not given, so it starts the search through the parent or the view.
  int32_t b = horizontal ? base.width : base.height;
  if (!b) {
    element* el = ctx.elem();
    element* parent = el ? el->parent_element() : nullptr;
    if (!parent) {
      gool::size vp = ctx.provider().default_size();
      b = horizontal ? vp.x : vp.y;
    } else if (parent->layout) {
      b = horizontal ? parent->layout->box_width : parent->layout->box_height;
      // A parent whose height is a fixed length gives that length even before its own box is
      // sized; a percentage height measures the parent's base in turn.
      const style* ps = horizontal ? nullptr : tool::type_cast<style>(parent->used_style_for(ctx.view()));
      // ps is null for widths, so only heights take this path. The depth limit ends a long chain
      // of percentage heights; beyond it the parent's box height stays in use.
      if (ps && (ps->height.unit() == tool::percent || fixed_length(ps->height)) && depth_ < 64) {
        element_context pc(ctx.view(), parent, &ctx.provider());
        // The empty base makes a percentage height look at the parent's own parent. With a parent
        // height of 200px, unscaled, and a box still at 0, b becomes 200 and 50% gives 100.
        pixels up(pc, ps->height, base_size{});
        up.depth_ = depth_ + 1;
        float f = up.height_px();
        // The cap keeps the rounded value within int32_t; an infinite, NaN or negative height
        // leaves the box height in place.
        if (std::isfinite(f) && f >= 0) b = int32_t(std::lround(std::min(f, 2e9f)));
      }
    }
  }
  return float(b) * p / 100.0f;
}

float pixels::percent_of_width(float p) { return percent_of(p, true); }
float pixels::percent_of_height(float p) { return percent_of(p, false); }

float pixels::convert(bool horizontal) {
  gool::resolution_provider& p = ctx.provider();
  gool::size r = p.resolution();
  float dpi = float(horizontal ? r.x : r.y);
  element* el = ctx.elem();
  layout_data* ld = el ? el->layout.ptr() : nullptr;
  float v = float(length.number());
  auto zoomed = [&](float x) { return apply_zoom(ctx, x); };
  // Stays fractional, unlike points_to_pixels: 12000 thousandths at 96 dpi are 16.0, and 10000 are
  // about 13.33.
  auto from_points = [&](double thousandths_pt) { return float(thousandths_pt / 72000.0 * dpi); };
  switch (length.unit()) {
    case tool::em:
    case tool::ex:
    case tool::rem: {
      if (!el) return 0;
      int32_t font = length.unit() == tool::rem ? ctx.basis.root_font_size : ctx.basis.font_size;
      // A root size of 0 counts as unknown, and rem then behaves like em.
      if (length.unit() == tool::rem && !font) font = ctx.basis.font_size;
      // The font sizes are in thousandths of a point: 2em of 12pt is 2000 × 12000 / 1000 = 24000,
      // which is 32 pixels at 96 dpi before zoom.
      int64_t t = int64_t(length.number()) * font / (length.unit() == tool::ex ? 2000 : 1000);
      return zoomed(from_points(double(t)));
    }
    case tool::ch:
      if (!el || std::isinf(ctx.basis.zero_advance)) return 0;
      return ctx.basis.zero_advance * v / 1000.0f;
    case tool::percent:
      // The element flag suppresses percentage heights only; percentage widths are still measured.
      if (!horizontal && no_viewport(el)) return 0;
      return horizontal ? percent_of_width(v / 1000.0f) : percent_of_height(v / 1000.0f);
    case tool::width_percent:
      if (!el || no_viewport(el)) return 0;
      // Measures the element's own box, not its parent's: width(30%) of a box 200 wide is 30000 ×
      // 200 / 100000 = 60.
      return ld ? v * float(ld->box_width) / 100000.0f : 0;
    case tool::height_percent:
      if (!el || no_viewport(el)) return 0;
      if (horizontal) return ld ? v * float(ld->box_height) / 100000.0f : 0;
      // The height is declared by layout; without a declared absolute height the base decides.
      if (base.height > 0) return v * float(base.height) / 100000.0f;
      return ld ? float(defined_or_zero(ld->max_height)) : 0;
    case tool::vw:
    case tool::vh:
    case tool::vmin:
    case tool::vmax:
      // viewport_side runs before the flag test, so the dependency on the viewport is recorded
      // even when the element gets 0.
      if (int32_t side = viewport_side(p, length.unit(), ctx.uses_viewport_units); !no_viewport(el))
        return v * float(side) / 100000.0f;
      return 0;
    case tool::px:
      // Only with the option set does px follow resolution and zoom; otherwise 1px is one device
      // pixel, like ppx.
      if (p.option_flag()) return zoomed(v / 1000.0f * dpi / 96.0f);
      return v / 1000.0f;
    case tool::in:
      return zoomed(from_points(double(length.number()) * 72));
    case tool::cm:
      return zoomed(from_points(MulDiv(length.number(), 7200, 254)));
    case tool::mm:
      return zoomed(from_points(MulDiv(length.number(), 7200, 2540)));
    case tool::pt:
      return zoomed(from_points(length.number()));
    case tool::pc:
      return zoomed(from_points(double(length.number()) * 12));
    case tool::dip:
      return zoomed(v / 1000.0f * dpi / 96.0f);
    case tool::number:
      return zoomed(v / 1000.0f);
    case tool::ppx:
      return v / 1000.0f;
    case tool::keyword: {
      int32_t code = length.number();
      switch (code) {
        case 5:
          // Float arithmetic keeps the fraction that keyword_pixels cuts: code 10 at 144 dpi is
          // 4.5 here.
          return zoomed(dpi * 2 / 96);
        case 9:
          return zoomed(dpi / 96);
        case 10:
          return zoomed(dpi * 3 / 96);
        case 0:
        case 11:
        case 16:
          return 0;
        case 13:
          if (!ld) return 0;
          return float(defined_or_zero(horizontal ? ld->min_width : ld->min_height));
        case 14:
          if (!ld) return 0;
          return float(defined_or_zero(horizontal ? ld->max_width : ld->max_height));
        default:
          return zoomed(float(p.keyword_length(code)));
      }
    }
    case tool::expression: {
      // Loaded once into a local, so the pointer tested is the pointer called even if another
      // thread installs a new one.
      auto evaluate = installed_evaluate.load();
      return el && evaluate ? evaluate(*this, length, horizontal) : 0;
    }
    default:
      return 0;
  }
}

// Undoes the resolution for each axis: 144 device pixels at 144 dpi are 96 dips.
float dips::width_px() { return pixels::width_px() * 96.0f / float(ctx.provider().resolution().x); }
float dips::height_px() { return pixels::height_px() * 96.0f / float(ctx.provider().resolution().y); }

float image_position_pixels::percent_of_width(float p) {
  // A percentage places the same relative point of the image and the area over each other: 50%
  // with a base of 300 and an image of 100 gives 150 - 50 = 100, which centers it.
  return float(base.width) * p / 100.0f - float(image.width) * p / 100.0f;
}
float image_position_pixels::percent_of_height(float p) {
  return float(base.height) * p / 100.0f - float(image.height) * p / 100.0f;
}

float apply_zoom(const element_context& ctx, float x) {
  const font_basis& b = ctx.basis;
  // An infinite zoom stands for one that is not set; multiplying by it would destroy the length,
  // so x is returned unchanged.
  if (b.has_parent && !std::isinf(b.zoom) && !std::isinf(b.parent_zoom)) return x * b.parent_zoom;
  return x;
}

namespace {

void flex_or_pixels(const element_context& ctx, const length_triple& l, int32_t base, int32_t& px,
                    int32_t& weight, bool horizontal) {
  px = 0;
  weight = 0;
  if (l.is_undefined()) return;
  if (l.unit() == tool::flex) {
    // The weight is the stored number, not pixels, and px stays 0, so at most one of the two
    // outputs is non-zero.
    weight = l.number();
    return;
  }
  pixels conv(ctx, l, {base, base});
  px = whole_device_pixels(horizontal ? conv.width_px() : conv.height_px());
}

}  // namespace

int32_t whole_device_pixels(double px) {
  // std::clamp does not remove NaN, so it is handled first; the clamp then keeps the rounding in
  // range.
  if (std::isnan(px)) return 0;
  return int32_t(std::lround(std::clamp(px, -double(PIXEL_LIMIT), double(PIXEL_LIMIT))));
}

void length_to_pixels_flex_h(const element_context& ctx, const length_triple& l, int32_t base, int32_t& px,
                             int32_t& weight) {
  flex_or_pixels(ctx, l, base, px, weight, true);
}

void length_to_pixels_flex_v(const element_context& ctx, const length_triple& l, int32_t base, int32_t& px,
                             int32_t& weight) {
  flex_or_pixels(ctx, l, base, px, weight, false);
}

bool interpolate_length(length_triple& out, const element_context& ctx, const length_triple& from,
                        const length_triple& to, double t) {
  uint32_t unit = from.unit();
  int32_t a = from.number(), b = to.number();
  // Flex and percent cannot be turned into each other or into pixels here, so the other end counts
  // as 0 in that unit, flex taking precedence: from 50% to 20px at t = 0.5 gives 25%. Other mixed
  // pairs meet in ppx.
  if (from.unit() != to.unit()) {
    if (from.unit() == tool::flex)
      b = 0;
    else if (to.unit() == tool::flex)
      unit = tool::flex, a = 0;
    else if (from.unit() == tool::percent)
      b = 0;
    else if (to.unit() == tool::percent)
      unit = tool::percent, a = 0;
    else {
      auto device = [&](const length_triple& l) {
        pixels conv(ctx, l, {});
        // Both ends are measured along the width and rounded to whole pixels before they are
        // stored as thousandths.
        return saturate_i32(double(std::roundf(conv.width_px())) * 1000);
      };
      unit = tool::ppx;
      a = device(from);
      b = device(to);
    }
  }
  // The difference is formed in double because two int32 ends can lie further apart than int32
  // holds. From 1000 to 2000 at t = 0.25 this gives 1250.
  int32_t n = saturate_i32(double(a) + std::trunc((double(b) - double(a)) * t));
  // Compared before out is overwritten. Unit and numbers were copied above, so out may be the same
  // slot as from or to.
  bool changed = out.number() != n;
  out = length_triple::of(unit, n);
  return changed;
}

}  // namespace html
