// "frame-set": the element's children as resizable panes. "cols" (or "rows") gives the panes
// their initial widths (heights), the user drags the borders between them, fixed panes shrink in
// proportion when the frame set gets too small, and scripts read and set the sizes as the
// "frameset" class's `state`. The panes' sizes are run-time styles; the element's flow lays them out.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/value.h"
#include "dom/element.h"
#include "dom/ports/control.h"

namespace html {
namespace behavior {

class frame_set_ctl : public ctl {
 public:
  frame_set_ctl() { subscription_mask = ~uint32_t(0); }
  const hom_class_record* script_class() override;
  tool::chars behavior_name() const override { return tool::chars("frame-set"); }
  int type_code() const override { return CTL_FRAMESET; }
  bool attach(view* v, element* el) override;
  bool on_mouse(view* v, element* el, event_mouse* e) override;
  bool on_event(view* v, element* el, event_behavior* e) override;
  void on_size(view* v, element* el) override;
  bool on_script_call(view* v, element* el, const tool::string& name, unsigned argc, const tool::value* argv,
                      tool::value& result) override;

  // The displayed children that are not splitters (HR, SPLITTER).
  static tool::array<tool::handle<element>> panes(view* v, element* el);
  // Columns when the flow is horizontal, else rows.
  static bool columns(view* v, element* el);
  // One length per pane: its declared size, or its laid-out size in ppx where the declared one is
  // relative to a box or the viewport (or absent).
  tool::value state(view* v) const;
  // One item per pane (strings parsed as lengths when `parse_text`); false, changing nothing, for
  // a value of the wrong length.
  bool set_state(view* v, const tool::value& items, bool parse_text);

  element* element_ = nullptr;
  int32_t drag_origin = 0;
  int32_t splitter_index = -1;
  bool resize_before = false;
  int32_t last_size = 0;
  tool::array<tool::value> recorded_sizes;

 private:
  bool drag_columns(view* v, element* el, event_mouse* e, bool rtl);
  bool drag_rows(view* v, element* el, event_mouse* e);
  void apply_sizes(view* v, element* el);
};

}  // namespace behavior
}  // namespace html
