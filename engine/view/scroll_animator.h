// html::scroll_animator: moves an element's scroll position over time, one step per animation
// tick. A glide (mode 0) covers a third of the remaining distance every 16 ms at 96 dpi (at least a
// pixel, more for late ticks) until it reaches its target or the end of the range; a kinetic run
// (mode 1) carries on a drag's velocity and slows down. Every move is announced to the element's
// scroll handlers, and the run is framed by "scrollanimationstart" and "scrollanimationend".
#pragma once
#include "base/weak.h"
#include "dom/element.h"
#include "dom/ports/animation.h"
#include "graphics/geom.h"

namespace html {

class host_view;

class scroll_animator : public animation {
 public:
  HALVIR_TYPE_TOKEN(scroll_animator, animation)
  enum mode_kind : int32_t { GLIDE = 0, KINETIC = 1 };

  scroll_animator(gool::point target, int32_t mode) : target(target), mode(mode) {}

  tool::chars class_name() const override { return tool::chars("scroll_animator"); }
  tool::chars name() const override { return tool::chars("scroll", 6); }
  bool restyles_when_stopped() const override { return false; }
  uint32_t start(view* v, element* el, style_port* now, style_port* before) override;
  uint32_t step(view* v, element* el, uint32_t now) override;
  void stop(view* v, element* el) override;
  // A new target for a running glide.
  void set_target(gool::point p) { target = p; }
  uint32_t on_target_reached() { return 0; }

  gool::point target;
  gool::point start_position{0, 0};
  gool::point direction{0, 0};
  float velocity_x = 0, velocity_y = 0;  // pixels per millisecond (kinetic)
  uint32_t previous_step = 0;
  tool::weak_handle<element> scrolled;
  int32_t mode = GLIDE;

 private:
  uint32_t glide(host_view* v, element* el, uint32_t now);
  uint32_t kinetic(host_view* v, element* el, uint32_t now);
  // Scrolls to the point (clamped by the element) and announces the axes that moved; false when
  // nothing moved.
  bool move_to(host_view* v, element* el, gool::point to);
};

// The element's running scroll animation, or null.
scroll_animator* find_scroll_animator(element* el);

}  // namespace html
