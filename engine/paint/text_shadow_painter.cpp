/*
 * Draws the shadows of a text by calling back into the code that draws its glyphs, once for each
 * visible shadow. A sharp shadow goes straight to the surface; a blurred one is drawn while a
 * filter layer, sized to the blurred text, is open on it.
 */
#include "paint/text_shadow_painter.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include "graphics/filter_graph_builder.h"
#include "graphics/layer.h"
#include "layout/layout_style.h"
#include "paint/box_painter.h"
#include "paint/shadow_painter.h"
#include "style/cascade/shadow_def.h"

namespace html {

namespace {

float shadow_length(view* v, element* el, const length_triple& l) {
  float px = paint_pixels(v, el).pixels(l, true, 0);
  // A length that is not finite counts as 0, and the clamp keeps the later conversion to integers
  // in range.
  return std::isfinite(px) ? std::clamp(px, -float(shadow_reach_limit), float(shadow_reach_limit)) : 0;
}

}  // namespace

// No shadow has two forms: a null pointer and the shared no_shadow record.
bool has_text_shadow(const style& s) { return s.text_shadow && s.text_shadow.ptr() != no_shadow(); }

void paint_text_shadows(const style& s, view* v, element* el, gool::graphics* g, const gool::rectf& box,
                        const shadow_text_fn& draw) {
  if (!has_text_shadow(s) || !g) return;
  std::vector<const shadow_def*> list;
  // A longer list keeps its first 64 shadows, the ones that lie on top.
  for (const shadow_def* d = s.text_shadow; d && list.size() < 64; d = d->next) list.push_back(d);
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const shadow_def& d = **it;
    gool::argb c = color_or_text(s, d.color);
    if (c.alpha == 0) continue;
    gool::pointf offset(shadow_length(v, el, d.x), shadow_length(v, el, d.y));
    float blur = std::max(shadow_length(v, el, d.blur), 0.0f);
    if (blur < 1) {
      draw(offset, c);
      continue;
    }
    // The blur spreads three deviations (one and a half radii) beyond the moved text.
    float reach = std::ceil(blur * 1.5f) + 1;
    // For a blur of 10 the deviation is 5 and the reach 16, so a box at left 100 moved by 3 starts
    // its layer at 87.
    gool::rect r(
        int32_t(std::floor(box.left + offset.x - reach)), int32_t(std::floor(box.top + offset.y - reach)),
        int32_t(std::ceil(box.right + offset.x + reach)), int32_t(std::ceil(box.bottom + offset.y + reach)));
    if (r.empty()) continue;
    float deviation = blur / 2;
    // The layer has to stay in scope while the text is drawn into it.
    gool::layer l(g, r, 255, [deviation](gool::filter_graph_builder* b) { return b->blur(deviation); });
    draw(offset, c);
  }
}

}  // namespace html
