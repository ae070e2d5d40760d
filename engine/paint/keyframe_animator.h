// html::css_std_animate_animator: the keyframe animation of an element whose style names a
// keyframes rule in "animation-name". It walks the rule segment by segment (from one keyframe to
// the next), for the iteration count and in the direction the style gives, interpolating the
// properties each segment's first keyframe declares; it keeps running while the window is hidden.
#pragma once
#include <functional>
#include <vector>

#include "dom/ports/animation.h"
#include "paint/value_interpolation.h"
#include "style/cascade/style.h"
#include "style/sheets/mixin.h"

namespace html {

// Calls back with each longhand a keyframe's shorthand declaration animates; with the property
// itself (answering false) for any other.
bool expand_shorthand(uint32_t property, const std::function<void(uint32_t)>& each);

// The keyframes of the name as the element's style finds them: in the bag that declared the
// animation, then the document's, then the master sheet's; null when none has them.
tool::handle<keyframes> find_keyframes(element* el, const style& s);

class css_std_animate_animator : public animation {
 public:
  HALVIR_TYPE_TOKEN(css_std_animate_animator, animation)

  tool::chars class_name() const override { return tool::chars("css_std_animate_animator"); }
  tool::chars name() const override { return tool::chars("animate", 7); }
  bool stops_when_hidden(view*, element*) override { return false; }
  bool animates_style() const override { return true; }
  uint32_t start(view* v, element* el, style_port* now, style_port* before) override;
  uint32_t step(view* v, element* el, uint32_t now) override;
  void stop(view* v, element* el) override;
  bool apply_to_style(view* v, element* el, style_port* used) override;
  // Sets up the next segment; false when the animation has run all of them.
  bool next_segment(view* v, element* el);

  uint32_t duration = 0, delay = 0;
  uint32_t stepped_at = 0;
  uint32_t segment_start = 0, segment_end = 0;
  uint32_t delay_until = 0;
  uint32_t segment_count = 0;
  uint32_t segment_total = 0;
  int32_t change_kind = 0;
  tool::string animation_name;  // the name it was started for
  tool::handle<keyframes> frames;

 private:
  property_ctx& context(uint32_t property);
  std::vector<property_ctx> contexts_;
};

}  // namespace html
