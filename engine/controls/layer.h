// "layer": the element's rendering is kept in an off-screen bitmap of its border box's size and
// drawn again into it only after part of the element was invalidated (or its size changed); in
// between, painting the element draws the bitmap.
#pragma once
#include "dom/element.h"
#include "dom/ports/control.h"
#include "graphics/image/bitmap.h"

namespace html {
namespace behavior {

class layer_ctl : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("layer"); }
  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
  void on_invalidate(element* el, const gool::rect& r) override;
  bool paint_content(view* v, gool::graphics* g, element* el, gool::point at) override;

  tool::handle<gool::bitmap> bitmap;
  gool::rect dirty;
  int redraws = 0;  // how often the bitmap was drawn anew
};

void register_layer_behavior();

}  // namespace behavior
}  // namespace html
