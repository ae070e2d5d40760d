// Small layout pieces: fitting an element that has no container into an area (the root in its
// window, a popup), the child cursor, and reading a value as a float.
#pragma once
#include "base/value.h"
#include "dom/element.h"

namespace html {

void fit_into_area(view* v, element* el, layout_size available, layout_size limit);

// Walks the children of a container forward, or backward with the direction flag.
class element_child_cursor {
 public:
  element_child_cursor(element* container, bool backward = false)
      : container_(container), backward_(backward) {}
  // The next child in the output; false once there are none.
  bool next(element*& out);

 private:
  static constexpr int NOT_STARTED = 0;
  static constexpr int RUNNING = 325;
  static constexpr int FINISHED = 1;
  int state_ = NOT_STARTED;
  element* container_;
  tool::handle<element> current_;
  bool backward_;
};

// Floats, durations and angles as they are, integers as numbers, lengths of the countable units
// in their unit (px, %, em, ...), anything else the default.
float value_as_float(const tool::value& v, float def);

}  // namespace html
