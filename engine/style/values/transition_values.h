// The "transition" value: per-property transitions (easing, duration, delay) collected in the
// style's transition definition, and, in the single-item form, the engine's animated effects
// (blends, slides, removes, scrolls), which are interned in one process-wide pool.
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "base/slice.h"
#include "base/string.h"
#include "base/value.h"
#include "style/cascade/style_attachments.h"
#include "style/cascade/transition_def.h"

namespace html {

class style;

// "none" gives the shared empty definition; a comma list adds one item per group; a single item
// either names an effect (the style's animated effect) or a property. Items enter the style's
// definition through apply_transition_item.
void parse_transition(style& s, tool::slice<tool::value> terms);
// One item. With a style, an effect name sets the style's animated effect and answers false (no
// item to add). A property name that is not registered, "direction" (id 0) and "transition"
// itself answer false.
bool parse_transition_item(transition_item& out, tool::slice<tool::value> terms, style* s);
// The name (first term, a string) and the timing terms: the first duration, then the delay (a
// later duration replaces it), and an easing (the last one wins; "quad-out" when none).
bool parse_transition_timing(tool::string& name, transition_item& item, tool::slice<tool::value> terms);
// The effect names: "blend" 1 ... "scroll-right" 18.
bool effect_code(tool::chars name, int32_t& code);

// The pooled effect equal to the given one (which becomes the pooled one when new).
tool::handle<animated_effect> intern_animated_effect(animated_effect* e);
// Entries in the effect pool (for tests and diagnostics).
int animated_effect_pool_size();

}  // namespace html
