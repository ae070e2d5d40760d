// The element state word (one bit per state pseudo-class) and the element's internal flags.
#pragma once
#include <cstdint>

namespace html {

using element_state = uint64_t;

namespace state_bits {
constexpr element_state bit(int n) { return element_state(1) << n; }
constexpr element_state LINK = bit(0);
constexpr element_state HOVER = bit(1);
constexpr element_state ACTIVE = bit(2);
constexpr element_state FOCUS = bit(3);
constexpr element_state VISITED = bit(4);
constexpr element_state CURRENT = bit(5);
constexpr element_state CHECKED = bit(6);
constexpr element_state DISABLED = bit(7);
constexpr element_state READ_ONLY = bit(8);
constexpr element_state EXPANDED = bit(9);
constexpr element_state COLLAPSED = bit(10);
constexpr element_state INCOMPLETE = bit(11);
constexpr element_state ANIMATING = bit(12);
constexpr element_state FOCUSABLE = bit(13);
constexpr element_state ANCHOR = bit(14);
constexpr element_state SYNTHETIC = bit(15);
constexpr element_state OWNS_POPUP = bit(16);
constexpr element_state TAB_FOCUS = bit(17);
constexpr element_state EMPTY = bit(18);
constexpr element_state BUSY = bit(19);
constexpr element_state DRAG_OVER = bit(20);
constexpr element_state DROP_TARGET = bit(21);
constexpr element_state MOVING = bit(22);
constexpr element_state COPYING = bit(23);
constexpr element_state DRAG_SOURCE = bit(24);
constexpr element_state DROP_MARKER = bit(25);
constexpr element_state POPUP = bit(27);
constexpr element_state LTR = bit(28);
constexpr element_state RTL = bit(29);
constexpr element_state READY = bit(30);
constexpr element_state UNCHECKED = bit(31);
constexpr element_state INVALID = bit(32);
constexpr element_state SELECTED = bit(35);
constexpr element_state HOVER_TOP = bit(36);
constexpr element_state HOVER_BOTTOM = bit(37);
constexpr element_state HOVER_LEFT = bit(38);
constexpr element_state HOVER_RIGHT = bit(39);
constexpr element_state WINDOW_ROOT = bit(55);
constexpr element_state OWNS_FOCUS = bit(56);
constexpr element_state CONTENT_NON_EDITABLE = bit(57);
constexpr element_state CONTENT_EDITABLE = bit(58);
constexpr element_state NODE = bit(59);
constexpr element_state HAS_CHILDREN = bit(61);
constexpr element_state HAS_CHILD = bit(62);
constexpr element_state ROOT = bit(63);
// The states a clone keeps: link, disabled, read-only, synthetic and the exclusive pairs 33/34
// and 57/58.
constexpr element_state CLONED = 0x0600000600008181ull;
}  // namespace state_bits

// Internal flags of an element (its `flags` word).
namespace element_flags {
constexpr uint32_t SIBLING_MATCHED = 0x1;       // lends no used style to its next sibling
constexpr uint32_t STATE_INITIALISED = 0x2;     // the state word came from the attributes
constexpr uint32_t ELEMENT_INDEX_VALID = 0x10;  // element_index of every element child is valid
constexpr uint32_t GENERATED_CONTENT = 0x80;    // a generated text element (list marker, ellipsis)
constexpr uint32_t STYLE_RESET_PENDING = 0x200;
constexpr uint32_t MEASURED = 0x400;
constexpr uint32_t NO_CARET = 0x800;
constexpr uint32_t DEFERRED_SIZING = 0x1000;
constexpr uint32_t SIZING_DEFERRED = 0x2000;
constexpr uint32_t SYNTHETIC = 0x4000;  // made by the engine, not by markup
constexpr uint32_t MEASURING = 0x8000;  // being measured: ensure_layout does not re-enter
constexpr uint32_t SIZE_NOTICE_PENDING = 0x40000;
constexpr uint32_t LAYOUT_VALID = 0x80000;
constexpr uint32_t NO_LAYOUT = 0x100000;
constexpr uint32_t STYLES_FIXED = 0x200000;
constexpr uint32_t UNBOUND = 0x400000;
constexpr uint32_t REFRESH_PENDING = 0x1000000;
constexpr uint32_t INLINE_STYLE_SET = 0x4000000;
// Bits of the word that follows `flags`.
constexpr uint32_t FOLLOWING_SIBLING_MATCHED = 0x40;  // a following sibling's style depends on it
constexpr uint32_t LAYOUT_PENDING = 0x180;
// The vertical / horizontal scroll position is kept in the layout data, not shown by the bars.
constexpr uint32_t KEEPS_Y_POSITION = 0x1000;
constexpr uint32_t KEEPS_X_POSITION = 0x2000;
// Set by the script binding, never cleared: a property "onsizechange" or "onvisibilitychange" was
// defined on the element's script object; the element made subscriptions in the view's global
// list (cleared when they go).
constexpr uint32_t SCRIPT_SIZE_NOTICE = 0x10000;
constexpr uint32_t SCRIPT_VISIBILITY_NOTICE = 0x20000;
constexpr uint32_t OWNS_GLOBAL_SUBSCRIPTIONS = 0x40000;
// A command runs for the element (execCommand): the view drops its edit-value posts meanwhile.
constexpr uint32_t EXECUTING_COMMAND = 0x80000;
// A component's element made by the script binding waits for its first style in a document to be
// told it is mounted.
constexpr uint32_t MOUNT_PENDING = 0x100000;
// Whether patching from virtual nodes may change the children: 0 as the controls decide, 1 never
// (the content belongs to someone else), 2 always. Two bits from RECONCILIATION_SHIFT on.
constexpr uint32_t RECONCILIATION_MASK = 0x600000;
constexpr int RECONCILIATION_SHIFT = 21;
// A script asked for the element to be measured later; its timer has not fired yet.
constexpr uint32_t DELAYED_MEASURE_PENDING = 0x800000;
}  // namespace element_flags

}  // namespace html
