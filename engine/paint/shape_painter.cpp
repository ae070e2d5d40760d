/*
 * Turns an element's stroke and fill properties into the brushes of a drawing surface, and
 * installs the paint layer's services. The styler keeps no state: colours and line settings go
 * straight into the surface, and the caller gets back only the stroke width, where 0 means that no
 * stroke brush was set.
 */
#include "paint/shape_painter.h"
#include "paint/style_animations.h"
#include "paint/hit_tester.h"
#include "paint/scrollbar_painter.h"
#include <cmath>
#include "graphics/brush.h"
#include "graphics/graphics.h"
#include "layout/layout_style.h"
#include "style/cascade/style.h"

namespace html {

namespace {

gool::argb argb_of(uint64_t c) { return gool::color_to_argb(tool::color(c)); }

}  // namespace

float shape_painter::apply_shape_style(gool::graphics* g, const style* s, gool::sizef box, bool filled,
                                       uint8_t opacity, float scale) {
  if (!g || !s) return 0;
  // The element's text colour stands in for an unset stroke, and black when both are unset. A
  // filled shape also takes this colour as its fill unless the style names one.
  gool::argb stroke = !color_is_marker(s->stroke)  ? argb_of(s->stroke)
                      : !color_is_marker(s->color) ? argb_of(s->color)
                                                   : gool::argb(0, 0, 0);
  gool::argb fill = filled ? stroke : gool::argb(0, 0, 0, 0);
  if (!color_is_marker(s->fill)) fill = argb_of(s->fill);
  if (opacity != 255) {
    // Integer division rounds down: alpha 200 at opacity 128 gives 100.
    stroke.alpha = uint8_t(int32_t(stroke.alpha) * opacity / 255);
    fill.alpha = uint8_t(int32_t(fill.alpha) * opacity / 255);
  }
  // A filled shape gets no outline unless the style sets a stroke width.
  float width = filled ? 0.0f : 1.0f;
  if (s->stroke_width.unit()) {
    int32_t w = int32_t(std::lround(box.x)), h = int32_t(std::lround(box.y));
    width = float(to_px(nullptr, nullptr, s->stroke_width, {w, h}, true)) * scale;
  }
  if (width > 0) {
    gool::solid_brush b(stroke);
    float miter = std::isinf(s->stroke_miterlimit) ? 4.0f : s->stroke_miterlimit;
    g->set_stroke_brush(&b, width, is_set(s->stroke_linecap) ? s->stroke_linecap : 0,
                        is_set(s->stroke_linejoin) ? s->stroke_linejoin : 0, miter);
  }
  if (fill.alpha) g->set_fill_color(fill);
  return width;
}

void install_paint() {
  // Static, because only its address is handed over and it must outlive this call.
  static shape_painter styler;
  gool::install_shape_styler(&styler);
  install_scrollbar_painting();
  install_hit_testing();
  install_element_geometry();
  install_style_animations();
}

}  // namespace html
