// Implemented by: engine/paint/
// The shape colours of an element style, as vector images (path and stock images) draw with them.
#pragma once
#include <cstdint>
#include "graphics/geom.h"

namespace html {
class style;
}

namespace gool {

class graphics;

class shape_styler {
 public:
  virtual ~shape_styler() = default;
  // Sets the surface's stroke (the style's stroke colour, else its text colour) and fill (the
  // style's fill colour, else the stroke colour when `fill_allowed`) and answers the stroke width
  // in pixels times `scale`: the style's, else 0 when filling is allowed and 1 otherwise. An
  // opacity below 255 scales both alphas.
  virtual float apply_shape_style(graphics* surface, const html::style* style, sizef box, bool fill_allowed,
                                  uint8_t opacity, float scale) = 0;
};

// Null until painting installs it; vector images then draw nothing.
shape_styler* get_shape_styler();
void install_shape_styler(shape_styler* styler);

}  // namespace gool
