// What a new computed style starts, retargets or stops among the element's animators: its
// transitions, its keyframe animations and its blend effects. Installed as the
// animation service of the restyle by install_paint.
#pragma once
#include "dom/ports/animation.h"
#include "style/cascade/style.h"

namespace html {

class style_animations : public animation_services {
 public:
  void start_animations(view* v, element* el, style_port* before, int change_class) override;

 private:
  void start_transitions(view* v, element* el, style* now, style* before);
};

void install_style_animations();

}  // namespace html
