// "slider": a range input whose value lies between a minimum and a maximum and moves in steps,
// following the mouse, the wheel, touch and the arrow keys. Its knob child is placed through the
// style variable "slider-position" and gets the value as its "value" attribute; a "buddy" element
// shows the value as text. Scripts reach it as the element's property "slider".
#pragma once
#include <cstdint>
#include <limits>
#include "base/string.h"
#include "base/weak.h"
#include "dom/ports/control.h"

namespace html {
namespace behavior {

class slider_ctl : public ctl {
 public:
  slider_ctl() { subscription_mask = ~uint32_t(0); }
  tool::chars behavior_name() const override { return tool::chars("slider"); }
  int type_code() const override { return CTL_SLIDER; }
  const hom_class_record* script_class() override;
  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
  void on_attribute_change(view* v, element* el, uint32_t attribute) override;
  void on_size(view* v, element* el) override;
  bool draw_background(view* v, element* el, gool::graphics*, gool::point) override;
  bool set_value(view* v, element* el, const tool::value& val) override;
  bool get_value(view* v, element* el, tool::value& out) override;
  bool set_text(view* v, element* el, tool::wchars text) override;
  bool on_script_call(view* v, element* el, const tool::string& name, unsigned argc, const tool::value* argv,
                      tool::value& result) override;
  bool on_mouse(view* v, element* el, event_mouse* e) override;
  bool on_key(view* v, element* el, event_key* e) override;
  bool on_gesture(view* v, element* el, event_gesture* e) override;

  // Range fix-up, stepping and clamping of a value.
  double normalize(double v);
  // Normalizes and stores the value; on a change (or when forced) the knob, the buddy and the
  // knob position follow. True when anything was applied.
  bool apply_value(view* v, element* el, double x, bool force);
  void notify_changing(view* v, element* el, bool by_mouse);
  void notify_changed(view* v, element* el, bool by_mouse);
  // The value at a pointer position (element coordinates).
  void value_from_point(view* v, element* el, gool::point p);
  // Step codes: ±1 a step, ±2 a page, 3 the maximum, -3 the minimum.
  void step_value(view* v, element* el, int code, bool by_mouse);
  element* knob(element* el) const;
  bool is_vertical(const element* el) const;
  // The value as scripts see it: a float in float mode, else an integer; unset as 0.
  tool::value as_value(double field) const;

  static constexpr double unset = std::numeric_limits<double>::infinity();
  bool dragging = false;
  bool inverted = false;
  bool float_mode = false;
  int knob_tag = 0;
  tool::ustring buddy;
  double min = unset, max = unset, step = unset, value = unset;
  element* self = nullptr;
  tool::weak_handle<view> owner;

 private:
  void read_field(element* el, uint32_t attribute, double& field);
  void fix_range();
};

void register_slider_behavior();

}  // namespace behavior
}  // namespace html
