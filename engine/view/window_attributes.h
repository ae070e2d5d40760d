// What the root element asks of its top-level window (frame, sizing flags, blur-behind, initial and
// limiting sizes), and what a window is created with (given position, size, alignment, monitor).
#pragma once
#include <cstdint>
#include "style/values/length_triple.h"

namespace html {

class iwindow;

inline constexpr int32_t ATTRIBUTE_NOT_GIVEN = int32_t(0x80000000u);

struct window_attributes {
  // 0 default, 1 transparent, 2 solid, 3 solid with shadow, 4 extended.
  int32_t frame_type = ATTRIBUTE_NOT_GIVEN;
  // 255 until an attribute sets 0 or 1.
  int32_t resizable = 255, minimizable = 255, maximizable = 255;
  // 0 none, 1 ultra-dark, 2 dark, 3 light, 4 ultra-light, 5 custom.
  int32_t blur_behind = ATTRIBUTE_NOT_GIVEN;
  // Undefined lengths when the attribute is absent.
  length_triple width, height, min_width, min_height, max_width, max_height;
};

// Coordinates and sizes are ATTRIBUTE_NOT_GIVEN when not given; SIZE_ZERO stands for 0.
struct window_creation {
  static constexpr int32_t SIZE_ZERO = int32_t(0x80000001u);
  iwindow* parent = nullptr;
  int32_t x = ATTRIBUTE_NOT_GIVEN, y = ATTRIBUTE_NOT_GIVEN;
  int32_t width = ATTRIBUTE_NOT_GIVEN, height = ATTRIBUTE_NOT_GIVEN;
  // 1 to 9 a reference point of the work area, -1 to -9 one of the parent window, 0 none.
  int32_t alignment = 0;
  int32_t monitor = ATTRIBUTE_NOT_GIVEN;
};

}  // namespace html
