// The number inputs "number", "integer" and "decimal": a caption edited by the single-line editor
// and two step buttons. The control reads the caption's text as a number, steps it by "step"
// within "min" and "max", and keeps the "invalid" and "empty" states in line with the text.
#pragma once
#include <cstdint>
#include "base/value.h"
#include "dom/ports/control.h"

namespace html {
namespace behavior {

// How numbers are normalised: floats, integers, or integers where a float is whole.
enum number_kind : int32_t { KIND_FLOAT = 0, KIND_INTEGER = 1, KIND_ANY = 255 };

class numeric_ctl : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("number"); }
  int type_code() const override { return CTL_NUMERIC; }
  bool attach(view* v, element* el) override;
  bool intrinsic_width(view* v, element* el, int32_t& out) override;
  bool wants_focus(const element*) const override { return true; }
  bool is_focusable(const element*) const override { return true; }
  bool set_value(view* v, element* el, const tool::value& val) override;
  bool get_value(view* v, element* el, tool::value& out) override;
  bool is_empty(const element* el, bool& empty) const override;

  bool on_event(view* v, element* el, event_behavior* e) override;
  bool on_command(view* v, element* el, event_command* e) override;
  bool on_focus(view* v, element* el, event_focus* e) override;
  bool on_key(view* v, element* el, event_key* e) override;
  bool on_mouse(view* v, element* el, event_mouse* e) override;

  virtual int32_t value_kind() const { return KIND_ANY; }
  // Normalises a numeric value to the kind; false (unchanged) for any other value.
  bool normalise(tool::value& val) const;
  bool integer_kind() const { int32_t k = value_kind(); return k != 0 && k != -1 && k != KIND_ANY; }

  // "min", "max" or "step" from the attribute (else the style's constant), normalised.
  bool parameter(element* el, const char* name, tool::value& out) const;
  // The caption's text parsed (not normalised); undefined without a caption.
  tool::value text_value(view* v, element* el) const;
  void update_validity(view* v, element* el);
  bool step(view* v, element* el, bool up, int32_t reason);
  void show(view* v, element* el, tool::value val);

  tool::value value;
};

class integer_ctl : public numeric_ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("integer"); }
  int32_t value_kind() const override { return KIND_INTEGER; }
};

class decimal_ctl : public numeric_ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("decimal"); }
  int32_t value_kind() const override { return KIND_FLOAT; }
};

// Whether a value counts as a number: int, float or long integer.
bool is_numeric(const tool::value& v);

void register_numeric_behaviors();

}  // namespace behavior
}  // namespace html
