// html::highlighter_ctl: the control a view attaches to the one element it highlights (an
// inspection tool points at it); it draws the built-in "highlight.png" over the element's border
// box on top of its foreground.
#pragma once
#include "base/weak.h"
#include "dom/element.h"
#include "dom/ports/control.h"
#include "graphics/image/image.h"

namespace html {

class highlighter_ctl : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("highlighter"); }
  bool is_atomic(const element*, int32_t) const override { return false; }
  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
  bool draw_foreground(view* v, element* el, gool::graphics* g, gool::point at) override;

  // The element highlighted now, when it still exists.
  tool::handle<element> highlighted() const { return element_.lock(); }

 private:
  tool::weak_handle<element> element_;
  tool::handle<gool::image> image_;
  bool image_read_ = false;
};

}  // namespace html
