// html::script_animator: an animation whose frames a script computes. Every step hands the eased
// progress (0 to 1 over the duration; always 0 without one) to the callback, which changes the
// element as it likes; the callback's answer says whether it goes on. The last call after the
// duration has run out gets the eased final progress.
#pragma once
#include "dom/ports/animation.h"
#include "style/values/easing.h"

namespace html {

// What a script hands over: called with the view, the element and the progress.
class animation_callback : public tool::resource {
 public:
  virtual bool call(view* v, element* el, double progress) = 0;
};

class script_animator : public animation {
 public:
  HALVIR_TYPE_TOKEN(script_animator, animation)
  script_animator();

  tool::chars class_name() const override { return tool::chars("script_animator"); }
  tool::chars name() const override { return tool::chars("script", 6); }
  bool stops_when_hidden(view*, element*) override { return duration != -1; }
  uint32_t start(view* v, element* el, style_port* now, style_port* before) override;
  uint32_t step(view* v, element* el, uint32_t now) override;

  // Milliseconds between steps for a frame rate (frames per second); 16 for none or nonsense.
  static int32_t interval_for_fps(int32_t fps) { return fps > 0 ? std::max(1000 / fps, 1) : -1; }

  ease::easing easing;  // "linear" unless set
  tool::handle<animation_callback> callback;
  int32_t duration = -1;        // milliseconds; -1: the callback alone ends it
  int32_t frame_interval = -1;  // milliseconds between steps; -1: 16
};

}  // namespace html
