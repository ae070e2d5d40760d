// "style-bag": the element's text is a style sheet of its document while the element is enabled.
// "hyperlink": an element activated by the mouse, by Space, Enter or keypad Enter, by its access key
// or by a "click" call, announcing each activation with event 128 (which frames and documents
// follow). Also the registration of the frame group's behaviors.
#pragma once
#include <cstdint>
#include "dom/element.h"
#include "dom/ports/control.h"

namespace html {
namespace behavior {

class style_bag_ctl : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("style-bag"); }
  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
  bool on_event(view* v, element* el, event_behavior* e) override;
  bool on_script_call(view* v, element* el, const tool::string& name, unsigned argc, const tool::value* argv,
                      tool::value& result) override;
  bool set_text(view* v, element* el, tool::wchars text) override;
  bool get_text(view* v, element* el, tool::ustring& out) override;
};

class hyperlink_ctl : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("hyperlink"); }
  int type_code() const override { return CTL_HYPERLINK; }
  bool wants_focus(const element* el) const override;
  bool is_focusable(const element* el) const override { return wants_focus(el); }
  bool set_value(view* v, element* el, const tool::value& val) override;
  bool get_value(view* v, element* el, tool::value& out) override;
  bool on_method_call(view* v, element* el, call_record& rec) override;
  bool on_event(view* v, element* el, event_behavior* e) override;
  bool on_focus(view* v, element* el, event_focus* e) override;
  bool on_key(view* v, element* el, event_key* e) override;
  bool on_mouse(view* v, element* el, event_mouse* e) override;

  int32_t pressed_key = 0;
  // A left-button press on the link is held.
  bool mouse_press = false;
};

// "frame", "history", "frame-set", "form" and "style-bag".
void register_frame_behaviors();
void register_hyperlink_behavior();

}  // namespace behavior
}  // namespace html
