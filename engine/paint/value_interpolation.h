// Value interpolation for style animations: one property context per animated property holds the
// start, current and end values with the timing; advancing it to a time computes the current value
// by the kind of value (lengths in a common unit, colours, transform lists, integers, keywords,
// strings, numbers). Transitions and keyframe animations share it.
#pragma once
#include <cstdint>
#include <vector>
#include "base/value.h"
#include "graphics/image/morphing_image.h"
#include "style/cascade/shadow_def.h"
#include "style/cascade/transforms.h"
#include "style/values/easing.h"

namespace html {

class element;
class style;
class style_port;
class view;
struct transition_item;

struct property_ctx {
  uint32_t property = 0;
  int32_t duration = 0;  // milliseconds
  int32_t delay = 0;
  // The timing in use before the first reversal shortened it; -1: none saved.
  int32_t saved_duration = -1;
  int32_t saved_delay = -1;
  int32_t elapsed = 0;  // milliseconds since the animation's start at the last step
  bool done = false;
  ease::easing easing;
  tool::value from, current, to;
  // "transform": the two lists and the running one between them.
  transforms_transition transforms;
  // "box-shadow" and "text-shadow": the two lists and the running one.
  tool::handle<shadow_def> from_shadows, to_shadows, current_shadows;
  // "background-image" and "foreground-image" of a transition: the cross-fade between the two.
  tool::handle<gool::morphing_image> morph;

  bool has_transforms() const { return bool(transforms.running); }
  // Whether both ends are known (for "transform": both lists).
  bool has_ends() const;
};

// The property's value in a style as the interpolation reads it: enumerations of "display",
// "visibility" and "position" as integers, min/max sizes falling back to the size when unset or
// "auto"; any other property as scripts read it. `special` false reads every property but the
// sizes and the three enumerations plainly (keyframes).
tool::value read_animated_property(const style& s, uint32_t property);

// A transition's context from the item between two styles (either may be null: nothing animates).
void setup_property(const transition_item& item, property_ctx& c, const style* now, const style* before);
// A keyframe segment's context from style A to style B over the segment's length; the easing runs
// mirrored when the segment runs backwards.
void setup_keyframe_property(uint32_t segment_ms, uint32_t property, bool forward, const ease::easing& e,
                             property_ctx& c, const style* b, const style* a);
// Computes `current` for t milliseconds since the start; answers whether the context still runs.
bool advance(property_ctx& c, view* v, element* el, int32_t t);
// The value between two values of the property at eased progress f.
tool::value interpolate_values(view* v, element* el, uint32_t property, const tool::value& from,
                               const tool::value& to, float f);
// A length converted in place to device pixels ("ppx") as the property measures it on the element.
void length_to_pixels(view* v, tool::value& length, element* el, uint32_t property);
// The colour between two colours at f: per channel when the alphas agree, else premultiplied.
tool::value blend_colors(uint64_t from, uint64_t to, float f);
// A deep copy of a shadow list; the same with every colour fully transparent.
tool::handle<shadow_def> clone_shadows(const shadow_def* list);
tool::handle<shadow_def> transparent_shadows(const shadow_def* list);
// Each shadow of `current` between the ones of the two lists at f (colours blended, lengths in a
// common unit); the walk ends with the current list.
bool interpolate_shadows(shadow_def* current, view* v, element* el, const shadow_def* from, const shadow_def* to,
                         float f);
// Writes the context's current value into a style.
void apply_animated_value(view* v, element* el, style& target, const property_ctx& c);
// Writes the current value of every context that has begun into the used style, the last
// context first so the first wins where two animate one property.
void apply_animated_values(view* v, element* el, style_port* used, const std::vector<property_ctx>& contexts);

}  // namespace html
