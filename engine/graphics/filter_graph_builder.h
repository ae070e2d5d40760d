// The graph of image effects a filtered layer is composed through. Painting walks an element's
// filter list and calls one operation per filter function, in list order; the backend that opened
// the layer chains one effect (or a few) per call, each taking the previous end of the chain as its
// input. Each operation answers true when it added its effects; a false one leaves the chain as it
// was. Lengths are in the layer's pixels, amounts are fractions (50% is 0.5), angles in radians.
#pragma once
#include "graphics/color.h"

namespace gool {

class filter_graph_builder {
 public:
  virtual ~filter_graph_builder() = default;
  // A Gaussian blur whose standard deviation is the radius.
  virtual bool blur(float radius) = 0;
  // Colours scaled by the amount: 0 black, 1 as they are.
  virtual bool brightness(float amount) = 0;
  // Colours pushed away from (above 1) or toward (below 1) the middle grey.
  virtual bool contrast(float amount) = 0;
  // 1 is the full luminance grey, 0 the colours as they are.
  virtual bool grayscale(float amount) = 0;
  virtual bool hue_rotate(float angle) = 0;
  // 1 is the full inversion, 0 the colours as they are.
  virtual bool invert(float amount) = 0;
  virtual bool opacity(float amount) = 0;
  virtual bool saturate(float amount) = 0;
  // 1 is the full sepia tone, 0 the colours as they are.
  virtual bool sepia(float amount) = 0;
  // The layer drawn over its own shadow: moved by (x, y), blurred (standard deviation blur / 2, as
  // the blur radius of a box shadow), in the colour. The spread is not applied.
  virtual bool drop_shadow(float x, float y, float blur, float spread, argb color) = 0;
};

}  // namespace gool
