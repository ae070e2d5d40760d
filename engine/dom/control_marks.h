// Bits of the element's second flag word that controls set on their elements (beside those in
// element_state.h and bar_apart.h, which they must not share).
#pragma once
#include <cstdint>

#include "dom/bar_apart.h"
#include "dom/element_state.h"

namespace html {
namespace element_flags {
// The element carries a button-like control.
constexpr uint32_t ACTIVE_CONTROL = 0x1000000;
// The element has a native child window of its own (the "windowed" behavior).
constexpr uint32_t WINDOWED = 0x2000000;
// A script's update of the editor's content runs: the view drops the editor's "input" posts.
constexpr uint32_t EDITOR_UPDATING = 0x4000000;

constexpr uint32_t CONTROL_MARKS = ACTIVE_CONTROL | WINDOWED | EDITOR_UPDATING;
static_assert((CONTROL_MARKS & (FOLLOWING_SIBLING_MATCHED | LAYOUT_PENDING | KEEPS_Y_POSITION | KEEPS_X_POSITION |
                                SCRIPT_SIZE_NOTICE | SCRIPT_VISIBILITY_NOTICE | OWNS_GLOBAL_SUBSCRIPTIONS |
                                EXECUTING_COMMAND | MOUNT_PENDING | RECONCILIATION_MASK |
                                DELAYED_MEASURE_PENDING | VERTICAL_BAR_APART)) == 0,
              "a control mark shares a bit with another flag");
}  // namespace element_flags
}  // namespace html
