// "marquee": scrolls an element's content continuously, a pixel per step on the view's animation
// tick, without scroll bars. The pointer over the element steers it: near either end it runs
// faster toward that side, in the middle it pauses. "marquee-style" says what happens at the end
// of a pass (start over from the far side, slide in again, or turn back), "marquee-play-count" how
// many passes run.
#pragma once
#include <cstdint>
#include "base/weak.h"
#include "dom/element.h"
#include "dom/ports/animation.h"
#include "dom/ports/control.h"

namespace html {
namespace behavior {

class marquee_ctl : public ctl {
 public:
  static constexpr int32_t UNDEFINED = int32_t(0x80000000u);
  static constexpr int32_t NO_DIRECTION = 255;
  enum style_kind : int32_t { SCROLL = 0, SLIDE = 1, ALTERNATE = 2 };

  tool::chars behavior_name() const override { return tool::chars("marquee"); }
  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
  bool draw_content(view* v, element* el, gool::graphics* g, gool::point at) override;
  bool on_mouse(view* v, element* el, event_mouse* e) override;
  element* reconciliation_target(element* el) override { return el; }

  // The animation's steps: the first delay, and one step (the next delay; 0 ends it).
  uint32_t start_run(view* v, element* el);
  uint32_t step(view* v, element* el);
  // Whether the element runs this control's animation now.
  bool running(element* el) const;

  element* element_ = nullptr;
  bool horizontal = true;
  int32_t hover_direction = NO_DIRECTION;
  bool forward = true;
  int32_t speed = UNDEFINED;
  int32_t hover_speed = UNDEFINED;
  int32_t play_count = UNDEFINED;
  int32_t passes = 0;
  int32_t style = UNDEFINED;
  bool start_queued = false;

 private:
  void configure(view* v, element* el);
};

// The animation that drives a marquee on its element.
class marquee_animation : public animation {
 public:
  HALVIR_TYPE_TOKEN(marquee_animation, animation)
  explicit marquee_animation(marquee_ctl* c) : owner(c) {}
  tool::chars class_name() const override { return tool::chars("marquee_animation"); }
  tool::chars name() const override { return tool::chars("marquee", 7); }
  uint32_t start(view* v, element* el, style_port*, style_port*) override { return owner->start_run(v, el); }
  uint32_t step(view* v, element* el, uint32_t) override { return owner->step(v, el); }

  tool::handle<marquee_ctl> owner;
};

void register_marquee_behavior();

}  // namespace behavior
}  // namespace html
