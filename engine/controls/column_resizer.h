// "column-resizer": on a table (or an element holding one), the borders between header cells
// (THEAD rows) can be dragged to change the columns' widths. Over a border the cursor becomes the
// horizontal resize cursor; a press there runs a drag with its own message loop until release,
// each move writing the cell's width and re-laying the table out. Double and triple clicks on a
// border reach scripts as "doubleclick-gap" and "tripleclick-gap".
#pragma once
#include <cstdint>
#include "dom/element.h"
#include "dom/ports/control.h"

namespace html {

class host_view;

namespace behavior {

inline constexpr uint32_t NAMED_BEHAVIOR_EVENT = 240;
inline constexpr uint32_t ELEMENT_STATE_CHANGED = 149;
// The system's horizontal resize cursor.
inline constexpr int32_t RESIZE_WE_CURSOR = 7;

class column_resizer_ctl : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("column-resizer"); }
  void detach(view* v, element* el) override;
  bool on_mouse(view* v, element* el, event_mouse* e) override;
  // The mouse while a drag runs.
  virtual bool on_drag_mouse(view* v, element* el, event_mouse* e);

  // The header cell whose border lies under the pointer (x relative to the resizer's element), or
  // null; a hit remembers the cell and where it was grabbed.
  element* find_gap(view* v, element* el, element* target, int32_t x);
  // Whether the pointer is at the cell's grabbed border and the cell may change its width.
  bool gap_of(view* v, element* el, element* cell, int32_t x);
  // The nested loop of a drag; true when it ended by release.
  bool run_drag(view* v, element* el);

  bool dragging = false;
  tool::handle<element> held_cell;
  int32_t grab_offset = 0;
};

void register_column_resizer_behavior();

}  // namespace behavior
}  // namespace html
