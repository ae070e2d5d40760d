// The "reactor" behavior: an element of the document that stands for a script component. Its
// "type" attribute names the component (empty: "content"), its other attributes become the
// component's props (values in braces are script expressions) and its text the kids; the
// module named by "src" is imported first. Once the document is ready the element is replaced
// by the element the component renders ("content": by that element's children).
#pragma once
#include "dom/ports/control.h"

namespace html::behavior {

class reactor_ctl : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("reactor"); }
  bool attach(view* v, element* el) override;
  bool on_event(view* v, element* el, event_behavior* e) override;

  // Renders the element now: the component replaces it.
  static void render(view* v, element* el);
};

}  // namespace html::behavior

namespace qjs {
// Registers the factory of "reactor" in the behavior registry.
void install_reactor_behavior();
}  // namespace qjs
