// "windowed": the element gets a native child window of its own over its border box; its layers
// are drawn there only, never into the window that shows the rest of the document.
#pragma once
#include "dom/element.h"
#include "dom/ports/control.h"

namespace html {
namespace behavior {

class windowed_element : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("windowed"); }
  int type_code() const override { return CTL_WINDOWED; }
  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
  bool draw_background(view* v, element* el, gool::graphics* g, gool::point at) override;
  bool draw_content(view* v, element* el, gool::graphics* g, gool::point at) override;
  bool draw_foreground(view* v, element* el, gool::graphics* g, gool::point at) override;
  bool draw_extra(view* v, element* el, gool::graphics* g, gool::point at) override;
  bool get_window(iwindow*& out) override;

  // The child window the view made for the element (null when none), and where it was made.
  tool::handle<tool::resource> window;
  tool::weak_handle<element> self;
  tool::weak_handle<view> owner;
};

void register_windowed_behavior();

}  // namespace behavior
}  // namespace html
