// Implemented by: engine/paint/
// What a scroll bar asks of the style and painting floors: resolving its part styles from the
// element's style set, the pixel sizes those styles declare and the system metrics of the bar's
// default size. With none installed bars take their defaults and have no part styles.
#pragma once
#include <cstdint>
#include "dom/scrollbar.h"

namespace html {

class scrollbar_styler {
 public:
  virtual ~scrollbar_styler() = default;
  // Fills the bar's part styles for its current state (the bar's resolution cache says whether
  // anything changed).
  virtual void resolve_styles(view* v, element* el, scrollbar* sb) = 0;
  // The pixel sizes of a resolved part style (one of the bar's part_styles), lengths relative to
  // the reference size.
  virtual void part_metrics(view* v, element* el, tool::resource* part_style, int32_t reference,
                            scrollbar_part_metrics& out) = 0;
  // System metric 20 (width of a vertical bar) or 19 (height of a horizontal one).
  virtual int32_t system_metric(view* v, int index) = 0;
};

void install_scrollbar_styler(scrollbar_styler* styler);
scrollbar_styler* installed_scrollbar_styler();

}  // namespace html
