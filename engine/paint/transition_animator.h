// html::css_std_property_animator: the transition animator of an element. A change of computed
// style whose new style declares transitions for properties that changed starts one; it takes each
// transitioned property from its old value to its new one over the item's duration after its
// delay, writing the values into the element's used style every step. A further change while it
// runs retargets it: a return to the start value runs back over the time already spent with the
// easing mirrored; any other new value continues from the present one.
#pragma once
#include <vector>

#include "dom/ports/animation.h"
#include "paint/value_interpolation.h"
#include "style/cascade/style.h"
#include "style/cascade/transition_def.h"

namespace html {

// Whether a property with a transition item has different values in the two styles ("display" and
// "visibility" never count; transform lists of different shapes do not either).
bool transitions_differ(const transition_def& def, const style& a, const style& b);

class css_std_property_animator : public animation {
 public:
  HALVIR_TYPE_TOKEN(css_std_property_animator, animation)
  using property_ctx = html::property_ctx;

  css_std_property_animator(style* before, style* now) : style_a(before), style_b(now) {}

  tool::chars class_name() const override { return tool::chars("css_std_property_animator"); }
  tool::chars name() const override { return tool::chars("style", 5); }
  uint32_t event_code() const override { return 161; }
  bool animates_style() const override { return true; }
  uint32_t start(view* v, element* el, style_port* now, style_port* before) override;
  uint32_t step(view* v, element* el, uint32_t now) override;
  void stop(view* v, element* el) override;
  bool apply_to_style(view* v, element* el, style_port* used) override;
  // The cross-fades of a changing background or foreground image, else those behind it.
  gool::image* fore_image(view* v) override;
  gool::image* back_image(view* v) override;
  // Takes a newer change of the element's style; answers the longest delay plus duration.
  uint32_t retarget(view* v, element* el, style_port* now, style_port* before);

  // The context of a property; `inserted` tells whether it was just made.
  property_ctx& context(uint32_t property, bool* inserted = nullptr);
  const std::vector<property_ctx>& contexts() const { return contexts_; }

  tool::handle<transition_def> transitions;
  uint32_t stepped_at = 0;
  bool finished = false;
  int32_t change_kind = 0;
  tool::handle<style> style_a, style_b;

 private:
  std::vector<property_ctx> contexts_;
};

// Writes the animations of the element's chain into a private copy of its computed style (made its
// used style) and queues what the change needs: an update of its kind, else a repaint. Answers the
// kind.
int32_t apply_animations_to_used_style(view* v, element* el);

}  // namespace html
