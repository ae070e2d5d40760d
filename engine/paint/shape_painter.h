// Stroke and fill of vector images (path and stock images) from the style of the element that
// shows them, so that icons take the element's colours; installed as the graphics core's shape
// styler by install_paint().
#pragma once
#include "graphics/ports/shape_style.h"

namespace html {

class shape_painter : public gool::shape_styler {
 public:
  float apply_shape_style(gool::graphics* surface, const style* s, gool::sizef box, bool filled,
                          uint8_t opacity, float scale) override;
};

// Installs what painting supplies to the floors below (the shape styler). Once, at start-up.
void install_paint();

}  // namespace html
