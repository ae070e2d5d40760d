// Display-only controls: "output" shows a value as text formatted by its "type" (integer, decimal,
// currency, date, time) and marks negative and invalid values; "progress" keeps a number between 0
// and its maximum and publishes the share done through the style variable "progress-percent".
#pragma once
#include <cstdint>
#include "base/value.h"
#include "dom/ports/control.h"

namespace html {
namespace behavior {

class output_ctl : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("output"); }
  int type_code() const override { return CTL_LABEL; }
  bool attach(view* v, element* el) override;
  bool set_value(view* v, element* el, const tool::value& val) override;
  bool get_value(view* v, element* el, tool::value& out) override;
  bool set_text(view* v, element* el, tool::wchars text) override;

  tool::value value;
};

class progress_ctl : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("progress"); }
  int type_code() const override { return CTL_PROGRESS; }
  bool attach(view* v, element* el) override;
  void on_attribute_change(view* v, element* el, uint32_t attribute) override;
  bool set_value(view* v, element* el, const tool::value& val) override;
  bool get_value(view* v, element* el, tool::value& out) override;
  // Clamps x to [0, max] and publishes it.
  void update(view* v, element* el, double x);

  double value = 0;
};

void register_output_progress_behaviors();

}  // namespace behavior

// The element's time zone: its "timezone" attribute ("local", "utc", [+|-]hours:minutes), else the
// system's current offset; in 100-nanosecond units to add to a UTC instant.
int64_t calendar_timezone_of(const element* el);

}  // namespace html
