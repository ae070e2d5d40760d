// Changing an element's state bits the way the live view does it: the exclusive partners follow,
// the element (and elements whose styles follow it) are restyled only when their matched rules
// depend on the changed bits, disabling moves the focus out and tells the subtree, "current" is
// made exclusive among siblings; plus the focus marking and the variants through which attached
// controls may take a change over.
#pragma once
#include "dom/element.h"

namespace html {

class host_view;

// The bits these operations change: 0-43 and 56-58.
inline constexpr element_state CHANGEABLE_STATES = 0x070000FFFFFFFFFFull;
// The pressed state, written directly (no restyle).
inline constexpr element_state PRESSED_STATE = element_state(1) << 26;

// The requested bits plus their exclusive partners (expanded/collapsed, checked/unchecked).
element_state state_change_mask(element_state bits);

// Sets the bits; nothing happens when one of them is already set. False when the element is not
// in a document (only its word changes then).
bool set_element_state(host_view* v, element* el, element_state bits);
// Clears the bits; a cleared expanded sets collapsed and the other way round unless both are named.
bool clear_element_state(host_view* v, element* el, element_state bits);
// Entries for outside callers: focus goes through the view's focus; "current" and "checked" are
// first offered to the controls of the element and its ancestors.
bool set_state_flags(element* el, element_state bits, host_view* v);
bool clear_state_flags(element* el, element_state bits, host_view* v);
// Focus (and tab-focus) written directly with the restyle they need.
bool mark_focused(host_view* v, element* el, bool tab_focus);
bool unmark_focused(host_view* v, element* el);
// Later, from the pump: "disabledstatechange" to the element and then its whole subtree.
void notify_disabled_change(host_view* v, element* el, bool disabled);

}  // namespace html
