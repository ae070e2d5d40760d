// A length bound to a view and an element, converted to device pixels along one axis: the
// conversion layout, painting and the controls use. The font sizes and zoom come from the context's
// font basis; percentages from the given bases, else the view's client area or the parent's box.
#pragma once
#include <cstdint>
#include "graphics/resolution.h"
#include "style/values/element_context.h"
#include "style/values/length_to_pixels.h"
#include "style/values/length_triple.h"

namespace html {

class pixels {
 public:
  pixels(const element_context& ctx, const length_triple& l, base_size base = {});
  virtual ~pixels() = default;

  virtual float width_px();
  virtual float height_px();
  virtual float percent_of_width(float p);
  virtual float percent_of_height(float p);

  // What runs expression lengths (calc()), installed with the style services: `evaluate` gives
  // the length in device pixels against this conversion (percentages resolved through
  // percent_of_width / percent_of_height); `evaluable` tells the cascade whether an expression
  // value can run for the context's element at all, so that a declaration whose calc() cannot is
  // left out. Without an evaluator expressions convert to 0.
  struct expression_evaluator {
    float (*evaluate)(pixels& px, const length_triple& l, bool horizontal) = nullptr;
    bool (*evaluable)(const element_context& ctx, const tool::value& expression) = nullptr;
  };
  static void set_expression_evaluator(const expression_evaluator& e);
  // True without an evaluator, and for values that are no expressions.
  static bool expression_evaluable(const element_context& ctx, const tool::value& expression);

  const element_context& ctx;
  length_triple length;
  base_size base;

 private:
  float convert(bool horizontal);
  float percent_of(float p, bool horizontal);
  int depth_ = 0;  // parents asked for their percentage base so far
};

// The same in device-independent pixels (1/96 inch).
class dips : public pixels {
 public:
  using pixels::pixels;
  float width_px() override;
  float height_px() override;
};

// Percentages place an image inside an area: 0% at the start, 100% at the end, 50% centred.
class image_position_pixels : public pixels {
 public:
  image_position_pixels(const element_context& ctx, const length_triple& l, base_size area, base_size image)
      : pixels(ctx, l, area), image(image) {}
  float percent_of_width(float p) override;
  float percent_of_height(float p) override;
  base_size image;
};

// The element's zoom against its parent's: x times the parent's zoom when the element has a parent
// and both zooms are set.
float apply_zoom(const element_context& ctx, float x);

// The largest size in device pixels a length converts to, either way: boxes add up many lengths
// (margins, borders, paddings on each side) in 32-bit numbers, and a box of a few such lengths
// still lies in the range the drawing surfaces can address (2^23).
constexpr int32_t PIXEL_LIMIT = (1 << 21) - 1;
// A converted length rounded to whole device pixels, held to the limit; 0 for what is not a number.
int32_t whole_device_pixels(double px);

// A width (h) or height (v) that may be a flex length: the flex weight in thousandths, or the
// length in whole device pixels.
void length_to_pixels_flex_h(const element_context& ctx, const length_triple& l, int32_t base, int32_t& px,
                             int32_t& weight);
void length_to_pixels_flex_v(const element_context& ctx, const length_triple& l, int32_t base, int32_t& px,
                             int32_t& weight);

// The length between from and to at progress t in one unit (flex, %, or device pixels as ppx);
// true when out's number changed.
bool interpolate_length(length_triple& out, const element_context& ctx, const length_triple& from,
                        const length_triple& to, double t);

}  // namespace html
