// A bit of the element's second flag word (beside those in element_state.h): the vertical bar's
// range and position belong to the element's control, in its own units (a virtual list counts
// the whole list, not the loaded part). The scroll offset moves without the bar following it, and
// layout leaves a bar it finds alone.
#pragma once
#include <cstdint>

namespace html {
namespace element_flags {
constexpr uint32_t VERTICAL_BAR_APART = 0x4000;
}  // namespace element_flags
}  // namespace html
