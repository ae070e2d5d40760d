// "scroll-bar": an element that is a scroll bar of its own. Alone it is a value control with a
// range, a page, a step and a position that scripts set and read (script class "scrollbar");
// bound to the element its "for" selector names, it takes the place of that element's own bar on
// its axis.
#pragma once
#include <cstdint>
#include "dom/ports/control.h"
#include "base/weak.h"
#include "dom/element.h"
#include "dom/scrollbar.h"

namespace html {
namespace behavior {

// The bar part of the control: the element scroll bar, marked as backed by a control.
class control_bar : public scrollbar {
 public:
  using scrollbar::scrollbar;
  bool is_control_backed() const override { return true; }
};

class scrollbar_ctl : public ctl {
 public:
  scrollbar_ctl() { subscription_mask = ~uint32_t(0); }
  tool::chars behavior_name() const override { return tool::chars("scroll-bar"); }
  int type_code() const override { return CTL_SCROLLBAR; }
  const hom_class_record* script_class() override;
  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
  void on_style_reset(element* el) override;
  // A bound target that scrolls without bars ("hidden-scroll" on the bar's axis) has its extent,
  // client size and offset read again; the bar is laid out for the element's new size.
  void on_size(view* v, element* el) override;
  bool draw_content(view* v, element* el, gool::graphics* g, gool::point at) override;
  // Takes the range and position from a bound target that scrolls without bars of its own.
  void read_target(view* v);
  bool on_mouse(view* v, element* el, event_mouse* e) override;
  bool on_scroll(view* v, element* el, event_scroll* e) override;
  bool on_timer(view* v, element* el, uint64_t key, int kind) override;
  bool intrinsic_width(view* v, element* el, int32_t& out) override;
  bool intrinsic_height(view* v, element* el, int32_t& out) override;
  bool set_value(view* v, element* el, const tool::value& val) override;
  bool get_value(view* v, element* el, tool::value& out) override;

  // Sets the range, then the position (unclamped with `overscroll`); false without an element.
  bool values(int32_t position, int32_t min, int32_t max, int32_t page, int32_t step);
  bool set_position(int32_t position);

  tool::handle<control_bar> bar;
  element* bar_element = nullptr;
  tool::weak_handle<view> owner;
  bool overscroll = false;
  bool routing = false;
  tool::handle<element> target;
};

void register_scroll_bar_behavior();

}  // namespace behavior
}  // namespace html
