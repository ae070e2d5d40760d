// Readers of the background and foreground layer properties: the repeat code with its stretching
// options, the position with edge offsets, and the image frame. The list readers take the
// declaration's values from the front and advance the slice past what they used, so that the
// shorthands can go on with the rest.
#pragma once
#include <cstdint>
#include "base/slice.h"
#include "base/value.h"
#include "style/cascade/image_layer.h"
#include "style/values/length_triple.h"

namespace html {

// Repeat modes (low four bits) and options.
enum background_repeat_code : int32_t {
  REPEAT_NONE = 0,
  REPEAT_BOTH = 1,
  REPEAT_X = 2,
  REPEAT_Y = 3,
  REPEAT_STRETCH = 4,
  REPEAT_EXPAND = 5,
  REPEAT_STRETCH_LEFT = 0x10,
  REPEAT_STRETCH_TOP = 0x20,
  REPEAT_STRETCH_RIGHT = 0x40,
  REPEAT_STRETCH_BOTTOM = 0x80,
  REPEAT_STRETCH_MIDDLE = 0x100,
  REPEAT_KEEP_RATIO = 0x8000,
};

bool read_background_repeat(int32_t& out, tool::slice<tool::value>& values);
tool::value background_repeat_to_value(int32_t code);
// A length (bare numbers are dips), or left/top 0%, center 50%, right/bottom 100%.
bool read_position_coordinate(length_triple& out, const tool::value& v);
// x then y, swapped when the first is "top"/"bottom" or the second "left"/"right".
bool read_position_pair(length_triple& x, length_triple& y, const tool::value& first,
                        const tool::value& second);
// One to four values into the layer's left, top, right and bottom (the sides not given stay auto).
bool read_background_position(image_layer& layer, tool::slice<tool::value>& values);
// A frame number, "first" 1, "last" and "current" -2, "animate" 0.
bool read_image_frame(int32_t& out, const tool::value& v);

// The keyword length "auto" that position and size sides start as.
length_triple auto_length();

}  // namespace html
