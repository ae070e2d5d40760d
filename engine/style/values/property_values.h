// The engine's style-value converters behind the cascade: one declaration written into the
// computed style's fields (property_apply.cpp), a field read back as a value (property_read.cpp),
// and font sizes resolved against the parent's. install_property_values() puts them in place; the
// tools, the tests and the engine's start-up call it.
#pragma once
#include "base/slice.h"
#include "base/value.h"
#include "style/cascade/style_values.h"

namespace html {

class element_context;
class style;

class property_values : public style_values {
 public:
  bool apply_style_property(element_context& ctx, style& target, int property,
                            tool::slice<tool::value> values, style_bag* declaring) override;
  length_triple compute_font_size(const length_triple& declared, const length_triple& parent, view* v) override;
  tool::value get_style_property(const style& s, int property) override;
};

// Installs the process's converters and answers them.
property_values& install_property_values();

// The value with variable references replaced (a cyclic or missing reference without a fallback
// gives undefined), arrays, maps and functions rebuilt from their evaluated parts, and colour and
// length functions computed in the element's context.
tool::value evaluate_style_value(const element_context& ctx, const tool::value& v);

}  // namespace html
