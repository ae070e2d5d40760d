// Transition definitions: the properties whose changes a computed style animates, each with its
// timing both ways, plus the declared values of the four transition longhands (read back by
// scripts). The property applier fills a definition through apply_transition_item, which expands
// a shorthand ("margin", "border", ...) into the longhands the animator can interpolate.
#pragma once
#include <cstdint>
#include "base/dictionary.h"
#include "base/resource.h"
#include "base/value.h"
#include "style/values/easing.h"

namespace html {

class style;

struct transition_item {
  uint32_t property = 0;
  ease::easing easing;
  int32_t duration = 0;  // milliseconds
  int32_t delay = 0;
  ease::easing reverse_easing;
  int32_t reverse_duration = -1;  // -1: not given
  int32_t reverse_delay = -1;
};

class transition_def : public tool::resource {
 public:
  // One item per property in the order properties were first entered.
  tool::dictionary<uint32_t, transition_item, 11> items;
  tool::value delay;
  tool::value duration;
  tool::value property;
  tool::value timing_function;

  // The item of the property; with create, a missing one is appended in its initial state.
  // -1 when missing and not created.
  int item_entry(uint32_t property_id, bool create);
  // Whether going from one style to the other changes a property that has an item.
  bool needs_transition(const style& from, const style& to) const;
};

// The shared definition of "none": no items, undefined longhands.
tool::handle<transition_def> no_transitions();

// Enters the template into the style's definition (made when the style has none), expanding a
// shorthand. False when the template has no timing (no easing either way): nothing is entered.
bool apply_transition_item(style& s, const transition_item& item);
// One item per longhand of the property (or for the property itself), each taking the timing.
void expand_transition_property(uint32_t property, transition_def& def, const transition_item& item);
void set_transition_item(uint32_t property, transition_def& def, const transition_item& item);
// The longhands a transition of the shorthand animates; empty for a property that stands for
// itself.
tool::slice<uint16_t> transition_longhands(uint32_t property);

}  // namespace html
