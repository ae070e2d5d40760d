// Painting of an element's scroll bars and the styler that resolves their part styles from the
// element's style set ("std-v-scrollbar" / "std-h-scrollbar" unless the style names another).
// A classic bar paints its parts with the styled-box painter; the overlay indicator paints a
// slider that widens as it fades in, with plain colours when its set has no slider style.
#pragma once
#include "dom/ports/scrollbar_styler.h"
#include "graphics/graphics.h"

namespace html {

class scrollbar_part_styler : public scrollbar_styler {
 public:
  void resolve_styles(view* v, element* el, scrollbar* sb) override;
  void part_metrics(view* v, element* el, tool::resource* part_style, int32_t reference,
                    scrollbar_part_metrics& out) override;
  int32_t system_metric(view* v, int index) override;
};

// Installed once with painting.
void install_scrollbar_painting();

// The element's bars for its box at `at` (laid out first when they have to be).
void draw_scrollbars(element* el, view* v, gool::graphics* g, gool::point at);
// One bar over its rectangle r on the surface; the corner square is painted when not empty.
void draw_scrollbar(scrollbar* sb, view* v, gool::graphics* g, element* el, const gool::rect& r,
                    const gool::rect& corner);
void draw_scrollbar_indicator(scrollbar_indicator* sb, view* v, gool::graphics* g, element* el,
                              const gool::rect& r);

}  // namespace html
