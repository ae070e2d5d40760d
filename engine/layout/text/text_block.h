// The layout class of an element whose layout children are all inline-level (flow kind 10): its
// content becomes a text flow (characters, runs and glyphs from the backend's text analysis),
// broken into lines at each width pass. Intrinsic widths are the flow's min-content and
// max-content widths plus the inner insets.
#pragma once
#include "dom/element.h"
#include "layout/text/text_flow.h"

namespace html {

class text_block : public layout_class {
 public:
  int flow_kind() const override { return 10; }
  const char* name() const override { return "text_block"; }
  int32_t layout_width(view* v, element* el, int32_t width) const override;
  int32_t layout_height(view* v, element* el, int32_t height) const override;
  void calc_intrinsic_widths(view* v, element* el) const override;

  static const text_block* instance();
  // The element's text flow with its content analysed (null when the element has none).
  static tflow::text_flow* ensure_flow(element* el, view* v);
};

}  // namespace html
