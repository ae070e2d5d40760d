// What the composite inputs (number, date, time) share: finding and building the parts they are
// made of (a caption edited by an inner editor, step buttons, a popup), handing events on to the
// controls of a part, focus notices to the caption, and named calls on a part's controls.
#pragma once
#include <cstdint>
#include <initializer_list>
#include "base/string.h"
#include "base/value.h"
#include "dom/element.h"
#include "dom/element_state.h"
#include "dom/ports/control.h"

namespace html {

class event_key;
class event_focus;
class event_command;

namespace behavior {

// Parts an input builds are engine-made and stay out of tab navigation.
inline constexpr element_state OUT_OF_TAB_ORDER = state_bits::bit(34);
inline constexpr element_state TAB_STOP = state_bits::bit(33);
inline constexpr element_state ENGINE_PART = state_bits::bit(60);

// The n-th element child, or null.
element* element_child(const element* el, int n);
// The first element child with the tag, or null.
element* first_child_tagged(const element* el, uint32_t tag);
// Whether the element children are exactly these tags, in this order.
bool children_are(const element* el, std::initializer_list<uint32_t> tags);
// The element child at index n when it has the tag, else null.
element* child_if(const element* el, int n, uint32_t tag);

// Appends a new engine-made part (class `cls` when given) and styles it.
element* append_part(view* v, element* parent, uint32_t tag, const char* cls = nullptr);
// Removes every child of the element.
void clear_content(view* v, element* el);

// The event handed to the part's controls, in chain order, as the view would; true when one took it.
bool offer_key_to(view* v, element* part, event_key* e);
bool offer_focus_to(view* v, element* part, event_focus* e);
bool offer_command_to(view* v, element* part, event_command* e);
bool offer_behavior_to(view* v, element* part, event_behavior* e);

// Tells the caption it gained or lost the focus of its outer input: its "current" state follows
// and its controls hear a focus event of the given code.
void notify_caption_focus(view* v, element* caption, bool gained, int32_t cause, uint32_t code);

// A key-down (or other key event code) made for the part and handed to its controls.
bool send_key_to(view* v, element* part, uint32_t code, uint32_t key, uint32_t key_state = 0);

// A call by name on the part's controls; `result` gets the answer. False when none took it.
bool call_part(view* v, element* part, const char* name, std::initializer_list<tool::value> args,
               tool::value* result = nullptr);

// The part's value through its controls (undefined when none answers) and setting it.
tool::value part_value(view* v, element* part);
bool set_part_value(view* v, element* part, const tool::value& val);

// An attribute's text, or, when the element lacks it, the style's named value of that name as text;
// false when neither exists.
bool attribute_or_constant(view* v, element* el, const char* name, tool::ustring& out);

// The narrow text of an attribute (other characters become '?').
tool::string narrow_attribute(const element* el, const char* name, bool* found = nullptr);

// Drops the element's layout and queues it for a new measure and paint.
void remeasure(view* v, element* el);

}  // namespace behavior
}  // namespace html
