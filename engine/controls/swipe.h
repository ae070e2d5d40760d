// "swipe-touch" and "swipe": direct manipulation by panning. The element's content follows the
// finger (or, for "swipe", the mouse dragged with the main button), carries on with momentum when
// released, and quick strokes toward a side along an axis that does not scroll are reported as a
// swipe (behavior event 176, the reason giving the direction: 4 left, 6 right, 8 up, 2 down).
#pragma once
#include <cstdint>
#include "dom/element.h"
#include "dom/ports/control.h"
#include "view/scroll_animator.h"

namespace html {
namespace behavior {

inline constexpr uint32_t SWIPE_EVENT = 176;
enum swipe_direction : int32_t { SWIPE_LEFT = 4, SWIPE_RIGHT = 6, SWIPE_UP = 8, SWIPE_DOWN = 2 };

class swipe_touch_ctl : public ctl {
 public:
  static constexpr int max_samples = 16;
  struct sample {
    int32_t dx = 0, dy = 0;
    uint32_t dt = 0;
  };

  tool::chars behavior_name() const override { return tool::chars("swipe-touch"); }
  int type_code() const override { return 19; }
  bool on_gesture(view* v, element* el, event_gesture* e) override;
  bool on_event(view* v, element* el, event_behavior* e) override;
  void detach(view* v, element* el) override;

  // Notes a motion sample toward the point at the view's time.
  void add_sample(view* v, gool::point p);
  // Reports a swipe when the newest samples make one; true when one was reported.
  bool detect_swipe(view* v, element* el);
  // Scrolls the element by the newest sample, along the axes that scroll.
  void pan(view* v, element* el);
  // The pan ended: a fling carries the recent motion on.
  void end_pan(view* v, element* el);
  // A new pan from the point: the samples start over.
  void begin(view* v, element* el, element* target, gool::point p);

  bool tracking = false, moved = false, swiped = false, gestures_used = false;
  gool::point last{0, 0};
  uint32_t last_time = 0;
  sample samples[max_samples];  // newest first
  int sample_count = 0;
  tool::handle<element> source;
  tool::handle<scroll_animator> fling;
};

class swipe_ctl : public swipe_touch_ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("swipe"); }
  bool on_mouse(view* v, element* el, event_mouse* e) override;

  bool dragging = false;  // the main button went down on the element
};

void register_swipe_behaviors();

}  // namespace behavior
}  // namespace html
