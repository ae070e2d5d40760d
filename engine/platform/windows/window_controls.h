// mswin::window_controls: what a window keeps while the engine draws its frame: the frame type
// and the styles the window had before, which come back when the system frame returns.
#pragma once

#include <cstdint>

#include "base/resource.h"

namespace mswin {

class window_controls : public tool::resource {
 public:
  explicit window_controls(int frame_type) : frame_type(frame_type) {}

  uint32_t saved_style = 0;
  uint32_t saved_ex_style = 0;
  bool saved_layered = false;
  int frame_type;  // 1 to 4
};

}  // namespace mswin
